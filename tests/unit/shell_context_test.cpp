// Shell discovery and release: which interfaces are found where, which table
// flavour follows, and what the release closes, in which order, on which handle.
#include <cstring>
#include <optional>
#include <string>

#include "product_fixture.h"

namespace rt::testing {
namespace {

using sim::Call;
using sim::GuidName;

// Where a row installs an interface: nowhere, on the image handle, or on a handle that Place makes
// for it.
enum class At { None, Image, Other };
// What FileOpTable must hold after discovery: null in every slot, the shell protocol's own
// members, or functions that are neither null nor those members.
enum class Flavour { Empty, ShellMembers, FileMembers };

// One legacy environment to install. With Signed false it lacks the signature, and the search has
// to pass over it.
struct Environment {
  At Where;
  bool Signed;
};

// Where a close lands: the image handle or the handle of environment n.
constexpr int ImageHandle = -1;

// One expected CloseProtocol call. Handle is ImageHandle or an index into the row's Environments,
// because real handles exist only once the row's firmware has been set up.
struct Close {
  int Handle;
  const EFI_GUID* Guid;
  EFI_STATUS Status;
};

// A status and size queued as the answer to one LocateHandle call.
struct OddAnswer {
  EFI_STATUS Status;
  UINTN Size;
};

// One discovery case: what to install, which faults to inject, what must be found and what the
// release must close. The rows are filled by position, so a member inserted in the middle shifts
// every initializer after it. A new one is easiest added at the end with a default, as Sizing is.
struct Row {
  std::string Name;
  At ShellProtocol;
  At Parameters;
  std::vector<Environment> Environments;
  At Interface;
  // Faults injected into the scan.
  const char* FailName;
  // Which call of FailName fails, counted from 1: for LocateHandle, 1 is the sizing call and 2 the
  // one that fills the buffer. Read only when FailName is set.
  size_t FailNth;
  bool FailAllocation;
  // Expected.
  EFI_STATUS Status;
  bool HasShellProtocol;
  bool HasParameters;
  int UsedEnvironment;  // index into Environments, or -1
  bool HasInterface;
  // Whether any open of the legacy environment is expected. A shell protocol together with its
  // parameters makes the legacy search unnecessary, even if a legacy pair is installed.
  bool LegacySearched;
  Flavour Table;
  // In call order. Where they are present, the legacy environment comes first, then the legacy
  // interface, the shell protocol and the parameters.
  std::vector<Close> Closes;
  // An answer of a non-conforming firmware to the scan's sizing call.
  std::optional<OddAnswer> Sizing = std::nullopt;
};

// Held as pointers so that a row can name a GUID briefly. The closes are later compared by the
// GUID's name, not by its address.
const EFI_GUID* const ShellGuid = &EFI_SHELL_PROTOCOL_GUID;
const EFI_GUID* const ParametersGuid = &EFI_SHELL_PARAMETERS_PROTOCOL_GUID;
const EFI_GUID* const EnvironmentGuid = &EFI_SHELL_ENVIRONMENT2_GUID;
const EFI_GUID* const InterfaceGuid = &EFI_SHELL_INTERFACE_GUID;

// Success needs one complete pair: the shell protocol with its parameters, or the legacy
// environment with its interface. One half of each gives EFI_NOT_FOUND and an empty table, yet the
// halves found stay stored and have to be closed. The table follows the shell protocol whenever
// discovery succeeds with one: in the third row the legacy pair makes the success, but the slots
// still hold the shell's members.
const Row Rows[] = {
    {"current pair on the image handle", At::Image, At::Image, {}, At::None, nullptr, 0, false,
     EFI_SUCCESS, true, true, -1, false, false, Flavour::ShellMembers,
     {{ImageHandle, ShellGuid, EFI_SUCCESS}, {ImageHandle, ParametersGuid, EFI_SUCCESS}}},
    // The real shell: its protocol is on its own handle, so its close fails.
    {"shell protocol only through LocateProtocol, parameters on the image", At::Other, At::Image,
     {{At::Other, true}}, At::Image, nullptr, 0, false,
     EFI_SUCCESS, true, true, -1, false, false, Flavour::ShellMembers,
     {{ImageHandle, ShellGuid, EFI_NOT_FOUND}, {ImageHandle, ParametersGuid, EFI_SUCCESS}}},
    {"shell protocol and the legacy pair without parameters", At::Other, At::None,
     {{At::Other, true}}, At::Image, nullptr, 0, false,
     EFI_SUCCESS, true, false, 0, true, true, Flavour::ShellMembers,
     {{0, EnvironmentGuid, EFI_SUCCESS}, {ImageHandle, InterfaceGuid, EFI_SUCCESS},
      {ImageHandle, ShellGuid, EFI_NOT_FOUND}}},
    {"legacy pair on the image handle only", At::None, At::None, {{At::Image, true}}, At::Image,
     nullptr, 0, false,
     EFI_SUCCESS, false, false, 0, true, true, Flavour::FileMembers,
     {{ImageHandle, EnvironmentGuid, EFI_SUCCESS}, {ImageHandle, InterfaceGuid, EFI_SUCCESS}}},
    {"unsigned environment on the image handle, a signed one elsewhere", At::None, At::None,
     {{At::Image, false}, {At::Other, true}}, At::Image, nullptr, 0, false,
     EFI_SUCCESS, false, false, 1, true, true, Flavour::FileMembers,
     {{1, EnvironmentGuid, EFI_SUCCESS}, {ImageHandle, InterfaceGuid, EFI_SUCCESS}}},
    {"two signed environments: the first in LocateHandle order", At::None, At::None,
     {{At::Other, false}, {At::Other, true}, {At::Other, true}}, At::Image, nullptr, 0, false,
     EFI_SUCCESS, false, false, 1, true, true, Flavour::FileMembers,
     {{1, EnvironmentGuid, EFI_SUCCESS}, {ImageHandle, InterfaceGuid, EFI_SUCCESS}}},
    {"only unsigned environments", At::None, At::None, {{At::Other, false}}, At::Image, nullptr,
     0, false,
     EFI_NOT_FOUND, false, false, -1, true, true, Flavour::Empty,
     {{ImageHandle, InterfaceGuid, EFI_SUCCESS}}},
    {"shell protocol and legacy interface, one of each pair", At::Image, At::None, {}, At::Image,
     nullptr, 0, false,
     EFI_NOT_FOUND, true, false, -1, true, true, Flavour::Empty,
     {{ImageHandle, InterfaceGuid, EFI_SUCCESS}, {ImageHandle, ShellGuid, EFI_SUCCESS}}},
    {"parameters and legacy environment, one of each pair", At::None, At::Image,
     {{At::Other, true}}, At::None, nullptr, 0, false,
     EFI_NOT_FOUND, false, true, 0, false, true, Flavour::Empty,
     {{0, EnvironmentGuid, EFI_SUCCESS}, {ImageHandle, ParametersGuid, EFI_SUCCESS}}},
    {"nothing at all", At::None, At::None, {}, At::None, nullptr, 0, false,
     EFI_NOT_FOUND, false, false, -1, false, true, Flavour::Empty, {}},
    {"LocateHandle fails when sizing", At::None, At::None, {{At::Other, true}}, At::Image,
     "LocateHandle", 1, false,
     EFI_NOT_FOUND, false, false, -1, true, true, Flavour::Empty,
     {{ImageHandle, InterfaceGuid, EFI_SUCCESS}}},
    {"LocateHandle fails when filling the buffer", At::None, At::None, {{At::Other, true}},
     At::Image, "LocateHandle", 2, false,
     EFI_NOT_FOUND, false, false, -1, true, true, Flavour::Empty,
     {{ImageHandle, InterfaceGuid, EFI_SUCCESS}}},
    {"no pool for the handle buffer", At::None, At::None, {{At::Other, true}}, At::Image,
     nullptr, 0, true,
     EFI_NOT_FOUND, false, false, -1, true, true, Flavour::Empty,
     {{ImageHandle, InterfaceGuid, EFI_SUCCESS}}},
};

// Whatever the handle scan's sizing call answers, an environment without the
// signature (here on the image handle) is never taken, with or without a
// signed one that the scan would have found.
std::vector<Row> AllRows() {
  // The 13 fixed rows come first. The loops below add 5 sizing answers times 2 settings, 10 rows,
  // which makes 23 firmware runs.
  std::vector<Row> All(std::begin(Rows), std::end(Rows));
  const struct {
    const char* Name;
    OddAnswer Answer;
  } Sizings[] = {
      {"success with size 0", {EFI_SUCCESS, 0}},
      {"success with a size", {EFI_SUCCESS, 2 * sizeof(EFI_HANDLE)}},
      {"not found", {EFI_NOT_FOUND, 0}},
      {"device error", {EFI_DEVICE_ERROR, 0}},
      {"out of resources", {EFI_OUT_OF_RESOURCES, 0}},
  };
  for (const auto& Sizing : Sizings) {
    for (bool SignedElsewhere : {false, true}) {
      Row Case = {"unsigned environment on the image handle, the sizing call answers " +
                      std::string(Sizing.Name) +
                      (SignedElsewhere ? ", a signed one elsewhere" : ", no signed one"),
                  At::None, At::None, {{At::Image, false}}, At::Image, nullptr, 0, false,
                  EFI_NOT_FOUND, false, false, -1, true, true, Flavour::Empty,
                  {{ImageHandle, InterfaceGuid, EFI_SUCCESS}}};
      // The expected values stay as they are. With these sizing answers nothing is taken, not even
      // the signed environment that an ordinary scan would find. It is appended second, so the
      // unsigned one keeps index 0.
      if (SignedElsewhere) Case.Environments.push_back({At::Other, true});
      Case.Sizing = Sizing.Answer;
      All.push_back(Case);
    }
  }
  return All;
}

// Each call for Other makes a new handle, so two interfaces placed there are on different handles.
// None would get a new handle too, so it must not be passed in.
EFI_HANDLE Place(sim::Firmware& Fw, At Where) {
  return Where == At::Image ? Fw.ImageHandle() : Fw.NewHandle();
}

// Compares the table slot by slot with the shell's members as plain addresses. The casts let
// functions of different types share one array.
void ExpectTable(const sim::Firmware&, const EFI_SHELL_PROTOCOL& Shell, Flavour Expected) {
  const void* Slots[] = {
      reinterpret_cast<const void*>(FileOpTable.GetFileInfo),
      reinterpret_cast<const void*>(FileOpTable.SetFileInfo),
      reinterpret_cast<const void*>(FileOpTable.ReadFile),
      reinterpret_cast<const void*>(FileOpTable.WriteFile),
      reinterpret_cast<const void*>(FileOpTable.CloseFile),
      reinterpret_cast<const void*>(FileOpTable.DeleteFile),
      reinterpret_cast<const void*>(FileOpTable.GetFilePosition),
      reinterpret_cast<const void*>(FileOpTable.SetFilePosition),
      reinterpret_cast<const void*>(FileOpTable.FlushFile),
      reinterpret_cast<const void*>(FileOpTable.GetFileSize),
  };
  // Must list the operations in the same order as Slots, because the loop pairs the two arrays by
  // index.
  const void* Members[] = {
      reinterpret_cast<const void*>(Shell.GetFileInfo),
      reinterpret_cast<const void*>(Shell.SetFileInfo),
      reinterpret_cast<const void*>(Shell.ReadFile),
      reinterpret_cast<const void*>(Shell.WriteFile),
      reinterpret_cast<const void*>(Shell.CloseFile),
      reinterpret_cast<const void*>(Shell.DeleteFile),
      reinterpret_cast<const void*>(Shell.GetFilePosition),
      reinterpret_cast<const void*>(Shell.SetFilePosition),
      reinterpret_cast<const void*>(Shell.FlushFile),
      reinterpret_cast<const void*>(Shell.GetFileSize),
  };
  for (int Slot = 0; Slot < 10; ++Slot) {
    switch (Expected) {
      case Flavour::Empty:
        EXPECT_EQ(Slots[Slot], nullptr) << "slot " << Slot;
        break;
      case Flavour::ShellMembers:
        EXPECT_EQ(Slots[Slot], Members[Slot]) << "slot " << Slot;
        break;
      case Flavour::FileMembers:
        EXPECT_NE(Slots[Slot], nullptr) << "slot " << Slot;
        // Both checks are needed. A null slot would also differ from a member that is set, and a
        // slot copied from the shell would also be non-null.
        EXPECT_NE(Slots[Slot], Members[Slot]) << "slot " << Slot;
        break;
    }
  }
}

// Each row runs on a firmware of its own.
TEST(Discovery, FindsTheInterfacesChoosesTheTableAndReleasesWhatItOpened) {
  for (const Row& Case : AllRows()) {
    SCOPED_TRACE(Case.Name);
    sim::Firmware F;
    // Discovery writes process-wide values, so anything left by an earlier row or test would look
    // like something found in this one.
    ClearProductState();
    F.Attach();

    if (Case.ShellProtocol != At::None) F.InstallShellProtocol(Place(F, Case.ShellProtocol));
    if (Case.Parameters != At::None) F.InstallShellParameters(Place(F, Case.Parameters));
    // Filled in the row's order, because UsedEnvironment and the Handle of a Close are indexes
    // into it.
    std::vector<sim::LegacyEnvironment*> Environments;
    for (const Environment& Item : Case.Environments) {
      Environments.push_back(&F.InstallLegacyEnvironment(Place(F, Item.Where), Item.Signed));
    }
    if (Case.Interface != At::None) F.InstallLegacyInterface(Place(F, Case.Interface));
    if (Case.FailName != nullptr) F.FailCall(Case.FailName, Case.FailNth, EFI_DEVICE_ERROR);
    // Takes the first pool request made during discovery, which is the one for the handle buffer.
    if (Case.FailAllocation) F.FailAllocation(1);
    if (Case.Sizing) F.QueueOddAnswer("LocateHandle", Case.Sizing->Status, Case.Sizing->Size);

    EXPECT_EQ(ShellConstructor(F.ImageHandle(), F.SystemTable()), Case.Status);

    // Addresses are compared here and below, so discovery has to store the very interfaces the
    // firmware installed.
    EXPECT_EQ(ShellContext.ShellProtocol, Case.HasShellProtocol ? &F.Shell().Protocol : nullptr);
    EXPECT_EQ(ShellContext.ShellParameters,
              Case.HasParameters ? &F.Shell().Parameters : nullptr);
    EXPECT_EQ(ShellContext.LegacyInterface, Case.HasInterface ? &F.Legacy().Interface : nullptr);
    // An index of -1 turns into null, so the same checks serve the rows in which no environment is
    // taken.
    sim::LegacyEnvironment* Used =
        Case.UsedEnvironment >= 0 ? Environments[Case.UsedEnvironment] : nullptr;
    EXPECT_EQ(ShellContext.LegacyEnvironment, Used != nullptr ? &Used->Protocol : nullptr);
    // The handle is recorded only when the scan found it.
    EFI_HANDLE Scanned =
        Used != nullptr && Used->Handle != F.ImageHandle() ? Used->Handle : nullptr;
    EXPECT_EQ(ShellContext.LegacyEnvironmentHandle, Scanned);
    // LocateProtocol is the fallback: it isn't called when the image handle carries the shell
    // protocol, and is called once when the protocol is elsewhere or absent.
    EXPECT_EQ(F.CallCount("LocateProtocol"), Case.ShellProtocol == At::Image ? 0u : 1u);
    // Only the environment's opens are counted, and only whether there was one is compared, since
    // their number depends on how many handles the search tries.
    size_t LegacyOpens = 0;
    for (const Call& Entry : F.Calls("OpenProtocol")) {
      if (sim::SameGuid(Entry.Guid, EFI_SHELL_ENVIRONMENT2_GUID)) ++LegacyOpens;
      // Holds for every open, current or legacy. UEFI matches a close to its open by agent and
      // controller, so the closes checked further down have to use the same two values.
      EXPECT_EQ(Entry.Agent, F.ImageHandle());
      EXPECT_EQ(Entry.Controller, nullptr);
      EXPECT_EQ(Entry.Attributes, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
    }
    EXPECT_EQ(LegacyOpens > 0, Case.LegacySearched);
    ExpectTable(F, F.Shell().Protocol, Case.Table);
    EXPECT_TRUE(F.Leaks().empty()) << "the handle buffer is freed on every path";

    // Copied after discovery has filled the table, for the bytewise comparison once the release is
    // done.
    FileOperations Before = FileOpTable;
    F.ClearCallLog();
    // Faults meant for the discovery must not reach the release.
    F.ClearCallFailures();
    // The release reports success even in rows where one of its closes answers EFI_NOT_FOUND, so
    // that answer must not stop the closes after it.
    EXPECT_EQ(ReleaseShell(F.ImageHandle()), EFI_SUCCESS);
    std::vector<Call> Closes = F.Calls("CloseProtocol");
    // Fatal on purpose: the loop uses one index for both lists and would read past the end of
    // Case.Closes if the release made more calls than expected.
    ASSERT_EQ(Closes.size(), Case.Closes.size()) << F.DumpCallLog();
    for (size_t I = 0; I < Closes.size(); ++I) {
      const Close& Wanted = Case.Closes[I];
      EFI_HANDLE Handle =
          Wanted.Handle == ImageHandle ? F.ImageHandle() : Environments[Wanted.Handle]->Handle;
      EXPECT_EQ(Closes[I].Target, Handle) << "close " << I;
      EXPECT_EQ(GuidName(Closes[I].Guid), GuidName(*Wanted.Guid)) << "close " << I;
      EXPECT_EQ(Closes[I].Status, Wanted.Status) << "close " << I;
      EXPECT_EQ(Closes[I].Agent, F.ImageHandle());
      EXPECT_EQ(Closes[I].Controller, nullptr);
    }
    EXPECT_EQ(F.CallNames().size(), Closes.size()) << "the release only closes";
    EXPECT_EQ(ShellContext.ShellProtocol, nullptr);
    EXPECT_EQ(ShellContext.ShellParameters, nullptr);
    EXPECT_EQ(ShellContext.LegacyEnvironment, nullptr);
    EXPECT_EQ(ShellContext.LegacyInterface, nullptr);
    EXPECT_EQ(ShellContext.LegacyEnvironmentHandle, nullptr);
    EXPECT_EQ(std::memcmp(&Before, &FileOpTable, sizeof Before), 0)
        << "the release leaves the table alone";
    EXPECT_EQ(F.Problems(), "");
    ClearProductState();
  }
}

// The search's own answer, and what it leaves stored: a signed environment or
// nothing, whatever the firmware answered on the way.
TEST(Discovery, TheLegacySearchReportsWhyItFailed) {
  // Calls FindLegacyEnvironment directly, because the constructor hides the reason for a failure.
  // When the filling call fails, the search answers EFI_DEVICE_ERROR here, while the matching row
  // of the discovery test gets EFI_NOT_FOUND from ShellConstructor.
  struct Case {
    const char* Name;
    At Where;
    bool Signed;
    const char* FailName;
    size_t FailNth;
    bool FailAllocation;
    std::vector<OddAnswer> Answers;  // of the LocateHandle calls, in order
    EFI_STATUS Expected;
  } Cases[] = {
      {"signed environment found by the scan", At::Other, true, nullptr, 0, false, {},
       EFI_SUCCESS},
      {"signed environment on the image handle", At::Image, true, nullptr, 0, false, {},
       EFI_SUCCESS},
      {"no signed environment", At::Other, false, nullptr, 0, false, {}, EFI_NOT_FOUND},
      {"LocateHandle error is passed on", At::Other, true, "LocateHandle", 2, false, {},
       EFI_DEVICE_ERROR},
      {"no pool for the handle buffer", At::Other, true, nullptr, 0, true, {},
       EFI_OUT_OF_RESOURCES},
      {"unsigned on the image handle, sizing answers success with size 0", At::Image, false,
       nullptr, 0, false, {{EFI_SUCCESS, 0}}, EFI_NOT_FOUND},
      {"unsigned on the image handle, sizing answers a device error", At::Image, false, nullptr, 0,
       false, {{EFI_DEVICE_ERROR, 0}}, EFI_DEVICE_ERROR},
      // The second answer claims more handles than the buffer holds: the scan
      // reads only what the buffer holds.
      {"filling answers a size beyond the buffer", At::Other, false, nullptr, 0, false,
       {{EFI_BUFFER_TOO_SMALL, sizeof(EFI_HANDLE)}, {EFI_SUCCESS, 64 * sizeof(EFI_HANDLE)}},
       EFI_NOT_FOUND},
  };
  for (const Case& Item : Cases) {
    SCOPED_TRACE(Item.Name);
    sim::Firmware Fw;
    ClearProductState();
    Fw.Attach();
    // The only environment in the case, so a search that succeeds can have stored no other.
    sim::LegacyEnvironment& Environment = Fw.InstallLegacyEnvironment(
        Item.Where == At::Image ? Fw.ImageHandle() : Fw.NewHandle(), Item.Signed);
    if (Item.FailName != nullptr) Fw.FailCall(Item.FailName, Item.FailNth, EFI_DEVICE_ERROR);
    if (Item.FailAllocation) Fw.FailAllocation(1);
    // The first entry answers the sizing call and the second the filling call. In the last case
    // these size the buffer for 1 handle and then claim 64.
    for (const OddAnswer& Answer : Item.Answers) {
      Fw.QueueOddAnswer("LocateHandle", Answer.Status, Answer.Size);
    }
    EXPECT_EQ(FindLegacyEnvironment(Fw.ImageHandle()), Item.Expected);
    EXPECT_EQ(ShellContext.LegacyEnvironment,
              Item.Expected == EFI_SUCCESS ? &Environment.Protocol : nullptr)
        << "only a signed environment is ever stored";
    // The handle buffer has to be returned on the failing paths as well as on the successful one.
    EXPECT_EQ(Fw.Outstanding().Blocks, 0u);
    EXPECT_EQ(Fw.FreeFaults(), 0u);
    ClearProductState();
  }
}

// An open that succeeds with a null interface (a protocol installed without
// one, as UEFI allows) finds nothing: no environment is taken, nothing read.
TEST(Discovery, AnInterfaceInstalledAsNullIsAbsent) {
  sim::Firmware Fw;
  ClearProductState();
  Fw.Attach();
  // Opening any of the four on the image handle succeeds with null, so a check of the status alone
  // would count them all as found.
  for (const EFI_GUID* Guid : {ShellGuid, ParametersGuid, EnvironmentGuid, InterfaceGuid}) {
    Fw.InstallProtocol(Fw.ImageHandle(), *Guid, nullptr);
  }
  // A null environment on a second handle makes the scan meet one too, not just the direct attempt
  // on the image handle.
  Fw.InstallProtocol(Fw.NewHandle(), EFI_SHELL_ENVIRONMENT2_GUID, nullptr);
  EXPECT_EQ(ShellConstructor(Fw.ImageHandle(), Fw.SystemTable()), EFI_NOT_FOUND);
  EXPECT_EQ(ShellContext.ShellProtocol, nullptr);
  EXPECT_EQ(ShellContext.ShellParameters, nullptr);
  EXPECT_EQ(ShellContext.LegacyEnvironment, nullptr);
  EXPECT_EQ(ShellContext.LegacyInterface, nullptr);
  EXPECT_EQ(ShellContext.LegacyEnvironmentHandle, nullptr);
  EXPECT_EQ(Fw.CallCount("LocateHandle"), 2u) << "the scan ran over both null environments";
  // With nothing stored, the release must still report success.
  EXPECT_EQ(ReleaseShell(Fw.ImageHandle()), EFI_SUCCESS);
  EXPECT_EQ(Fw.Problems(), "");
  ClearProductState();
}

}  // namespace
}  // namespace rt::testing
