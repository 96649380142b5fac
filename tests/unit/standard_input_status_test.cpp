// What a program learns of a redirected standard input on the simulated
// firmware under both shells: isatty, fstat and lseek of descriptor 0 for each
// form (`prog < f`, `prog <a f`, a pipe, the keyboard), positions counted in the
// bytes the program was given, and the stdin stream's buffering.
#include "libc_fixture.h"

#include <string>

#include "libc/console_utf8.h"
#include "libc/file_status.h"
#include "libc/standard_input.h"
#include "libc/stdio/character_io.h"
#include "libc/stdio/fopen.h"
#include "libc/stdio/positioning.h"
#include "libc/unistd/descriptor_calls.h"

namespace rt {
namespace testing_support {
namespace {

using sim::InputForm;

// Runs each test once per shell kind, by the parameter the suite is instantiated with. A test
// calls Start to put one form of input in place, then works either on descriptor 0 through Read
// and lseek or on stdin through the stream calls. Read bypasses the stream's buffer, so it shows
// the descriptor's own position.
class StandardInputStatusTest : public LibcTest {
 protected:
  // Both pointers outlive a test, so they are cleared before the base class tears down and the
  // next test begins with neither set.
  void TearDown() override {
    console_read = nullptr;
    standard_input_calls = nullptr;
    LibcTest::TearDown();
  }
  // The input form is set before stdin is reopened, and the input is taken last. A failed ASSERT
  // here returns only from Start, not from the test that called it.
  void Start(InputForm Form, const std::string& Bytes) {
    Fw.SetStandardInput(Form, Bytes);
    ASSERT_EQ(freopen("stdin:", "r", stdin), stdin);
    take_standard_input();
  }
  // Makes a single read call and trims the string to what came: the end of input gives "" and a
  // failure "<error>", so a comparison tells the two apart.
  static std::string Read(size_t Count) {
    std::string Bytes(Count, '\0');
    const ssize_t Got = read(0, Bytes.data(), Count);
    if (Got < 0) return "<error>";
    Bytes.resize(size_t(Got));
    return Bytes;
  }
};
INSTANTIATE_TEST_SUITE_P(BothShells, StandardInputStatusTest,
                         ::testing::Values(ShellKind::Current, ShellKind::Legacy), ShellKindName);

// Longer than the library's first read of the shell's handle (512 bytes), so
// that what it staged counts against the handle's position.
std::string Numbered() {
  // 200 lines of five bytes, "1000\n" to "1199\n", make 1000 bytes; offset N falls in the line
  // numbered 1000 + N / 5.
  std::string Text;
  for (int Line = 0; Line < 200; ++Line) Text += std::to_string(1000 + Line) + "\n";
  return Text;
}

TEST_P(StandardInputStatusTest, EachFormSaysWhatItIs) {
  const std::string Text = Numbered();
  struct Case {
    const char* Name;
    InputForm Form;
    int Tty;
    UINT32 Type;  // 0: the console's record, not looked at here
    INT64 Size;
    int SeekErrno;  // of lseek(0, 0, SEEK_CUR); 0: it gives 0
  };
  const Case Cases[] = {
      {"< file", InputForm::File, 0, S_IFREG, INT64(Text.size()), 0},
      {"<a file", InputForm::Widened, 0, S_IFREG, INT64(Text.size()), 0},
      {"pipe", InputForm::Pipe, 0, S_IFIFO, 0, ESPIPE},
      {"the shell's console", InputForm::Console, 1, 0, 0, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Start(C.Form, C.Form == InputForm::Pipe ? sim::PipeOfType(Text) : Text);
    // Cleared first, because a call that succeeds leaves errno alone: the terminal case expects to
    // find this 0 again.
    errno = 0;
    EXPECT_EQ(isatty(0), C.Tty);
    EXPECT_EQ(errno, C.Tty == 1 ? 0 : ENOTTY);
    struct stat Record = {};
    ASSERT_EQ(fstat(0, &Record), 0);
    if (C.Type != 0) {
      EXPECT_EQ(Record.st_mode & S_IFMT, C.Type);
      EXPECT_EQ(Record.st_size, C.Size);
      EXPECT_EQ(Record.st_nlink, 1u);
    }
    errno = 0;
    // Nothing has been read since Start, so a form that has a position is at 0; only the pipe
    // fails.
    EXPECT_EQ(lseek(0, 0, SEEK_CUR), C.SeekErrno == 0 ? 0 : -1);
    EXPECT_EQ(errno, C.SeekErrno);
    // Standard output stays a terminal whatever standard input is.
    ASSERT_EQ(freopen("stdout:", "w", stdout), stdout);
    EXPECT_EQ(isatty(1), 1);
  }
}

TEST_P(StandardInputStatusTest, SeeksOfAFileCountTheBytesDelivered) {
  const std::string Text = Numbered();
  for (InputForm Form : {InputForm::File, InputForm::Widened}) {
    SCOPED_TRACE(Form == InputForm::File ? "< file" : "<a file");
    Start(Form, Text);
    EXPECT_EQ(Read(7), Text.substr(0, 7));
    EXPECT_EQ(lseek(0, 0, SEEK_CUR), 7);
    EXPECT_EQ(Read(3), Text.substr(7, 3)) << "asking the position moves nothing";
    EXPECT_EQ(lseek(0, 2, SEEK_SET), 2);
    EXPECT_EQ(Read(5), Text.substr(2, 5));
    // The last read ended at 2 + 5 = 7, so 600 further is 607, past the library's first 512 bytes.
    EXPECT_EQ(lseek(0, 600, SEEK_CUR), 607);
    EXPECT_EQ(Read(10), Text.substr(607, 10));
    // 1000 - 4 = 996, so the read of 100 that follows comes back short with the last four bytes,
    // "199\n".
    EXPECT_EQ(lseek(0, -4, SEEK_END), INT64(Text.size()) - 4);
    EXPECT_EQ(Read(100), Text.substr(Text.size() - 4));
    EXPECT_EQ(Read(1), "") << "the end";
    errno = 0;
    EXPECT_EQ(lseek(0, -1, SEEK_SET), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(lseek(0, 0, SEEK_SET), 0) << "the end is no end once the file is read again";
    EXPECT_EQ(Read(4), Text.substr(0, 4));
  }
}

TEST_P(StandardInputStatusTest, TheFirstSeekComesBeforeAnyRead) {
  const std::string Text = Numbered();
  for (InputForm Form : {InputForm::File, InputForm::Widened}) {
    Start(Form, Text);
    EXPECT_EQ(lseek(0, 900, SEEK_SET), 900);
    EXPECT_EQ(Read(6), Text.substr(900, 6));
  }
}

TEST_P(StandardInputStatusTest, TheStreamOfAFileIsFullyBufferedAndSeeks) {
  const std::string Text = Numbered();
  Start(InputForm::File, Text);
  char Line[16];
  ASSERT_EQ(fgets(Line, sizeof Line, stdin), Line);
  EXPECT_STREQ(Line, "1000\n");
  EXPECT_EQ(stdin->stream_flags & (STREAM_LINE_BUFFERED | STREAM_UNBUFFERED), 0)
      << "not the keyboard: fully buffered";
  EXPECT_EQ(ftell(stdin), 5);
  // The descriptor counts what the stream has taken into its buffer, while ftell counts only the
  // five bytes fgets handed out.
  EXPECT_GT(lseek(0, 0, SEEK_CUR), 5) << "the stream read ahead";
  // Offset 10 is the start of the third line, hence "1002"; the seek must also drop what the
  // stream had buffered.
  ASSERT_EQ(fseek(stdin, 10, SEEK_SET), 0);
  ASSERT_EQ(fgets(Line, sizeof Line, stdin), Line);
  EXPECT_STREQ(Line, "1002\n");
  rewind(stdin);
  EXPECT_EQ(getchar(), '1');
}

TEST_P(StandardInputStatusTest, APipeStreamIsFullyBufferedAndCannotSeek) {
  Start(InputForm::Pipe, sim::PipeOfType("one\ntwo\n"));
  EXPECT_EQ(getchar(), 'o');
  EXPECT_EQ(stdin->stream_flags & (STREAM_LINE_BUFFERED | STREAM_UNBUFFERED), 0);
  errno = 0;
  EXPECT_EQ(fseek(stdin, 0, SEEK_SET), -1);
  EXPECT_EQ(errno, ESPIPE);
}

TEST_P(StandardInputStatusTest, TheKeyboardStreamStaysLineBuffered) {
  Start(InputForm::Console, "");
  // The keys are queued before getchar, since the simulated console reports an error when no key
  // is waiting; the CR completes the line.
  Fw.ConIn().Type(u"k\r");
  EXPECT_EQ(getchar(), 'k');
  EXPECT_NE(stdin->stream_flags & STREAM_LINE_BUFFERED, 0);
}

}  // namespace
}  // namespace testing_support
}  // namespace rt
