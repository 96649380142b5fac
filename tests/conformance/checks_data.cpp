// Nothing written is lost: appending descriptors and streams, writes of no
// bytes, seeks before the start, names that must not reach a file, a volume
// that fills (fs1:), write-protected media (fs2:), and files left open for the
// end of the run to close. run-conformance reads the disks back afterwards
// (mtools) and checks that they hold every byte a call acknowledged.
#include "libc/open.h"
#include "libc/streams.h"
#include "libc/descriptors.h"
#include "libc/streams.h"
#include "print/format.h"
#include "libc/stdio/fopen.h"
#include "libc/stdio/fprintf.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"
#include "tests/conformance/volume.h"

namespace conformance {

namespace {

// The bytes of the fill, as run-conformance makes them again: byte I is I mod 251.
constexpr UINT32 FillChunk = 4096;
constexpr UINT32 FillLimit = 1024 * 1024;  // far beyond the small disk
UINT8 FillBytes[FillChunk];  // the next chunk

// A stream's buffer, given by hand as a buffering layer would.
UINT8 StreamBuffer[64];

void GiveBuffer(FILE* Stream, const char* Text, UINTN Count) {
  for (UINTN Index = 0; Index < Count; ++Index) StreamBuffer[Index] = UINT8(Text[Index]);
  Stream->buffer_base = StreamBuffer;
  Stream->buffer_position = StreamBuffer + Count;
  Stream->buffer_size = INT32(sizeof(StreamBuffer));
}

void AppendCalls() {
  Setup("make ap.txt", MakeFile("ap.txt", Digits, DigitCount));
  Begin("append descriptor");
  ClearErrors();
  int Fd = open("ap.txt", O_WRONLY | O_APPEND);
  Outcome("first", write(Fd, "AB", 2));
  Outcome("seek", lseek(Fd, 0, SEEK_SET));
  Outcome("after-seek", write(Fd, "CD", 2));
  int Other = open("ap.txt", O_WRONLY | O_APPEND);
  Outcome("other", write(Other, "EF", 2));
  Outcome("again", write(Fd, "GH", 2));
  Outcome("close", close(Other));
  Outcome("close", close(Fd));
  ErrorPair();
  StateToken("ap.txt");
  End();
  Setup("remove ap.txt", RemoveName("ap.txt"));

  static constexpr const char* AppendModes[] = {"a", "a+"};
  for (const char* Mode : AppendModes) {
    Setup("make as.txt", MakeFile("as.txt", Digits, DigitCount));
    Begin("append stream \"%a\"", Mode);
    ClearErrors();
    FILE* Got = freopen("as.txt", Mode, stdout);
    Token("result=%a", Got == stdout ? "stdout" : "null");
    if (Got != nullptr) {
      int Other = open("as.txt", O_WRONLY | O_APPEND);
      Outcome("other", write(Other, "XYZ", 3));
      GiveBuffer(stdout, "AB", 2);
      Outcome("fflush", fflush(stdout));
      Outcome("close", close(Other));
      Outcome("fclose", fclose(stdout));
    }
    ErrorPair();
    StateToken("as.txt");
    End();
    (void)freopen("stdout:", "w", stdout);
    Setup("remove as.txt", RemoveName("as.txt"));
  }
}

void WriteAndSeekCalls() {
  Setup("make zw.txt", MakeFile("zw.txt", "abc", 3));
  Begin("write-nothing past-end");
  ClearErrors();
  int Fd = open("zw.txt", O_RDWR);
  Outcome("seek", lseek(Fd, 100, SEEK_SET));
  Outcome("empty", write(Fd, "x", 0));
  Outcome("null", write(Fd, nullptr, 0));
  Outcome("close", close(Fd));
  ErrorPair();
  StateToken("zw.txt");
  End();
  Setup("remove zw.txt", RemoveName("zw.txt"));

  Setup("make ns.txt", MakeFile("ns.txt", Digits, DigitCount));
  Fd = open("ns.txt", O_RDONLY);
  Seek(Fd, "start", 5, SEEK_SET);
  Seek(Fd, "set-minus-10", -10, SEEK_SET);
  Seek(Fd, "set-minus-1", -1, SEEK_SET);
  Seek(Fd, "cur-minus-6", -6, SEEK_CUR);
  Seek(Fd, "end-minus-11", -11, SEEK_END);
  Seek(Fd, "where", 0, SEEK_CUR);
  (void)close(Fd);
  Setup("remove ns.txt", RemoveName("ns.txt"));
}

void OpenCase(const char* Label, const char* Name, int Flags, const char* After) {
  char Text[48];
  Begin("open %a %a", Label, FlagsText(Flags, Text, sizeof(Text)));
  ClearErrors();
  int Fd = open(Name, Flags, 0644);
  Token("fd=%d", Fd);
  ErrorPair();
  if (Fd >= 0) (void)close(Fd);
  StateToken(After);
  End();
}

void NameEndingCalls() {
  Setup("make tb.txt", MakeFile("tb.txt", "precious", 8));
  Setup("make tbd", MakeDirectory("tbd"));
  OpenCase("file-with-separator", "tb.txt\\", O_WRONLY | O_CREAT | O_TRUNC, "tb.txt");
  OpenCase("file-with-separator", "tb.txt\\", O_RDONLY, "tb.txt");
  OpenCase("new-with-separator", "tbnew.txt\\", O_CREAT, "tbnew.txt");
  OpenCase("dir-with-separator", "tbd\\", O_RDONLY, "tbd");
  OpenCase("dir-with-separator", "tbd/", O_WRONLY, "tbd");
  OpenCase("empty-name", "", O_WRONLY | O_CREAT, "tb.txt");
  Setup("remove tbd", RemoveName("tbd"));
  Setup("remove tb.txt", RemoveName("tb.txt"));
}

// Fills the small second disk: every write whole or failing, the failure's
// pair reported; the acknowledged count goes to FS0:\fill-count.txt for
// run-conformance to check the disk against.
void FillCalls() {
  Begin("fill fs1");
  ClearErrors();
  int Fd = open("fs1:\\fill.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Token("fd=%d", Fd);
  UINT32 Acknowledged = 0;
  INT32 Result = 0;
  while (Fd >= 0 && Acknowledged < FillLimit) {
    // Each chunk continues the pattern where the last acknowledged byte left it.
    for (UINT32 Index = 0; Index < FillChunk; ++Index) {
      FillBytes[Index] = UINT8((Acknowledged + Index) % 251);
    }
    ClearErrors();
    Result = write(Fd, FillBytes, FillChunk);
    if (Result <= 0) break;
    Acknowledged += UINT32(Result);
  }
  Outcome("last", Result);
  ErrorPair();
  if (Fd >= 0) Outcome("close", close(Fd));
  Token("full=%a", Acknowledged < FillLimit ? "yes" : "no");
  End();
  char Count[16];
  const UINTN Length = FormatNarrow(Count, sizeof(Count), "%d", Acknowledged);
  int Record = open("\\fill-count.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  (void)write(Record, Count, UINT32(Length));
  (void)close(Record);
}

// fs2: is write-protected media holding ro.txt ("read-only").
void ReadOnlyMediaCalls() {
  Begin("read-only-media open");
  ClearErrors();
  int Fd = open("fs2:\\ro.txt", O_WRONLY);
  Token("fd=%d", Fd);
  ErrorPair();
  if (Fd >= 0) {
    ClearErrors();
    Outcome("write", write(Fd, "lost", 4));
    ErrorPair();
    Outcome("close", close(Fd));
  }
  StateToken("fs2:\\ro.txt");
  End();
  OpenCase("read-only-media-new", "fs2:\\new.txt", O_WRONLY | O_CREAT, "fs2:\\new.txt");
}

}  // namespace

void DataCalls() {
  AppendCalls();
  WriteAndSeekCalls();
  NameEndingCalls();
  FillCalls();
  ReadOnlyMediaCalls();
}

// A stream with 17 buffered bytes and a descriptor with 23 written bytes, both
// left open for the end of the run; run-conformance reads them off the disk.
void LeaveFilesOpen() {
  Begin("left-open");
  ClearErrors();
  FILE* Got = freopen("\\kept-stream.txt", "w", stdin);
  Token("stream=%a", Got == stdin ? "stdin" : "null");
  if (Got != nullptr) GiveBuffer(stdin, "seventeen bytes!\n", 17);
  int Fd = open("\\kept-fd.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Token("fd=%d", Fd);
  Outcome("write", write(Fd, "twenty-three bytes kept", 23));
  ErrorPair();
  FILE* Printed = fopen("\\kept-printf.txt", "w");
  Outcome("fprintf", Printed == nullptr ? -1 : fprintf(Printed, "printf %s %d", "bytes", 42));
  End();
}

}  // namespace conformance
