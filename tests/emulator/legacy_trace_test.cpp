// The built IA32 image under the simulated legacy shell, whose environment is on
// a handle of its own as under the launcher on the real firmware: its look-ups
// of shell interfaces and its calls into the environment, written as the
// launcher's report writes them, must be the lines of pwd-legacy-trace.txt that
// the emulator tests expect of the real firmware.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/image/built_image.h"
#include "tests/simfw/simfw.h"

namespace {

using namespace rt;

std::string HandleName(sim::Firmware& Fw, const void* Handle, EFI_HANDLE Environment) {
  if (Handle == nullptr) return "null";
  if (Handle == Fw.ImageHandle()) return "image";
  if (Handle == Environment) return "environment";
  return "other";
}

bool IsShellInterface(const sim::Call& Entry) {
  if (!Entry.HasGuid) return false;
  for (const EFI_GUID* Guid : {&EFI_SHELL_ENVIRONMENT2_GUID, &EFI_SHELL_INTERFACE_GUID,
                               &EFI_SHELL_PROTOCOL_GUID, &EFI_SHELL_PARAMETERS_PROTOCOL_GUID}) {
    if (sim::SameGuid(Entry.Guid, *Guid)) return true;
  }
  return false;
}

// The handles that carry Protocol now, by name, looked up with the call log off.
std::string HandlesWith(sim::Firmware& Fw, const EFI_GUID& Protocol, EFI_HANDLE Environment) {
  Fw.KeepCallLog(false);
  EFI_HANDLE Handles[16] = {};
  UINTN Size = sizeof(Handles);
  EFI_STATUS Status = Fw.BootServices()->LocateHandle(ByProtocol, &Protocol, nullptr, &Size, Handles);
  Fw.KeepCallLog(true);
  std::string Names;
  for (size_t Index = 0; !EFI_ERROR(Status) && Index < Size / sizeof(EFI_HANDLE); ++Index) {
    Names += (Index > 0 ? ", " : "") + HandleName(Fw, Handles[Index], Environment);
  }
  return Names;
}

// The call log as the launcher's "call:" lines.
std::vector<std::string> TraceOf(sim::Firmware& Fw, EFI_HANDLE Environment) {
  std::vector<std::string> Lines;
  for (const sim::Call& Entry : Fw.CallLog()) {
    const std::string& Name = Entry.Name;
    if (Name.rfind("ShellEnv.", 0) == 0) {
      std::string Member = Name.substr(9);
      std::string Line = Member + "(" + (Entry.Target == nullptr ? "null" : sim::Narrow(Entry.Text)) + ") = ";
      if (Member == "CurDir" || Member == "GetEnv") {
        const auto* Answer = static_cast<const CHAR16*>(Entry.Result);
        Line += Answer == nullptr ? "null" : sim::Narrow(Answer);
      } else {
        Line += "(not written here)";
      }
      Lines.push_back(Line);
      continue;
    }
    if (!IsShellInterface(Entry)) continue;
    std::string Line = Name + "(";
    if (Name == "OpenProtocol" || Name == "CloseProtocol" || Name == "HandleProtocol") {
      Line += HandleName(Fw, Entry.Target, Environment) + ", ";
    }
    Line += sim::GuidName(Entry.Guid) + ") = " + sim::StatusName(Entry.Status);
    if (Name == "LocateHandle" && Entry.Status == EFI_SUCCESS) {
      // The database has not changed since the call.
      Line += " [" + HandlesWith(Fw, Entry.Guid, Environment) + "]";
    }
    Lines.push_back(Line);
  }
  return Lines;
}

std::vector<std::string> ExpectedTrace(const std::string& CurDir, bool MainPrints) {
  std::ifstream File(RT_PWD_LEGACY_TRACE);
  std::vector<std::string> Lines;
  std::string Line;
  while (std::getline(File, Line)) {
    if (Line.empty() || Line[0] == '#') continue;
    if (!MainPrints && Line.rfind("CurDir(", 0) == 0) continue;
    size_t Mark = Line.find("@CURDIR@");
    if (Mark != std::string::npos) Line.replace(Mark, 8, CurDir);
    Lines.push_back(Line);
  }
  return Lines;
}

struct TraceCase {
  const char* Name;
  const char* SetDirectory;  // as the simulated shell is told
  const char* CurDir;        // what its CurDir answers
};

class LegacyTrace : public testing::TestWithParam<TraceCase> {};

TEST_P(LegacyTrace, IsTheOneThatTheRealFirmwareShowsUnderTheLauncher) {
  sim::Firmware Fw;
  Fw.AddVolume();
  Fw.SetArguments({u"pwd.efi"});
  EFI_HANDLE Environment = Fw.NewHandle();
  Fw.InstallLegacyEnvironment(Environment, true);
  Fw.InstallLegacyInterface(Fw.ImageHandle());
  Fw.SetCurrentDirectory(GetParam().SetDirectory);

  EFI_STATUS Status = EFI_UNSUPPORTED;
  ASSERT_TRUE(pe::RunBuiltIa32Image(Fw, Status));
  EXPECT_EQ(Status, EFI_SUCCESS) << sim::StatusName(Status);

  // The interim main prints nothing and asks for nothing; the real one prints
  // what CurDir answers. The same rule holds for the emulator tests.
  bool MainPrints = !Fw.ConOut().Text.empty() || Fw.CallCount("ShellEnv.CurDir") != 0;
  if (MainPrints) {
    EXPECT_EQ(Fw.ConOut().NarrowText(), GetParam().CurDir);
  }
  std::vector<std::string> Expected = ExpectedTrace(GetParam().CurDir, MainPrints);
  ASSERT_FALSE(Expected.empty()) << "cannot read " << RT_PWD_LEGACY_TRACE;
  EXPECT_EQ(TraceOf(Fw, Environment), Expected) << Fw.DumpCallLog();
  EXPECT_EQ(Fw.Problems(), "");
}

INSTANTIATE_TEST_SUITE_P(Directories, LegacyTrace,
                         testing::Values(TraceCase{"Below", "fs0:\\EFI\\Tools", "fs0:\\EFI\\Tools"},
                                         TraceCase{"Root", "fs0:\\", "fs0:\\"}),
                         [](const testing::TestParamInfo<TraceCase>& Info) {
                           return std::string(Info.param.Name);
                         });

}  // namespace
