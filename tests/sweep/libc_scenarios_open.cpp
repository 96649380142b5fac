// The C-library sweep's scenarios of open by name: a new name in create mode,
// and O_TRUNC of an existing file.
#include "sweep/libc_scenarios.h"

namespace rt::libc_sweep {

// open of a new name in create mode: the shell's open, then (current shell)
// its attributes written back.
const Scenario OpenCreate = {
    "open O_CREAT",
    [](Run&) {},
    [](Run& R) {
      Before(R);
      R.Fd = open("new.txt", O_RDWR | O_CREAT, 0644);
      R.Result = R.Fd;
      After(R);
    },
    [](Run& R, Marks From, const std::vector<Event>& Events, Findings& Found) {
      Expected E;
      bool Created = true;
      for (const Event& What : Events) {
        if (OpenEvent(R, What, E)) {
          Created = false;
        } else if (DirectoryCheckEvent(What)) {
          continue;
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

// open with O_TRUNC of an existing file: the name is asked about (it is a
// file), the file deleted, then made anew. A probe that fails for another
// reason than a missing name fails the open with its status and leaves the file
// as it was; a failure after the delete leaves no file.
const Scenario OpenTruncate = {
    "open O_TRUNC of an existing file",
    [](Run& R) { R.Vol->AddFile("data.txt", "0123456789"); },
    [](Run& R) {
      Before(R);
      R.Fd = open("data.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
        } else if (DirectoryCheckEvent(What)) {
          continue;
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

}  // namespace rt::libc_sweep
