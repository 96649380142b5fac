// The C-library sweep's scenario of directory streams: readdir to the end.
#include <algorithm>

#include "sweep/libc_scenarios.h"

#include "libc/dirent/dirent.h"

namespace rt::libc_sweep {

namespace {

// The stream of the scenario's run; one run at a time.
DIR* Listed = nullptr;

const std::vector<std::string> Entries = {".", "..", "a.txt", "b.txt"};

std::string Joined(const std::vector<std::string>& Names, size_t Count) {
  std::string Text;
  for (size_t Index = 0; Index < Count && Index < Names.size(); ++Index) {
    Text += Names[Index] + "/";
  }
  return Text;
}

}  // namespace

// readdir of a directory to its end: each read is one firmware read, and a
// read that fails ends the listing there with its status, nothing left open.
const Scenario ReaddirToTheEnd = {
    "readdir to the end",
    [](Run& R) {
      R.Vol->AddFile("list/a.txt", "a");
      R.Vol->AddFile("list/b.txt", "b");
      Listed = opendir("list");
    },
    [](Run& R) {
      Before(R);
      R.Names.clear();
      while (struct dirent* Entry = readdir(Listed)) {
        R.Names.push_back(Entry->d_name);
        if (R.Names.size() > Entries.size()) break;
      }
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      Expected E;
      size_t Reads = Entries.size() + 1;  // the last one finds the end
      for (const Event& What : Events) {
        if (What.Name == "Shell.ReadFile" || What.Name == "File.Read") {
          if (!E.Fails) Reads = What.Ordinal;
          E.Fail(What.Status, ErrnoOf(What.Status));
        } else {
          Unclassified(Found, What);
        }
      }
      const size_t Given = std::min(Reads - 1, Entries.size());
      Found.ExpectEq(Joined(R.Names, R.Names.size()), Joined(Entries, Given),
                     "the entries before the failure");
      Found.ExpectEq(R.Errno, E.Fails ? E.Errno : UntouchedErrno, "errno");
      Found.ExpectEq(R.Last, E.Fails ? E.Status : EFI_SUCCESS, "last_efi_status");
    },
    [](Run&) {
      closedir(Listed);
      Listed = nullptr;
    },
};

}  // namespace rt::libc_sweep
