// Streams: freopen, buffering, fflush and fclose.
#include "libc/streams.h"
#include "libc/descriptors.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"
#include "tests/conformance/volume.h"

namespace conformance {

namespace {

// Reads the fields of the stream directly, without a library call, so it can also describe a
// stream that is closed. The offset is printed only while its flag says that it holds.
void StreamState(FILE* Stream) {
  Token("flags=0x%X", Stream->stream_flags);
  Token("fileno=%d", Stream->file_number);
  if ((Stream->stream_flags & STREAM_OFFSET_VALID) != 0) Token("offset=%ld", Stream->file_offset);
}

}  // namespace

void StreamCalls() {
  static constexpr const char* Modes[] = {"r", "w", "a", "r+", "w+", "a+", "rb", "wt",
                                          "x", "rf", "wf", "af", "r+f"};
  for (const char* Mode : Modes) {
    // Made anew for each mode, since a "w" mode empties the file and the write below changes it.
    // Each round thus starts from the same digits.
    Setup("make fr.txt", MakeFile("fr.txt", Digits, DigitCount));
    Begin("freopen file \"%a\"", Mode);
    ClearErrors();
    FILE* Got = freopen("fr.txt", Mode, stdout);
    Token("result=%a", Got == stdout ? "stdout" : Got == nullptr ? "null" : "other");
    ErrorPair();
    StreamState(stdout);
    // A failed freopen has already closed the old stream, so there is nothing to write to or
    // close.
    if (Got != nullptr) {
      ClearErrors();
      // Goes to the descriptor under the stream and past its buffer. The errors are cleared before
      // each of the three calls, so that none starts with those of another.
      Outcome("write", write(stdout->file_number, "S", 1));
      ClearErrors();
      Outcome("fflush", fflush(stdout));
      ClearErrors();
      Outcome("fclose", fclose(stdout));
    }
    StateToken("fr.txt");
    End();
    Begin("freopen back-to-stdout");
    ClearErrors();
    // The round leaves stdout closed or on the file, so it is put back on the console before the
    // next mode and the later checks use it.
    Got = freopen("stdout:", "w", stdout);
    Token("result=%a", Got == stdout ? "stdout" : "null");
    ErrorPair();
    StreamState(stdout);
    End();
  }
  Setup("remove fr.txt", RemoveName("fr.txt"));

  Setup("make frd", MakeDirectory("frd"));
  const char* DirectoryModes[] = {"r", "rf", "w", "a"};
  for (const char* Mode : DirectoryModes) {
    Begin("freopen dir \"%a\"", Mode);
    ClearErrors();
    // Uses stdin, so stdout stays as the loop above restored it. The stream goes back to the
    // console after each mode.
    FILE* Got = freopen("frd", Mode, stdin);
    Token("result=%a", Got == stdin ? "stdin" : Got == nullptr ? "null" : "other");
    ErrorPair();
    StreamState(stdin);
    StateToken("frd");
    End();
    (void)freopen("stdin:", "r", stdin);
  }
  Setup("remove frd", RemoveName("frd"));

  Begin("freopen missing \"r\"");
  ClearErrors();
  // The failure leaves stdin closed, which the state shows. The next check opens it again.
  FILE* Got = freopen("none.txt", "r", stdin);
  Token("result=%a", Got == nullptr ? "null" : "stream");
  ErrorPair();
  StreamState(stdin);
  End();
  Begin("freopen stdin-back");
  ClearErrors();
  Got = freopen("stdin:", "r", stdin);
  Token("result=%a", Got == stdin ? "stdin" : "null");
  ErrorPair();
  StreamState(stdin);
  End();

  Begin("fflush");
  ClearErrors();
  // A null stream stands for all output streams. The four calls share one error pair, printed
  // after the last of them.
  Outcome("null", fflush(nullptr));
  Outcome("stdout", fflush(stdout));
  Outcome("stderr", fflush(stderr));
  Outcome("stdin", fflush(stdin));
  ErrorPair();
  End();

  Begin("fclose stdin-twice");
  ClearErrors();
  Outcome("first", fclose(stdin));
  Outcome("second", fclose(stdin));
  ErrorPair();
  StreamState(stdin);
  // Whatever the two closes did, stdin is opened again here, because checks that run later may
  // read from it.
  Got = freopen("stdin:", "r", stdin);
  Token("reopened=%a", Got == stdin ? "stdin" : "null");
  End();
}

}  // namespace conformance
