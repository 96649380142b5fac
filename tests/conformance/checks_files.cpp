// open with every flag combination, and read, write and lseek on a file.
#include "libc/open.h"
#include "libc/streams.h"
#include "libc/file_status.h"
#include "libc/descriptors.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"
#include "tests/conformance/volume.h"

namespace conformance {

namespace {

// Label goes into the report line, Name to the calls.
struct Target {
  const char* Label;
  const char* Name;
};

constexpr Target Targets[] = {{"missing", "m.txt"}, {"file", "f.txt"}, {"dir", "d"}};

// Run before each case, because the one before may have created m.txt or truncated and written
// f.txt.
void PrepareTargets() {
  Setup("remove m.txt", RemoveName("m.txt"));
  Setup("make f.txt", MakeFile("f.txt", Digits, DigitCount));
  Setup("make d", MakeDirectory("d"));
}

// The order matters: fstat comes before the write, so it sees the size that open itself left, for
// instance after O_TRUNC.
void OpenCase(const Target& Where, int Flags) {
  char Text[48];
  Begin("open %a %a", Where.Label, FlagsText(Flags, Text, sizeof(Text)));
  ClearErrors();
  int Fd = open(Where.Name, Flags, 0644);
  Token("fd=%d", Fd);
  ErrorPair();
  if (Fd >= 0) {
    struct stat Info = {};
    ClearErrors();
    Outcome("fstat", fstat(Fd, &Info));
    SizeToken(Info);
    ModeToken(Info.st_mode);
    ClearErrors();
    // One byte shows where writes land: at the front, or with O_APPEND at the end.
    Outcome("write", write(Fd, "W", 1));
    ClearErrors();
    // Back to the start, so that the read does not begin behind the byte just written.
    Outcome("seek", lseek(Fd, 0, SEEK_SET));
    UINT8 Bytes[4] = {};
    ClearErrors();
    INT32 Count = read(Fd, Bytes, sizeof(Bytes));
    Outcome("read", Count);
    if (Count > 0) BytesToken("got", Bytes, Count);
    ClearErrors();
    Outcome("close", close(Fd));
  }
  // Taken by name after the close, and also when open failed, to show whether a refused open still
  // created or changed something.
  StateToken(Where.Name);
  End();
}

}  // namespace

// Three targets, four access values and sixteen sets of extra flags make 192 cases. Each bit of
// Extras stands for one flag: 5 is 1 + 4, so O_APPEND and O_TRUNC.
void OpenMatrix() {
  for (const Target& Where : Targets) {
    // The value 3 is included on purpose as a case, though it is none of read-only, write-only or
    // read-write.
    for (int Access = 0; Access < 4; ++Access) {
      for (int Extras = 0; Extras < 16; ++Extras) {
        int Flags = Access;
        if ((Extras & 1) != 0) Flags |= O_APPEND;
        if ((Extras & 2) != 0) Flags |= O_CREAT;
        if ((Extras & 4) != 0) Flags |= O_TRUNC;
        if ((Extras & 8) != 0) Flags |= O_EXCL;
        PrepareTargets();
        OpenCase(Where, Flags);
      }
    }
  }
  Setup("remove f.txt", RemoveName("f.txt"));
  Setup("remove d", RemoveName("d"));
  Setup("remove m.txt", RemoveName("m.txt"));
}

// Each call starts from the position the last one left, so adding or moving a step changes the
// results after it.
void FileCalls() {
  Setup("remove rw.txt", RemoveName("rw.txt"));
  ClearErrors();
  int Fd = open("rw.txt", O_RDWR | O_CREAT, 0644);
  Begin("open rw.txt RDWR+CREAT");
  Token("fd=%d", Fd);
  ErrorPair();
  End();
  if (Fd < 0) return;
  WriteCheck(Fd, "twelve", "hello world\n", 12);
  WriteCheck(Fd, "zero", "", 0);
  SizeCheck(Fd, "after-write");
  Seek(Fd, "cur+0", 0, SEEK_CUR);
  Seek(Fd, "set+6", 6, SEEK_SET);
  // From 6 this reads "world" and leaves the position at 11.
  ReadCheck(Fd, "five", 5);
  Seek(Fd, "cur+0-after-read", 0, SEEK_CUR);
  ReadCheck(Fd, "zero", 0);
  Seek(Fd, "end+0", 0, SEEK_END);
  ReadCheck(Fd, "at-end", 8);
  Seek(Fd, "end-6", -6, SEEK_END);
  Seek(Fd, "cur+2", 2, SEEK_CUR);
  // End minus 6 plus 2 is 8, so of the 32 bytes asked for only 4 remain.
  ReadCheck(Fd, "rest", 32);
  Seek(Fd, "cur-3", -3, SEEK_CUR);
  // The position is 12 - 3 = 9, so "ld" and the newline are replaced and the length stays 12.
  WriteCheck(Fd, "overwrite", "LD!", 3);
  Seek(Fd, "set+0", 0, SEEK_SET);
  ReadCheck(Fd, "zero-at-start", 0);
  ReadCheck(Fd, "whole", 32);
  Seek(Fd, "set+100-past-end", 100, SEEK_SET);
  ReadCheck(Fd, "past-end", 4);
  // One byte at offset 100 makes the size 101 and leaves a gap from 12 to 99.
  WriteCheck(Fd, "past-end", "Z", 1);
  SizeCheck(Fd, "after-gap-write");
  Seek(Fd, "set+10", 10, SEEK_SET);
  // Offsets 10 and 11 hold "D!", the other four bytes come from the gap.
  ReadCheck(Fd, "across-gap", 6);
  Seek(Fd, "set-1-is-end", -1, SEEK_SET);
  Seek(Fd, "cur-1000-wraps", -1000, SEEK_CUR);
  // Gives a known position again, whatever the two seeks before it did.
  Seek(Fd, "set+0-again", 0, SEEK_SET);
  Seek(Fd, "whence3", 0, 3);
  Seek(Fd, "whence-1", 0, -1);

  // The same descriptor opened twice gives two positions of their own.
  ClearErrors();
  int Second = open("rw.txt", O_RDONLY);
  Begin("open rw.txt RDONLY-second");
  Token("fd=%d", Second);
  ErrorPair();
  End();
  if (Second >= 0) {
    ReadCheck(Second, "second-from-start", 5);
    WriteCheck(Second, "to-read-only", "no", 2);
    // Shows whether the write moved the position from the 5 that the read left.
    Seek(Second, "second-cur", 0, SEEK_CUR);
    Begin("close second");
    ClearErrors();
    Outcome("result", close(Second));
    ErrorPair();
    End();
  }

  Begin("close rw.txt");
  ClearErrors();
  Outcome("result", close(Fd));
  ErrorPair();
  End();
  // The descriptor just closed, a negative one, and two numbers not opened here.
  const int BadDescriptors[] = {Fd, -1, 20, 19};
  for (int Bad : BadDescriptors) {
    Begin("after-close fd=%d", Bad);
    UINT8 Byte = 0;
    ClearErrors();
    Outcome("read", read(Bad, &Byte, 1));
    ClearErrors();
    Outcome("write", write(Bad, "x", 1));
    ClearErrors();
    Outcome("lseek", lseek(Bad, 0, SEEK_SET));
    struct stat Info = {};
    ClearErrors();
    Outcome("fstat", fstat(Bad, &Info));
    ClearErrors();
    Outcome("close", close(Bad));
    ErrorPair();
    End();
  }
  Begin("state rw.txt");
  StateToken("rw.txt");
  End();
  Setup("remove rw.txt", RemoveName("rw.txt"));

  // A write of no bytes inside a file changes nothing.
  Setup("make zw.txt", MakeFile("zw.txt", Digits, DigitCount));
  Fd = open("zw.txt", O_RDWR);
  if (Fd >= 0) {
    // Offset 4 lies inside the text, so a write that cut the file at its position would show in
    // the state below.
    Seek(Fd, "zw-set+4", 4, SEEK_SET);
    WriteCheck(Fd, "zero-inside", "", 0);
    (void)close(Fd);
  }
  Begin("state zw.txt");
  StateToken("zw.txt");
  End();
  Setup("remove zw.txt", RemoveName("zw.txt"));
}

}  // namespace conformance
