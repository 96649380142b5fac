// Renames: what the firmware's file system does with a new name given through
// SetInfo (a bare name, a name relative to the file's directory, a name from
// the volume's root), and rename of the C library over it.
#include "base/base.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"
#include "tests/conformance/volume.h"

namespace conformance {

namespace {

struct NameForm {
  const char* Label;
  const char* From;
  const CHAR16* NewName;
  const char* Target;  // where the file is expected when the firmware moves it
};

}  // namespace

void FirmwareRenames() {
  Setup("make rn-sub", MakeDirectory("rn-sub"));
  const NameForm Forms[] = {
      {"bare", "rn-a.txt", u"rn-b.txt", "rn-b.txt"},
      {"case", "rn-a.txt", u"RN-A.TXT", "RN-A.TXT"},
      {"existing", "rn-a.txt", u"rn-x.txt", "rn-x.txt"},
      {"relative", "rn-a.txt", u"rn-sub\\rn-c.txt", "rn-sub/rn-c.txt"},
      {"parent", "rn-sub/rn-e.txt", u"..\\rn-e.txt", "rn-e.txt"},
      {"rooted", "rn-a.txt", u"\\conform\\rn-sub\\rn-d.txt", "rn-sub/rn-d.txt"},
      {"trailing", "rn-a.txt", u"rn-f.txt\\", "rn-f.txt"},
  };
  for (const NameForm& Form : Forms) {
    Setup("make from", MakeFile(Form.From, "R", 1));
    if (StrCompare16(Form.NewName, u"rn-x.txt") == 0) Setup("make x", MakeFile("rn-x.txt", "X", 1));
    Begin("setinfo-name %a", Form.Label);
    StatusToken("status", SetFileNameOf(Form.From, Form.NewName));
    StateToken(Form.From);
    StateToken(Form.Target);
    End();
    Setup("remove from", RemoveName(Form.From));
    Setup("remove target", RemoveName(Form.Target));
    Setup("remove x", RemoveName("rn-x.txt"));
  }
  Setup("make rn-dir", MakeDirectory("rn-dir"));
  Setup("make rn-dir/in.txt", MakeFile("rn-dir/in.txt", "I", 1));
  Begin("setinfo-name directory");
  StatusToken("status", SetFileNameOf("rn-dir", u"rn-sub\\rn-dir2"));
  StateToken("rn-dir/in.txt");
  StateToken("rn-sub/rn-dir2/in.txt");
  End();
  Setup("remove in", RemoveName("rn-dir/in.txt"));
  Setup("remove in2", RemoveName("rn-sub/rn-dir2/in.txt"));
  Setup("remove rn-dir", RemoveName("rn-dir"));
  Setup("remove rn-dir2", RemoveName("rn-sub/rn-dir2"));
  Setup("remove rn-sub", RemoveName("rn-sub"));
}

}  // namespace conformance
