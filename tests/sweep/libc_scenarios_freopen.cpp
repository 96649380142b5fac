// The C-library sweep's scenarios of freopen: a regular file for reading on a
// free record, and standard output onto a new file.
#include "sweep/libc_scenarios.h"

namespace rt::libc_sweep {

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
        } else if (DirectoryCheckEvent(What)) {
          continue;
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

}  // namespace rt::libc_sweep
