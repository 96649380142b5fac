// The legacy shell environment that the launcher offers its child: CurDir,
// GetEnv and NameToPath over the boot volume (and "fs1:" on for the others),
// Execute for echo, the signature, and for every other member a stop that
// reports which one the child called.
#include "base/base.h"
#include "tests/launcher/launcher.h"

namespace launcher {

namespace {

constinit EFI_SHELL_ENVIRONMENT2 Environment = {};

bool IsSeparator(CHAR16 Unit) { return Unit == u'\\' || Unit == u'/'; }

// The device part of a name ("fs0" of "fs0:\EFI"): its length, or -1 without one.
INTN DeviceLength(const CHAR16* Name) {
  for (INTN Index = 0; Name[Index] != 0; ++Index) {
    if (Name[Index] == u':') return Index;
    if (IsSeparator(Name[Index])) return -1;
  }
  return -1;
}

// The one device: the one that the current directory names.
bool IsOurDevice(const CHAR16* Name, UINTN Count) {
  const CHAR16* Current = State.Config.CurDir;
  return SameNameIgnoringCase(Name, Count, Current, UINTN(DeviceLength(Current)));
}

struct Component {
  const CHAR16* Text;
  UINTN Count;
};
inline constexpr UINTN MaxComponents = 64;

struct ResolvedPath {
  Component Parts[MaxComponents];
  UINTN Count;
};

// Adds the components of Path to Into: "." is skipped, ".." goes up (not past
// the root). False when there are too many.
bool AddComponents(ResolvedPath& Into, const CHAR16* Path) {
  UINTN Index = 0;
  while (Path[Index] != 0) {
    while (IsSeparator(Path[Index])) ++Index;
    UINTN Start = Index;
    while (Path[Index] != 0 && !IsSeparator(Path[Index])) ++Index;
    UINTN Count = Index - Start;
    if (Count == 0) break;
    const CHAR16* Text = Path + Start;
    if (Count == 1 && Text[0] == u'.') continue;
    if (Count == 2 && Text[0] == u'.' && Text[1] == u'.') {
      if (Into.Count > 0) --Into.Count;
      continue;
    }
    if (Into.Count == MaxComponents) return false;
    Into.Parts[Into.Count++] = {Text, Count};
  }
  return true;
}

// "fs1" to "fs4": the index of another volume, or -1.
INTN OtherVolumeOf(const CHAR16* Name, UINTN Count) {
  if (Count != 3 || (Name[0] | 0x20) != u'f' || (Name[1] | 0x20) != u's') return -1;
  INTN Number = INTN(Name[2]) - INTN(u'0');
  return Number >= 1 && UINTN(Number) <= State.OtherCount ? Number - 1 : -1;
}

// A name of our device, absolute ("fs0:\a", "\a") or relative to the current
// directory ("a\b", "fs0:a"), as its components below the root; or a name on
// another volume ("fs1:\a", from its root), whose index Other gets (else -1).
bool Resolve(const CHAR16* Name, ResolvedPath& Into, INTN& Other) {
  Into.Count = 0;
  Other = -1;
  const CHAR16* Rest = Name;
  INTN Device = DeviceLength(Name);
  if (Device >= 0) {
    Other = OtherVolumeOf(Name, UINTN(Device));
    if (Other < 0 && !IsOurDevice(Name, UINTN(Device))) return false;
    Rest = Name + Device + 1;
  }
  if (Other < 0 && !IsSeparator(Rest[0])) {
    const CHAR16* Current = State.Config.CurDir;
    if (!AddComponents(Into, Current + DeviceLength(Current) + 1)) return false;
  }
  return AddComponents(Into, Rest);
}

void PutNode(UINT8*& Cursor, UINT8 Type, UINT8 SubType, UINTN Length) {
  Cursor[0] = Type;
  Cursor[1] = SubType;
  Cursor[2] = UINT8(Length & 0xFF);
  Cursor[3] = UINT8(Length >> 8);
  Cursor += 4;
}

void NoteCall(const CHAR8* Member, const CHAR16* Argument) {
  AppendText(State.Report, "call: ");
  AppendText(State.Report, Member);
  AppendText(State.Report, "(");
  AppendWide(State.Report, Argument);
  AppendText(State.Report, ") = ");
}

CHAR16* EFIAPI CurDir(CHAR16* DeviceName) {
  NoteCall("CurDir", DeviceName);
  CHAR16* Answer = nullptr;
  UINTN Count = DeviceName == nullptr ? 0 : StrLen16(DeviceName);
  if (Count > 0 && DeviceName[Count - 1] == u':') --Count;
  if (DeviceName == nullptr || IsOurDevice(DeviceName, Count)) {
    // A copy in pool memory, as a shell hands out; the child need not free it.
    const CHAR16* Current = State.Config.CurDir;
    Answer = CopyWide(Current, StrLen16(Current));
  }
  AppendWide(State.Report, Answer);
  AppendText(State.Report, "\n");
  return Answer;
}

CHAR16* EFIAPI GetEnv(CHAR16* Name) {
  NoteCall("GetEnv", Name);
  CHAR16* Answer = nullptr;
  if (Name != nullptr) {
    UINTN Count = StrLen16(Name);
    for (UINTN Index = 0; Index < State.Config.EnvCount; ++Index) {
      const Variable& Item = State.Config.Env[Index];
      if (SameNameIgnoringCase(Name, Count, Item.Name, StrLen16(Item.Name))) {
        Answer = Item.Value;  // the shell's own text
        break;
      }
    }
  }
  AppendWide(State.Report, Answer);
  AppendText(State.Report, "\n");
  return Answer;
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI NameToPath(CHAR16* Path) {
  NoteCall("NameToPath", Path);
  EFI_DEVICE_PATH_PROTOCOL* Answer = Path == nullptr ? nullptr : MapName(Path, &State.Report);
  if (Answer == nullptr) AppendText(State.Report, "null");
  AppendText(State.Report, "\n");
  return Answer;
}

// A command line as the legacy shell runs it, for the commands a stand-in can
// have: echo writes the rest of the line and its line end on the console;
// every other first word is a command the shell does not find, which it says
// on the console and answers with EFI_NOT_FOUND. The status is the command's.
EFI_STATUS EFIAPI Execute(EFI_HANDLE, CHAR16* CommandLine, BOOLEAN) {
  NoteCall("Execute", CommandLine);
  if (CommandLine == nullptr) {
    AppendStatus(State.Report, EFI_INVALID_PARAMETER);
    AppendText(State.Report, "\n");
    return EFI_INVALID_PARAMETER;
  }
  UINTN Word = 0;
  while (CommandLine[Word] != 0 && CommandLine[Word] != u' ') ++Word;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Out = State.System->ConOut;
  EFI_STATUS Status = EFI_SUCCESS;
  if (SameNameIgnoringCase(CommandLine, Word, u"echo", 4)) {
    CHAR16* Text = CommandLine[Word] == 0 ? CommandLine + Word : CommandLine + Word + 1;
    (void)Out->OutputString(Out, Text);
  } else {
    (void)Out->OutputString(Out, const_cast<CHAR16*>(u"'"));
    (void)Out->OutputString(Out, CommandLine);
    (void)Out->OutputString(Out, const_cast<CHAR16*>(u"' is not a command"));
    Status = EFI_NOT_FOUND;
  }
  (void)Out->OutputString(Out, const_cast<CHAR16*>(u"\r\n"));
  AppendStatus(State.Report, Status);
  AppendText(State.Report, "\n");
  return Status;
}

// Members that no child of this system should call: the run stops, and the
// report says which one was called.
#define LAUNCHER_UNSUPPORTED(X)                                                              \
  X(GetMap) X(AddCmd) X(AddProt) X(GetProt) X(FileMetaArg) X(FreeFileList)         \
  X(NewShell) X(BatchIsActive) X(FreeResources) X(EnablePageBreak) X(DisablePageBreak)        \
  X(GetPageBreak) X(SetKeyFilter) X(GetKeyFilter) X(GetExecutionBreak)                       \
  X(IncrementShellNestingLevel) X(DecrementShellNestingLevel) X(IsRootShell)                 \
  X(CloseConsoleProxy) X(GetDeviceName) X(GetShellMode) X(GetFsName)                         \
  X(FileMetaArgNoWildCard) X(DelDupFileArg) X(GetFsDevicePath)

#define LAUNCHER_STOP(Member)                                                   \
  EFI_STATUS EFIAPI Stop##Member() {                                            \
    Fail("the child called the environment's unsupported member " #Member);     \
  }
LAUNCHER_UNSUPPORTED(LAUNCHER_STOP)
#undef LAUNCHER_STOP

constexpr const CHAR8* EnumeratorStops[] = {
    "the child called the environment's unsupported member HandleEnumerator.Init",
    "the child called the environment's unsupported member HandleEnumerator.Next",
    "the child called the environment's unsupported member HandleEnumerator.Skip",
    "the child called the environment's unsupported member HandleEnumerator.Reset",
    "the child called the environment's unsupported member HandleEnumerator.Close",
    "the child called the environment's unsupported member HandleEnumerator.GetNum",
    "the child called the environment's unsupported member ProtocolInfoEnumerator.Init",
    "the child called the environment's unsupported member ProtocolInfoEnumerator.Next",
    "the child called the environment's unsupported member ProtocolInfoEnumerator.Skip",
    "the child called the environment's unsupported member ProtocolInfoEnumerator.Reset",
};

template <UINTN Index>
EFI_STATUS EFIAPI StopEnumerator() {
  Fail(EnumeratorStops[Index]);
}

template <typename Function>
VOID* Untyped(Function* Target) {
  return reinterpret_cast<VOID*>(Target);
}

}  // namespace

EFI_DEVICE_PATH_PROTOCOL* MapName(const CHAR16* Name, Buffer* Components) {
  ResolvedPath Path;
  INTN Other = -1;
  if (!Resolve(Name, Path, Other)) return nullptr;
  const EFI_DEVICE_PATH_PROTOCOL* Volume = Other < 0 ? State.VolumePath : State.OtherPaths[Other];
  const UINTN VolumeBytes = Other < 0 ? State.VolumePathBytes : State.OtherPathBytes[Other];
  UINTN Bytes = VolumeBytes + 4;
  for (UINTN Index = 0; Index < Path.Count; ++Index) {
    UINTN NodeBytes = 4 + (Path.Parts[Index].Count + 1) * 2;
    if (NodeBytes > 0xFFFF) return nullptr;  // more than a node's length field holds
    Bytes += NodeBytes;
  }
  auto* Start = static_cast<UINT8*>(Allocate(Bytes));
  if (Start == nullptr) return nullptr;
  CopyMem(Start, Volume, VolumeBytes);
  UINT8* Cursor = Start + VolumeBytes;
  for (UINTN Index = 0; Index < Path.Count; ++Index) {
    const Component& Part = Path.Parts[Index];
    PutNode(Cursor, MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 4 + (Part.Count + 1) * 2);
    CopyMem(Cursor, Part.Text, Part.Count * 2);
    Cursor += Part.Count * 2;
    Cursor[0] = Cursor[1] = 0;
    Cursor += 2;
  }
  PutNode(Cursor, END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4);
  if (Components != nullptr) {
    if (Path.Count == 0) AppendText(*Components, "\\");
    for (UINTN Index = 0; Index < Path.Count; ++Index) {
      AppendText(*Components, "\\");
      AppendWide(*Components, Path.Parts[Index].Text, Path.Parts[Index].Count);
    }
  }
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Start);
}

EFI_STATUS InstallEnvironment() {
  EFI_SHELL_ENVIRONMENT2& E = Environment;
#define LAUNCHER_FILL(Member) E.Member = Untyped(Stop##Member);
  LAUNCHER_UNSUPPORTED(LAUNCHER_FILL)
#undef LAUNCHER_FILL
  E.HandleEnumerator[0] = Untyped(StopEnumerator<0>);
  E.HandleEnumerator[1] = Untyped(StopEnumerator<1>);
  E.HandleEnumerator[2] = Untyped(StopEnumerator<2>);
  E.HandleEnumerator[3] = Untyped(StopEnumerator<3>);
  E.HandleEnumerator[4] = Untyped(StopEnumerator<4>);
  E.HandleEnumerator[5] = Untyped(StopEnumerator<5>);
  E.ProtocolInfoEnumerator[0] = Untyped(StopEnumerator<6>);
  E.ProtocolInfoEnumerator[1] = Untyped(StopEnumerator<7>);
  E.ProtocolInfoEnumerator[2] = Untyped(StopEnumerator<8>);
  E.ProtocolInfoEnumerator[3] = Untyped(StopEnumerator<9>);
  E.Execute = Execute;
  E.GetEnv = GetEnv;
  E.CurDir = CurDir;
  E.NameToPath = NameToPath;
  E.SESGuid = LegacyEnvironmentSignature;
  E.MajorVersion = 1;
  E.MinorVersion = 2;
  // A handle of its own, not the launcher's image handle: the child finds it
  // only by the handle scan.
  State.EnvironmentHandle = nullptr;
  return State.Boot->InstallProtocolInterface(&State.EnvironmentHandle,
                                              &EFI_SHELL_ENVIRONMENT2_GUID, EFI_NATIVE_INTERFACE,
                                              &Environment);
}

}  // namespace launcher
