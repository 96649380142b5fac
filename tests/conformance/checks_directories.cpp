// The C library on directories.
#include "libc/open.h"
#include "libc/streams.h"
#include "libc/descriptors.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"
#include "tests/conformance/volume.h"

namespace conformance {

void DirectoryCalls() {
  Setup("make dir", MakeDirectory("dir"));
  Setup("make dir/inner.txt", MakeFile("dir/inner.txt", "inner", 5));
  ClearErrors();
  int Fd = open("dir", O_RDONLY);
  Begin("open dir RDONLY");
  Token("fd=%d", Fd);
  ErrorPair();
  End();
  if (Fd >= 0) {
    SizeCheck(Fd, "dir");
    Seek(Fd, "dir-set+0", 0, SEEK_SET);
    Seek(Fd, "dir-cur+0", 0, SEEK_CUR);
    Seek(Fd, "dir-end+0", 0, SEEK_END);
    WriteCheck(Fd, "dir", "x", 1);
    ReadCheck(Fd, "dir-zero", 0);
    // A directory read gives one EFI_FILE_INFO record per call; a buffer too
    // small for it gives the size needed.
    Begin("read dir small");
    UINT8 Small[8] = {};
    ClearErrors();
    Outcome("result", read(Fd, Small, sizeof(Small)));
    ErrorPair();
    End();
    // The names, in the order the volume gives them, then the end.
    for (int Entry = 0; Entry < 6; ++Entry) {
      alignas(8) UINT8 Record[256] = {};
      Begin("read dir entry%d", Entry);
      ClearErrors();
      INT32 Got = read(Fd, Record, sizeof(Record));
      Outcome("result", Got);
      if (Got >= INT32(EFI_FILE_INFO_HEADER_SIZE)) {
        const auto* Info = reinterpret_cast<const EFI_FILE_INFO*>(Record);
        Token("name=%s", Info->FileName);
        Token("record=%ld", Info->Size);
        Token("attr=0x%lX", Info->Attribute);
        bool Directory = (Info->Attribute & EFI_FILE_DIRECTORY) != 0;
        Token(Directory ? "~filesize=%ld" : "filesize=%ld", Info->FileSize);
      }
      ErrorPair();
      End();
      if (Got <= 0) break;
    }
    Begin("close dir");
    ClearErrors();
    Outcome("result", close(Fd));
    ErrorPair();
    End();
  }
  // Names with '/' reach the same file as with '\'.
  const char* InnerNames[] = {"dir/inner.txt", "dir\\inner.txt", "DIR/INNER.TXT", "dir/./inner.txt",
                           "dir/../dir/inner.txt"};
  for (const char* Name : InnerNames) {
    Begin("name \"%a\"", Name);
    ClearErrors();
    int Inner = open(Name, O_RDONLY);
    Token("fd=%d", Inner);
    ErrorPair();
    if (Inner >= 0) {
      UINT8 Bytes[8] = {};
      INT32 Got = read(Inner, Bytes, sizeof(Bytes));
      Outcome("read", Got);
      if (Got > 0) BytesToken("got", Bytes, Got);
      (void)close(Inner);
    }
    End();
  }
  // A directory that is not empty cannot be deleted by a truncating open.
  Begin("open dir/inner.txt WRONLY+TRUNC");
  ClearErrors();
  int Truncated = open("dir/inner.txt", O_WRONLY | O_TRUNC);
  Token("fd=%d", Truncated);
  ErrorPair();
  if (Truncated >= 0) (void)close(Truncated);
  StateToken("dir/inner.txt");
  End();
  Setup("remove dir/inner.txt", RemoveName("dir/inner.txt"));
  Setup("remove dir", RemoveName("dir"));
}

}  // namespace conformance
