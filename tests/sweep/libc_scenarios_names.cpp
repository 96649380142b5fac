// The C-library sweep's scenarios of calls that change names: rename over an
// existing file, and mkdir of a read-only directory. Whatever call fails, the
// volume holds what it held or what the call made, never half of it.
#include "sweep/libc_scenarios.h"

#include "libc/file_status_names.h"
#include "libc/stdio/rename.h"

namespace rt::libc_sweep {

namespace {

// A failed call says why. (An allocation inside the shell's own calls, such
// as the legacy shell's copy of the current directory, fails with no event.)
void CheckFailure(const Run& R, Findings& Found) {
  Found.ExpectEq(R.Result, -1LL, "result");
  Found.Expect(R.Errno != UntouchedErrno && R.Errno != 0, "errno set");
}

}  // namespace

// rename("a.txt", "b.txt") over b.txt: b.txt set aside, a.txt renamed, the
// aside deleted. A single fault leaves both names as they were; faults from
// then on may keep the aside, but no file's data is lost.
const Scenario RenameOverFile = {
    "rename over an existing file",
    [](Run& R) {
      R.Vol->AddFile("a.txt", "from");
      R.Vol->AddFile("b.txt", "target");
    },
    [](Run& R) {
      Before(R);
      R.Result = rename("a.txt", "b.txt");
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      const bool Aside = R.Vol->Exists("RTRENAME.OLD");
      if (R.Result == 0) {
        Found.Expect(!R.Vol->Exists("a.txt"), "the old name is gone");
        Found.ExpectEq(R.Vol->Contents("b.txt").value_or("none"), std::string("from"), "renamed");
        Found.Expect(!Aside, "nothing set aside stays");
        return;
      }
      CheckFailure(R, Found);
      if (Events.size() <= 1) {
        Found.ExpectEq(R.Vol->Contents("a.txt").value_or("none"), std::string("from"), "a.txt kept");
        Found.ExpectEq(R.Vol->Contents("b.txt").value_or("none"), std::string("target"), "b.txt kept");
        Found.Expect(!Aside, "nothing set aside stays");
        return;
      }
      int From = 0, Target = 0;
      for (const char* Name : {"a.txt", "b.txt", "RTRENAME.OLD"}) {
        const std::string Held = R.Vol->Contents(Name).value_or("");
        From += Held == "from";
        Target += Held == "target";
      }
      Found.Expect(From == 1 && Target == 1, "both files' data kept under some name");
    },
    Nothing,
};

// mkdir("new", 0555): the directory made, then made read-only. When that
// fails the directory goes again.
const Scenario MkdirReadOnly = {
    "mkdir of a read-only directory",
    [](Run&) { umask(022); },
    [](Run& R) {
      Before(R);
      R.Result = mkdir("new", 0555);
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      if (R.Result == 0) {
        Found.Expect(R.Vol->IsDirectory("new"), "the directory is there");
        Found.Expect(R.Vol->Exists("new") && (R.Vol->Stat("new")->Attribute & EFI_FILE_READ_ONLY) != 0,
                     "read-only");
        return;
      }
      CheckFailure(R, Found);
      if (Events.size() <= 1) Found.Expect(!R.Vol->Exists("new"), "nothing left behind");
    },
    Nothing,
};

}  // namespace rt::libc_sweep
