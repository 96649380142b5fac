// The probes that every family of checks shares (checks.h).
#include "base/base.h"
#include "libc/errno.h"
#include "libc/open.h"
#include "libc/streams.h"
#include "libc/file_status.h"
#include "libc/descriptors.h"
#include "print/format.h"
#include "shell/file_ops.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"

namespace conformance {

void Setup(const char* What, EFI_STATUS Status) {
  if (!EFI_ERROR(Status)) return;
  Begin("setup %a", What);
  StatusToken("failed", Status);
  End();
}

// Bytes as text: printable ASCII as is, everything else as \xNN.
void BytesToken(const char* Key, const UINT8* Bytes, INT64 Count) {
  char Text[80];
  UINTN Length = 0;
  for (INT64 Index = 0; Index < Count && Length + 5 < sizeof(Text); ++Index) {
    UINT8 Byte = Bytes[Index];
    if (Byte > 0x20 && Byte < 0x7F && Byte != '\\') {
      Text[Length++] = char(Byte);
    } else {
      Length += FormatNarrow(Text + Length, sizeof(Text) - Length, "\\x%02X", Byte);
    }
  }
  Text[Length] = 0;
  Token("%a=\"%a\"", Key, Text);
}

// What a name is now, as the C library sees it: "absent", "dir", or
// "file:SIZE:CONTENT" (the first bytes).
void StateToken(const char* Name) {
  int Saved = errno;
  EFI_STATUS SavedStatus = last_efi_status;
  int Fd = open(Name, O_RDONLY);
  if (Fd < 0) {
    Token(errno == ENOENT ? "now=absent" : "now=unopenable:%d", errno);
  } else {
    struct stat Info = {};
    if (fstat(Fd, &Info) != 0) {
      Token("now=unstatable:%d", errno);
    } else if ((Info.st_mode & S_IFMT) == S_IFDIR) {
      Token("now=dir");
    } else {
      UINT8 Bytes[24] = {};
      INT32 Count = read(Fd, Bytes, sizeof(Bytes));
      Token("now=file:%ld", Info.st_size);
      if (Count >= 0) BytesToken("data", Bytes, Count);
    }
    (void)close(Fd);
  }
  errno = Saved;
  last_efi_status = SavedStatus;
}

const char* FlagsText(int Flags, char* Text, UINTN Size) {
  static constexpr const char* AccessNames[] = {"RDONLY", "WRONLY", "RDWR", "ACCMODE3"};
  UINTN Length = FormatNarrow(Text, Size, "%a", AccessNames[Flags & O_ACCMODE]);
  struct {
    int Bit;
    const char* Name;
  } constexpr Extras[] = {{O_APPEND, "APPEND"}, {O_CREAT, "CREAT"}, {O_TRUNC, "TRUNC"},
                          {O_EXCL, "EXCL"}};
  for (const auto& Extra : Extras) {
    if ((Flags & Extra.Bit) != 0) {
      Length += FormatNarrow(Text + Length, Size - Length, "+%a", Extra.Name);
    }
  }
  return Text;
}

void ModeToken(UINT32 Mode) { Token("mode=0x%X", Mode); }

// A directory's size is what the volume gives it (whole clusters on FAT).
void SizeToken(const struct stat& Info) {
  Token((Info.st_mode & S_IFMT) == S_IFDIR ? "~size=%ld" : "size=%ld", Info.st_size);
}

void Seek(int Fd, const char* Label, INT64 Offset, int Whence) {
  Begin("lseek %a", Label);
  ClearErrors();
  Outcome("result", lseek(Fd, Offset, Whence));
  ErrorPair();
  End();
}

// Bytes past the Count that a read was given which it changed all the same.
constexpr UINT8 Canary = 0xA5;
UINTN Overrun(const UINT8* Bytes, UINTN Count, UINTN Size) {
  UINTN Changed = 0;
  for (UINTN Index = Count; Index < Size; ++Index) Changed += Bytes[Index] != Canary ? 1 : 0;
  return Changed;
}

// A read into a buffer of canaries: what it gave, and "overrun=N" when it
// wrote past the Count it was given.
void ReadCheck(int Fd, const char* Label, UINT32 Count) {
  Begin("read %a", Label);
  UINT8 Bytes[48];
  SetMem(Bytes, sizeof(Bytes), Canary);
  ClearErrors();
  INT32 Got = read(Fd, Bytes, Count);
  Outcome("result", Got);
  if (Got > 0) BytesToken("got", Bytes, Got);
  UINTN Changed = Overrun(Bytes, Count, sizeof(Bytes));
  if (Changed != 0) Token("overrun=%d", UINT32(Changed));
  ErrorPair();
  End();
}

void WriteCheck(int Fd, const char* Label, const char* Text, UINT32 Count) {
  Begin("write %a", Label);
  ClearErrors();
  Outcome("result", write(Fd, Text, Count));
  ErrorPair();
  End();
}

void SizeCheck(int Fd, const char* Label, bool OnVolume) {
  Begin("fstat %a", Label);
  struct stat Info = {};
  ClearErrors();
  Outcome("result", fstat(Fd, &Info));
  SizeToken(Info);
  Token(OnVolume ? "~physical=%ld" : "physical=%ld", Info.st_blocks * 512);
  ModeToken(Info.st_mode);
  Token("blksize=%d", Info.st_blksize);
  ErrorPair();
  End();
}

}  // namespace conformance
