// Status and names: stat and lstat by name, mkdir with the mask, chmod and
// fchmod, rename, and the same calls on write-protected media (fs2:).
#include "base/base.h"
#include "libc/file_status_names.h"
#include "libc/stdio/rename.h"
#include "libc/unistd/file_names.h"
#include "print/format.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"
#include "tests/conformance/volume.h"

namespace conformance {

namespace {

// "stat NAME" with the result, the error pair, and on success what the record
// says and whether lstat and fstat agree with it.
void StatCase(const char* Label, const char* Name) {
  Begin("stat %a", Label);
  ClearErrors();
  struct stat Info = {};
  Outcome("result", stat(Name, &Info));
  ErrorPair();
  // Info starts zeroed and the result of stat goes straight into the report, so a link count other
  // than 0 is the sign that the record was filled in. After a failure the line ends with the error
  // pair.
  if (Info.st_nlink != 0) {
    ModeToken(Info.st_mode);
    SizeToken(Info);
    Token("nlink=%d", Info.st_nlink);
    struct stat Linked = {};
    // The comparison stops at the first mismatch, so a failing lstat also reads "differs", and
    // Linked is looked at only once it has been filled.
    const bool Same = lstat(Name, &Linked) == 0 && Linked.st_ino == Info.st_ino &&
                      Linked.st_mode == Info.st_mode && Linked.st_size == Info.st_size;
    Token("lstat=%a", Same ? "same" : "differs");
    // The same name is opened to compare the inode number by descriptor. When open or fstat fails,
    // the fstat-ino token is left out rather than reported as a difference.
    int Fd = open(Name, O_RDONLY);
    struct stat Opened = {};
    if (Fd >= 0 && fstat(Fd, &Opened) == 0) {
      Token("fstat-ino=%a", Opened.st_ino == Info.st_ino ? "same" : "differs");
    }
    if (Fd >= 0) (void)close(Fd);
  }
  End();
}

// Adds no token when stat fails, so a name that was not made shows up as a line without a mode.
// The callers print the error pair first, since this stat may change the errors.
void ModeOf(const char* Name) {
  struct stat Info = {};
  if (stat(Name, &Info) == 0) ModeToken(Info.st_mode);
}

// Watched is the name whose state shows side effects: the new directory itself, or, for a child
// that cannot be made, the parent in its path.
void MkdirCase(const char* Label, const char* Name, mode_t Mode, const char* Watched) {
  Begin("mkdir %a", Label);
  ClearErrors();
  Outcome("result", mkdir(Name, Mode));
  ErrorPair();
  ModeOf(Name);
  StateToken(Watched);
  End();
}

void ChmodCase(const char* Label, const char* Name, mode_t Mode) {
  Begin("chmod %a", Label);
  ClearErrors();
  Outcome("result", chmod(Name, Mode));
  ErrorPair();
  ModeOf(Name);
  ClearErrors();
  Outcome("access-w", access(Name, W_OK));
  // Asks for write access a second way: access only answers the question, while open has to act on
  // it, and the two outcomes stand side by side in the report.
  int Fd = open(Name, O_WRONLY);
  Outcome("open-w", Fd);
  if (Fd >= 0) (void)close(Fd);
  StateToken(Name);
  End();
}

// Both names are reported after the call, so the line tells a completed move from a refused one,
// and from one that left both names or neither.
void RenameCase(const char* Label, const char* From, const char* To) {
  Begin("rename %a", Label);
  ClearErrors();
  Outcome("result", rename(From, To));
  ErrorPair();
  StateToken(From);
  StateToken(To);
  End();
}

void StatAndMkdir() {
  Setup("make st-file", MakeFile("st-file.txt", "status", 6));
  Setup("make st-dir", MakeDirectory("st-dir"));
  char Long[300];
  // Gives a name of 299 letters and a terminator, longer than the 255 units that a FAT long name
  // can have.
  SetMem(Long, sizeof(Long) - 1, 'l');
  Long[sizeof(Long) - 1] = 0;
  const char* Names[][2] = {{"file", "st-file.txt"},        {"dir", "st-dir"},
                            {"dir-slash", "st-dir/"},       {"file-slash", "st-file.txt/"},
                            {"missing", "st-missing.txt"},  {"wildcard", "st-*.txt"},
                            {"final-dot", "st-file.txt."},  {"long", Long}};
  for (const auto& Each : Names) StatCase(Each[0], Each[1]);
  MkdirCase("new", "st-new", 0777, "st-new");
  MkdirCase("existing", "st-new", 0777, "st-new");
  MkdirCase("over-file", "st-file.txt", 0777, "st-file.txt");
  MkdirCase("missing-parent", "st-missing/child", 0777, "st-missing");
  MkdirCase("below-file", "st-file.txt/child", 0777, "st-file.txt");
  Begin("umask");
  // umask returns the mask it replaces: "first" shows the one in force on entry, and "then" should
  // give back 0277, which is 191 in decimal.
  Outcome("first", INT64(umask(0277)));
  Outcome("then", INT64(umask(022)));
  End();
  // With this mask 0777 becomes 0777 & ~0277 = 0500, a directory without write permission. The
  // mask holds for the whole process, so it goes back to 022 right after the case.
  umask(0277);
  MkdirCase("masked", "st-sealed", 0777, "st-sealed");
  umask(022);
  Setup("remove st-sealed", RemoveName("st-sealed"));
  Setup("remove st-new", RemoveName("st-new"));
}

// Works on the st-file.txt that StatAndMkdir made. The "writable" case must follow "read-only",
// because the fchmod check below opens the file for writing.
void Chmods() {
  ChmodCase("read-only", "st-file.txt", 0444);
  ChmodCase("writable", "st-file.txt", 0644);
  ChmodCase("missing", "st-missing.txt", 0644);
  Begin("fchmod");
  ClearErrors();
  int Fd = open("st-file.txt", O_RDWR);
  // The descriptor was opened for writing before the mode changes, so the write that follows shows
  // whether an open descriptor keeps its access. The mode is read by name only after the close.
  Outcome("result", fchmod(Fd, 0444));
  ErrorPair();
  Outcome("write", write(Fd, "!", 1));
  Outcome("close", close(Fd));
  ModeOf("st-file.txt");
  StateToken("st-file.txt");
  End();
}

// The cases form a chain, each starting from the names the earlier ones left, so their order
// matters. The file "a" goes from rn-a.txt to rn-c.txt, over rn-b.txt, into rn-dir and back out.
void Renames() {
  Setup("make rn-a", MakeFile("rn-a.txt", "a", 1));
  Setup("make rn-b", MakeFile("rn-b.txt", "b", 1));
  Setup("make rn-full", MakeDirectory("rn-full"));
  Setup("make rn-full/in", MakeFile("rn-full/in.txt", "i", 1));
  Setup("make rn-empty", MakeDirectory("rn-empty"));
  Setup("make rn-dir", MakeDirectory("rn-dir"));
  RenameCase("file", "rn-a.txt", "rn-c.txt");
  RenameCase("over-file", "rn-c.txt", "rn-b.txt");
  RenameCase("into-directory", "rn-b.txt", "rn-dir/rn-b.txt");
  // Both names start from the current directory, so the second one leads up and back into it only
  // while the scratch directory is called conform.
  RenameCase("back-up", "rn-dir\\rn-b.txt", "..\\conform\\rn-b.txt");
  // rn-dir is empty here only because the case before took rn-b.txt out of it. If the rename
  // works, the directory lives on as rn-empty, the source of the next case.
  RenameCase("over-empty-dir", "rn-dir", "rn-empty");
  RenameCase("over-full-dir", "rn-empty", "rn-full");
  RenameCase("file-over-dir", "rn-b.txt", "rn-full");
  RenameCase("dir-over-file", "rn-full", "rn-b.txt");
  RenameCase("dir-into-itself", "rn-full", "rn-full/deeper");
  RenameCase("other-volume", "rn-b.txt", "fs1:\\rn-b.txt");
  RenameCase("missing", "rn-missing.txt", "rn-d.txt");
  Setup("make rn-locked", MakeFile("rn-locked.txt", "l", 1));
  const UINT64 ReadOnly = EFI_FILE_READ_ONLY;
  Setup("lock rn-locked", SetFileInfoOf("rn-locked.txt", nullptr, nullptr, nullptr, &ReadOnly));
  RenameCase("read-only", "rn-locked.txt", "rn-e.txt");
  // Names from both sides of the cases, since which of them exist depends on which renames worked.
  // Files come before the directories that hold them, as in rn-full/in.txt before rn-full, because
  // a directory must be empty to be removed.
  const char* Left[] = {"rn-locked.txt", "rn-e.txt",  "rn-a.txt",       "rn-b.txt",
                        "rn-c.txt",      "rn-d.txt",  "rn-full/in.txt", "rn-empty/in.txt",
                        "rn-dir/rn-b.txt", "rn-full", "rn-empty",       "rn-dir",
                        "RTRENAME.OLD"};
  for (const char* Name : Left) Setup("remove", RemoveName(Name));
}

// Each call on the write-protected media's ro.txt, which must stay as it is.
void ReadOnlyMedia() {
  struct Call {
    const char* Label;
    // The lambdas capture nothing, so they convert to plain function pointers and one loop can
    // make calls with different arguments.
    int (*Make)();
  };
  const Call Calls[] = {
      {"access-w", [] { return access("fs2:\\ro.txt", W_OK); }},
      {"mkdir", [] { return mkdir("fs2:\\dir", 0777); }},
      {"chmod", [] { return chmod("fs2:\\ro.txt", 0444); }},
      {"rename", [] { return rename("fs2:\\ro.txt", "fs2:\\r2.txt"); }},
      {"unlink", [] { return unlink("fs2:\\ro.txt"); }},
  };
  for (const Call& Each : Calls) {
    Begin("read-only-media %a", Each.Label);
    ClearErrors();
    Outcome("result", Each.Make());
    ErrorPair();
    StateToken("fs2:\\ro.txt");
    End();
  }
  // The names that rename and mkdir would have made are looked at once all the calls are done, to
  // show that neither left anything behind.
  Begin("read-only-media names");
  StateToken("fs2:\\r2.txt");
  StateToken("fs2:\\dir");
  End();
}

}  // namespace

// st-file.txt and st-dir outlive StatAndMkdir because Chmods still needs the file, so they are
// removed here and not there.
void StatByNameCalls() {
  StatAndMkdir();
  Chmods();
  Renames();
  ReadOnlyMedia();
  Setup("remove st-file", RemoveName("st-file.txt"));
  Setup("remove st-dir", RemoveName("st-dir"));
}

}  // namespace conformance
