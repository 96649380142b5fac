// dup2 and close.
#include "libc/open.h"
#include "libc/streams.h"
#include "libc/descriptors.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"
#include "tests/conformance/volume.h"

namespace conformance {

// The steps build on one another: 9 has to be free for the bad-source case and is used later to
// hold the console, and both numbers for the file are closed before stdout is touched.
void DupCalls() {
  Setup("make dup.txt", MakeFile("dup.txt", Digits, DigitCount));
  ClearErrors();
  int Fd = open("dup.txt", O_RDWR);
  Begin("open dup.txt RDWR");
  Token("fd=%d", Fd);
  ErrorPair();
  End();
  if (Fd < 0) return;
  struct Case {
    const char* Label;
    int From;
    int To;
  };
  // These run before 7 and 9 are taken. They cover a descriptor put onto itself, targets 20 and
  // -1, and two sources not opened here.
  const Case DupCases[] = {Case{"self", Fd, Fd}, Case{"to-20", Fd, 20}, Case{"to-minus-1", Fd, -1},
                           Case{"from-free-9", 9, 10}, Case{"from-minus-1", -1, 10}};
  for (const Case& Each : DupCases) {
    Begin("dup2 %a", Each.Label);
    ClearErrors();
    Outcome("result", dup2(Each.From, Each.To));
    ErrorPair();
    End();
  }
  Begin("dup2 to-7");
  ClearErrors();
  Outcome("result", dup2(Fd, 7));
  ErrorPair();
  End();
  ReadCheck(7, "dup-7", 3);
  // Seeking by 0 from the current position moves nothing. With a shared position it gives 3, the
  // bytes just read through 7.
  Seek(Fd, "original-shares-position", 0, SEEK_CUR);
  Begin("close original");
  ClearErrors();
  Outcome("result", close(Fd));
  ErrorPair();
  End();
  ReadCheck(7, "dup-7-after-close", 3);
  // After two reads of 3 the shared position is 6, so these bytes belong at offsets 6 and 7.
  WriteCheck(7, "dup-7", "ab", 2);
  Begin("close dup-7");
  ClearErrors();
  Outcome("result", close(7));
  ErrorPair();
  End();
  Begin("state dup.txt");
  StateToken("dup.txt");
  End();

  // stdout moved onto a file and back: descriptor 1 keeps the console in 9.
  Begin("dup2 stdout-to-9");
  ClearErrors();
  Outcome("result", dup2(1, 9));
  ErrorPair();
  End();
  ClearErrors();
  int File = open("dup.txt", O_RDWR);
  Begin("dup2 file-onto-stdout");
  Token("fd=%d", File);
  ClearErrors();
  Outcome("close1", close(1));
  Outcome("result", dup2(File, 1));
  Outcome("close-file", close(File));
  Outcome("write1", write(1, "on-file", 7));
  // dup2 leaves the handle that its target held to the caller.
  Outcome("close1-file", close(1));
  // The console comes back from 9, so 9 may be closed only after this.
  Outcome("back", dup2(9, 1));
  Outcome("close9", close(9));
  ErrorPair();
  End();
  WriteCheck(1, "stdout-restored", "stdout: restored\n", 17);
  Begin("state dup.txt-after-stdout");
  StateToken("dup.txt");
  End();
  Setup("remove dup.txt", RemoveName("dup.txt"));
}

}  // namespace conformance
