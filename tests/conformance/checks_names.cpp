// Names: separators, lengths, console names; and what is left in the scratch
// directory at the end.
#include "base/base.h"
#include "libc/open.h"
#include "libc/streams.h"
#include "libc/file_status.h"
#include "libc/descriptors.h"
#include "print/format.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"
#include "tests/conformance/volume.h"

namespace conformance {

void NameCalls() {
  char Long[320];
  const UINTN LongLengths[] = {240u, 300u};
  for (UINTN Length : LongLengths) {
    for (UINTN Index = 0; Index < Length; ++Index) Long[Index] = char('a' + Index % 26);
    Long[Length] = 0;
    Begin("open long-name-%d RDWR+CREAT", UINT32(Length));
    ClearErrors();
    int Fd = open(Long, O_RDWR | O_CREAT, 0644);
    Token("fd=%d", Fd);
    ErrorPair();
    if (Fd >= 0) (void)close(Fd);
    StateToken(Long);
    End();
    if (Fd >= 0) Setup("remove long name", RemoveName(Long));
  }
  char TooLong[600];
  for (UINTN Index = 0; Index < sizeof(TooLong) - 1; ++Index) TooLong[Index] = 'n';
  TooLong[sizeof(TooLong) - 1] = 0;
  Begin("open name-over-scratch RDWR+CREAT");
  ClearErrors();
  Token("fd=%d", open(TooLong, O_RDWR | O_CREAT, 0644));
  ErrorPair();
  End();

  const char* CreatedNames[] = {"caf\xE9.txt", "Mixed Case.TXT", "two.dots.txt"};
  for (const char* Name : CreatedNames) {
    Begin("name-create \"%a\"", Name);
    ClearErrors();
    int Fd = open(Name, O_RDWR | O_CREAT | O_EXCL, 0644);
    Token("fd=%d", Fd);
    ErrorPair();
    if (Fd >= 0) {
      Outcome("write", write(Fd, "n", 1));
      (void)close(Fd);
    }
    StateToken(Name);
    End();
    Setup("remove name", RemoveName(Name));
  }

  // A name below a directory that does not exist.
  Begin("open nested-missing RDWR+CREAT");
  ClearErrors();
  int Fd = open("nd/x.txt", O_RDWR | O_CREAT, 0644);
  Token("fd=%d", Fd);
  ErrorPair();
  if (Fd >= 0) (void)close(Fd);
  StateToken("nd");
  StateToken("nd/x.txt");
  End();
  Setup("remove nd/x.txt", RemoveName("nd/x.txt"));
  Setup("remove nd", RemoveName("nd"));

  // Directories with a name beyond ASCII and with a leading dot, and a file in each.
  const char* Directories[] = {"caf\xE9", ".dot"};
  for (const char* Directory : Directories) {
    char Inner[32];
    FormatNarrow(Inner, sizeof(Inner), "%a/in.txt", Directory);
    Begin("name-dir \"%a\"", Directory);
    StatusToken("mkdir", MakeDirectory(Directory));
    StateToken(Directory);
    StatusToken("file", MakeFile(Inner, "in", 2));
    StateToken(Inner);
    End();
    Setup("remove inner", RemoveName(Inner));
    Setup("remove directory", RemoveName(Directory));
  }

  // The same kinds of name, made by the test before the run in \host (long names
  // as another system writes them): files holding "host", and a file "in.txt"
  // holding it in directories of such names.
  const char* HostNames[] = {"/host/Donn\xE9\x65s utiles.txt", "/host/.dotfile",
                             "/host/Donn\xE9\x65s utiles/in.txt", "/host/.hidden/in.txt",
                             "/host/plain/in.txt"};
  for (const char* Name : HostNames) {
    Begin("name-host \"%a\"", Name);
    StateToken(Name);
    End();
  }

  const char* OddNames[] = {"", ".", "missing-dir/x.txt"};
  for (const char* Name : OddNames) {
    Begin("open odd \"%a\" RDONLY", Name);
    ClearErrors();
    int Odd = open(Name, O_RDONLY);
    Token("fd=%d", Odd);
    ErrorPair();
    if (Odd >= 0) {
      struct stat Info = {};
      Outcome("fstat", fstat(Odd, &Info));
      ModeToken(Info.st_mode);
      (void)close(Odd);
    }
    End();
  }
}

void Listing() {
  // The names in the scratch directory, sorted, so that the volume's own order
  // plays no part; only the application itself should be left.
  constexpr int MaxNames = 16;
  CHAR16 Names[MaxNames][64] = {};
  int Count = 0;
  ClearErrors();
  int Fd = open(".", O_RDONLY);
  for (int Guard = 0; Fd >= 0 && Guard < 64; ++Guard) {
    alignas(8) UINT8 Record[512];
    INT32 Got = read(Fd, Record, sizeof(Record));
    if (Got <= 0) break;
    const auto* Info = reinterpret_cast<const EFI_FILE_INFO*>(Record);
    if (StrCompare16(Info->FileName, u".") == 0 || StrCompare16(Info->FileName, u"..") == 0) continue;
    if (Count == MaxNames) break;
    UINTN Length = 0;
    for (; Info->FileName[Length] != 0 && Length < 63; ++Length) {
      CHAR16 Unit = Info->FileName[Length];
      Names[Count][Length] = Unit >= u'A' && Unit <= u'Z' ? CHAR16(Unit + 32) : Unit;
    }
    ++Count;
  }
  if (Fd >= 0) (void)close(Fd);
  for (int Pass = 0; Pass < Count; ++Pass) {
    for (int Index = 0; Index + 1 < Count - Pass; ++Index) {
      if (StrCompare16(Names[Index], Names[Index + 1]) > 0) {
        CHAR16 Swap[64];
        CopyMem(Swap, Names[Index], sizeof(Swap));
        CopyMem(Names[Index], Names[Index + 1], sizeof(Swap));
        CopyMem(Names[Index + 1], Swap, sizeof(Swap));
      }
    }
  }
  Begin("left");
  Token("opened=%d", Fd >= 0 ? 1 : 0);
  for (int Index = 0; Index < Count; ++Index) Token("%s", Names[Index]);
  End();
}

}  // namespace conformance
