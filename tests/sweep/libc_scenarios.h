// The scenarios of the C-library sweep (libc_sweep_test.cpp runs them): each
// makes one call a program makes first under a shell of either generation and
// states what the call must give for every failure the sweep injects. Here the
// record of a run, the expected outcome, and the classification of the
// failures that an open by name meets; the scenarios themselves are in one file
// per family (libc_scenarios_open.cpp, _write, _stat, _freopen, _tzset).
#pragma once

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sweep/fault_sweep.h"
#include "sweep/libc_setup.h"

#include "host_compat.h"

#include "libc/descriptors.h"
#include "libc/errno.h"
#include "libc/open.h"
#include "libc/streams.h"
#include "libc/file_status.h"
#include "time/calendar.h"
#include "time/local_zone.h"
#include "libc/runtime_block.h"
#include "shell/shell_context.h"

namespace rt::libc_sweep {

using namespace ::sweep;

constexpr int UntouchedErrno = -12345;
constexpr EFI_STATUS UntouchedStatus = EFI_NOT_READY;

// The error numbers of the injected statuses, as the mapping table gives them.
inline int ErrnoOf(EFI_STATUS Status) {
  static const std::map<EFI_STATUS, int> Table = {
      {EFI_DEVICE_ERROR, 5},    {EFI_OUT_OF_RESOURCES, 12}, {EFI_NOT_FOUND, 2},
      {EFI_ACCESS_DENIED, 13},  {EFI_WRITE_PROTECTED, 30},  {EFI_VOLUME_FULL, 28},
      {EFI_MEDIA_CHANGED, 5},   {EFI_UNSUPPORTED, 19},      {EFI_INVALID_PARAMETER, 22},
  };
  auto Found = Table.find(Status);
  return Found == Table.end() ? -1 : Found->second;
}

// A console that refuses a write with EFI_UNSUPPORTED is not open for writing: EBADF.
inline int ConsoleErrnoOf(EFI_STATUS Status) { return Status == EFI_UNSUPPORTED ? 9 : ErrnoOf(Status); }

// One thing that went wrong in the call under test: an allocation that failed,
// a call that was made to fail, or a shell call that answered null.
struct Event {
  std::string Name;  // "AllocatePool", or the call's name
  EFI_STATUS Status;
  size_t Ordinal;    // among the logged calls of that name since the mark
  const sim::Call* Entry;
};

inline std::vector<Event> EventsSince(const sim::Firmware& Fw, Marks From) {
  static const std::vector<std::string> PointerCalls = {
      "Shell.GetFileInfo", "ShellEnv.NameToPath", "Shell.GetEnv", "ShellEnv.GetEnv"};
  std::vector<Event> Events;
  std::map<std::string, size_t> Seen;
  const std::vector<sim::Call>& Log = Fw.CallLog();
  for (size_t Index = From.Log; Index < Log.size(); ++Index) {
    const sim::Call& Entry = Log[Index];
    size_t Ordinal = ++Seen[Entry.Name];
    bool Pointer = false;
    for (const std::string& Name : PointerCalls) Pointer = Pointer || Entry.Name == Name;
    bool Failed = Entry.Name == "AllocatePool" ? EFI_ERROR(Entry.Status)
                  : Pointer                   ? Entry.Result == nullptr
                                              : Entry.Injected;
    if (Failed) Events.push_back({Entry.Name, Entry.Status, Ordinal, &Entry});
  }
  return Events;
}

// The outcome a call is expected to have: success, or failure with a status
// and an error number.
struct Expected {
  bool Fails = false;
  EFI_STATUS Status = EFI_SUCCESS;
  int Errno = 0;
  void Fail(EFI_STATUS With, int Number) {
    if (Fails) return;  // the first failure ends the call
    Fails = true;
    Status = With;
    Errno = Number;
  }
};

struct Run {
  explicit Run(sim::Firmware& Firmware) : Fw(Firmware) {}
  sim::Firmware& Fw;
  sim::Volume* Vol = nullptr;
  bool Legacy = false;
  long long Result = 0;
  int Errno = 0;
  EFI_STATUS Last = 0;
  int Fd = -1;
  FILE* Stream = nullptr;
  struct stat Status = {};
  std::vector<UINT8> OutStorage, ErrStorage;
  std::vector<std::string> Names;  // tzset: the names after each call
  std::vector<INT32> Zones;        // tzset: timezone, daylight after each call
  std::string Text;
};

inline size_t SlotsInUse() {
  size_t Count = 0;
  for (const DescriptorSlot& Slot : runtime_block->descriptors) Count += Slot.type_and_mode != 0;
  return Count;
}

// After an open for writing succeeded, the library reads the handle's
// information to refuse a directory; information it cannot read counts as a
// file's, so a failure there changes nothing. Under the current shell the
// first Shell.GetFileInfo is the attribute step of create mode, not this.
inline bool DirectoryCheckEvent(const Event& What) {
  return What.Name == "File.GetInfo" || What.Name == "AllocatePool" ||
         (What.Name == "Shell.GetFileInfo" && What.Ordinal > 1);
}

// A file call that failed with EFI_UNSUPPORTED makes the library read the
// handle's information to tell a directory's refusal from a file's; that read
// failing changes nothing (the handle counts as a file's).
inline bool FailureInfoEvent(const Event& What) {
  return What.Name == "Shell.GetFileInfo" || What.Name == "File.GetInfo" ||
         What.Name == "AllocatePool" || What.Name == "FreePool";
}

inline void Unclassified(Findings& Found, const Event& What) {
  Found.Wrong.push_back("a fault the sweep has no expectation for: " + Describe(*What.Entry));
}

// Failures on the way of a name through the shell: the current
// shell's open, or the legacy shell's mapping and walk. Returns false for an
// event that is no part of an open.
inline bool OpenEvent(const Run& R, const Event& What, Expected& Result) {
  if (!R.Legacy) {
    if (What.Name == "Shell.OpenFileByName") {
      Result.Fail(What.Status, ErrnoOf(What.Status));
      return true;
    }
    return false;
  }
  if (What.Name == "ShellEnv.NameToPath") {
    Result.Fail(EFI_DEVICE_ERROR, 5);  // a name the environment cannot map
    return true;
  }
  if (What.Name == "LocateDevicePath" || What.Name == "OpenProtocol" ||
      What.Name == "OpenVolume") {
    Result.Fail(What.Status, ErrnoOf(What.Status));
    return true;
  }
  return false;
}

// The walk's result at its one file-path node: the status of the last open
// made there (in create mode the retry's status replaces the first).
inline void WalkResult(const sim::Firmware& Fw, Marks From, size_t FirstOpen, Expected& Result) {
  const std::vector<sim::Call>& Log = Fw.CallLog();
  const sim::Call* Last = nullptr;
  size_t Seen = 0;
  for (size_t Index = From.Log; Index < Log.size(); ++Index) {
    if (Log[Index].Name == "File.Open" && ++Seen >= FirstOpen) Last = &Log[Index];
  }
  if (Last != nullptr && EFI_ERROR(Last->Status)) {
    Result.Fail(Last->Status, ErrnoOf(Last->Status));
  }
}

inline void CheckCResult(const Run& R, const Expected& E, long long Success, Findings& Found) {
  if (E.Fails) {
    Found.ExpectEq(R.Result, -1LL, "result");
    Found.ExpectEq(R.Errno, E.Errno, "errno");
    Found.ExpectEq(R.Last, E.Status, "last_efi_status");
  } else {
    Found.ExpectEq(R.Result, Success, "result");
  }
}

struct Scenario {
  const char* Name;
  void (*Setup)(Run&);
  void (*Act)(Run&);
  void (*Check)(Run&, Marks, const std::vector<Event>&, Findings&);
  void (*Cleanup)(Run&);
};

inline void Before(Run&) {
  errno = UntouchedErrno;
  last_efi_status = UntouchedStatus;
}
inline void After(Run& R) {
  R.Errno = errno;
  R.Last = last_efi_status;
}
inline void CloseFd(Run& R) {
  if (R.Fd >= 0) close(R.Fd);
}
inline void Nothing(Run&) {}

// In the order the sweep runs them.
extern const Scenario OpenCreate;
extern const Scenario OpenTruncate;
extern const Scenario WriteFile;
extern const Scenario WriteAppend;
extern const Scenario WriteConsole;
extern const Scenario WriteConsoleUtf8;
extern const Scenario FlushAll;
extern const Scenario FstatFile;
extern const Scenario FstatConsole;
extern const Scenario FreopenRegular;
extern const Scenario FreopenStdout;
extern const Scenario TzsetTwice;
extern const Scenario CloseAtExit;
extern const Scenario MallocFirstBlocks;
extern const Scenario ReallocDoubling;
extern const Scenario StreamWriteRead;
extern const Scenario ReaddirToTheEnd;
extern const Scenario RenameOverFile;
extern const Scenario MkdirReadOnly;

}  // namespace rt::libc_sweep
