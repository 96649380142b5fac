// The C-library sweep's scenarios of output: write to a file and to the
// console, and fflush of buffered streams.
#include "sweep/libc_scenarios.h"

#include "console_text.h"
#include "libc/locale/locale.h"

namespace rt::libc_sweep {

// write to an open file.
const Scenario WriteFile = {
    "write to a file",
    [](Run& R) {
      R.Vol->AddFile("data.txt", "0123456789");
      R.Fd = open("data.txt", O_RDWR);
    },
    [](Run& R) {
      Before(R);
      R.Result = write(R.Fd, "abcdef", 6);
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      Expected E;
      for (const Event& What : Events) {
        if (What.Name == "Shell.WriteFile" || What.Name == "File.Write") {
          E.Fail(What.Status, ErrnoOf(What.Status));
        } else {
          Unclassified(Found, What);
        }
      }
      CheckCResult(R, E, 6, Found);
      if (!E.Fails) {
        Found.ExpectEq(R.Errno, UntouchedErrno, "errno after success");
        Found.ExpectEq(R.Last, UntouchedStatus, "last_efi_status after success");
      }
      Found.ExpectEq(R.Vol->Contents("data.txt").value_or("?"),
                     std::string(E.Fails ? "0123456789" : "abcdef6789"), "file contents");
    },
    CloseFd,
};

namespace {

std::string ConsoleBytes() {
  std::string Text;
  for (size_t Index = 0; Index < 1000; ++Index) {
    Text += Index % 37 == 36 ? '\n' : Index % 53 == 52 ? '\xE9' : char('a' + Index % 26);
  }
  return Text;
}

void WriteTextToStdout(Run& R) {
  Before(R);
  R.Result = write(1, R.Text.data(), static_cast<UINT32>(R.Text.size()));
  After(R);
}

// The console write shows Whole unless the console refuses a piece: then what
// went before it, and nothing after.
void CheckConsoleWrite(Run& R, const std::vector<Event>& Events, Findings& Found,
                       const std::u16string& Whole) {
  Expected E;
  for (const Event& What : Events) {
    if (What.Name == "ConOut.OutputString") {
      E.Fail(What.Status, ConsoleErrnoOf(What.Status));
    } else {
      Unclassified(Found, What);
    }
  }
  CheckCResult(R, E, static_cast<long long>(R.Text.size()), Found);
  const std::u16string& Shown = R.Fw.ConOut().Text;
  if (E.Fails) {
    Found.Expect(Shown.size() < Whole.size() && Whole.compare(0, Shown.size(), Shown) == 0,
                 "the console shows a proper beginning of the text");
    std::vector<sim::Call> Writes = R.Fw.Calls("ConOut.OutputString");
    Found.Expect(!Writes.empty() && Writes.back().Injected,
                 "no console write after the refused one");
  } else {
    Found.ExpectEq(Shown, Whole, "console");
  }
}

}  // namespace

// write of a thousand bytes to standard output: more than one scratch area
// holds, so several console writes.
const Scenario WriteConsole = {
    "write to the console",
    [](Run& R) { R.Text = ConsoleBytes(); },
    WriteTextToStdout,
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      CheckConsoleWrite(R, Events, Found, ExpectedConsoleText(R.Text));
    },
    Nothing,
};

namespace {

// UTF-8 of one, two, three and four bytes, cut by the scratch pieces at every
// place, and the console text it shows: a character above U+FFFF as a shade.
std::pair<std::string, std::u16string> Utf8ConsoleText() {
  const std::pair<const char*, const char16_t*> Characters[] = {
      {"a", u"a"}, {"\xC3\xA9", u"\u00E9"}, {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\u2591"}, {"\n", u"\r\n"}};
  std::pair<std::string, std::u16string> Text;
  for (size_t Index = 0; Text.first.size() < 1000; ++Index) {
    const auto& [Bytes, Shown] = Characters[Index % 7 % 5];
    Text.first += Bytes;
    Text.second += Shown;
  }
  return Text;
}

}  // namespace

// The same under C.UTF-8: whatever piece the console refuses, what it showed
// is a proper beginning of the decoded text.
const Scenario WriteConsoleUtf8 = {
    "write UTF-8 to the console under C.UTF-8",
    [](Run& R) {
      setlocale(LC_ALL, "C.UTF-8");
      R.Text = Utf8ConsoleText().first;
    },
    WriteTextToStdout,
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      CheckConsoleWrite(R, Events, Found, Utf8ConsoleText().second);
    },
    [](Run&) { setlocale(LC_ALL, "C"); },
};

// fflush of every stream with buffered text on standard output and standard
// error: written, or reported; a refusal on one does not keep the other back.
const Scenario FlushAll = {
    "fflush of all streams",
    [](Run& R) {
      auto Give = [](FILE* Stream, std::vector<UINT8>& Storage, const std::string& Text) {
        Storage.assign(64, 0);
        std::memcpy(Storage.data(), Text.data(), Text.size());
        Stream->buffer_base = Storage.data();
        Stream->buffer_position = Storage.data() + Text.size();
        Stream->buffer_size = static_cast<INT32>(Storage.size());
      };
      Give(stdout, R.OutStorage, "out\nput\n");
      Give(stderr, R.ErrStorage, "err\n");
    },
    [](Run& R) {
      Before(R);
      R.Result = fflush(nullptr);
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      bool OutRefused = false, ErrRefused = false;
      Expected E;
      for (const Event& What : Events) {
        if (What.Name == "ConOut.OutputString") {
          OutRefused = true;
        } else if (What.Name == "StdErr.OutputString") {
          ErrRefused = true;
        } else {
          Unclassified(Found, What);
          continue;
        }
        // The later failure's reason is the one left.
        E.Fails = false;
        E.Fail(What.Status, ConsoleErrnoOf(What.Status));
      }
      CheckCResult(R, E, 0, Found);
      Found.ExpectEq(R.Fw.ConOut().Text, OutRefused ? std::u16string() : u"out\r\nput\r\n",
                     "standard output console");
      Found.ExpectEq(R.Fw.StdErr().Text, ErrRefused ? std::u16string() : u"err\r\n",
                     "standard error console");
      Found.ExpectEq((stdout->stream_flags & STREAM_ERROR) != 0, OutRefused, "stdout error flag");
      Found.ExpectEq((stderr->stream_flags & STREAM_ERROR) != 0, ErrRefused, "stderr error flag");
    },
    [](Run&) {
      stdout->buffer_base = stdout->buffer_position = nullptr;
      stderr->buffer_base = stderr->buffer_position = nullptr;
    },
};

// write to an append descriptor after a seek to the start: the move to the
// end, then the write. Either refused leaves the file as it was.
const Scenario WriteAppend = {
    "write to an append descriptor",
    [](Run& R) {
      R.Vol->AddFile("data.txt", "0123456789");
      R.Fd = open("data.txt", O_WRONLY | O_APPEND);
      lseek(R.Fd, 0, SEEK_SET);
    },
    [](Run& R) {
      Before(R);
      R.Result = write(R.Fd, "abc", 3);
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      Expected E;
      for (const Event& What : Events) {
        if (What.Name == "Shell.SetFilePosition" || What.Name == "File.SetPosition" ||
            What.Name == "Shell.WriteFile" || What.Name == "File.Write") {
          E.Fail(What.Status, ErrnoOf(What.Status));
        } else if (!FailureInfoEvent(What)) {
          Unclassified(Found, What);
        }
      }
      CheckCResult(R, E, 3, Found);
      Found.ExpectEq(R.Vol->Contents("data.txt").value_or("?"),
                     std::string(E.Fails ? "0123456789" : "0123456789abc"), "file contents");
    },
    CloseFd,
};

}  // namespace rt::libc_sweep
