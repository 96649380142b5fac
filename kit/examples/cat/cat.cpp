// cat: copies the files it is given to standard output, one after another,
// through the C library's descriptors. A file that cannot be copied is reported
// on standard error in one line, "cat: NAME: TEXT" with the C library's text
// for the error, and the others are still copied; the status is EFI_SUCCESS
// only when every file was.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rt/base/base.h>
#include <rt/entry/main.h>

namespace rt {

namespace {

constexpr int StandardOutput = 1;
constexpr int StandardError = 2;

// open takes 8-bit names, each byte one character, of up to 511 characters.
constexpr UINTN NameSize = 512;
constinit char Name[NameSize] = {};
constinit char Buffer[4096] = {};

VOID WriteError(const char* Text) { (void)write(StandardError, Text, UINT32(StrLen8(Text))); }

VOID Report(const char* What, int Error) {
  WriteError("cat: ");
  WriteError(What);
  WriteError(": ");
  WriteError(strerror(Error));
  WriteError("\n");
}

// Name as open takes it: 0, EINVAL for a character that no byte names (above
// U+00FF; shown as '?' in Name), or ENAMETOOLONG (Name then holds its start).
int NarrowName(const CHAR16* Argument) {
  int Result = 0;
  UINTN Length = 0;
  for (; Argument[Length] != 0; ++Length) {
    if (Length == NameSize - 1) {
      Result = ENAMETOOLONG;
      break;
    }
    CHAR16 Character = Argument[Length];
    if (Character > 0xFF) Result = EINVAL;
    Name[Length] = Character > 0xFF ? '?' : char(Character);
  }
  Name[Length] = '\0';
  return Result;
}

// Every byte of Count to standard output; false with errno set when it refused.
bool WriteAll(const char* Bytes, UINT32 Count) {
  while (Count > 0) {
    INT32 Written = write(StandardOutput, Bytes, Count);
    if (Written < 0) return false;
    if (Written == 0) {
      errno = EIO;
      return false;
    }
    Bytes += Written;
    Count -= UINT32(Written);
  }
  return true;
}

enum class Copied { Whole, FileFailed, OutputFailed };

// A directory would read as its entries' records, so it is refused as POSIX
// cat refuses one.
Copied CopyFile(int File) {
  struct stat Status;
  if (fstat(File, &Status) != 0) return Copied::FileFailed;
  if ((Status.st_mode & S_IFMT) == S_IFDIR) {
    errno = EISDIR;
    return Copied::FileFailed;
  }
  for (;;) {
    INT32 Count = read(File, Buffer, sizeof Buffer);
    if (Count == 0) return Copied::Whole;
    if (Count < 0) return Copied::FileFailed;
    if (!WriteAll(Buffer, UINT32(Count))) return Copied::OutputFailed;
  }
}

}  // namespace

int main(UINTN Argc, CHAR16** Argv) {
  if (Argc < 2) {
    WriteError("usage: cat FILE...\n");
    return 1;
  }
  int Result = 0;
  for (UINTN Index = 1; Index < Argc; ++Index) {
    if (int Refused = NarrowName(Argv[Index])) {
      Report(Name, Refused);
      Result = 1;
      continue;
    }
    int File = open(Name, O_RDONLY);
    if (File < 0) {
      Report(Name, errno);
      Result = 1;
      continue;
    }
    Copied Outcome = CopyFile(File);
    int Error = errno;
    (void)close(File);
    if (Outcome == Copied::OutputFailed) {
      Report("write error", Error);
      return 1;
    }
    if (Outcome == Copied::FileFailed) {
      Report(Name, Error);
      Result = 1;
    }
  }
  return Result;
}

}  // namespace rt
