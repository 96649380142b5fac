/*
 * Builds the list of faults a sweep injects, runs each test body in a forked child, and turns what
 * comes back into counts and test failures. A first run's call log feeds CallFaults, while
 * AllocationFaults needs only a count; each Fault is then armed on a simulated firmware. Inside
 * the child, WhatFired reads the log for refused frees and closes, and CheckNothingLeft excuses
 * exactly those when it looks for leaks. Findings cross from child to parent as text through a
 * pipe, and Tally gathers the outcomes until Finish reports them.
 */
#include "sweep/fault_sweep.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host_compat.h"

#include "libc/errno.h"
#include "libc/runtime_block.h"
#include "libc/stdlib/malloc.h"
#include "libc/streams.h"
#include "shell/file_ops.h"
#include "shell/shell_context.h"
#include "time/local_zone.h"

namespace sweep {

std::string Fault::Label() const {
  std::string Text = What == Kind::Allocation ? "allocation " + std::to_string(Nth)
                                              : Name + " #" + std::to_string(Nth) + " " +
                                                    sim::StatusName(Status);
  return Text + (How == sim::Repeat::Once ? " once" : " from then on");
}

void Fault::Arm(sim::Firmware& Fw) const {
  if (What == Kind::Allocation) {
    Fw.FailAllocation(Nth, How);
  } else {
    Fw.FailCall(Name, Nth, Status, How);
  }
}

// ErrnoOf in libc_scenarios.h has an entry for each of these; a status added only here would map
// to -1 there.
const std::vector<EFI_STATUS>& CallStatuses() {
  static const std::vector<EFI_STATUS> Statuses = {
      EFI_DEVICE_ERROR,      EFI_OUT_OF_RESOURCES, EFI_NOT_FOUND,     EFI_ACCESS_DENIED,
      EFI_WRITE_PROTECTED,   EFI_VOLUME_FULL,      EFI_MEDIA_CHANGED, EFI_UNSUPPORTED,
      EFI_INVALID_PARAMETER,
  };
  return Statuses;
}

// A Count of 3 gives six faults: allocations 1, 2, 3 failing once, then the same three failing
// from then on. Zero gives an empty list.
std::vector<Fault> AllocationFaults(size_t Count) {
  std::vector<Fault> Faults;
  for (sim::Repeat How : {sim::Repeat::Once, sim::Repeat::FromThenOn}) {
    for (size_t Nth = 1; Nth <= Count; ++Nth) {
      Fault One;
      One.Nth = Nth;
      One.How = How;
      Faults.push_back(One);
    }
  }
  return Faults;
}

std::vector<Fault> CallFaults(const sim::Firmware& Fw, size_t Mark,
                              const std::function<bool(const sim::Call&)>& Include) {
  std::vector<Fault> Faults;
  std::map<std::string, size_t> Seen;
  const std::vector<sim::Call>& Log = Fw.CallLog();
  for (size_t Index = Mark; Index < Log.size(); ++Index) {
    const sim::Call& Entry = Log[Index];
    // Counted before Include is asked, so a rejected call still uses up its number. If the first
    // of two File.Open calls is rejected, the second is still armed as #2. Each accepted call
    // yields 18 faults, nine statuses in two modes.
    size_t Nth = ++Seen[Entry.Name];
    if (!Include(Entry)) continue;
    for (sim::Repeat How : {sim::Repeat::Once, sim::Repeat::FromThenOn}) {
      for (EFI_STATUS Status : CallStatuses()) {
        Fault One;
        One.What = Fault::Kind::Call;
        One.Name = Entry.Name;
        One.Nth = Nth;
        One.How = How;
        One.Status = Status;
        Faults.push_back(One);
      }
    }
  }
  return Faults;
}

Fired WhatFired(const sim::Firmware& Fw, Marks From) {
  Fired What;
  const std::vector<sim::Call>& Log = Fw.CallLog();
  for (size_t Index = From.Log; Index < Log.size(); ++Index) {
    const sim::Call& Entry = Log[Index];
    if (!Entry.Injected) continue;
    if (Entry.Name == "FreePool") What.RefusedFrees.insert(Entry.Target);
    // A refused delete leaves its handle too: the simulation's refusal does nothing at all.
    if (Entry.Name == "File.Close" || Entry.Name == "Shell.CloseFile" ||
        Entry.Name == "File.Delete" || Entry.Name == "Shell.DeleteFile") {
      // A plain count is enough here, because CheckNothingLeft compares it with the number of open
      // handles, not with particular ones.
      ++What.RefusedFileCloses;
    }
    if (Entry.Name == "CloseProtocol" && Entry.HasGuid) {
      What.RefusedProtocolCloses.insert({Entry.Target, sim::GuidName(Entry.Guid)});
    }
  }
  return What;
}

// One line per finding, tagged by its first letter, which Decode splits again at the newlines; a
// finding therefore has to be a single line. A leak "ab" and a wrong result "cd" become "Lab",
// "Wcd".
std::string Findings::Encode() const {
  std::string Text;
  for (const std::string& Line : Leaks) Text += "L" + Line + "\n";
  for (const std::string& Line : Wrong) Text += "W" + Line + "\n";
  return Text;
}

namespace {

Findings Decode(const std::string& Text) {
  Findings Found;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start + 1, End - Start - 1);
    (Text[Start] == 'L' ? Found.Leaks : Found.Wrong).push_back(Line);
    Start = End + 1;
  }
  return Found;
}

}  // namespace

std::string Show(const std::u16string& Text) {
  std::string Shown = "\"";
  for (char16_t Unit : Text) {
    if (Unit == u'\r') {
      Shown += "\\r";
    } else if (Unit == u'\n') {
      Shown += "\\n";
    } else if (Unit >= 0x20 && Unit < 0x7F) {
      Shown += static_cast<char>(Unit);
    } else {
      char Code[16];
      std::snprintf(Code, sizeof Code, "\\u%04X", unsigned(Unit));
      Shown += Code;
    }
  }
  return Shown + "\"";
}

// Widens byte by byte without decoding UTF-8, so a non-ASCII character shows as one escape per
// byte.
std::string Show(const std::string& Text) {
  std::u16string Wide(Text.begin(), Text.end());
  return Show(Wide);
}

std::string Show(long long Value) { return std::to_string(Value); }

// Hexadecimal, unlike the signed overload: 255 shows as 0xFF.
std::string Show(unsigned long long Value) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "0x%llX", Value);
  return Text;
}

void CheckNothingLeft(const sim::Firmware& Fw, const Fired& What, Findings& Found,
                      const std::function<bool(const void*, const EFI_GUID&)>& AllowedOpen) {
  for (const sim::PoolBlock& Block : Fw.Leaks()) {
    if (What.RefusedFrees.count(Block.Address) != 0) continue;
    Found.Leaks.push_back("pool block #" + std::to_string(Block.Serial) + " of " +
                          std::to_string(Block.Size) + " bytes, type " +
                          std::to_string(Block.Type) + " left allocated");
  }
  for (const std::string& Fault : Fw.Faults()) Found.Leaks.push_back("firmware saw: " + Fault);
  // Compared for equality, so fewer open handles than refused closes is reported as well as more.
  if (Fw.OpenFileHandles() != What.RefusedFileCloses) {
    Found.Leaks.push_back(std::to_string(Fw.OpenFileHandles()) + " file handles open, " +
                          std::to_string(What.RefusedFileCloses) + " left by refused closes");
  }
  for (const EFI_GUID* Protocol :
       {&EFI_SHELL_PROTOCOL_GUID, &EFI_SHELL_PARAMETERS_PROTOCOL_GUID,
        &EFI_SHELL_ENVIRONMENT2_GUID, &EFI_SHELL_INTERFACE_GUID}) {
    std::set<const void*> Checked;
    for (const sim::Call& Open : Fw.Calls("OpenProtocol")) {
      if (Open.Status != EFI_SUCCESS || !sim::SameGuid(Open.Guid, *Protocol)) continue;
      // A handle opened several times for the same protocol is judged once, by its present open
      // count.
      if (!Checked.insert(Open.Target).second) continue;
      if (Fw.OpenCount(const_cast<void*>(Open.Target), *Protocol) == 0) continue;
      if (What.RefusedProtocolCloses.count({Open.Target, sim::GuidName(*Protocol)}) != 0) continue;
      // The default argument is an empty function, and calling that would throw, hence the test
      // first.
      if (AllowedOpen && AllowedOpen(Open.Target, *Protocol)) continue;
      Found.Leaks.push_back(sim::GuidName(*Protocol) + " left open");
    }
  }
}

Outcome RunIsolated(const std::function<Findings()>& Body) {
  Outcome Result;
  // Flushed before the fork, or the child would inherit a copy of the buffered text and could
  // print it a second time.
  std::fflush(::stdout);
  std::fflush(::stderr);
  int Pipe[2];
  if (::pipe(Pipe) != 0) std::abort();
  char ErrorPath[] = "/tmp/fault-sweep-XXXXXX";
  // The name is removed at once; the file lives on through its descriptor, which the child
  // inherits as its standard error.
  int ErrorFile = ::mkstemp(ErrorPath);
  if (ErrorFile < 0) std::abort();
  ::unlink(ErrorPath);
  pid_t Child = ::fork();
  if (Child < 0) std::abort();
  if (Child == 0) {
    ::close(Pipe[0]);
    ::dup2(ErrorFile, 2);
    // The leading R proves that Body returned: a run without findings still sends "R", while a
    // child that exits early with status 0 sends nothing and counts as crashed.
    std::string Text = "R" + Body().Encode();
    const char* Next = Text.data();
    size_t Left = Text.size();
    while (Left > 0) {
      ssize_t Written = ::write(Pipe[1], Next, Left);
      // _exit skips exit handlers and stdio flushing, which belong to the parent's copy of the
      // process.
      if (Written <= 0) ::_exit(3);
      Next += Written;
      Left -= static_cast<size_t>(Written);
    }
    ::_exit(0);
  }
  ::close(Pipe[1]);
  std::string Text;
  char Chunk[4096];
  // Read to the end before waiting: a child blocked on a full pipe would never exit. The end
  // arrives only because the parent has closed its own write end.
  for (;;) {
    ssize_t Read = ::read(Pipe[0], Chunk, sizeof Chunk);
    if (Read <= 0) break;
    Text.append(Chunk, static_cast<size_t>(Read));
  }
  ::close(Pipe[0]);
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0 || Text.empty() || Text[0] != 'R') {
    Result.Crashed = true;
    std::string Output;
    ::lseek(ErrorFile, 0, 0);
    // Parent and child share one file offset, which the child's writes have moved, hence the
    // rewind. The size is tested before appending, so at most 8192 + 4096 = 12288 bytes are kept.
    for (;;) {
      ssize_t Read = ::read(ErrorFile, Chunk, sizeof Chunk);
      if (Read <= 0 || Output.size() > 8192) break;
      Output.append(Chunk, static_cast<size_t>(Read));
    }
    Result.CrashOutput = (WIFSIGNALED(Status) ? "killed by signal " + std::to_string(WTERMSIG(Status))
                                              : "exit status " + std::to_string(WEXITSTATUS(Status))) +
                         "\n" + Output;
  } else {
    Result.Found = Decode(Text.substr(1));
  }
  ::close(ErrorFile);
  return Result;
}

// Count raises only the number of runs. An outcome for 50 inputs with three leak lines adds 50
// runs, one leak and three failure lines.
void Tally::Add(const std::string& Label, const Outcome& Result, size_t Count) {
  Runs_ += Count;
  if (Result.Crashed) {
    ++Crashes_;
    Failures_.push_back(Label + ": crashed: " + Result.CrashOutput);
    return;
  }
  if (!Result.Found.Leaks.empty()) ++Leaks_;
  if (!Result.Found.Wrong.empty()) ++Wrong_;
  for (const std::string& Line : Result.Found.Leaks) Failures_.push_back(Label + ": leak: " + Line);
  for (const std::string& Line : Result.Found.Wrong) Failures_.push_back(Label + ": " + Line);
}

void Tally::Finish() const {
  std::printf("sweep: %s: %zu runs, %zu crashes, %zu leaks, %zu wrong results\n", Name_.c_str(),
              Runs_, Crashes_, Leaks_, Wrong_);
  std::fflush(::stdout);
  // A sweep that ran nothing fails instead of passing silently.
  EXPECT_GT(Runs_, 0u) << Name_;
  size_t Shown = 0;
  for (const std::string& Failure : Failures_) {
    ADD_FAILURE() << Name_ << ": " << Failure;
    // With 25 failures, 20 are reported in full and one last line says "5 more".
    if (++Shown == 20) {
      ADD_FAILURE() << Name_ << ": " << Failures_.size() - Shown << " more";
      break;
    }
  }
}

// Pointers are overwritten, not freed, so whatever runtime_block refers to must be finished with
// before this is called.
void ResetProductState() {
  FirmwareContext = {};
  ShellContext = {};
  FileOpTable = {};
  runtime_block = nullptr;
  errno = 0;
  last_efi_status = EFI_SUCCESS;
  reset_streams_for_testing();
  reset_time_state_for_tests();
  reset_heap_for_testing();
}

}  // namespace sweep
