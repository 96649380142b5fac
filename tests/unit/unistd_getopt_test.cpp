// getopt against the host's in its POSIX mode ("+" before the option string:
// no reordering) on generated argument lists, its messages, and the other
// process calls of <unistd.h>: sleep, usleep, getpid.
#include <getopt.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "libc_fixture.h"
#include "libc/descriptors.h"
#include "libc/time/clock.h"
#include "libc/unistd/getopt.h"
#include "libc/unistd/getpid.h"
#include "libc/unistd/sleep.h"

namespace rt {
namespace {

using testing_support::LibcTest;
using testing_support::ShellKind;
using testing_support::ShellKindName;

// Each answer with the state it leaves.
std::string Step(int Answer, int Index, const char* Argument, int Missing) {
  // An option 'a' (97) that took "x" and left the index at 3 gives "97@3 arg x; ". For '?' and ':'
  // the trace holds optopt instead, and optarg is not compared.
  std::string Text = std::to_string(Answer) + "@" + std::to_string(Index);
  if (Answer == '?' || Answer == ':') Text += " optopt " + std::to_string(Missing);
  else if (Argument != nullptr) Text += " arg " + std::string(Argument);
  return Text + "; ";
}

std::string RunHost(std::vector<char*>& Argv, const std::string& Options) {
  ::optind = 0;  // the host's full reset
  ::opterr = 0;
  // The plus has to come first, even before a leading ':', so ":ab" becomes "+:ab".
  const std::string Posix = "+" + Options;
  std::string Trace;
  // Argv ends in a null pointer that is not an argument, hence size() - 1 as the count.
  for (int Answer; (Answer = ::getopt(int(Argv.size()) - 1, Argv.data(), Posix.c_str())) != -1;) {
    Trace += Step(Answer, ::optind, ::optarg, ::optopt);
  }
  return Trace + "end@" + std::to_string(::optind);
}

std::string RunRt(std::vector<char*>& Argv, const std::string& Options) {
  // Here a scan restarts from index 1, where the host is given 0. The loop below then runs until
  // -1, so no half-read group such as "-ab" is left for the next round.
  rt::optind = 1;
  rt::opterr = 0;
  std::string Trace;
  for (int Answer; (Answer = rt::getopt(int(Argv.size()) - 1, Argv.data(), Options.c_str())) != -1;) {
    Trace += Step(Answer, rt::optind, rt::optarg, rt::optopt);
  }
  return Trace + "end@" + std::to_string(rt::optind);
}

TEST(Getopt, AgreesWithTheHostInPosixModeOnGeneratedArguments) {
  // A fixed seed gives the same rounds on every run, so a failure can be repeated.
  std::mt19937 Random(27);
  // 'y' and 'z' are never among the options below, so they test unknown letters; ':' and '-' bring
  // in words such as "-:" and "--".
  const char Letters[] = "abcxyz:-";
  for (int Round = 0; Round < 20000; ++Round) {
    // A leading ':' makes a missing argument answer ':' instead of '?', so both forms are
    // generated.
    std::string Options = Random() % 3 == 0 ? ":" : "";
    for (const char Letter : std::string("abcdx")) {
      if (Random() % 2 == 0) continue;
      Options += Letter;
      if (Random() % 3 == 0) Options += ':';
    }
    std::vector<std::string> Words = {"prog"};
    const int Count = int(Random() % 7);
    for (int Word = 0; Word < Count; ++Word) {
      // With a Length of 0 this leaves an empty word or a lone "-", both of which end the options.
      std::string Text = Random() % 5 == 0 ? "" : "-";
      const int Length = int(Random() % 4);
      for (int Index = 0; Index < Length; ++Index) Text += Letters[Random() % (sizeof Letters - 1)];
      Words.push_back(Text);
    }
    // Each side has its own strings, so neither can see a change made by the other. The pointers
    // taken below stay valid because these vectors do not grow afterwards.
    std::vector<std::string> HostWords = Words, RtWords = Words;
    std::vector<char*> HostArgv, RtArgv;
    for (auto& W : HostWords) HostArgv.push_back(W.data());
    for (auto& W : RtWords) RtArgv.push_back(W.data());
    HostArgv.push_back(nullptr);
    RtArgv.push_back(nullptr);
    std::string Joined;
    for (auto& W : Words) Joined += "[" + W + "]";
    ASSERT_EQ(RunRt(RtArgv, Options), RunHost(HostArgv, Options)) << Options << " " << Joined;
  }
}

class ProcessCallsTest : public LibcTest {};

TEST_P(ProcessCallsTest, GetoptTellsStandardErrorWhatWentWrong) {
  // Descriptors 0, 1 and 2 as the start-up opens them.
  ASSERT_EQ(rt::open("stdin:", O_RDONLY), 0);
  ASSERT_EQ(rt::open("stdout:", O_WRONLY), 1);
  ASSERT_EQ(rt::open("stderr:", O_WRONLY), 2);
  char Program[] = "tool", Unknown[] = "-q", Missing[] = "-o";
  char* Argv[] = {Program, Unknown, Missing, nullptr};
  rt::optind = 1;
  rt::opterr = 1;
  // "-q" is unknown and "-o" is the last word, so its argument is missing. Both answer '?'; the
  // messages tell them apart.
  EXPECT_EQ(rt::getopt(3, Argv, "o:"), '?');
  EXPECT_EQ(rt::getopt(3, Argv, "o:"), '?');
  EXPECT_EQ(Fw.StdErr().NarrowText(),
            "tool: illegal option -- q\r\ntool: option requires an argument -- o\r\n");
  // opterr is still 1, so only the ':' in front can account for the unchanged error text.
  rt::optind = 1;
  EXPECT_EQ(rt::getopt(3, Argv, ":o:"), '?');
  EXPECT_EQ(rt::getopt(3, Argv, ":o:"), ':');
  EXPECT_EQ(rt::optopt, 'o');
  EXPECT_EQ(Fw.StdErr().NarrowText(),
            "tool: illegal option -- q\r\ntool: option requires an argument -- o\r\n")
      << "a leading ':' keeps getopt quiet";
  for (int Fd = 0; Fd < 3; ++Fd) EXPECT_EQ(rt::close(Fd), 0);
}

TEST_P(ProcessCallsTest, SleepsWaitOnStallAndTellWhatWasLeft) {
  reset_clocks_for_tests();
  const time_t Start = rt::time(nullptr);
  EXPECT_EQ(rt::sleep(3), 0u);
  EXPECT_EQ(rt::usleep(1500000), 0);
  // 3 s and 1.5 s make 4.5 s, of which time() shows the whole seconds.
  EXPECT_EQ(rt::time(nullptr), Start + 4);
  EXPECT_EQ(rt::sleep(0), 0u);
  // Two stalls succeed and the third fails; 3 seconds left of 5 means that each stall covers one
  // second.
  Fw.FailCall("Stall", 3, EFI_DEVICE_ERROR);
  EXPECT_EQ(rt::sleep(5), 3u);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR);
  Fw.FailCall("Stall", 1, EFI_DEVICE_ERROR);
  // Unlike sleep, usleep reports no remainder: the failure shows as -1 and EIO.
  EXPECT_EQ(rt::usleep(10), -1);
  EXPECT_EQ(rt::errno, EIO);
}

TEST_P(ProcessCallsTest, TheProcessNumberIsPositiveAndStaysTheSame) {
  const pid_t First = rt::getpid();
  EXPECT_GT(First, 0);
  EXPECT_EQ(rt::getpid(), First);
}

INSTANTIATE_TEST_SUITE_P(BothShells, ProcessCallsTest,
                         ::testing::Values(ShellKind::Current, ShellKind::Legacy), ShellKindName);

}  // namespace
}  // namespace rt
