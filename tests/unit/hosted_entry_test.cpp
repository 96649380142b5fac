// A C program's start and end on the host: the shell's arguments as UTF-8,
// the exit status an exit value gives, the atexit lists, signal and raise,
// getenv, and the allocation and constructor table of the C++ runtime.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "simfw/simfw.h"

#include "host_compat.h"

#include "base/utf8.h"
#include "entry/arguments.h"
#include "entry/cxx_allocation.h"
#include "entry/cxx_runtime.h"
#include "libc/errno.h"
#include "libc/signal/signal.h"
#include "libc/stdlib/exit.h"
#include "libc/stdlib/getenv.h"
#include "libc/stdlib/malloc.h"
#include "shell/shell_context.h"
#include "uefi/status.h"

namespace rt {
namespace {

// Every case: a fresh firmware, and no pool block left behind.
class HostedTest : public ::testing::Test {
 protected:
  void SetUp() override { Fw.Attach(); }
  // Fixtures derived from this one give back what they hold before calling this TearDown, since it
  // counts whatever pool is still out at that moment.
  void TearDown() override {
    EXPECT_EQ(Fw.Outstanding().Blocks, 0u) << Fw.DumpCallLog();
    EXPECT_EQ(Fw.Problems(), "");
    // errno outlives the fixture, so a value such as EINVAL from one case is cleared before the
    // next.
    errno = 0;
  }
  sim::Firmware Fw;
};

// The size counts the terminator, so "plain" gives 6 and End must land just past the NUL. The 0x7f
// filler would show up in back() if the terminator were never written. The NUL is popped at the
// end so that the result compares equal to an ordinary string.
std::string Utf8Of(const std::u16string& Text) {
  std::string Out(Utf8SizeOf16(Text.c_str()), '\x7f');
  CHAR8* End = NarrowToUtf8(Out.data(), Text.c_str());
  EXPECT_EQ(size_t(End - Out.data()), Out.size()) << "the size and the bytes written differ";
  EXPECT_EQ(Out.back(), '\0');
  Out.pop_back();
  return Out;
}

TEST(ArgumentText, UcsTwoBecomesTheUtf8OfEachCharacter) {
  struct Row {
    std::u16string Text;
    std::string Utf8;
  };
  // U+007F and U+0080 lie either side of the step from one byte to two, U+07FF and U+0800 of the
  // step from two to three. In the last row the first 0xD83D has no partner and becomes U+FFFD,
  // while the second pairs with 0xDE00. Literals such as "\xc3\xa9" "es" are split because a hex
  // escape would otherwise take the following "e" as another digit.
  const Row Rows[] = {
      {u"", ""},
      {u"plain", "plain"},
      {u"\u007f\u0080", "\x7f\xc2\x80"},
      {u"Données", "Donn\xc3\xa9" "es"},
      {u"\u07ff\u0800", "\xdf\xbf\xe0\xa0\x80"},
      {u"Ωμέγα €", "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xe2\x82\xac"},
      {u"\uffff", "\xef\xbf\xbf"},
      // A surrogate pair is one character of four bytes.
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      {u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
      // A surrogate without its partner stands for U+FFFD.
      {std::u16string(1, u'\xd800'), "\xef\xbf\xbd"},
      {std::u16string(1, u'\xdc00') + u"a", "\xef\xbf\xbd" "a"},
      {std::u16string(1, u'\xd83d') + u"x", "\xef\xbf\xbdx"},
      {std::u16string(2, u'\xd83d') + u'\xde00', "\xef\xbf\xbd\xf0\x9f\x98\x80"},
  };
  for (const Row& R : Rows) EXPECT_EQ(Utf8Of(R.Text), R.Utf8);
}

TEST(ArgumentText, NamesComeBackAsUtf16AndBadBytesAreRefused) {
  struct Row {
    const char* Utf8;
    bool Valid;
    std::u16string Wide;
  };
  const Row Rows[] = {
      {"TZ", true, u"TZ"},
      {"Gr\xc3\xbc\xc3\x9f" "e", true, u"Grüße"},
      {"\xf0\x9f\x98\x80", true, u"\U0001F600"},
      {"\xf4\x8f\xbf\xbf", true, u"\U0010FFFF"},
      {"\xc0\x80", false, u""},          // overlong NUL
      {"\xe0\x80\xaf", false, u""},      // overlong '/'
      {"\xed\xa0\x80", false, u""},      // a surrogate
      {"\xf4\x90\x80\x80", false, u""},  // above U+10FFFF
      {"\xc3", false, u""},              // cut short
      {"\x80", false, u""},              // a continuation byte first
      {"\xc3\x28", false, u""},          // no continuation byte
      {"\xf8\x88\x80\x80\x80", false, u""},
  };
  for (const Row& R : Rows) {
    // Left uninitialised, and read back only for rows that are valid; after a refusal the contents
    // are not looked at.
    CHAR16 Wide[16];
    EXPECT_EQ(WidenFromUtf8(Wide, 16, R.Utf8), R.Valid ? TRUE : FALSE) << R.Utf8;
    if (R.Valid) EXPECT_EQ(std::u16string(Wide), R.Wide);
  }
  // The capacity counts CHAR16 units with the terminator. "ab" needs 2 + 1 = 3 and just fits; the
  // pair followed by "x" needs 2 + 1 + 1 = 4. Counting the pair as one unit would wrongly let it
  // into 3.
  CHAR16 Exact[3];
  EXPECT_TRUE(WidenFromUtf8(Exact, 3, "ab"));
  EXPECT_FALSE(WidenFromUtf8(Exact, 2, "ab")) << "no room for the terminator";
  EXPECT_FALSE(WidenFromUtf8(Exact, 3, "\xf0\x9f\x98\x80x")) << "a pair needs two units";
}

TEST_F(HostedTest, ArgumentsAreUtf8InOneBlockEndedByANullPointer) {
  CHAR16 Image[] = u"fs0:\\EFI\\Tools\\app.efi";
  CHAR16 Latin[] = u"Données";
  CHAR16 Empty[] = u"";
  CHAR16 Emoji[] = u"\U0001F600!";
  CHAR16* Argv[] = {Image, Latin, Empty, nullptr, Emoji};
  // The count decides how many entries are read, not the first null, so the entry after the null
  // one still has to arrive.
  CHAR8** Arguments = CreateArguments(5, Argv);
  ASSERT_NE(Arguments, nullptr);
  EXPECT_STREQ(Arguments[0], "fs0:\\EFI\\Tools\\app.efi");
  EXPECT_STREQ(Arguments[1], "Donn\xc3\xa9" "es");
  EXPECT_STREQ(Arguments[2], "");
  EXPECT_STREQ(Arguments[3], "") << "a null entry is an empty string";
  EXPECT_STREQ(Arguments[4], "\xf0\x9f\x98\x80!");
  EXPECT_EQ(Arguments[5], nullptr);
  // The pointer array and its strings share a single pool block, so one free gives everything
  // back.
  EXPECT_EQ(Fw.Outstanding().Blocks, 1u);
  // The call takes no pointer: the runtime remembers the block itself and has to forget it on the
  // first release, or the second would free it again.
  ReleaseArguments();
  ReleaseArguments();  // once only
}

TEST_F(HostedTest, ArgumentsWithoutPoolAreNull) {
  CHAR16 Image[] = u"app.efi";
  CHAR16* Argv[] = {Image};
  Fw.FailAllocation(1);
  EXPECT_EQ(CreateArguments(1, Argv), nullptr);
  ReleaseArguments();
  // With no arguments there is still an array, holding only the closing null pointer, so
  // argv[argc] can be read even when argc is 0. A null result therefore means failure alone.
  CHAR8** None = CreateArguments(0, Argv);
  ASSERT_NE(None, nullptr);
  EXPECT_EQ(None[0], nullptr);
  ReleaseArguments();
}

TEST(ExitStatus, ZeroSucceedsAndEveryOtherValueIsAnErrorOfItsOwn) {
  EXPECT_EQ(exit_status(0), EFI_SUCCESS);
  std::vector<UINT32> Shown;
  for (int Value = 1; Value <= 255; ++Value) {
    EFI_STATUS Status = exit_status(Value);
    EXPECT_TRUE(EFI_ERROR(Status)) << Value;
    // What the shell's %lasterror% keeps on every architecture: the low 32
    // bits, without the error bit on the 64-bit ones.
    Shown.push_back(UINT32(Status & 0x7FFFFFFF));
    EXPECT_EQ(Shown.back(), UINT32(Value));
  }
  EXPECT_EQ(exit_status(1), EFI_LOAD_ERROR) << "EXIT_FAILURE";
  // Values outside 1 to 255 need only be errors, not distinct ones. 256 has its low eight bits
  // clear and INT_MIN its low 31, so an exit value merely masked to those bits would come out as
  // zero and look like success.
  EXPECT_TRUE(EFI_ERROR(exit_status(-1)));
  EXPECT_TRUE(EFI_ERROR(exit_status(INT_MIN)));
  EXPECT_TRUE(EFI_ERROR(exit_status(256)));
}

// The handlers record their calls here.
std::vector<int> Calls;
// An atexit handler takes no argument, so the number is part of the type: each N makes a separate
// function that leaves its own mark in Calls.
template <int N>
void Record() {
  Calls.push_back(N);
}

class ExitHandlers : public HostedTest {
 protected:
  void SetUp() override {
    HostedTest::SetUp();
    Calls.clear();
  }
  void TearDown() override {
    // Has to come before the base TearDown: handlers still registered may occupy pool blocks,
    // which would be counted there as left behind. It also keeps them from running in a later
    // case.
    reset_exit_handlers_for_testing();
    HostedTest::TearDown();
  }
};

using Handler = void (*)();
// Expands the sequence 0 to n - 1 into the addresses of Record<0> to Record<n - 1>, in that order.
template <int... N>
std::vector<Handler> HandlersOf(std::integer_sequence<int, N...>) {
  return {&Record<N>...};
}

TEST_F(ExitHandlers, RunInReverseOrderPastTheFirst32AndEachOnce) {
  // 70 handlers fill the 32 static places and leave 38 for the pool, so the run has to cross from
  // one pool block to the other and then into the static list.
  const std::vector<Handler> Handlers = HandlersOf(std::make_integer_sequence<int, 70>());
  for (Handler H : Handlers) ASSERT_EQ(atexit(H), 0);
  EXPECT_EQ(Fw.Outstanding().Blocks, 2u) << "two pool blocks beyond the static 32";
  run_exit_handlers();
  std::vector<int> Expected;
  for (int N = 69; N >= 0; --N) Expected.push_back(N);
  EXPECT_EQ(Calls, Expected);
  EXPECT_EQ(Fw.Outstanding().Blocks, 0u) << "the blocks go back as they empty";
  run_exit_handlers();
  EXPECT_EQ(Calls.size(), 70u) << "a second run calls nothing";
}

void RegistersAnother() {
  Calls.push_back(100);
  (void)atexit(&Record<101>);
}

TEST_F(ExitHandlers, OneRegisteredWhileTheyRunComesNext) {
  ASSERT_EQ(atexit(&Record<1>), 0);
  ASSERT_EQ(atexit(&RegistersAnother), 0);
  run_exit_handlers();
  // RegistersAnother was registered last and runs first, recording 100. The handler it adds is now
  // the newest, so 101 comes before the older 1. This works only if the end of the list is looked
  // up afresh after each call.
  EXPECT_EQ(Calls, (std::vector<int>{100, 101, 1}));
}

TEST_F(ExitHandlers, RefusalsLeaveTheListAsItWas) {
  EXPECT_NE(atexit(nullptr), 0);
  const std::vector<Handler> Handlers = HandlersOf(std::make_integer_sequence<int, 32>());
  for (Handler H : Handlers) ASSERT_EQ(atexit(H), 0);
  Fw.FailAllocation(1);
  EXPECT_NE(atexit(&Record<99>), 0) << "the 33rd needs the pool";
  // The refusal was for one allocation only, so this registration succeeds and takes the 33rd
  // place. The run then gives 98 first and 31 down to 0 after it, with no trace of 99.
  ASSERT_EQ(atexit(&Record<98>), 0);
  run_exit_handlers();
  ASSERT_EQ(Calls.size(), 33u);
  EXPECT_EQ(Calls.front(), 98);
  EXPECT_EQ(Calls.back(), 0);
}

TEST_F(ExitHandlers, QuickExitHandlersAreAListOfTheirOwn) {
  ASSERT_EQ(atexit(&Record<1>), 0);
  ASSERT_EQ(at_quick_exit(&Record<2>), 0);
  ASSERT_EQ(at_quick_exit(&Record<3>), 0);
  // Running one list must leave the other untouched: 3 and 2 are recorded here, and 1 only when
  // the ordinary handlers run.
  run_quick_exit_handlers();
  EXPECT_EQ(Calls, (std::vector<int>{3, 2}));
  run_exit_handlers();
  EXPECT_EQ(Calls, (std::vector<int>{3, 2, 1}));
}

class Signals : public HostedTest {
 protected:
  void SetUp() override {
    HostedTest::SetUp();
    Calls.clear();
    // Actions set by signal() are not part of the fixture, so they are reset on both sides of each
    // case; the tests rely on finding the default action first.
    reset_signals_for_testing();
  }
  void TearDown() override {
    reset_signals_for_testing();
    HostedTest::TearDown();
  }
};

// These two are marker values in the shape of a handler, to be passed or compared but not called.
signal_handler Ignore() { return reinterpret_cast<signal_handler>(SignalIgnore); }
signal_handler Error() { return reinterpret_cast<signal_handler>(SignalError); }

void RecordSignal(int Number) { Calls.push_back(Number); }

TEST_F(Signals, RaiseCallsTheHandlerWhichStaysInPlace) {
  for (int Number : {SIGINT, SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGTERM}) {
    EXPECT_EQ(signal(Number, RecordSignal), nullptr) << "SIG_DFL at first";
    EXPECT_EQ(raise(Number), 0);
    EXPECT_EQ(raise(Number), 0);
    // signal returns the action it replaces. Getting RecordSignal back after two raises shows that
    // delivery did not reset it to the default.
    EXPECT_EQ(signal(Number, Ignore()), &RecordSignal);
    EXPECT_EQ(raise(Number), 0) << "ignored";
  }
  // Written as plain numbers so that the values of the signal macros are checked too. Each appears
  // twice, as the third raise was ignored.
  EXPECT_EQ(Calls, (std::vector<int>{2, 2, 4, 4, 6, 6, 8, 8, 11, 11, 15, 15}));
}

TEST_F(Signals, UnknownNumbersAndSigErrAreRefused) {
  for (int Number : {0, 1, 3, 9, 16, 64, -1}) {
    errno = 0;
    EXPECT_EQ(signal(Number, RecordSignal), Error()) << Number;
    EXPECT_EQ(errno, EINVAL);
    EXPECT_NE(raise(Number), 0) << Number;
  }
  errno = 0;
  EXPECT_EQ(signal(SIGTERM, Error()), Error());
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(signal(SIGTERM, RecordSignal), nullptr) << "the refusal changed nothing";
}

// The size check lets only the first delivery raise again; without it each delivery would queue
// another and the outer raise would not end. The inner raise reports success at once, though its
// delivery waits until this handler returns.
void RaisesItselfOnce(int Number) {
  Calls.push_back(Number);
  if (Calls.size() == 1) {
    EXPECT_EQ(raise(Number), 0);
    EXPECT_EQ(Calls.size(), 1u) << "held while the handler runs";
  }
}

// Records the negative number to tell its own call from RecordSignal's. The action is replaced
// before the raise, so the held signal goes to RecordSignal: -8, then 8.
void SwitchesToRecord(int Number) {
  Calls.push_back(-Number);
  (void)signal(Number, RecordSignal);
  (void)raise(Number);
}

TEST_F(Signals, ASignalRaisedInItsHandlerIsDeliveredAfterItWithTheActionThen) {
  (void)signal(SIGINT, RaisesItselfOnce);
  EXPECT_EQ(raise(SIGINT), 0);
  EXPECT_EQ(Calls, (std::vector<int>{SIGINT, SIGINT}));
  Calls.clear();
  (void)signal(SIGFPE, SwitchesToRecord);
  EXPECT_EQ(raise(SIGFPE), 0);
  EXPECT_EQ(Calls, (std::vector<int>{-SIGFPE, SIGFPE}));
}

class Environment : public HostedTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    HostedTest::SetUp();
    if (GetParam()) {
      Fw.StartLegacyShell();
    } else {
      Fw.StartCurrentShell();
    }
    // The shell has to be in place before this call, which looks for it in the system table and on
    // the image handle.
    ShellConstructor(Fw.ImageHandle(), Fw.SystemTable());
  }
  void TearDown() override {
    // Values returned by getenv stay in pool blocks until this reset, so it has to precede the
    // base TearDown's count.
    reset_environment_for_testing();
    ReleaseShell(Fw.ImageHandle());
    HostedTest::TearDown();
  }
};

TEST_P(Environment, TheShellsVariablesAsUtf8) {
  Fw.SetEnv(u"TZ", u"CET-1CEST");
  Fw.SetEnv(u"Grüße", u"Ωμέγα \U0001F600");
  const char* Zone = getenv("TZ");
  ASSERT_NE(Zone, nullptr);
  EXPECT_STREQ(Zone, "CET-1CEST");
  const char* Greek = getenv("Gr\xc3\xbc\xc3\x9f" "e");
  ASSERT_NE(Greek, nullptr);
  EXPECT_STREQ(Greek, "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xf0\x9f\x98\x80");
  EXPECT_STREQ(Zone, "CET-1CEST") << "another name leaves the first value alone";
  // Compares the pointers, not the text: asking again for an unchanged variable must not move the
  // value a caller may still hold.
  EXPECT_EQ(getenv("TZ"), Zone) << "the same value in the same place";
  // Zone is not read from here on, as the longer value may need another place.
  Fw.SetEnv(u"TZ", u"EST5EDT,M3.2.0,M11.1.0");
  EXPECT_STREQ(getenv("TZ"), "EST5EDT,M3.2.0,M11.1.0") << "a longer value later";
}

TEST_P(Environment, NothingForAbsentBadAndUnfitNames) {
  Fw.SetEnv(u"x", u"1");
  EXPECT_EQ(getenv("UNSET"), nullptr);
  EXPECT_EQ(getenv(""), nullptr);
  EXPECT_EQ(getenv(nullptr), nullptr);
  EXPECT_EQ(getenv("\xc3"), nullptr);
  EXPECT_EQ(getenv(std::string(300, 'x').c_str()), nullptr);
  Fw.FailAllocation(1);
  EXPECT_EQ(getenv("x"), nullptr) << "no pool for the value";
  // The failure is not remembered: once the pool gives again, the same name finds its value.
  EXPECT_STREQ(getenv("x"), "1");
}

INSTANTIATE_TEST_SUITE_P(, Environment, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                           return std::string(Info.param ? "LegacyShell" : "CurrentShell");
                         });

TEST_F(HostedTest, CxxAllocationHonoursEveryAlignmentAndGivesItBack) {
  // Size 0 must also give a block that is not null. CxxFree is handed the same alignment the block
  // was allocated with, and callers have to keep that pairing.
  for (size_t Alignment : {size_t(1), size_t(8), size_t(16), size_t(64), size_t(4096)}) {
    for (size_t Size : {size_t(0), size_t(1), size_t(100), size_t(5000)}) {
      auto* Block = static_cast<UINT8*>(CxxAllocate(Size, Alignment));
      ASSERT_NE(Block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(Block) % Alignment, 0u) << Alignment;
      for (size_t Index = 0; Index < Size; ++Index) Block[Index] = 0xA5;  // the sanitizer checks the room
      CxxFree(Block, Alignment);
    }
  }
  CxxFree(nullptr, 64);
  heap_release();  // as the end of a run gives the heap's chunks back
}

TEST_F(HostedTest, CxxAllocationRefusesWhatThePoolCannotTakeWhole) {
  // Adding any header or alignment room to these sizes would wrap round to a small number and give
  // a block far too short. The allocation count below shows that they are refused before the pool
  // is asked.
  EXPECT_EQ(CxxAllocate(SIZE_MAX, 8), nullptr);
  EXPECT_EQ(CxxAllocate(SIZE_MAX - 64, 16), nullptr);
  // SIZE_MAX / 2 + 1 is the largest power of two in a size_t, so it is a well-formed alignment and
  // is refused for its size alone.
  EXPECT_EQ(CxxAllocate(16, SIZE_MAX / 2 + 1), nullptr);
  EXPECT_EQ(Fw.AllocationCount(), 0u) << "none of them reached the pool";
  Fw.FailAllocation(1);
  EXPECT_EQ(CxxAllocate(64, 64), nullptr);
}

TEST(FunctionTable, RunsInOrderAndSkipsThePadding) {
  // No fixture here, so marks left by earlier cases are cleared by hand.
  Calls.clear();
  const InitFunction Table[] = {&Record<1>, nullptr, &Record<2>, nullptr, nullptr, &Record<3>};
  RunFunctionTable(Table, Table + 6);
  EXPECT_EQ(Calls, (std::vector<int>{1, 2, 3}));
  // The end pointer is exclusive: with both ends equal nothing runs, although the first entry is a
  // real function.
  RunFunctionTable(Table, Table);
  EXPECT_EQ(Calls.size(), 3u);
}

}  // namespace
}  // namespace rt
