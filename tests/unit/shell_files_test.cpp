// Opening files by name and by device path under both shell generations, the
// file test and shell variables, against the simulated firmware. Every case
// ends with no pool block and no file handle left behind.
#include "shell/shell_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_compat.h"
#include "shell/file_ops.h"
#include "shell/shell_context.h"
#include "simfw/simfw.h"

namespace rt {
namespace {

using sim::DevicePathBuilder;

constexpr UINT64 ReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
// UEFI accepts the create bit only together with read and write, so the creating cases pass all
// three.
constexpr UINT64 ReadWriteCreate = ReadWrite | EFI_FILE_MODE_CREATE;

// Which shell generations Start installs before it runs discovery.
enum class Shells { None, Current, Legacy, Both };

// Shared base of the file tests. A derived fixture or the test body calls Start. Since Disk exists
// from construction, files can be put on the volume before or after that.
class ShellFiles : public ::testing::Test {
 protected:
  sim::Firmware Fw;
  // Has to stay below Fw: members are initialized in the order of their declaration, and this one
  // is made by a call on the firmware.
  sim::Volume& Disk = Fw.AddVolume();

  // Installs the chosen shells first and then runs the system's own discovery over them, so
  // ShellContext and FileOpTable hold what they would in a real run. The constructor's status is
  // dropped, and a case that depends on what was found checks it itself.
  void Start(Shells Which) {
    switch (Which) {
      case Shells::None:
        break;
      case Shells::Current:
        Fw.StartCurrentShell();
        break;
      case Shells::Legacy:
        Fw.StartLegacyShell();
        break;
      case Shells::Both:
        // A shell protocol without its parameters beside a complete legacy
        // pair: discovery keeps both environments.
        Fw.InstallShellProtocol(nullptr);
        Fw.StartLegacyShell();
        break;
    }
    Fw.Attach();
    (void)ShellConstructor(Fw.ImageHandle(), Fw.SystemTable());
    // Discovery logs calls of its own, OpenProtocol among them. Left in, they would upset the call
    // counts and the checks for an empty log.
    Fw.ClearCallLog();
  }

  // The release goes first because it works from the interfaces stored in ShellContext. Clearing
  // that earlier would leave nothing to close.
  void TearDown() override {
    (void)ReleaseShell(Fw.ImageHandle());
    ShellContext = {};
    FileOpTable = {};
    EXPECT_EQ(Fw.OpenFileHandles(), 0u) << Fw.DumpCallLog();
    EXPECT_EQ(Fw.Outstanding().Blocks, 0u) << Fw.DumpCallLog();
    EXPECT_EQ(Fw.Problems(), "");
  }

  // The volume's own device path without its end node, for paths below it.
  std::vector<UINT8> VolumePrefix() const {
    std::vector<UINT8> Bytes = Disk.DevicePathBytes();
    // Cuts off the end node, which is a bare 4-byte header, so that file nodes appended to the
    // result continue the same path. The caller has to supply a new end node.
    Bytes.resize(Bytes.size() - sizeof(EFI_DEVICE_PATH_PROTOCOL));
    return Bytes;
  }

  // The name of the file behind an open handle, as the last open that gave it says.
  std::u16string NameOfHandle(SHELL_FILE_HANDLE Handle) const {
    const std::vector<sim::Call>& Log = Fw.CallLog();
    // Searches from the newest entry back, because a handle value may be used again after a close
    // and only its latest open names the present file. Entries without text are skipped, and a
    // handle that no entry gave yields "?".
    for (auto Entry = Log.rbegin(); Entry != Log.rend(); ++Entry) {
      if (Entry->Result == Handle && !Entry->Text.empty()) return Entry->Text;
    }
    return u"?";
  }

  // A failed assertion returns from this helper only, and the test body goes on. The return type
  // must stay void for ASSERT_EQ to compile here.
  VOID Close(SHELL_FILE_HANDLE Handle) { ASSERT_EQ(FileOpTable.CloseFile(Handle), EFI_SUCCESS); }
};

// --- current shell -----------------------------------------------------------

class CurrentShellOpen : public ShellFiles {
 protected:
  void SetUp() override { Start(Shells::Current); }
};

TEST_F(CurrentShellOpen, CreateWithDirectoryAttributeMakesTheDirectoryWithCreateFile) {
  // Other mode and attribute bits play no part: CreateFile gets the directory bit alone.
  SHELL_FILE_HANDLE Handle = nullptr;
  ASSERT_EQ(
      OpenByName(u"FS0:\\made", &Handle, ReadWriteCreate, EFI_FILE_DIRECTORY | EFI_FILE_HIDDEN),
      EFI_SUCCESS);
  ASSERT_NE(Handle, nullptr);
  EXPECT_TRUE(Disk.IsDirectory("made"));
  ASSERT_EQ(Fw.CallCount("Shell.CreateFile"), 1u);
  EXPECT_EQ(Fw.Calls("Shell.CreateFile")[0].Arg, EFI_FILE_DIRECTORY);
  EXPECT_EQ(Fw.CallCount("Shell.OpenFileByName"), 0u);
  // No attribute step follows CreateFile, so the hidden bit passed above is neither handed to the
  // shell nor applied later.
  EXPECT_EQ(Fw.CallCount("Shell.GetFileInfo"), 0u);
  EXPECT_EQ(Fw.CallCount("Shell.SetFileInfo"), 0u);
  Close(Handle);
}

TEST_F(CurrentShellOpen, CreateWritesTheWholeAttributeFieldBack) {
  struct Case {
    const char* Why;
    const char* Leaf;
    bool Exists;
    UINT64 Before;
    UINT64 Given;
  };
  const Case Cases[] = {
      {"0 clears the attributes of a file that had some", "old.txt", true,
       EFI_FILE_HIDDEN | EFI_FILE_SYSTEM | EFI_FILE_ARCHIVE, 0},
      {"a new file takes exactly the attributes given", "new.txt", false, 0, EFI_FILE_HIDDEN},
      {"bits are replaced, not added", "other.txt", true, EFI_FILE_SYSTEM | EFI_FILE_ARCHIVE,
       EFI_FILE_HIDDEN},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Why);
    if (Row.Exists) Disk.AddFile(Row.Leaf, "old", Row.Before);
    // Each row expects exactly one open and one attribute write, so the calls of the row before
    // must be gone.
    Fw.ClearCallLog();
    std::u16string Name = u"FS0:\\" + sim::Widen(Row.Leaf);
    SHELL_FILE_HANDLE Handle = nullptr;
    ASSERT_EQ(OpenByName(Name.c_str(), &Handle, ReadWriteCreate, Row.Given), EFI_SUCCESS);
    ASSERT_NE(Handle, nullptr);
    ASSERT_EQ(Fw.CallCount("Shell.OpenFileByName"), 1u);
    EXPECT_EQ(Fw.Calls("Shell.OpenFileByName")[0].Arg, ReadWriteCreate);
    ASSERT_EQ(Fw.CallCount("Shell.SetFileInfo"), 1u);
    // The attributes go through the handle just opened, not through a second open of the name.
    EXPECT_EQ(Fw.Calls("Shell.SetFileInfo")[0].Target, Handle);
    Close(Handle);
    // Checked first, because the next line dereferences the optional.
    ASSERT_TRUE(Disk.Stat(Row.Leaf).has_value());
    // For other.txt the file starts with system and archive and is given hidden. It must end with
    // hidden alone, where adding the bits would leave all three.
    EXPECT_EQ(Disk.Stat(Row.Leaf)->Attribute, Row.Given);
  }
}

TEST_F(CurrentShellOpen, NulIsOpenedAndItsAttributesAreLeftAlone) {
  SHELL_FILE_HANDLE Handle = nullptr;
  // With an ordinary name, this mode and attribute would lead to a SetFileInfo. The name NUL alone
  // makes the difference.
  ASSERT_EQ(OpenByName(u"NUL", &Handle, ReadWriteCreate, EFI_FILE_HIDDEN), EFI_SUCCESS);
  ASSERT_NE(Handle, nullptr);
  EXPECT_EQ(Fw.CallCount("Shell.OpenFileByName"), 1u);
  EXPECT_EQ(Fw.CallCount("Shell.GetFileInfo"), 0u);
  EXPECT_EQ(Fw.CallCount("Shell.SetFileInfo"), 0u);
  Close(Handle);
}

TEST_F(CurrentShellOpen, WithoutTheCreateBitAttributesAreIgnored) {
  // These attributes differ from the ones passed to the open below, so a write would show in the
  // check after the close.
  Disk.AddFile("keep.txt", "x", EFI_FILE_ARCHIVE | EFI_FILE_SYSTEM);
  for (UINT64 Mode : {EFI_FILE_MODE_READ, ReadWrite}) {
    SCOPED_TRACE(Mode);
    Fw.ClearCallLog();
    SHELL_FILE_HANDLE Handle = nullptr;
    // The directory bit counts only together with the create bit. Here it must not turn the open
    // of an existing file into a CreateFile.
    ASSERT_EQ(OpenByName(u"FS0:\\keep.txt", &Handle, Mode, EFI_FILE_HIDDEN | EFI_FILE_DIRECTORY),
              EFI_SUCCESS);
    // at(0) throws if no such call was logged, where an index of [0] would read past the end.
    EXPECT_EQ(Fw.Calls("Shell.OpenFileByName").at(0).Arg, Mode);
    EXPECT_EQ(Fw.CallCount("Shell.CreateFile"), 0u);
    EXPECT_EQ(Fw.CallCount("Shell.SetFileInfo"), 0u);
    Close(Handle);
    EXPECT_EQ(Disk.Stat("keep.txt")->Attribute, EFI_FILE_ARCHIVE | EFI_FILE_SYSTEM);
  }
}

TEST_F(CurrentShellOpen, TheShellsErrorIsPassedOnAndNothingIsLeftOpen) {
  SHELL_FILE_HANDLE Handle = nullptr;
  EFI_STATUS Status = OpenByName(u"FS0:\\missing.txt", &Handle, EFI_FILE_MODE_READ, 0);
  ASSERT_TRUE(EFI_ERROR(Status));
  // Compared with the status in the log rather than a fixed code, since what matters is that it
  // comes through unchanged.
  EXPECT_EQ(Status, Fw.Calls("Shell.OpenFileByName").at(0).Status);
  EXPECT_EQ(Fw.CallCount("Shell.SetFileInfo"), 0u);

  Fw.FailCall("Shell.OpenFileByName", 1, EFI_ACCESS_DENIED);
  // In create mode an open that succeeds goes on to the attributes, even for 0. A refused one has
  // to stop before it reads any file information.
  EXPECT_EQ(OpenByName(u"FS0:\\new.txt", &Handle, ReadWriteCreate, 0), EFI_ACCESS_DENIED);
  EXPECT_EQ(Fw.CallCount("Shell.GetFileInfo"), 0u);
}

// When the attributes cannot be applied the open reports it, yet the handle is
// handed back so that the caller can close it.
TEST_F(CurrentShellOpen, AFailedAttributeWriteStillHandsBackTheHandle) {
  struct Case {
    const char* Why;
    const char* FailedCall;
    EFI_STATUS Injected;
    EFI_STATUS Expected;
  };
  const Case Cases[] = {
      {"SetFileInfo refuses: its status is the result", "Shell.SetFileInfo", EFI_WRITE_PROTECTED,
       EFI_WRITE_PROTECTED},
      {"no information to apply them to", "Shell.GetFileInfo", EFI_DEVICE_ERROR, EFI_DEVICE_ERROR},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Why);
    // Both faults strike after the file has been opened, one while its information is read and one
    // while it is written back.
    Fw.FailCall(Row.FailedCall, 1, Row.Injected);
    SHELL_FILE_HANDLE Handle = nullptr;
    EXPECT_EQ(OpenByName(u"FS0:\\g.txt", &Handle, ReadWriteCreate, EFI_FILE_HIDDEN), Row.Expected);
    ASSERT_NE(Handle, nullptr);
    // The handle is still live despite the error status, so a caller that looks only at the status
    // would leave it open.
    EXPECT_EQ(Fw.OpenFileHandles(), 1u);
    Close(Handle);
    Fw.ClearCallFailures();
  }
}

TEST_F(CurrentShellOpen, ANullNameMakesNoCall) {
  SHELL_FILE_HANDLE Handle = nullptr;
  EXPECT_EQ(OpenByName(nullptr, &Handle, EFI_FILE_MODE_READ, 0), EFI_INVALID_PARAMETER);
  // The output pointer is checked before the shell is asked. Otherwise a file could be opened with
  // nowhere to put its handle.
  EXPECT_EQ(OpenByName(u"FS0:\\a.txt", nullptr, EFI_FILE_MODE_READ, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(CreateDirectory(nullptr, &Handle), EFI_INVALID_PARAMETER);
  EXPECT_EQ(CreateDirectory(u"FS0:\\d", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(Fw.CallLog().empty()) << Fw.DumpCallLog();
}

// --- legacy shell ------------------------------------------------------------

class LegacyShellOpen : public ShellFiles {
 protected:
  void SetUp() override { Start(Shells::Legacy); }

  // NameToPath of Name answers the volume's path followed by Nodes.
  std::u16string Map(const std::u16string& Name, const std::vector<UINT8>& Nodes) {
    // The prefix has no end node, so Nodes must bring its own.
    std::vector<UINT8> Path = VolumePrefix();
    Path.insert(Path.end(), Nodes.begin(), Nodes.end());
    Fw.Legacy().NameToPathAnswers[Name] = Path;
    // Handed back so that a case can register the mapping and take the name in one expression.
    return Name;
  }
};

TEST_F(LegacyShellOpen, ANameTheEnvironmentCannotMapIsADeviceError) {
  // An empty optional makes NameToPath answer that it has no path for the name.
  Fw.Legacy().NameToPathAnswers[u"nowhere"] = std::nullopt;
  SHELL_FILE_HANDLE Handle = nullptr;
  EXPECT_EQ(OpenByName(u"nowhere", &Handle, EFI_FILE_MODE_READ, 0), EFI_DEVICE_ERROR);
  EXPECT_EQ(Fw.CallCount("ShellEnv.NameToPath"), 1u);
  // Without a path there is no device to look for, so the open ends right after the lookup.
  EXPECT_EQ(Fw.CallCount("LocateDevicePath"), 0u);
}

TEST_F(LegacyShellOpen, AWalkInCreateModeMakesEveryMissingLevel) {
  // Only the first of the three levels exists, so the walk has to open one and create two.
  Disk.AddDirectory("a");
  std::u16string Name =
      Map(u"deep", DevicePathBuilder().FilePath(u"a").FilePath(u"b").FilePath(u"c").End().Bytes());
  SHELL_FILE_HANDLE Handle = nullptr;
  ASSERT_EQ(OpenByName(Name.c_str(), &Handle, ReadWriteCreate, EFI_FILE_DIRECTORY), EFI_SUCCESS);
  ASSERT_NE(Handle, nullptr);
  EXPECT_TRUE(Disk.IsDirectory("a/b"));
  EXPECT_TRUE(Disk.IsDirectory("a/b/c"));
  EXPECT_EQ(NameOfHandle(Handle), u"c");
  EXPECT_EQ(Fw.OpenFileHandles(), 1u) << "the levels on the way are closed";

  // Each level is tried without create first; only the missing ones are created.
  std::vector<std::u16string> Names;
  for (const sim::Call& Open : Fw.Calls("File.Open")) {
    Names.push_back(Open.Text);
    // The two tries for a level are told apart by their mode. The first carries no attributes, and
    // the directory bit goes only with the create bit.
    if (Open.Arg == ReadWrite) {
      EXPECT_EQ(Open.Arg2, 0u);
    } else {
      EXPECT_EQ(Open.Arg, ReadWriteCreate);
      EXPECT_EQ(Open.Arg2, EFI_FILE_DIRECTORY);
    }
  }
  // The existing a opens at the first try. The levels b and c each fail once and are then created,
  // which makes five opens.
  EXPECT_EQ(Names, (std::vector<std::u16string>{u"a", u"b", u"b", u"c", u"c"}));
  // The file system is asked for in the one way every open uses.
  const std::vector<sim::Call> Opens = Fw.Calls("OpenProtocol");
  const sim::Call* FileSystemOpen = nullptr;
  // Discovery's own opens are no longer in the log, since Start cleared it, so a match here
  // belongs to the walk.
  for (const sim::Call& Open : Opens) {
    if (sim::SameGuid(Open.Guid, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID)) FileSystemOpen = &Open;
  }
  ASSERT_NE(FileSystemOpen, nullptr);
  EXPECT_EQ(FileSystemOpen->Target, Disk.Handle());
  EXPECT_EQ(FileSystemOpen->Agent, Fw.ImageHandle());
  EXPECT_EQ(FileSystemOpen->Controller, nullptr);
  EXPECT_EQ(FileSystemOpen->Attributes, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  // The mapped path stays the environment's.
  EXPECT_EQ(Fw.CallCount("FreePool"), 0u);
  Close(Handle);
}

TEST_F(LegacyShellOpen, WithoutCreateAMissingLevelFailsWithNothingOpen) {
  std::u16string Name =
      Map(u"gone", DevicePathBuilder().FilePath(u"no").FilePath(u"x.txt").End().Bytes());
  SHELL_FILE_HANDLE Handle = nullptr;
  EFI_STATUS Status = OpenByName(Name.c_str(), &Handle, EFI_FILE_MODE_READ, 0);
  ASSERT_TRUE(EFI_ERROR(Status));
  EXPECT_EQ(Status, Fw.Calls("File.Open").back().Status);
  // The walk stops at the first level that is missing, so x.txt is not tried at all.
  EXPECT_EQ(Fw.CallCount("File.Open"), 1u);
  EXPECT_FALSE(Disk.Exists("no"));
}

TEST_F(LegacyShellOpen, APathWithoutFileNodesGivesTheRootDirectory) {
  // Only an end node follows the volume's path, so no level is opened. The root itself becomes the
  // result, and the walk must not close it as it does the levels on the way.
  std::u16string Name = Map(u"root", DevicePathBuilder().End().Bytes());
  SHELL_FILE_HANDLE Handle = nullptr;
  ASSERT_EQ(OpenByName(Name.c_str(), &Handle, EFI_FILE_MODE_READ, 0), EFI_SUCCESS);
  EXPECT_EQ(Handle, Fw.Calls("OpenVolume").at(0).Result) << "the volume's root";
  Close(Handle);
}

// Malformed remainders end the walk with EFI_INVALID_PARAMETER, whether the
// root or a level below it is the handle open at that point.
TEST_F(LegacyShellOpen, AMalformedNodeEndsTheWalkWithNothingOpen) {
  // Since this level exists, it takes one open even in create mode. If it were missing, it would
  // take two, and the Opens values of 1 below would be wrong.
  Disk.AddDirectory("a");
  struct Case {
    const char* Why;
    std::vector<UINT8> Nodes;
    size_t Opens;  // levels opened before the bad node
  };
  // Adds the end node to each row's path, so that a row lists only the nodes that matter to it.
  auto After = [](DevicePathBuilder Builder) { return Builder.End().Bytes(); };
  // A node's length includes its 4-byte header, and names are made of 2-byte units. A length of 4
  // leaves no room for a name, 6 leaves room for the letter but not its terminator, and 7 leaves
  // room for half of the terminator. A length below 4 cannot even cover the header.
  const Case Cases[] = {
      {"a node of another kind first", After(DevicePathBuilder().HardDrive(2).FilePath(u"a")), 0},
      {"a node of another kind below a level", After(DevicePathBuilder().FilePath(u"a").Pci(3, 0)),
       1},
      {"an instance end is not the end", After(DevicePathBuilder().RawNode(0x7F, 0x01, 4, {})), 0},
      {"a length of 0 would never advance",
       After(DevicePathBuilder().RawNode(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 0, {'a', 0, 0, 0})),
       0},
      {"a length shorter than the header, below a level",
       After(DevicePathBuilder().FilePath(u"a").RawNode(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 3,
                                                        {'b', 0, 0, 0})),
       1},
      {"a short node of another kind", After(DevicePathBuilder().RawNode(1, 1, 2, {0, 0})), 0},
      {"a file-path node with no room for a name",
       After(DevicePathBuilder().RawNode(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 4, {})), 0},
      // The next node starts with a zero unit: read past its node, the name
      // would seem to be "a".
      {"a name not terminated within its node",
       After(DevicePathBuilder()
                 .RawNode(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 6, {'a', 0})
                 .RawNode(0, 0, 4, {})),
       0},
      {"an odd length that cuts the terminator in half",
       After(DevicePathBuilder().RawNode(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 7, {'a', 0, 0})), 0},
  };
  int Index = 0;
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Why);
    // Each row gets a name of its own, bad0, bad1 and so on, so no row depends on the path mapped
    // for another.
    std::u16string Name = Map(u"bad" + sim::Widen(std::to_string(Index++)), Row.Nodes);
    Fw.ClearCallLog();
    SHELL_FILE_HANDLE Handle = nullptr;
    // Create mode makes the test stricter: a walk that accepted a bad node could create a level
    // from it instead of just failing to find one.
    EXPECT_EQ(OpenByName(Name.c_str(), &Handle, ReadWriteCreate, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Handle, nullptr);
    EXPECT_EQ(Fw.OpenFileHandles(), 0u);
    EXPECT_EQ(Fw.CallCount("File.Open"), Row.Opens) << Fw.DumpCallLog();
  }
}

TEST_F(LegacyShellOpen, TheDevicePathIsAdvancedToItsEnd) {
  Disk.AddFile("dir/f.txt", "data");
  std::vector<UINT8> Path = VolumePrefix();
  std::vector<UINT8> Files = DevicePathBuilder().FilePath(u"dir").FilePath(u"f.txt").End().Bytes();
  Path.insert(Path.end(), Files.begin(), Files.end());
  auto* Start = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Path.data());
  // The call moves this pointer along the path. The nodes themselves stay in Path, which has to
  // live as long as the pointer is used.
  EFI_DEVICE_PATH_PROTOCOL* Remaining = Start;
  EFI_HANDLE Device = nullptr;
  SHELL_FILE_HANDLE Handle = nullptr;
  ASSERT_EQ(OpenByDevicePath(&Remaining, &Device, &Handle, EFI_FILE_MODE_READ, 0), EFI_SUCCESS);
  EXPECT_EQ(Device, Disk.Handle());
  // The end node is 4 bytes long, so it starts at the size minus 4. The pointer must have passed
  // the volume's nodes, dir and f.txt to get there.
  EXPECT_EQ(reinterpret_cast<UINT8*>(Remaining), Path.data() + Path.size() - 4);
  EXPECT_TRUE(IsEndPathNode(Remaining));
  EXPECT_EQ(NameOfHandle(Handle), u"f.txt");
  Close(Handle);
}

TEST_F(LegacyShellOpen, FirmwareErrorsBeforeTheWalkArePassedOn) {
  std::vector<UINT8> Path = VolumePrefix();
  std::vector<UINT8> Files = DevicePathBuilder().FilePath(u"x").End().Bytes();
  Path.insert(Path.end(), Files.begin(), Files.end());
  struct Case {
    const char* FailedCall;
    EFI_STATUS Injected;
  };
  // The rows follow the order in which the open needs these calls: the device, then its file
  // system interface, then the volume. Each row lets the earlier ones succeed.
  for (const Case& Row :
       {Case{"LocateDevicePath", EFI_NOT_FOUND}, Case{"OpenProtocol", EFI_UNSUPPORTED},
        Case{"OpenVolume", EFI_MEDIA_CHANGED}}) {
    SCOPED_TRACE(Row.FailedCall);
    Fw.FailCall(Row.FailedCall, 1, Row.Injected);
    // Set afresh for each row, because a LocateDevicePath that succeeds moves the pointer past the
    // nodes it matched.
    EFI_DEVICE_PATH_PROTOCOL* Remaining = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Path.data());
    EFI_HANDLE Device = nullptr;
    SHELL_FILE_HANDLE Handle = nullptr;
    EXPECT_EQ(OpenByDevicePath(&Remaining, &Device, &Handle, ReadWriteCreate, 0), Row.Injected);
    EXPECT_EQ(Handle, nullptr);
    // The log isn't cleared between rows, so this covers all the rows run so far.
    EXPECT_EQ(Fw.CallCount("File.Open"), 0u);
    Fw.ClearCallFailures();
  }
  EFI_DEVICE_PATH_PROTOCOL* Remaining = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Path.data());
  EFI_HANDLE Device = nullptr;
  SHELL_FILE_HANDLE Handle = nullptr;
  // Removes the calls made by the loop, so that the empty log at the end shows the arguments are
  // checked before the firmware is called.
  Fw.ClearCallLog();
  EXPECT_EQ(OpenByDevicePath(nullptr, &Device, &Handle, 0, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(OpenByDevicePath(&Remaining, nullptr, &Handle, 0, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(OpenByDevicePath(&Remaining, &Device, nullptr, 0, 0), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(Fw.CallLog().empty()) << Fw.DumpCallLog();
}

// A file system installed without an interface (UEFI allows a null one): its
// open succeeds with null, and there is no volume to open.
TEST_F(LegacyShellOpen, AFileSystemInstalledAsNullIsUnsupported) {
  std::vector<UINT8> Path = VolumePrefix();
  std::vector<UINT8> Files = DevicePathBuilder().FilePath(u"x").End().Bytes();
  Path.insert(Path.end(), Files.begin(), Files.end());
  Fw.InstallProtocol(Disk.Handle(), EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr);
  EFI_DEVICE_PATH_PROTOCOL* Remaining = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Path.data());
  EFI_HANDLE Device = nullptr;
  SHELL_FILE_HANDLE Handle = nullptr;
  EXPECT_EQ(OpenByDevicePath(&Remaining, &Device, &Handle, EFI_FILE_MODE_READ, 0),
            EFI_UNSUPPORTED);
  // The device is found before its file system is opened, so the caller learns it even though the
  // open as a whole fails.
  EXPECT_EQ(Device, Disk.Handle());
  EXPECT_EQ(Handle, nullptr);
  EXPECT_EQ(Fw.CallCount("OpenVolume"), 0u);
}

// An open that answers success but gives no handle (the injected answer does
// nothing, as a non-conforming firmware might) is a device error: no null
// handle is handed on, walked further or applied attributes to.
class SuccessWithoutHandle : public ShellFiles,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(SuccessWithoutHandle, IsADeviceError) {
  const std::string Call = GetParam();
  // The parameter decides which shell to start: OpenVolume and File.Open are reached through the
  // legacy path walk, the other two calls through the current shell.
  const bool Legacy = Call == "OpenVolume" || Call == "File.Open";
  Disk.AddFile("a.txt", "text");
  Start(Legacy ? Shells::Legacy : Shells::Current);
  std::u16string Name = u"FS0:\\a.txt";
  // The legacy environment has to map the name to a device path first, while the current shell is
  // given the name as it stands.
  if (Legacy) {
    std::vector<UINT8> Path = VolumePrefix();
    std::vector<UINT8> Files = DevicePathBuilder().FilePath(u"a.txt").End().Bytes();
    Path.insert(Path.end(), Files.begin(), Files.end());
    Fw.Legacy().NameToPathAnswers[Name] = Path;
  }
  // The two modes go different ways after the open. Reading ends there, while creating goes on to
  // the attributes and would use the missing handle.
  for (UINT64 Mode : {UINT64(EFI_FILE_MODE_READ), ReadWriteCreate}) {
    SCOPED_TRACE(Mode);
    Fw.FailCall(Call, 1, EFI_SUCCESS);
    // Starts out non-null, so that the null checked below must have been written by the call under
    // test.
    SHELL_FILE_HANDLE Handle = reinterpret_cast<SHELL_FILE_HANDLE>(&Disk);  // stale
    // CreateFile is reached here through CreateDirectory, which takes no mode, so both rounds do
    // the same.
    if (Call == "Shell.CreateFile") {
      EXPECT_EQ(CreateDirectory(u"FS0:\\d", &Handle), EFI_DEVICE_ERROR);
    } else {
      EXPECT_EQ(OpenByName(Name.c_str(), &Handle, Mode, 0), EFI_DEVICE_ERROR);
    }
    EXPECT_EQ(Handle, nullptr);
    EXPECT_EQ(Fw.OpenFileHandles(), 0u) << Fw.DumpCallLog();
    Fw.ClearCallFailures();
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, SuccessWithoutHandle,
                         ::testing::Values("Shell.OpenFileByName", "Shell.CreateFile",
                                           "OpenVolume", "File.Open"),
                         [](const auto& Info) {
                           std::string Name = Info.param;
                           // A test name cannot contain a dot, so the part after it is used:
                           // "File.Open" becomes "Open". In "OpenVolume" find returns npos, and
                           // npos + 1 wraps round to 0, which keeps the whole name.
                           return Name.substr(Name.find('.') + 1);
                         });

TEST(PathNodes, NextNodeAndEndNodeReadTheHeaderWithoutAlignment) {
  std::vector<UINT8> Bytes = {0};  // puts the nodes at an odd address
  std::vector<UINT8> Nodes =
      DevicePathBuilder().FilePath(u"ab").RawNode(0x7F, 0x01, 4, {}).End().Bytes();
  Bytes.insert(Bytes.end(), Nodes.begin(), Nodes.end());
  auto* First = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Bytes.data() + 1);
  EFI_DEVICE_PATH_PROTOCOL* Second = NextPathNode(First);
  // 1 is the leading byte, 4 the node's header and 6 the name: a, b and the terminator at 2 bytes
  // each.
  EXPECT_EQ(reinterpret_cast<UINT8*>(Second), Bytes.data() + 1 + 4 + 6);
  EXPECT_FALSE(IsEndPathNode(First));
  EXPECT_FALSE(IsEndPathNode(Second)) << "an instance end";
  // A caller can step over an instance end like any other node, here by 4 bytes to the node that
  // ends the whole path.
  EFI_DEVICE_PATH_PROTOCOL* Third = NextPathNode(Second);
  EXPECT_TRUE(IsEndPathNode(Third));
  // A length above 255 uses the high byte.
  std::vector<UINT8> Long =
      DevicePathBuilder().RawNode(4, 4, 0x0104, std::vector<UINT8>(0x100)).Bytes();
  auto* LongNode = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Long.data());
  // The length is stored as 0x04 in the low byte and 0x01 in the high one. Reading the low byte
  // alone would step 4 bytes instead of 260.
  EXPECT_EQ(reinterpret_cast<UINT8*>(NextPathNode(LongNode)), Long.data() + 0x104);
}

// --- the file test and shell variables under each shell ------------------------

class NameTest : public ShellFiles, public ::testing::WithParamInterface<Shells> {
 protected:
  void SetUp() override {
    Disk.AddFile("file.txt", "text");
    Disk.AddDirectory("dir");
    Start(GetParam());
    if (GetParam() == Shells::Legacy) {
      // The names as the legacy environment maps them.
      for (const char* Leaf : {"file.txt", "dir", "missing"}) {
        std::vector<UINT8> Path = VolumePrefix();
        std::vector<UINT8> Files = DevicePathBuilder().FilePath(sim::Widen(Leaf)).End().Bytes();
        Path.insert(Path.end(), Files.begin(), Files.end());
        // The missing name gets a path as well, so its failure comes from File.Open and not from
        // the name lookup. LastOpenStatus relies on that.
        Fw.Legacy().NameToPathAnswers[u"FS0:\\" + sim::Widen(Leaf)] = Path;
      }
    }
  }

  // The status of the last open the shell or the file system answered.
  EFI_STATUS LastOpenStatus() const {
    // The call that decides an open under each shell. back() needs at least one such call in the
    // log, so this is used only after an open was tried.
    const char* Name = GetParam() == Shells::Legacy ? "File.Open" : "Shell.OpenFileByName";
    return Fw.Calls(Name).back().Status;
  }
};

TEST_P(NameTest, AFileIsAFileADirectoryIsNotAndAMissingNameGivesTheOpensError) {
  EXPECT_EQ(NameIsFile(u"FS0:\\file.txt"), EFI_SUCCESS);
  // The directory does open. EFI_NOT_FOUND is the file test's own answer for it, not an error of
  // the open.
  EXPECT_EQ(NameIsFile(u"FS0:\\dir"), EFI_NOT_FOUND);
  EFI_STATUS Missing = NameIsFile(u"FS0:\\missing");
  EXPECT_TRUE(EFI_ERROR(Missing));
  EXPECT_EQ(Missing, LastOpenStatus());
  // Every name is opened for reading only, and never created.
  EXPECT_FALSE(Disk.Exists("missing"));
}

TEST_P(NameTest, ADirectoryWhoseInformationCannotBeReadCountsAsAFile) {
  // The open succeeds and only the query that would reveal the directory bit fails, and in that
  // case the answer falls to "a file".
  Fw.FailCall("File.GetInfo", 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(NameIsFile(u"FS0:\\dir"), EFI_SUCCESS);
}

TEST_P(NameTest, TheVariableComesFromTheShellUnchanged) {
  Fw.SetEnv(u"TZ", u"PST8PDT");
  const CHAR16* Value = GetShellVariable(u"TZ");
  ASSERT_NE(Value, nullptr);
  EXPECT_EQ(std::u16string(Value), u"PST8PDT");
  const char* Call = GetParam() == Shells::Legacy ? "ShellEnv.GetEnv" : "Shell.GetEnv";
  ASSERT_EQ(Fw.CallCount(Call), 1u);
  // The same address the shell returned: the text is not copied, so the caller has no buffer of
  // its own to free.
  EXPECT_EQ(Fw.Calls(Call)[0].Result, Value);
  // An unset variable gives null, which callers must check before they read the text.
  EXPECT_EQ(GetShellVariable(u"UNSET"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Shells, NameTest, ::testing::Values(Shells::Current, Shells::Legacy),
                         [](const auto& Info) {
                           return std::string(Info.param == Shells::Legacy ? "Legacy" : "Current");
                         });

TEST_F(ShellFiles, WithBothShellsTheVariableComesFromTheCurrentShell) {
  Start(Shells::Both);
  // Both are asserted first, because the call counts at the end say something about the choice
  // only if there were two shells to choose from.
  ASSERT_NE(ShellContext.ShellProtocol, nullptr);
  ASSERT_NE(ShellContext.LegacyEnvironment, nullptr);
  Fw.SetEnv(u"TZ", u"UTC0");
  const CHAR16* Value = GetShellVariable(u"TZ");
  ASSERT_NE(Value, nullptr);
  EXPECT_EQ(std::u16string(Value), u"UTC0");
  EXPECT_EQ(Fw.CallCount("Shell.GetEnv"), 1u);
  EXPECT_EQ(Fw.CallCount("ShellEnv.GetEnv"), 0u);
}

// Without either shell nothing can be asked: no call is made, and the open's
// answer is one that the file test cannot mistake for "a directory".
TEST_F(ShellFiles, WithoutAnyShellNothingIsCalled) {
  Fw.StartCurrentShell();  // present, but never discovered
  // The firmware is attached but ShellConstructor is not run, so ShellContext has no interface to
  // call.
  Fw.Attach();
  Disk.AddFile("file.txt", "text");
  SHELL_FILE_HANDLE Handle = nullptr;
  EXPECT_EQ(OpenByName(u"FS0:\\file.txt", &Handle, EFI_FILE_MODE_READ, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(Handle, nullptr);
  EXPECT_EQ(NameIsFile(u"FS0:\\file.txt"), EFI_UNSUPPORTED);
  EXPECT_EQ(CreateDirectory(u"FS0:\\dir", &Handle), EFI_UNSUPPORTED);
  // The variable is given a value first, so that the null below can only come from the lack of a
  // discovered shell.
  Fw.SetEnv(u"TZ", u"UTC0");
  EXPECT_EQ(GetShellVariable(u"TZ"), nullptr);
  EXPECT_TRUE(Fw.CallLog().empty()) << Fw.DumpCallLog();
}

}  // namespace
}  // namespace rt
