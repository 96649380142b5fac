// The launcher's run: configuration, environment, child, report, power-off.
#include "base/base.h"
#include "tests/launcher/launcher.h"

namespace launcher {

// The code relies on this starting as zero: a null Root tells Finish that there is no volume to
// write to, zero counts start the argument and variable lists, and a null StdInPath means no stdin
// file.
constinit LauncherState State = {};

namespace {

constexpr CHAR16 ConfigurationPath[] = u"\\launcher.cfg";

// A line on the firmware's own console, for the serial log.
void Say(const CHAR8* Text, const CHAR16* Detail = nullptr) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console = State.System->ConOut;
  if (Console == nullptr) return;
  CHAR16 Line[128];
  UINTN Length = 0;
  for (const CHAR8* Cursor = "launcher: "; *Cursor != 0; ++Cursor) Line[Length++] = CHAR16(*Cursor);
  // The prefix takes 10 units and the copy stops at 120, so up to 110 characters of Text fit and
  // the rest is cut; the terminator still has room in 128. Detail goes out by itself and has no
  // such limit.
  for (; *Text != 0 && Length < 120; ++Text) Line[Length++] = CHAR16(UINT8(*Text));
  Line[Length] = 0;
  (void)Console->OutputString(Console, Line);
  if (Detail != nullptr) (void)Console->OutputString(Console, const_cast<CHAR16*>(Detail));
  CHAR16 End[] = u"\r\n";
  (void)Console->OutputString(Console, End);
}

EFI_STATUS OpenOnHandle(EFI_HANDLE Handle, const EFI_GUID& Protocol, VOID** Interface) {
  return State.Boot->OpenProtocol(Handle, &Protocol, Interface, State.Image, nullptr,
                                  EFI_OPEN_PROTOCOL_GET_PROTOCOL);
}

// --- files on the boot volume ----------------------------------------------------

EFI_STATUS ReadWholeFile(const CHAR16* Path, Buffer& Into) {
  EFI_FILE_PROTOCOL* File = nullptr;
  EFI_STATUS Status = State.Root->Open(State.Root, &File, const_cast<CHAR16*>(Path),
                                       EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(Status)) return Status;
  UINT8 Chunk[512];
  for (;;) {
    // Read overwrites Size with the count it delivered, so it is set back to 512 for each pass. A
    // successful read of zero bytes is the end of the file.
    UINTN Size = sizeof(Chunk);
    Status = File->Read(File, &Size, Chunk);
    if (EFI_ERROR(Status) || Size == 0) break;
    Append(Into, Chunk, Size);
  }
  (void)File->Close(File);
  // Append returns nothing and marks the buffer instead, so a file cut short by a lack of pool
  // turns into an error here.
  if (!EFI_ERROR(Status) && Into.Lost) Status = EFI_OUT_OF_RESOURCES;
  return Status;
}

// Replaces the file with Data, then Tail (8-bit text, may be null).
EFI_STATUS WriteWholeFile(const CHAR16* Path, const VOID* Data, UINTN Count, const CHAR8* Tail) {
  auto* Name = const_cast<CHAR16*>(Path);
  EFI_FILE_PROTOCOL* File = nullptr;
  // Opening with the create flag keeps an existing file's contents, so a shorter new text would
  // leave the old end behind it. The old file is therefore deleted first, and Delete also closes
  // its handle. A file that does not open is taken as absent.
  if (!EFI_ERROR(State.Root->Open(State.Root, &File, Name,
                                  EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0))) {
    (void)File->Delete(File);
  }
  EFI_STATUS Status = State.Root->Open(
      State.Root, &File, Name, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0);
  if (EFI_ERROR(Status)) return Status;
  UINTN Size = Count;
  if (Size != 0) Status = File->Write(File, &Size, const_cast<VOID*>(Data));
  if (!EFI_ERROR(Status) && Tail != nullptr) {
    Size = StrLen8(Tail);
    Status = File->Write(File, &Size, const_cast<CHAR8*>(Tail));
  }
  // Both run even after a failed write, so that the handle is released; the first error in the
  // order write, flush, close is the one returned.
  EFI_STATUS Flushed = File->Flush(File);
  EFI_STATUS Closed = File->Close(File);
  if (!EFI_ERROR(Status)) Status = EFI_ERROR(Flushed) ? Flushed : Closed;
  return Status;
}

// --- configuration -------------------------------------------------------------------

// UTF-8 to a new UCS-2 string; null for malformed text or a character beyond UCS-2.
CHAR16* DecodeUtf8(const UINT8* Text, UINTN Count) {
  auto* Wide = static_cast<CHAR16*>(Allocate((Count + 1) * sizeof(CHAR16)));
  if (Wide == nullptr) return nullptr;
  UINTN Length = 0;
  // The bytes E2 82 AC trace as lead 2 with two to follow, then 0x82, then 0x20AC: one unit from
  // three bytes, which is why Count + 1 units are enough. A four-byte lead such as F0, or a stray
  // continuation byte, ends in null.
  for (UINTN Index = 0; Index < Count;) {
    UINT8 Lead = Text[Index];
    UINTN Follow;
    UINT32 Unit;
    if (Lead < 0x80) {
      Follow = 0, Unit = Lead;
    } else if ((Lead & 0xE0) == 0xC0) {
      Follow = 1, Unit = Lead & 0x1F;
    } else if ((Lead & 0xF0) == 0xE0) {
      Follow = 2, Unit = Lead & 0x0F;
    } else {
      return nullptr;
    }
    for (UINTN Next = 1; Next <= Follow; ++Next) {
      if (Index + Next >= Count || (Text[Index + Next] & 0xC0) != 0x80) return nullptr;
      Unit = (Unit << 6) | (Text[Index + Next] & 0x3F);
    }
    Wide[Length++] = CHAR16(Unit);
    Index += 1 + Follow;
  }
  Wide[Length] = 0;
  return Wide;
}

bool KeyIs(const UINT8* Key, UINTN Count, const CHAR8* Name) {
  UINTN Length = StrLen8(Name);
  if (Length != Count) return false;
  for (UINTN Index = 0; Index < Count; ++Index) {
    if (Key[Index] != UINT8(Name[Index])) return false;
  }
  return true;
}

// Index of the colon that ends a device name, or -1 when a separator or the end comes first: 3 for
// fs0:\EFI, -1 for \EFI\a:b. A leading colon gives 0, which ParseConfiguration refuses too.
INTN DeviceOf(const CHAR16* Name) {
  for (INTN Index = 0; Name[Index] != 0; ++Index) {
    if (Name[Index] == u':') return Index;
    if (Name[Index] == u'\\' || Name[Index] == u'/') return -1;
  }
  return -1;
}

// Null when the configuration is sound, else what is wrong with it.
const CHAR8* ParseConfiguration(const Buffer& Text) {
  Configuration& C = State.Config;
  UINTN Index = 0;
  while (Index < Text.Length) {
    UINTN Start = Index;
    while (Index < Text.Length && Text.Data[Index] != '\n') ++Index;
    UINTN End = Index;
    ++Index;
    if (End > Start && Text.Data[End - 1] == '\r') --End;
    const UINT8* Line = Text.Data + Start;
    UINTN Count = End - Start;
    if (Count == 0 || Line[0] == '#') continue;
    UINTN Equals = 0;
    while (Equals < Count && Line[Equals] != '=') ++Equals;
    if (Equals == Count) return "a configuration line has no '='";
    CHAR16* Value = DecodeUtf8(Line + Equals + 1, Count - Equals - 1);
    if (Value == nullptr) return "a configuration value is not UTF-8 text within UCS-2";
    if (KeyIs(Line, Equals, "image")) {
      C.Image = Value;
    } else if (KeyIs(Line, Equals, "curdir")) {
      C.CurDir = Value;
    } else if (KeyIs(Line, Equals, "arg")) {
      if (C.Argc == MaxArguments) return "more arguments than the launcher holds";
      C.Argv[C.Argc++] = Value;
    } else if (KeyIs(Line, Equals, "env")) {
      if (C.EnvCount == MaxVariables) return "more variables than the launcher holds";
      UINTN Split = 0;
      while (Value[Split] != 0 && Value[Split] != u'=') ++Split;
      if (Split == 0 || Value[Split] == 0) return "an env line is not env=NAME=VALUE";
      // Cuts the one string in two, so name and value share an allocation. For PATH=a=b the split
      // is at index 4 and the value is a=b; an empty value is accepted, an empty name is not.
      Value[Split] = 0;
      C.Env[C.EnvCount++] = {Value, Value + Split + 1};
    } else if (KeyIs(Line, Equals, "report")) {
      C.ReportPath = Value;
    } else if (KeyIs(Line, Equals, "conout")) {
      C.ConOutPath = Value;
    } else if (KeyIs(Line, Equals, "stderr")) {
      C.StdErrPath = Value;
    } else if (KeyIs(Line, Equals, "stdin")) {
      C.StdInPath = Value;
    } else {
      return "a configuration line has an unknown key";
    }
  }
  if (C.Image == nullptr || C.Image[0] == 0) return "the configuration names no image";
  INTN Device = DeviceOf(C.CurDir);
  if (Device <= 0 || (C.CurDir[Device + 1] != u'\\' && C.CurDir[Device + 1] != u'/')) {
    return "curdir is not of the form fs0:\\ or fs0:\\DIR";
  }
  // Without arg lines the child still gets its name as Argv[0]. Argv has one slot more than
  // MaxArguments, so the null after the last argument fits even at 32.
  if (C.Argc == 0) C.Argv[C.Argc++] = C.Image;
  C.Argv[C.Argc] = nullptr;
  return nullptr;
}

// --- the volume --------------------------------------------------------------------

// Bytes of a device path before its end node; 0 for a malformed one.
UINTN DevicePathBytes(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  const auto* Node = reinterpret_cast<const UINT8*>(Path);
  UINTN Total = 0;
  // A node's length is the little-endian 16-bit value at offset 2 and counts its own 4-byte
  // header, so anything less is malformed and 0 would never advance. Nodes of 12 and 8 bytes
  // before the end give 20. The guard stops a path that has no end node within 512 nodes; an end
  // node alone also gives 0.
  for (UINTN Guard = 0; Guard < 512; ++Guard) {
    UINTN Length = ReadUnaligned16(Node + 2);
    if (Node[0] == END_DEVICE_PATH_TYPE && Node[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE) return Total;
    if (Length < 4) return 0;
    Total += Length;
    Node += Length;
  }
  return 0;
}

// Every other volume with a well-formed device path, for names on "fs1:" on.
VOID FindOtherVolumes(EFI_HANDLE BootDevice) {
  UINTN Count = 0;
  EFI_HANDLE* Handles = nullptr;
  State.OtherCount = 0;
  if (EFI_ERROR(State.Boot->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID,
                                               nullptr, &Count, &Handles))) {
    return;
  }
  for (UINTN Index = 0; Index < Count && State.OtherCount < MaxOtherVolumes; ++Index) {
    VOID* Found = nullptr;
    if (Handles[Index] == BootDevice ||
        EFI_ERROR(OpenOnHandle(Handles[Index], EFI_DEVICE_PATH_PROTOCOL_GUID, &Found))) {
      continue;
    }
    auto* Path = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(Found);
    UINTN Bytes = DevicePathBytes(Path);
    if (Bytes == 0) continue;
    State.OtherPaths[State.OtherCount] = Path;
    State.OtherPathBytes[State.OtherCount++] = Bytes;
  }
  State.Boot->FreePool(Handles);
}

// Works from the launcher's own image handle to the device it was loaded from, and fills in the
// volume fields of State, among them the Root that the file helpers depend on. Returns null on
// success, else the message for Fail.
const CHAR8* OpenBootVolume() {
  VOID* Found = nullptr;
  if (EFI_ERROR(OpenOnHandle(State.Image, EFI_LOADED_IMAGE_PROTOCOL_GUID, &Found))) {
    return "the launcher's loaded image protocol is missing";
  }
  EFI_HANDLE Device = static_cast<EFI_LOADED_IMAGE_PROTOCOL*>(Found)->DeviceHandle;
  if (EFI_ERROR(OpenOnHandle(Device, EFI_DEVICE_PATH_PROTOCOL_GUID, &Found))) {
    return "the boot volume has no device path";
  }
  State.VolumePath = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(Found);
  State.VolumePathBytes = DevicePathBytes(State.VolumePath);
  if (State.VolumePathBytes == 0) return "the boot volume's device path is malformed";
  FindOtherVolumes(Device);
  if (EFI_ERROR(OpenOnHandle(Device, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &Found))) {
    return "the boot volume has no simple file system";
  }
  auto* FileSystem = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*>(Found);
  if (EFI_ERROR(FileSystem->OpenVolume(FileSystem, &State.Root))) {
    // Finish tests Root to decide whether a report can be written, so a failed open must leave it
    // null.
    State.Root = nullptr;
    return "the boot volume does not open";
  }
  return nullptr;
}

// --- the child -------------------------------------------------------------------------

constinit EFI_SHELL_INTERFACE ChildInterface = {};

void NoteLine(const CHAR8* Key, const CHAR16* Value) {
  AppendText(State.Report, Key);
  AppendWide(State.Report, Value);
  AppendText(State.Report, "\n");
}

// The environment and the shell interface are both in place before StartImage, because the child
// may look for them as soon as it runs. Each failure goes to Fail, which does not return, so a
// step can rely on those before it.
[[noreturn]] void Run() {
  Configuration& C = State.Config;
  NoteLine("image: ", C.Image);
  NoteLine("curdir: ", C.CurDir);

  EFI_STATUS Status = InstallEnvironment();
  if (EFI_ERROR(Status)) Fail("the environment could not be installed", Status);

  Buffer Resolved = {};
  EFI_DEVICE_PATH_PROTOCOL* ChildPath = MapName(C.Image, &Resolved);
  if (ChildPath == nullptr) Fail("the image name does not map to the boot volume");
  AppendText(State.Report, "load: ");
  Append(State.Report, Resolved.Data, Resolved.Length);
  AppendText(State.Report, "\n");

  EFI_HANDLE Child = nullptr;
  Status = State.Boot->LoadImage(FALSE, State.Image, ChildPath, nullptr, 0, &Child);
  if (EFI_ERROR(Status)) Fail("LoadImage refused the image", Status);
  VOID* Found = nullptr;
  Status = OpenOnHandle(Child, EFI_LOADED_IMAGE_PROTOCOL_GUID, &Found);
  if (EFI_ERROR(Status)) Fail("the child has no loaded image protocol", Status);
  auto* ChildInfo = static_cast<EFI_LOADED_IMAGE_PROTOCOL*>(Found);

  ChildInterface.ImageHandle = Child;
  ChildInterface.Info = ChildInfo;
  ChildInterface.Argv = C.Argv;
  ChildInterface.Argc = C.Argc;
  if (C.StdInPath != nullptr) {
    NoteLine("stdin: ", C.StdInPath);
    Status = State.Root->Open(State.Root, &ChildInterface.StdIn, C.StdInPath, EFI_FILE_MODE_READ, 0);
    if (EFI_ERROR(Status)) Fail("the stdin file could not be opened", Status);
  }
  Status = State.Boot->InstallProtocolInterface(&Child, &EFI_SHELL_INTERFACE_GUID,
                                                EFI_NATIVE_INTERFACE, &ChildInterface);
  if (EFI_ERROR(Status)) Fail("EFI_SHELL_INTERFACE could not be installed on the child", Status);
  State.ChildImage = Child;

  Say("starting ", C.Image);
  // The view spans StartImage alone, which keeps the launcher's own console lines and boot calls
  // out of the record of the child.
  if (!BeginChildView()) Fail("no pool for the child's view of the firmware", EFI_OUT_OF_RESOURCES);
  UINTN ExitDataSize = 0;
  CHAR16* ExitData = nullptr;
  Status = State.Boot->StartImage(Child, &ExitDataSize, &ExitData);
  EndChildView();
  AppendText(State.Report, "status: ");
  AppendHex(State.Report, Status);
  AppendText(State.Report, " (");
  AppendStatus(State.Report, Status);
  AppendText(State.Report, ")\n");
  // ExitDataSize counts bytes and the terminator is left out: 12 bytes give 12 / 2 - 1 = 5 units.
  // The lower bound keeps the subtraction from wrapping to a huge count.
  if (ExitData != nullptr && ExitDataSize >= sizeof(CHAR16)) {
    AppendText(State.Report, "exit-data: ");
    AppendWide(State.Report, ExitData, ExitDataSize / sizeof(CHAR16) - 1);
    AppendText(State.Report, "\n");
  }
  Finish();
}

}  // namespace

[[noreturn]] void Finish() {
  EndChildView();  // a stop in the middle of the child's run
  Configuration& C = State.Config;
  if (State.Root != nullptr) {
    // A later test overrides an earlier one, so with several losses StdErr is named before ConOut
    // and ConOut before the report. The line goes to WriteWholeFile as a tail, because a report
    // that is out of pool could not take it.
    const CHAR8* Lost = nullptr;
    if (State.Report.Lost) Lost = "error: the report ran out of pool memory\n";
    if (State.ConOut.Text.Lost) Lost = "error: the ConOut capture ran out of pool memory\n";
    if (State.StdErr.Text.Lost) Lost = "error: the StdErr capture ran out of pool memory\n";
    EFI_STATUS Status = WriteWholeFile(C.ReportPath, State.Report.Data, State.Report.Length, Lost);
    if (EFI_ERROR(Status)) Say("the report could not be written");
    Status = WriteWholeFile(C.ConOutPath, State.ConOut.Text.Data, State.ConOut.Text.Length, nullptr);
    if (EFI_ERROR(Status)) Say("the ConOut capture could not be written");
    Status = WriteWholeFile(C.StdErrPath, State.StdErr.Text.Data, State.StdErr.Text.Length, nullptr);
    if (EFI_ERROR(Status)) Say("the StdErr capture could not be written");
  } else {
    Say("no volume to write the report to");
  }
  // Comes after the files are flushed and closed: a runner may stop the machine as soon as it sees
  // this line.
  Say("powering off");
  State.System->RuntimeServices->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  Say("the firmware did not power the machine off");
  for (;;) {
  }
}

// The child's view is removed before Say, which reads ConOut from the system table; otherwise the
// launcher's message would go through the recording console and into the child's capture.
[[noreturn]] void Fail(const CHAR8* What, EFI_STATUS Status) {
  EndChildView();
  Say(What);
  AppendText(State.Report, "error: ");
  AppendText(State.Report, What);
  AppendText(State.Report, ": ");
  AppendStatus(State.Report, Status);
  AppendText(State.Report, "\n");
  Finish();
}

[[noreturn]] void Fail(const CHAR8* What) {
  EndChildView();
  Say(What);
  AppendText(State.Report, "error: ");
  AppendText(State.Report, What);
  AppendText(State.Report, "\n");
  Finish();
}

[[noreturn]] void Launch(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  State.Image = ImageHandle;
  State.System = SystemTable;
  State.Boot = SystemTable->BootServices;
  // The boot manager's watchdog would reset a long child run.
  (void)State.Boot->SetWatchdogTimer(0, 0, 0, nullptr);
  Configuration& C = State.Config;
  // Set before anything can fail, because Finish needs the three paths even when the configuration
  // was never read. ParseConfiguration replaces these pointers and does not write through them, as
  // they point to literals.
  C.CurDir = const_cast<CHAR16*>(u"fs0:\\");
  C.ReportPath = const_cast<CHAR16*>(u"\\launcher-report.txt");
  C.ConOutPath = const_cast<CHAR16*>(u"\\launcher-conout.bin");
  C.StdErrPath = const_cast<CHAR16*>(u"\\launcher-stderr.bin");

  if (const CHAR8* Problem = OpenBootVolume()) Fail(Problem);
  Buffer Text = {};
  EFI_STATUS Status = ReadWholeFile(ConfigurationPath, Text);
  if (EFI_ERROR(Status)) Fail("\\launcher.cfg cannot be read", Status);
  if (const CHAR8* Problem = ParseConfiguration(Text)) Fail(Problem);
  Run();
}

}  // namespace launcher

// Launch does not return, so the firmware gets no status back from here.
extern "C" rt::EFI_STATUS EFIAPI LauncherEntry(rt::EFI_HANDLE ImageHandle,
                                               rt::EFI_SYSTEM_TABLE* SystemTable) {
  launcher::Launch(ImageHandle, SystemTable);
}
