// The C library's calls that a program makes first (open, write, fstat, freopen,
// fflush, tzset) under both shell generations, with every allocation and every
// firmware and shell call that the call makes failing in turn, once or from
// then on. Each scenario states what its call must give for each failure:
// the result, errno and last_efi_status the call gives for it, what reached the
// file or the console, and no slot, handle or pool block left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console_text.h"
#include "sweep/fault_sweep.h"
#include "sweep/libc_setup.h"

#include "host_compat.h"

#include "libc/descriptors.h"
#include "libc/include/errno.h"
#include "libc/include/fcntl.h"
#include "libc/include/stdio.h"
#include "libc/include/sys/stat.h"
#include "libc/include/time.h"
#include "libc/include/unistd.h"
#include "libc/runtime_block.h"
#include "libc/streams.h"
#include "shell/shell_context.h"

namespace rt {
namespace {

using namespace ::sweep;

const std::string Width = std::to_string(8 * sizeof(void*)) + "-bit";

constexpr int UntouchedErrno = -12345;
constexpr EFI_STATUS UntouchedStatus = EFI_NOT_READY;

// The error numbers of the injected statuses, as the mapping table gives them.
int ErrnoOf(EFI_STATUS Status) {
  static const std::map<EFI_STATUS, int> Table = {
      {EFI_DEVICE_ERROR, 5},    {EFI_OUT_OF_RESOURCES, 12}, {EFI_NOT_FOUND, 2},
      {EFI_ACCESS_DENIED, 13},  {EFI_WRITE_PROTECTED, 30},  {EFI_VOLUME_FULL, 28},
      {EFI_MEDIA_CHANGED, 5},   {EFI_UNSUPPORTED, 19},      {EFI_INVALID_PARAMETER, 22},
  };
  auto Found = Table.find(Status);
  return Found == Table.end() ? -1 : Found->second;
}

// Writes and seeks give EISDIR for EFI_UNSUPPORTED.
int AccessErrnoOf(EFI_STATUS Status) { return Status == EFI_UNSUPPORTED ? 21 : ErrnoOf(Status); }

// One thing that went wrong in the call under test: an allocation that failed,
// a call that was made to fail, or a shell call that answered null.
struct Event {
  std::string Name;  // "AllocatePool", or the call's name
  EFI_STATUS Status;
  size_t Ordinal;    // among the logged calls of that name since the mark
  const sim::Call* Entry;
};

std::vector<Event> EventsSince(const sim::Firmware& Fw, Marks From) {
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

size_t SlotsInUse() {
  size_t Count = 0;
  for (const DescriptorSlot& Slot : runtime_block->descriptors) Count += Slot.type_and_mode != 0;
  return Count;
}

void Unclassified(Findings& Found, const Event& What) {
  Found.Wrong.push_back("a fault the sweep has no expectation for: " + Describe(*What.Entry));
}

// Failures on the way of a name through the shell: the current
// shell's open, or the legacy shell's mapping and walk. Returns false for an
// event that is no part of an open.
bool OpenEvent(const Run& R, const Event& What, Expected& Result) {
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
void WalkResult(const sim::Firmware& Fw, Marks From, size_t FirstOpen, Expected& Result) {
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

void CheckCResult(const Run& R, const Expected& E, long long Success, Findings& Found) {
  if (E.Fails) {
    Found.ExpectEq(R.Result, -1LL, "result");
    Found.ExpectEq(R.Errno, E.Errno, "errno");
    Found.ExpectEq(R.Last, E.Status, "last_efi_status");
  } else {
    Found.ExpectEq(R.Result, Success, "result");
  }
}

// --- the scenarios --------------------------------------------------------

struct Scenario {
  const char* Name;
  void (*Setup)(Run&);
  void (*Act)(Run&);
  void (*Check)(Run&, Marks, const std::vector<Event>&, Findings&);
  void (*Cleanup)(Run&);
};

void Before(Run&) {
  errno = UntouchedErrno;
  last_efi_status = UntouchedStatus;
}
void After(Run& R) {
  R.Errno = errno;
  R.Last = last_efi_status;
}
void CloseFd(Run& R) {
  if (R.Fd >= 0) close(R.Fd);
}
void Nothing(Run&) {}

// open of a new name in create mode: the shell's open, then (current shell)
// its attributes written back.
const Scenario OpenCreate = {
    "open O_CREAT",
    [](Run&) {},
    [](Run& R) {
      Before(R);
      R.Fd = open("new.txt", O_RDWR | O_CREAT);
      R.Result = R.Fd;
      After(R);
    },
    [](Run& R, Marks From, const std::vector<Event>& Events, Findings& Found) {
      Expected E;
      bool Created = true;
      for (const Event& What : Events) {
        if (OpenEvent(R, What, E)) {
          Created = false;
        } else if (What.Name == "Shell.GetFileInfo") {
          E.Fail(EFI_DEVICE_ERROR, 5);  // no information to apply the attributes to
        } else if (What.Name == "Shell.SetFileInfo") {
          E.Fail(What.Status, ErrnoOf(What.Status));
        } else if (What.Name != "FreePool" && What.Name != "File.Close" &&
                   What.Name != "File.Open") {
          Unclassified(Found, What);
        }
      }
      if (R.Legacy) {
        Expected Walk;
        WalkResult(R.Fw, From, 1, Walk);
        if (Walk.Fails && !E.Fails) Created = false;
        if (Walk.Fails) E.Fail(Walk.Status, Walk.Errno);
      }
      CheckCResult(R, E, 3, Found);
      if (!E.Fails) {
        Found.ExpectEq(R.Errno, UntouchedErrno, "errno after success");
        Found.ExpectEq(R.Last, EFI_SUCCESS, "last_efi_status after success");
      }
      Found.ExpectEq(SlotsInUse(), size_t(E.Fails ? 3 : 4), "slots in use");
      Found.ExpectEq(R.Vol->Exists("new.txt"), Created, "file created");
    },
    CloseFd,
};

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
          E.Fail(What.Status, AccessErrnoOf(What.Status));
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

std::string ConsoleBytes() {
  std::string Text;
  for (size_t Index = 0; Index < 1000; ++Index) {
    Text += Index % 37 == 36 ? '\n' : Index % 53 == 52 ? '\xE9' : char('a' + Index % 26);
  }
  return Text;
}

// write of a thousand bytes to standard output: more than one scratch area
// holds, so several console writes.
const Scenario WriteConsole = {
    "write to the console",
    [](Run& R) { R.Text = ConsoleBytes(); },
    [](Run& R) {
      Before(R);
      R.Result = write(1, R.Text.data(), static_cast<UINT32>(R.Text.size()));
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      Expected E;
      for (const Event& What : Events) {
        if (What.Name == "ConOut.OutputString") {
          E.Fail(What.Status, AccessErrnoOf(What.Status));
        } else {
          Unclassified(Found, What);
        }
      }
      CheckCResult(R, E, 1000, Found);
      const std::u16string Whole = ExpectedConsoleText(R.Text);
      const std::u16string& Shown = R.Fw.ConOut().Text;
      if (E.Fails) {
        // What went out before the refusal is shown, nothing after it.
        Found.Expect(Shown.size() < Whole.size() && Whole.compare(0, Shown.size(), Shown) == 0,
                     "the console shows a proper beginning of the text");
        std::vector<sim::Call> Writes = R.Fw.Calls("ConOut.OutputString");
        Found.Expect(!Writes.empty() && Writes.back().Injected,
                     "no console write after the refused one");
      } else {
        Found.ExpectEq(Shown, Whole, "console");
      }
    },
    Nothing,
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
        E.Fail(What.Status, AccessErrnoOf(What.Status));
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

// Seconds since the epoch of a UTC calendar time.
INT64 CivilSeconds(int Year, int Month, int Day, int Hour, int Minute, int Second) {
  const int Y = Year - (Month <= 2);
  const int Era = (Y >= 0 ? Y : Y - 399) / 400;
  const int YearOfEra = Y - Era * 400;
  const int DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
  const int DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  const INT64 Days = INT64(Era) * 146097 + DayOfEra - 719468;
  return Days * 86400 + Hour * 3600 + Minute * 60 + Second;
}

struct stat Poisoned() {
  struct stat Record;
  std::memset(&Record, 0xA5, sizeof Record);
  return Record;
}

bool Untouched(const struct stat& Record) {
  struct stat Poison = Poisoned();
  return std::memcmp(&Record, &Poison, sizeof Record) == 0;
}

// fstat of a file under TZ=EST5: the information record, then each of the
// three stamps converted with its own reading of the setting.
const Scenario FstatFile = {
    "fstat of a file",
    [](Run& R) {
      R.Fw.SetEnv(u"TZ", u"EST5");
      R.Vol->AddFile("data.txt", "0123456789");
      R.Fd = open("data.txt", O_RDONLY);
      // After the open, which sets the access date as the FAT driver does.
      R.Vol->SetTimes("data.txt", sim::MakeTime(2024, 1, 10, 8, 0, 0), sim::MakeTime(2024, 1, 11, 9, 30, 15),
                      sim::MakeTime(2024, 2, 12, 23, 59, 59));
    },
    [](Run& R) {
      R.Status = Poisoned();
      Before(R);
      R.Result = fstat(R.Fd, &R.Status);
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      Expected E;
      bool Utc[3] = {false, false, false};
      for (const Event& What : Events) {
        if (What.Name == "Shell.GetFileInfo" || What.Name == "File.GetInfo" ||
            (What.Name == "AllocatePool" && What.Entry->Arg != EfiLoaderData)) {
          E.Fail(EFI_DEVICE_ERROR, 5);  // no information record
        } else if (What.Name == "AllocatePool") {
          // No zone record: local times convert as UTC, and the allocation
          // is not tried again for the same setting.
          Utc[0] = Utc[1] = Utc[2] = true;
        } else if (What.Name == "Shell.GetEnv" || What.Name == "ShellEnv.GetEnv") {
          if (What.Ordinal <= 3) Utc[What.Ordinal - 1] = true;  // read as absent: UTC
        } else if (What.Name != "FreePool") {
          Unclassified(Found, What);
        }
      }
      if (E.Fails) {
        CheckCResult(R, E, 0, Found);
        Found.Expect(Untouched(R.Status), "the record is untouched");
        return;
      }
      CheckCResult(R, E, 0, Found);
      Found.ExpectEq(R.Errno, 0, "errno after success");
      Found.ExpectEq(R.Last, EFI_SUCCESS, "last_efi_status after success");
      Found.ExpectEq(R.Status.st_size, UINT64(10), "size");
      const INT64 Times[3] = {CivilSeconds(2024, 1, 10, 8, 0, 0), CivilSeconds(2024, 1, 11, 9, 30, 15),
                              CivilSeconds(2024, 2, 12, 23, 59, 59)};
      const INT64 Got[3] = {R.Status.st_creation_time, R.Status.st_atime, R.Status.st_mtime};
      for (int Index = 0; Index < 3; ++Index) {
        Found.ExpectEq(Got[Index], Times[Index] + (Utc[Index] ? 0 : 18000),
                       "time " + std::to_string(Index));
      }
    },
    CloseFd,
};

// fstat of standard output: a record of its own, in pool memory.
const Scenario FstatConsole = {
    "fstat of the console",
    [](Run&) {},
    [](Run& R) {
      R.Status = Poisoned();
      Before(R);
      R.Result = fstat(1, &R.Status);
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      Expected E;
      for (const Event& What : Events) {
        if (What.Name == "AllocatePool" && What.Entry->Arg != EfiLoaderData) {
          E.Fail(EFI_DEVICE_ERROR, 5);
        } else if (What.Name != "AllocatePool" && What.Name != "FreePool" &&
                   What.Name != "Shell.GetEnv" && What.Name != "ShellEnv.GetEnv") {
          Unclassified(Found, What);  // the zone and the setting change no result here
        }
      }
      CheckCResult(R, E, 0, Found);
      if (E.Fails) {
        Found.Expect(Untouched(R.Status), "the record is untouched");
      } else {
        Found.ExpectEq(R.Errno, 0, "errno after success");
        Found.ExpectEq(R.Status.st_size, UINT64(1), "size");
        Found.ExpectEq(R.Status.st_mode, UINT32(0x81FF), "mode");
      }
    },
    Nothing,
};

// freopen of a regular file for reading on a free record: the open, then the
// status that the 'f' letter asks for.
const Scenario FreopenRegular = {
    "freopen \"rf\"",
    [](Run& R) { R.Vol->AddFile("data.txt", "0123456789"); },
    [](Run& R) {
      Before(R);
      R.Stream = freopen("data.txt", "rf", &spare_streams[0]);
      R.Result = R.Stream == nullptr ? -1 : 0;
      After(R);
    },
    [](Run& R, Marks From, const std::vector<Event>& Events, Findings& Found) {
      Expected E;
      for (const Event& What : Events) {
        if (OpenEvent(R, What, E)) continue;
        if (What.Name == "Shell.GetFileInfo" || What.Name == "File.GetInfo" ||
            (What.Name == "AllocatePool" && What.Entry->Arg != EfiLoaderData)) {
          E.Fail(EFI_DEVICE_ERROR, 5);  // fstat finds no information
        } else if (What.Name != "FreePool" && What.Name != "File.Close" &&
                   What.Name != "File.Open" && What.Name != "AllocatePool" &&
                   What.Name != "Shell.GetEnv" && What.Name != "ShellEnv.GetEnv") {
          Unclassified(Found, What);
        }
      }
      if (R.Legacy) {
        Expected Walk;
        WalkResult(R.Fw, From, 1, Walk);
        if (Walk.Fails) E = Walk;  // the walk comes before the status: its failure is the first
      }
      CheckCResult(R, E, 0, Found);
      Found.ExpectEq(spare_streams[0].stream_flags, UINT16(E.Fails ? 0 : STREAM_READ),
                     "stream flags");
      Found.ExpectEq(SlotsInUse(), size_t(E.Fails ? 3 : 4), "slots in use");
    },
    [](Run& R) {
      if (R.Stream != nullptr) fclose(R.Stream);
    },
};

// freopen of standard output onto a new file: the old descriptor closed, the
// new one moved onto its number.
const Scenario FreopenStdout = {
    "freopen \"w\" of stdout",
    [](Run&) {},
    [](Run& R) {
      Before(R);
      R.Stream = freopen("new.txt", "w", stdout);
      R.Result = R.Stream == nullptr ? -1 : 0;
      After(R);
    },
    [](Run& R, Marks From, const std::vector<Event>& Events, Findings& Found) {
      // The name is asked about first (it is no file), then opened in create mode.
      Expected E;
      size_t NameCalls = 0, FirstCreateOpen = 0;
      const std::string NameCall = R.Legacy ? "ShellEnv.NameToPath" : "Shell.OpenFileByName";
      const std::vector<sim::Call>& Log = R.Fw.CallLog();
      std::map<std::string, size_t> Seen;
      for (size_t Index = From.Log; Index < Log.size(); ++Index) {
        size_t Ordinal = ++Seen[Log[Index].Name];
        if (Log[Index].Name == NameCall) ++NameCalls;
        if (Log[Index].Name == "File.Open" && NameCalls == 2 && FirstCreateOpen == 0) {
          FirstCreateOpen = Ordinal;
        }
      }
      // The file test of the name fails first when one of its calls failed for
      // another reason than a missing name: then the open fails with it.
      EFI_STATUS Probe = EFI_SUCCESS;
      for (size_t Index = From.Log, Names = 0; Index < Log.size() && Probe == EFI_SUCCESS; ++Index) {
        const sim::Call& Entry = Log[Index];
        if (Entry.Name == NameCall && ++Names == 2) break;
        if (Entry.Name == "ShellEnv.NameToPath" && Entry.Result == nullptr) {
          Probe = EFI_DEVICE_ERROR;
        } else if ((Entry.Name == NameCall || Entry.Name == "LocateDevicePath" ||
                    Entry.Name == "OpenProtocol" || Entry.Name == "OpenVolume" ||
                    Entry.Name == "File.Open") &&
                   EFI_ERROR(Entry.Status)) {
          Probe = Entry.Status;
        }
      }
      const bool ProbeRefuses = EFI_ERROR(Probe) && Probe != EFI_NOT_FOUND;
      if (ProbeRefuses) E.Fail(Probe, ErrnoOf(Probe));
      NameCalls = 0;
      bool Created = !ProbeRefuses;
      size_t LogIndex = From.Log;
      for (const Event& What : Events) {
        if (ProbeRefuses) break;
        // Which of the two opens by name the event belongs to.
        for (; &Log[LogIndex] != What.Entry; ++LogIndex) NameCalls += Log[LogIndex].Name == NameCall;
        NameCalls += What.Name == NameCall;
        const bool Probe = NameCalls < 2;
        if (Probe) continue;  // a name that does not open is no file: nothing to truncate
        if (OpenEvent(R, What, E)) {
          Created = false;
        } else if (What.Name == "Shell.GetFileInfo") {
          E.Fail(EFI_DEVICE_ERROR, 5);
        } else if (What.Name == "Shell.SetFileInfo") {
          E.Fail(What.Status, ErrnoOf(What.Status));
        } else if (What.Name != "FreePool" && What.Name != "File.Close" &&
                   What.Name != "File.Open") {
          Unclassified(Found, What);
        }
      }
      if (R.Legacy && FirstCreateOpen != 0 && !ProbeRefuses) {
        Expected Walk;
        WalkResult(R.Fw, From, FirstCreateOpen, Walk);
        if (Walk.Fails && !E.Fails) Created = false;
        if (Walk.Fails) E.Fail(Walk.Status, Walk.Errno);
      }
      CheckCResult(R, E, 0, Found);
      if (!E.Fails) Found.ExpectEq(R.Errno, UntouchedErrno, "errno after success");
      Found.ExpectEq(stdout->stream_flags, UINT16(E.Fails ? 0 : STREAM_WRITE), "stream flags");
      if (!E.Fails) Found.ExpectEq(stdout->file_number, INT16(1), "descriptor kept");
      // The old descriptor is closed in either case; on success 1 holds the file.
      Found.ExpectEq(SlotsInUse(), size_t(E.Fails ? 2 : 3), "slots in use");
      Found.ExpectEq(descriptor_is_open(1), !E.Fails, "descriptor 1 open");
      Found.ExpectEq(R.Vol->Exists("new.txt"), Created, "file created");
    },
    [](Run& R) {
      if (R.Stream != nullptr) fclose(R.Stream);
    },
};

// tzset of one setting and then of another: the zone record is allocated once
// and never freed; without it the names are "GMT".
const Scenario TzsetTwice = {
    "tzset",
    [](Run& R) { R.Fw.SetEnv(u"TZ", u"EST5EDT"); },
    [](Run& R) {
      Before(R);
      auto Keep = [&] {
        R.Names.push_back(std::string(tzname[0]) + "/" + tzname[1]);
        R.Zones.push_back(timezone);
        R.Zones.push_back(daylight);
      };
      tzset();
      Keep();
      R.Fw.SetEnv(u"TZ", u"CST6CDT");
      tzset();
      Keep();
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      bool Absent[2] = {false, false};
      std::vector<bool> Refused;  // each zone allocation attempt, in order
      for (const Event& What : Events) {
        if (What.Name == "Shell.GetEnv" || What.Name == "ShellEnv.GetEnv") {
          if (What.Ordinal <= 2) Absent[What.Ordinal - 1] = true;
        } else if (What.Name != "AllocatePool") {
          Unclassified(Found, What);
        }
      }
      size_t Attempts = 0;
      for (const sim::Call& Entry : R.Fw.Calls("AllocatePool")) {
        if (Entry.Arg == EfiLoaderData) Refused.push_back(EFI_ERROR(Entry.Status));
      }
      // The two calls, step by step as tzset goes.
      bool Zone = false, Enomem = false;
      int State = 0;  // the cache: > 0 holds the last value, -1 set up for the absent variable
      const char* Names[2] = {"EST/EDT", "CST/CDT"};
      const INT32 Offsets[2] = {18000, 21600};
      std::vector<std::string> Want;
      std::vector<INT32> WantZones;
      std::string Current = "WILDABBR/WILDABBR";
      INT32 Offset = 0, Daylight = 0;
      auto Allocate = [&] {
        bool Fails = Attempts < Refused.size() ? Refused[Attempts] : true;
        ++Attempts;
        if (Fails) Enomem = true;
        Zone = !Fails;
        return Zone;
      };
      for (int Call = 0; Call < 2; ++Call) {
        if (Absent[Call]) {
          if (State >= 0) {
            State = -1;
            if (Zone || Allocate()) {
              Current = "GMT/WILDABBR";
            } else {
              Current = "GMT/GMT";
            }
            Offset = Daylight = 0;
          }
        } else {
          State = 1;
          if (Zone || Allocate()) {
            Current = Names[Call];
            Offset = Offsets[Call];
            Daylight = 1;
          } else {
            Current = "GMT/GMT";
            Offset = Daylight = 0;
          }
        }
        Want.push_back(Current);
        WantZones.push_back(Offset);
        WantZones.push_back(Daylight);
      }
      Found.ExpectEq(Attempts, Refused.size(), "zone record allocations");
      for (size_t Index = 0; Index < 2 && Index < R.Names.size(); ++Index) {
        Found.ExpectEq(R.Names[Index], Want[Index], "tzname after call " + std::to_string(Index + 1));
        Found.ExpectEq(R.Zones[2 * Index], WantZones[2 * Index], "timezone");
        Found.ExpectEq(R.Zones[2 * Index + 1], WantZones[2 * Index + 1], "daylight");
      }
      Found.ExpectEq(R.Errno, Enomem ? 12 : UntouchedErrno, "errno");
      Found.ExpectEq(R.Last, UntouchedStatus, "last_efi_status");
    },
    Nothing,
};

// open with O_TRUNC of an existing file: the name is asked about (it is a
// file), the file deleted, then made anew. A probe that fails for another
// reason than a missing name fails the open with its status and leaves the file
// as it was; a failure after the delete leaves no file.
const Scenario OpenTruncate = {
    "open O_TRUNC of an existing file",
    [](Run& R) { R.Vol->AddFile("data.txt", "0123456789"); },
    [](Run& R) {
      Before(R);
      R.Fd = open("data.txt", O_WRONLY | O_CREAT | O_TRUNC);
      R.Result = R.Fd;
      After(R);
    },
    [](Run& R, Marks From, const std::vector<Event>& Events, Findings& Found) {
      enum Phase { Probe, Delete, Create };
      // Which open by name each logged call belongs to: the current shell's
      // opens say it by their mode; the legacy walks come in order, the delete
      // only when the probe found a file.
      const std::vector<sim::Call>& Log = R.Fw.CallLog();
      std::vector<Phase> PhaseOf(Log.size(), Probe);
      bool ProbeFailed = false;
      EFI_STATUS ProbeStatus = EFI_SUCCESS;  // what the file test answered when it failed
      {
        size_t Walks = 0;
        Phase Now = Probe;
        for (size_t Index = From.Log; Index < Log.size(); ++Index) {
          const sim::Call& Entry = Log[Index];
          if (!R.Legacy && Entry.Name == "Shell.OpenFileByName") {
            Now = Entry.Arg == EFI_FILE_MODE_READ                         ? Probe
                  : Entry.Arg == (EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE) ? Delete
                                                                            : Create;
          }
          if (R.Legacy && Entry.Name == "ShellEnv.NameToPath") {
            ++Walks;
            Now = Walks == 1 ? Probe : Walks == 2 && !ProbeFailed ? Delete : Create;
          }
          PhaseOf[Index] = Now;
          const bool Failed = Entry.Injected || (Entry.Name == "ShellEnv.NameToPath" && Entry.Result == nullptr);
          if (Now == Probe && Failed && Entry.Name != "File.Close" && Entry.Name != "Shell.CloseFile" &&
              Entry.Name != "File.GetInfo" && Entry.Name != "AllocatePool" &&
              Entry.Name != "FreePool" && !ProbeFailed) {
            ProbeFailed = true;
            // A null device path from NameToPath is a device error of the open by name.
            ProbeStatus = Entry.Name == "ShellEnv.NameToPath" ? EFI_DEVICE_ERROR : Entry.Status;
          }
        }
      }
      Expected E;
      bool Deleted = !ProbeFailed, Created = !ProbeFailed;
      // A file test that fails for another reason than a missing name fails the
      // open with its status: nothing is deleted, created or opened after it.
      const bool ProbeRefuses = ProbeFailed && ProbeStatus != EFI_NOT_FOUND;
      if (ProbeRefuses) E.Fail(ProbeStatus, ErrnoOf(ProbeStatus));
      for (const Event& What : Events) {
        if (ProbeRefuses) break;
        const Phase At = PhaseOf[static_cast<size_t>(What.Entry - Log.data())];
        if (At == Probe) continue;  // no file, or one whose information cannot be read: a file
        if (What.Name == "File.Delete" || What.Name == "Shell.DeleteFile") {
          E.Fail(What.Status, ErrnoOf(What.Status));
          Deleted = Created = false;
        } else if (OpenEvent(R, What, E)) {
          if (At == Delete) Deleted = false;
          Created = false;
        } else if (What.Name == "Shell.GetFileInfo") {
          E.Fail(EFI_DEVICE_ERROR, 5);
        } else if (What.Name == "Shell.SetFileInfo") {
          E.Fail(What.Status, ErrnoOf(What.Status));
        } else if (What.Name == "File.Open" && At == Delete) {
          E.Fail(What.Status, ErrnoOf(What.Status));  // no create retry when opening to delete
          Deleted = Created = false;
        } else if (What.Name != "FreePool" && What.Name != "File.Close" &&
                   What.Name != "File.Open" && What.Name != "AllocatePool" &&
                   What.Name != "File.GetInfo") {
          Unclassified(Found, What);
        }
      }
      if (R.Legacy && !E.Fails) {
        // The last walk is the create; its node's result is its last open.
        size_t Opens = 0, FirstCreateOpen = 0;
        for (size_t Index = From.Log; Index < Log.size(); ++Index) {
          if (Log[Index].Name != "File.Open") continue;
          ++Opens;
          if (PhaseOf[Index] == Create && FirstCreateOpen == 0) FirstCreateOpen = Opens;
        }
        Expected Walk;
        if (FirstCreateOpen != 0) WalkResult(R.Fw, From, FirstCreateOpen, Walk);
        if (Walk.Fails) {
          E = Walk;
          Created = false;
        }
      }
      CheckCResult(R, E, 3, Found);
      Found.ExpectEq(SlotsInUse(), size_t(E.Fails ? 3 : 4), "slots in use");
      // Kept as it was; deleted and made anew, empty (also when its attributes
      // could not be written afterwards); or deleted and not made again.
      const std::string Want = !Deleted ? "0123456789" : Created ? "" : "(no file)";
      Found.ExpectEq(R.Vol->Contents("data.txt").value_or("(no file)"), Want, "the file afterwards");
      Found.Expect(Created || !Deleted || E.Fails, "a file deleted and not made again, without failure");
    },
    CloseFd,
};

const Scenario* const Scenarios[] = {&OpenCreate, &OpenTruncate,   &WriteFile,      &WriteConsole,
                                     &FlushAll,     &FstatFile,      &FstatConsole,
                                     &FreopenRegular, &FreopenStdout, &TzsetTwice};

// --- running them -----------------------------------------------------------

void Start(Run& R, bool Legacy) {
  R.Legacy = Legacy;
  R.Vol = StartLibc(R.Fw, Legacy);
}

Findings RunScenario(const Scenario& S, bool Legacy, const std::optional<Fault>& Injected) {
  ResetProductState();
  Findings Found;
  sim::Firmware Fw;
  Run R(Fw);
  Start(R, Legacy);
  S.Setup(R);
  Marks From = Marks::Now(Fw);
  if (Injected) Injected->Arm(Fw);
  S.Act(R);
  Fw.ClearAllocationFailures();
  Fw.ClearCallFailures();
  S.Check(R, From, EventsSince(Fw, From), Found);
  S.Cleanup(R);
  StopLibc(Fw);
  CheckNothingLeft(Fw, WhatFired(Fw, From), Found);
  size_t ZoneRecords = 0;
  for (const sim::PoolBlock& Block : Fw.Blocks()) ZoneRecords += Block.Type == EfiLoaderData;
  Found.Expect(ZoneRecords <= 1, "more than one zone record");
  return Found;
}

void SweepScenarios(const std::string& Name, bool Calls) {
  Tally Count(Name);
  for (const Scenario* S : Scenarios) {
    for (bool Legacy : {false, true}) {
      const std::string Label = std::string(S->Name) + (Legacy ? ", legacy shell" : ", current shell");
      std::vector<Fault> Faults;
      {
        ResetProductState();
        sim::Firmware Fw;
        Run R(Fw);
        Start(R, Legacy);
        S->Setup(R);
        Marks From = Marks::Now(Fw);
        S->Act(R);
        Faults = Calls ? CallFaults(Fw, From.Log, [](const sim::Call&) { return true; })
                       : AllocationFaults(Fw.AllocationCount() - From.Requests);
        S->Cleanup(R);
      }
      Count.Add(Label + ", no fault", RunIsolated([&] { return RunScenario(*S, Legacy, std::nullopt); }));
      for (const Fault& One : Faults) {
        Count.Add(Label + ", " + One.Label(),
                  RunIsolated([&] { return RunScenario(*S, Legacy, One); }));
      }
    }
  }
  Count.Finish();
}

TEST(LibcSweep, EveryAllocationFailingOnceAndFromThenOn) {
  SweepScenarios("allocation failures, C library, " + Width, false);
}

TEST(LibcSweep, EveryCallFailingWithEachStatus) {
  SweepScenarios("call failures, C library, " + Width, true);
}

}  // namespace
}  // namespace rt
