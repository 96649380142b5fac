// The simulated shells: the current UEFI Shell (EFI_SHELL_PROTOCOL and
// EFI_SHELL_PARAMETERS_PROTOCOL) and the legacy EFI 1.x shell
// (EFI_SHELL_ENVIRONMENT2 and EFI_SHELL_INTERFACE), over the firmware's
// volumes, mappings, current directory, environment and arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simfw/simfw_internal.h"

namespace sim {

namespace {

// Puts a backslash before each component, so {a, b} gives \a\b. An empty list gives an empty
// string, not a lone backslash, and callers that must name the root add one themselves.
std::u16string Join(const std::vector<std::u16string>& Parts) {
  std::u16string Path;
  for (const std::u16string& Part : Parts) Path += u"\\" + Part;
  return Path;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names

Volume* FirmwareState::VolumeByMapName(std::u16string_view Name) {
  // The colon is optional for the caller: fs0 and fs0: both become fs0: before the comparison. The
  // empty test has to come first, because back() on an empty string is undefined.
  std::u16string Wanted(Name);
  if (Wanted.empty() || Wanted.back() != u':') Wanted.push_back(u':');
  for (auto& Item : Volumes) {
    // A volume answers to its current-shell name and to its legacy name, whichever shell asks.
    // Volumes are tried in list order, so the first match wins when two share a name.
    if (SameNameIgnoringCase(Item->MapName(), Wanted) ||
        SameNameIgnoringCase(Item->LegacyMapName(), Wanted)) {
      return Item.get();
    }
  }
  return nullptr;
}

// Works on the text alone: the volume comes from the part up to the first colon, the components
// from the rest, and nothing checks that they exist. The two outputs are written only on success,
// so after false the caller's variables are as they were.
bool FirmwareState::Resolve(std::u16string_view Name, Volume** Where,
                            std::vector<std::u16string>* Components) {
  // Without this, a name that has no mapping would index an empty list through CurrentVolume.
  if (Volumes.empty()) return false;
  Volume* Owner;
  std::u16string_view Rest = Name;
  size_t Colon = Name.find(u':');
  if (Colon != std::u16string_view::npos) {
    // The colon stays with the mapping and is dropped from the rest: in fs1:\x it is at index 3,
    // so the mapping is fs1: and Rest is \x.
    Owner = VolumeByMapName(Name.substr(0, Colon + 1));
    if (Owner == nullptr) return false;
    Rest = Name.substr(Colon + 1);
  } else {
    Owner = Volumes[CurrentVolume].get();
  }
  std::vector<std::u16string> Parts;
  // A relative rest starts from the directory of the volume it names, not of the current volume.
  // With fs1 standing in \a, fs1:x gives {a, x} and fs1: alone gives {a}. The empty test also
  // guards Rest[0].
  if (Rest.empty() || (Rest[0] != u'\\' && Rest[0] != u'/')) Parts = CurrentDirectoryOf(*Owner);
  for (const std::u16string& Part : SplitPath(Rest)) {
    if (Part == u".") continue;
    if (Part == u"..") {
      // A step up from the root stays at the root, so \..\a gives {a} and is no error, unlike a
      // rename through NewPlace, which answers EFI_NOT_FOUND there.
      if (!Parts.empty()) Parts.pop_back();
      continue;
    }
    Parts.push_back(Part);
  }
  *Where = Owner;
  *Components = std::move(Parts);
  return true;
}

// The pointer leads into Env itself and goes stale once variables are added or removed, so
// EnvironmentAnswer copies the text before handing it to a program.
const std::u16string* FirmwareState::FindEnv(std::u16string_view Name) const {
  for (auto& [Key, Value] : Env) {
    if (SameNameIgnoringCase(Key, Name)) return &Value;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The firmware's shell API

void Firmware::SetCurrentDirectory(std::string_view Path) {
  // A path with a mapping also makes that volume the current one; without a mapping only the
  // current volume's directory changes. The directory need not exist. Errors here are mistakes in
  // a test and end in Die instead of a status.
  FirmwareState& S = *State_;
  std::u16string Wide = Widen(Path);
  size_t Colon = Wide.find(u':');
  if (Colon != std::u16string::npos) {
    Volume* Owner = S.VolumeByMapName(std::u16string_view(Wide).substr(0, Colon + 1));
    if (Owner == nullptr) Die("SetCurrentDirectory with an unknown mapping: " + std::string(Path));
    S.CurrentVolume = Owner->Index_;
  }
  Volume* Owner;
  std::vector<std::u16string> Parts;
  // An unknown mapping has already ended the run above, so Resolve can fail here only when there
  // are no volumes.
  if (!S.Resolve(Wide, &Owner, &Parts)) Die("SetCurrentDirectory without a volume");
  Owner->CurrentDirectory_ = Parts;
}

// At the root this is the bare mapping name, since Join adds nothing for an empty list; below it
// the components follow, as in FS0:\a\b. Without volumes the answer is empty.
std::u16string Firmware::CurrentDirectory() const {
  const FirmwareState& S = *State_;
  if (S.Volumes.empty()) return {};
  const Volume& Owner = *S.Volumes[S.CurrentVolume];
  return Owner.MapName() + Join(Owner.CurrentDirectory_);
}

std::u16string Firmware::LegacyCurrentDirectory() const {
  const FirmwareState& S = *State_;
  if (S.Volumes.empty()) return {};
  const Volume& Owner = *S.Volumes[S.CurrentVolume];
  // The legacy form differs from CurrentDirectory in two ways: it uses the legacy mapping name,
  // and it shows the root as a backslash after that name.
  std::u16string Below = Join(Owner.CurrentDirectory_);
  return Owner.LegacyMapName() + (Below.empty() ? u"\\" : Below);
}

// A variable that exists under another case keeps its first spelling and its place in the list,
// and only the value changes. An empty value is stored as such here; it is ShSetEnv that turns one
// into a removal.
void Firmware::SetEnv(std::u16string_view Name, std::u16string_view Value) {
  for (auto& [Key, Held] : State_->Env) {
    if (SameNameIgnoringCase(Key, Name)) {
      Held = Value;
      return;
    }
  }
  State_->Env.push_back({std::u16string(Name), std::u16string(Value)});
}

void Firmware::UnsetEnv(std::u16string_view Name) {
  auto& Env = State_->Env;
  for (auto Item = Env.begin(); Item != Env.end(); ++Item) {
    if (SameNameIgnoringCase(Item->first, Name)) {
      // The erase invalidates Item, so the loop must end here. One removal is enough, because
      // SetEnv keeps a single entry for names that differ only in case.
      Env.erase(Item);
      return;
    }
  }
}

// Keeps its own copy of the arguments and points both shells' Argv at one shared array. Pointers a
// program took from an earlier Argv are stale after this call.
void Firmware::SetArguments(const std::vector<std::u16string>& Argv) {
  FirmwareState& S = *State_;
  S.Arguments = Argv;
  S.ArgumentPointers.clear();
  // The pointers must lead into S.Arguments, which outlives the call, and be taken after the copy
  // is complete, because changing that vector can move its strings.
  for (std::u16string& Argument : S.Arguments) S.ArgumentPointers.push_back(Argument.data());
  // The closing null is not counted: two arguments give three pointers and an Argc of 2.
  S.ArgumentPointers.push_back(nullptr);
  // Read only after the last push_back, since a growing vector moves its array.
  S.Shell.Parameters.Argv = S.ArgumentPointers.data();
  S.Shell.Parameters.Argc = S.Arguments.size();
  S.Legacy.Interface.Argv = S.ArgumentPointers.data();
  S.Legacy.Interface.Argc = S.Arguments.size();
}

ShellCommands& Firmware::Commands() { return State_->Commands; }
CurrentShell& Firmware::Shell() { return State_->Shell; }
LegacyShell& Firmware::Legacy() { return State_->Legacy; }

// The interface installed is the record inside the firmware state, so answers a test sets through
// Shell() take effect for a program that has already opened the protocol.
EFI_HANDLE Firmware::InstallShellProtocol(EFI_HANDLE Handle) {
  return InstallProtocol(Handle, EFI_SHELL_PROTOCOL_GUID, &State_->Shell.Protocol);
}

EFI_HANDLE Firmware::InstallShellParameters(EFI_HANDLE Handle) {
  return InstallProtocol(Handle, EFI_SHELL_PARAMETERS_PROTOCOL_GUID, &State_->Shell.Parameters);
}

namespace {
// Declared early because InstallLegacyEnvironment needs it, while the definition has to follow the
// Env functions whose addresses it stores.
EFI_SHELL_ENVIRONMENT2 LegacyTemplate();
}

// Each call makes a separate record, so several legacy environments can stand side by side, signed
// or not.
LegacyEnvironment& Firmware::InstallLegacyEnvironment(EFI_HANDLE Handle, bool Signed) {
  auto Made = std::make_unique<LegacyEnvironment>();
  Made->Protocol = LegacyTemplate();
  Made->Protocol.SESGuid = LegacyEnvironmentSignature;
  // Only the last byte of the signature changes. The record's functions work as in a signed one,
  // so a program can tell the two apart only by comparing SESGuid.
  if (!Signed) Made->Protocol.SESGuid.Data4[7] ^= 0x5A;  // one byte off
  // The installed address is that of the heap object, which stays put when the unique_ptr moves
  // into the list and when the list grows.
  Made->Handle = InstallProtocol(Handle, EFI_SHELL_ENVIRONMENT2_GUID, &Made->Protocol);
  State_->LegacyEnvironments.push_back(std::move(Made));
  // Made is empty after the move, so the reference is taken from the list, which now owns the
  // record.
  return *State_->LegacyEnvironments.back();
}

EFI_HANDLE Firmware::InstallLegacyInterface(EFI_HANDLE Handle) {
  return InstallProtocol(Handle, EFI_SHELL_INTERFACE_GUID, &State_->Legacy.Interface);
}

// The two protocols go to different handles: the shell's own image carries EFI_SHELL_PROTOCOL, and
// the program's image carries its parameters. The shell's handle is made once and reused by later
// calls.
void Firmware::StartCurrentShell() {
  FirmwareState& S = *State_;
  if (S.ShellImage == nullptr) S.ShellImage = S.MakeHandle();
  InstallShellProtocol(S.ShellImage);
  InstallShellParameters(S.Image);
}

// The same split for the legacy shell: the environment on the shell's image, the interface on the
// program's. The environment is a new record at each call, even though the handle is reused.
void Firmware::StartLegacyShell() {
  FirmwareState& S = *State_;
  if (S.LegacyShellImage == nullptr) S.LegacyShellImage = S.MakeHandle();
  InstallLegacyEnvironment(S.LegacyShellImage, true);
  InstallLegacyInterface(S.Image);
}

// ---------------------------------------------------------------------------
// EFI_SHELL_PROTOCOL

namespace {

// The log gets a copy of the text, so it still reads right after the caller has changed or freed
// its buffer. A null name is logged as empty text.
Call NameCall(const char* Name, const CHAR16* Text) {
  Call Entry = NewCall(Name, Text);
  Entry.Text = TextOf(Text);
  return Entry;
}

const CHAR16* EnvironmentAnswer(const CHAR16* Name) {
  FirmwareState& S = St();
  if (Name == nullptr) {
    // All names, each terminated, and one more terminator at the end.
    std::u16string Names;
    // With variables a and b the text is a NUL b NUL NUL. The terminators are appended as
    // characters, because appending them as a string literal would add nothing.
    for (auto& [Key, Value] : S.Env) Names += Key + u'\0';
    Names += u'\0';
    // Keep stores the text in a deque, where later additions do not move earlier strings, so the
    // pointer stays good while the firmware lives and the program has nothing to free.
    return S.Keep(std::move(Names));
  }
  const std::u16string* Value = S.FindEnv(Name);
  // A variable with an empty value gives a pointer to empty text, while a missing one gives null,
  // which LoggedPointerCall logs as EFI_NOT_FOUND. The text is a copy, so a later SetEnv does not
  // alter what the program already holds.
  return Value != nullptr ? S.Keep(*Value) : nullptr;
}

const CHAR16* EFIAPI ShGetEnv(const CHAR16* Name) {
  Call Entry = NameCall("Shell.GetEnv", Name);
  return LoggedPointerCall<const CHAR16*>(Entry, [&] { return EnvironmentAnswer(Name); });
}

const CHAR16* EFIAPI ShGetEnvEx(const CHAR16* Name, UINT32* Attributes) {
  Call Entry = NameCall("Shell.GetEnvEx", Name);
  return LoggedPointerCall<const CHAR16*>(Entry, [&] {
    // Set before the lookup, so the caller gets zero even for a variable that is not found.
    if (Attributes != nullptr) *Attributes = 0;
    return EnvironmentAnswer(Name);
  });
}

// The unnamed flag plays no part: volatile or not, a variable goes into the same list.
EFI_STATUS EFIAPI ShSetEnv(const CHAR16* Name, const CHAR16* Value, BOOLEAN) {
  Call Entry = NameCall("Shell.SetEnv", Name);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (Name == nullptr) return EFI_INVALID_PARAMETER;
    Firmware* Fw = Firmware::Live();
    // A null or empty value deletes the variable. Deleting one that does not exist succeeds too,
    // since UnsetEnv reports nothing.
    if (Value == nullptr || *Value == 0) {
      Fw->UnsetEnv(Name);
    } else {
      Fw->SetEnv(Name, Value);
    }
    return EFI_SUCCESS;
  });
}

const CHAR16* EFIAPI ShGetCurDir(const CHAR16* FileSystemMapping) {
  Call Entry = NameCall("Shell.GetCurDir", FileSystemMapping);
  return LoggedPointerCall<const CHAR16*>(Entry, [&]() -> const CHAR16* {
    FirmwareState& S = St();
    // Answers prepared by a test come before the volumes are looked at, and a demanded null comes
    // before a prepared text.
    if (S.Shell.CurDirNull) return nullptr;
    if (S.Shell.CurDirAnswer) return S.Keep(*S.Shell.CurDirAnswer);
    if (S.Volumes.empty()) return nullptr;
    const Volume* Owner = S.Volumes[S.CurrentVolume].get();
    // Asking about a mapping reads that volume's own directory and does not make it current.
    if (FileSystemMapping != nullptr) {
      Owner = S.VolumeByMapName(FileSystemMapping);
      if (Owner == nullptr) return nullptr;
    }
    // The cast is needed because CurrentDirectoryOf takes a changeable volume; the directory is
    // only read here. At the root the answer is the mapping name with no backslash after it.
    return S.Keep(Owner->MapName() + Join(S.CurrentDirectoryOf(*const_cast<Volume*>(Owner))));
  });
}

const EFI_DEVICE_PATH_PROTOCOL* EFIAPI ShGetDevicePathFromMap(const CHAR16* Mapping) {
  Call Entry = NameCall("Shell.GetDevicePathFromMap", Mapping);
  return LoggedPointerCall<const EFI_DEVICE_PATH_PROTOCOL*>(
      Entry, [&]() -> const EFI_DEVICE_PATH_PROTOCOL* {
        if (Mapping == nullptr) return nullptr;
        Volume* Owner = St().VolumeByMapName(Mapping);
        return Owner != nullptr ? Owner->DevicePath() : nullptr;
      });
}

// The whole name must match, in any case: nul is the NUL file, but fs0:\nul is an ordinary path.
// The name must not be null, so callers check that first.
bool IsNulName(const CHAR16* Name) { return SameNameIgnoringCase(Name, u"NUL"); }

// Resolves the name to a full path first and opens from the volume's root, so OpenFrom sees no dot
// components and the volume need not be the current one.
EFI_STATUS OpenShellName(const CHAR16* FileName, SHELL_FILE_HANDLE* FileHandle, UINT64 Mode,
                         UINT64 Attributes) {
  FirmwareState& S = St();
  Volume* Owner;
  std::vector<std::u16string> Parts;
  if (!S.Resolve(FileName, &Owner, &Parts)) return EFI_NOT_FOUND;
  std::u16string Path = Join(Parts);
  // Join gives nothing for the root directory, so the root is spelled out here.
  if (Path.empty()) Path = u"\\";
  return S.OpenFrom(*Owner, S.RootOf(*Owner).get(), Path, Mode, Attributes, FileHandle);
}

EFI_STATUS EFIAPI ShOpenFileByName(const CHAR16* FileName, SHELL_FILE_HANDLE* FileHandle,
                                   UINT64 OpenMode) {
  Call Entry = NameCall("Shell.OpenFileByName", FileName);
  // NameCall put the address of the name here; the log already has its text, and the handle opened
  // goes into Result.
  Entry.Target = nullptr;
  Entry.Arg = OpenMode;
  // An injected failure skips the whole body, so the caller's handle variable then keeps its
  // earlier value instead of becoming null.
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (FileName == nullptr || FileHandle == nullptr) return EFI_INVALID_PARAMETER;
    *FileHandle = nullptr;
    EFI_STATUS Status;
    // Tested before the name is resolved, otherwise NUL would be looked for as a file in the
    // current directory.
    if (IsNulName(FileName)) {
      *FileHandle = St().NewNulFile();
      Status = EFI_SUCCESS;
    } else {
      Status = OpenShellName(FileName, FileHandle, OpenMode, 0);
      // A failed open leaves null, whatever OpenFrom may have put there, and the log's Result
      // shows the same.
      if (EFI_ERROR(Status)) *FileHandle = nullptr;
    }
    Entry.Result = *FileHandle;
    return Status;
  });
}

EFI_STATUS EFIAPI ShCreateFile(const CHAR16* FileName, UINT64 FileAttribs,
                               SHELL_FILE_HANDLE* FileHandle) {
  Call Entry = NameCall("Shell.CreateFile", FileName);
  Entry.Target = nullptr;
  Entry.Arg = FileAttribs;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (FileName == nullptr || FileHandle == nullptr) return EFI_INVALID_PARAMETER;
    *FileHandle = nullptr;
    // The mode is fixed to read, write and create, and only the attributes come from the caller.
    // The NUL name gets no special treatment here, unlike in ShOpenFileByName.
    EFI_STATUS Status = OpenShellName(
        FileName, FileHandle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE,
        FileAttribs);
    if (EFI_ERROR(Status)) *FileHandle = nullptr;
    Entry.Result = *FileHandle;
    return Status;
  });
}

// The shell's file members reach the handle's own EFI_FILE_PROTOCOL members, as
// the real shell does; those inner calls are the shell's, not the caller's.
EFI_FILE_INFO* EFIAPI ShGetFileInfo(SHELL_FILE_HANDLE FileHandle) {
  Call Entry = NewCall("Shell.GetFileInfo", FileHandle);
  return LoggedPointerCall<EFI_FILE_INFO*>(Entry, [&]() -> EFI_FILE_INFO* {
    if (FileHandle == nullptr) return nullptr;
    FirmwareState& S = St();
    // While this lives, the inner protocol calls are neither logged nor hit by injected failures,
    // so a test's rules and counts see one shell call only.
    InternalScope Inside;
    UINTN Size = 0;
    // No record fits in zero bytes, so EFI_BUFFER_TOO_SMALL is the one good answer, and it leaves
    // the needed size in Size. Others end the call, such as EFI_UNSUPPORTED for the NUL file.
    if (FileHandle->GetInfo(FileHandle, &EFI_FILE_INFO_ID, &Size, nullptr) !=
        EFI_BUFFER_TOO_SMALL) {
      return nullptr;
    }
    EFI_STATUS Status;
    // Passed as not owned by the shell, unlike the blocks of ShellOwnedText: the record is the
    // caller's to free.
    auto* Info = static_cast<EFI_FILE_INFO*>(S.Allocate(EfiBootServicesData, Size, false, &Status));
    if (Info == nullptr) return nullptr;
    if (EFI_ERROR(FileHandle->GetInfo(FileHandle, &EFI_FILE_INFO_ID, &Size, Info))) {
      // The caller gets null and could not free the block, so it has to go back to the pool here.
      S.Free(Info);
      return nullptr;
    }
    return Info;
  });
}

EFI_STATUS EFIAPI ShSetFileInfo(SHELL_FILE_HANDLE FileHandle, const EFI_FILE_INFO* FileInfo) {
  Call Entry = NewCall("Shell.SetFileInfo", FileHandle);
  Entry.Result = FileInfo;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (FileHandle == nullptr || FileInfo == nullptr) return EFI_INVALID_PARAMETER;
    InternalScope Inside;
    // The shell's member gets no separate buffer size, so the record's own Size serves, and
    // SetInfo still refuses one too small for a name. The cast only fits the protocol's signature,
    // as FileSetInfo does not write to the record.
    return FileHandle->SetInfo(FileHandle, &EFI_FILE_INFO_ID, UINTN(FileInfo->Size),
                               const_cast<EFI_FILE_INFO*>(FileInfo));
  });
}

EFI_STATUS EFIAPI ShReadFile(SHELL_FILE_HANDLE FileHandle, UINTN* ReadSize, VOID* Buffer) {
  Call Entry = NewCall("Shell.ReadFile", FileHandle);
  // Taken before the call because Read replaces the value: Arg keeps what was asked for and Out
  // what came back. The pointer may still be null here, as the body checks it only later.
  if (ReadSize != nullptr) Entry.Arg = *ReadSize;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (FileHandle == nullptr || ReadSize == nullptr) return EFI_INVALID_PARAMETER;
    InternalScope Inside;
    EFI_STATUS Status = FileHandle->Read(FileHandle, ReadSize, Buffer);
    Entry.Out = *ReadSize;
    return Status;
  });
}

EFI_STATUS EFIAPI ShWriteFile(SHELL_FILE_HANDLE FileHandle, UINTN* BufferSize, VOID* Buffer) {
  Call Entry = NewCall("Shell.WriteFile", FileHandle);
  // As for reads, the size asked for is saved before Write can replace it.
  if (BufferSize != nullptr) Entry.Arg = *BufferSize;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (FileHandle == nullptr || BufferSize == nullptr) return EFI_INVALID_PARAMETER;
    InternalScope Inside;
    EFI_STATUS Status = FileHandle->Write(FileHandle, BufferSize, Buffer);
    Entry.Out = *BufferSize;
    return Status;
  });
}

EFI_STATUS EFIAPI ShCloseFile(SHELL_FILE_HANDLE FileHandle) {
  Call Entry = NewCall("Shell.CloseFile", FileHandle);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (FileHandle == nullptr) return EFI_INVALID_PARAMETER;
    InternalScope Inside;
    // LoggedCall records the entry after this returns, which works because the entry holds only
    // the handle's address and never follows it.
    return FileHandle->Close(FileHandle);
  });
}

EFI_STATUS EFIAPI ShDeleteFile(SHELL_FILE_HANDLE FileHandle) {
  Call Entry = NewCall("Shell.DeleteFile", FileHandle);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (FileHandle == nullptr) return EFI_INVALID_PARAMETER;
    InternalScope Inside;
    return FileHandle->Delete(FileHandle);
  });
}

EFI_STATUS EFIAPI ShGetFilePosition(SHELL_FILE_HANDLE FileHandle, UINT64* Position) {
  Call Entry = NewCall("Shell.GetFilePosition", FileHandle);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (FileHandle == nullptr || Position == nullptr) return EFI_INVALID_PARAMETER;
    InternalScope Inside;
    EFI_STATUS Status = FileHandle->GetPosition(FileHandle, Position);
    Entry.Out = *Position;
    return Status;
  });
}

EFI_STATUS EFIAPI ShSetFilePosition(SHELL_FILE_HANDLE FileHandle, UINT64 Position) {
  Call Entry = NewCall("Shell.SetFilePosition", FileHandle);
  Entry.Arg = Position;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (FileHandle == nullptr) return EFI_INVALID_PARAMETER;
    InternalScope Inside;
    return FileHandle->SetPosition(FileHandle, Position);
  });
}

EFI_STATUS EFIAPI ShFlushFile(SHELL_FILE_HANDLE FileHandle) {
  Call Entry = NewCall("Shell.FlushFile", FileHandle);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (FileHandle == nullptr) return EFI_INVALID_PARAMETER;
    InternalScope Inside;
    return FileHandle->Flush(FileHandle);
  });
}

// Takes the size from the file's information record, so the handle's position is not moved. The
// record goes into a local vector and no pool block is involved.
EFI_STATUS EFIAPI ShGetFileSize(SHELL_FILE_HANDLE FileHandle, UINT64* Size) {
  Call Entry = NewCall("Shell.GetFileSize", FileHandle);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (FileHandle == nullptr || Size == nullptr) return EFI_INVALID_PARAMETER;
    InternalScope Inside;
    UINTN Needed = 0;
    EFI_STATUS Status = FileHandle->GetInfo(FileHandle, &EFI_FILE_INFO_ID, &Needed, nullptr);
    // Success for an empty buffer would mean no size was learnt, so it is turned into
    // EFI_DEVICE_ERROR; real errors pass through unchanged.
    if (Status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(Status) ? Status : EFI_DEVICE_ERROR;
    // Eight-byte elements give the alignment that the record's 64-bit fields need. The count is
    // rounded up: 86 bytes take (86 + 7) / 8 = 11 elements, which is 88 bytes.
    std::vector<uint64_t> Storage((Needed + 7) / 8);
    Status = FileHandle->GetInfo(FileHandle, &EFI_FILE_INFO_ID, &Needed, Storage.data());
    if (EFI_ERROR(Status)) return Status;
    *Size = reinterpret_cast<EFI_FILE_INFO*>(Storage.data())->FileSize;
    Entry.Out = *Size;
    return EFI_SUCCESS;
  });
}

// Logs the call and gives a fixed answer. A BOOLEAN has no room for a status, so an injected
// failure shows in the log but does not change what the caller gets.
BOOLEAN ShellFlag(const char* Name, BOOLEAN Answer) {
  Call Entry = NewCall(Name);
  (void)LoggedCall(Entry, [] { return EFI_SUCCESS; });
  return Answer;
}

BOOLEAN EFIAPI ShBatchIsActive() { return ShellFlag("Shell.BatchIsActive", FALSE); }
BOOLEAN EFIAPI ShIsRootShell() { return ShellFlag("Shell.IsRootShell", TRUE); }
BOOLEAN EFIAPI ShGetPageBreak() { return ShellFlag("Shell.GetPageBreak", FALSE); }
// Only the log notices this call: no mode is kept, and ShGetPageBreak goes on answering FALSE.
VOID EFIAPI ShEnablePageBreak() { (void)ShellFlag("Shell.EnablePageBreak", FALSE); }
VOID EFIAPI ShDisablePageBreak() { (void)ShellFlag("Shell.DisablePageBreak", FALSE); }

// For members that find nothing whatever they are asked: the null is logged as EFI_NOT_FOUND, and
// the arguments are not recorded.
template <typename Pointer>
Pointer NullAnswer(const char* Name) {
  Call Entry = NewCall(Name);
  return LoggedPointerCall<Pointer>(Entry, []() -> Pointer { return nullptr; });
}

const CHAR16* EFIAPI ShGetAlias(const CHAR16*, BOOLEAN*) {
  return NullAnswer<const CHAR16*>("Shell.GetAlias");
}
const CHAR16* EFIAPI ShGetMapFromDevicePath(EFI_DEVICE_PATH_PROTOCOL**) {
  return NullAnswer<const CHAR16*>("Shell.GetMapFromDevicePath");
}
EFI_DEVICE_PATH_PROTOCOL* EFIAPI ShGetDevicePathFromFilePath(const CHAR16*) {
  return NullAnswer<EFI_DEVICE_PATH_PROTOCOL*>("Shell.GetDevicePathFromFilePath");
}
CHAR16* EFIAPI ShGetFilePathFromDevicePath(const EFI_DEVICE_PATH_PROTOCOL*) {
  return NullAnswer<CHAR16*>("Shell.GetFilePathFromDevicePath");
}

// The line's command as ShellCommands holds it: its status, or nullopt when
// the shell has no such command. What the shell stood as is recorded.
std::optional<EFI_STATUS> RunLine(const CHAR16* Line, std::vector<std::u16string> Given) {
  FirmwareState& S = St();
  std::u16string Text(Line);
  // The shell's own options come first, as the current shell takes them.
  size_t Start = 0;
  // Skips leading words that start with a dash, as long as a space follows. For -nostartup ls -l,
  // Start goes from 0 to 11 and stops at ls; the later -l is not reached. A lone option with no
  // space after it is taken as the command.
  while (Text.compare(Start, 1, u"-") == 0 && Text.find(u' ', Start) != std::u16string::npos) {
    Start = Text.find(u' ', Start) + 1;
  }
  // When no space follows, find gives npos, and substr cuts the oversized length down to the end
  // of the text.
  std::u16string Word = Text.substr(Start, Text.find(u' ', Start) - Start);
  // Recorded before the lookup, so a command the shell does not have is seen by tests as well.
  // S.Env is copied as it stands, with the variables ShExecute has just added.
  S.Commands.Executed.push_back(
      {Text, Firmware::Live()->CurrentDirectory(), std::move(Given), S.Env});
  for (auto& [Name, Status] : S.Commands.Status) {
    if (SameNameIgnoringCase(Name, Word)) return Status;
  }
  return std::nullopt;
}

EFI_STATUS EFIAPI ShExecute(EFI_HANDLE* Parent, CHAR16* CommandLine, CHAR16** Environment,
                            EFI_STATUS* StatusCode) {
  Call Entry = NameCall("Shell.Execute", CommandLine);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    // A prepared answer comes before the parameter checks; nothing is run or recorded as executed,
    // and StatusCode is left alone.
    if (S.Shell.ExecuteAnswer) return *S.Shell.ExecuteAnswer;
    if (Parent == nullptr || CommandLine == nullptr) return EFI_INVALID_PARAMETER;
    // The given variables hold for the command's run only.
    auto Saved = S.Env;
    std::vector<std::u16string> Given;
    // The list ends at its null pointer, and a null list means no extra variables.
    for (CHAR16** Item = Environment; Item != nullptr && *Item != nullptr; ++Item) {
      std::u16string Pair(*Item);
      size_t Equals = Pair.find(u'=');
      if (Equals == std::u16string::npos) return EFI_INVALID_PARAMETER;
      Given.push_back(Pair);
      // Splits at the first equals sign, so a=b=c sets a to b=c. An entry such as a= sets an empty
      // value and does not remove the variable, since this goes to SetEnv directly.
      Firmware::Live()->SetEnv(Pair.substr(0, Equals), Pair.substr(Equals + 1));
    }
    std::optional<EFI_STATUS> Ended = RunLine(CommandLine, std::move(Given));
    // The whole list is put back instead of unsetting the given names, because a given variable
    // may have replaced a value that has to return.
    S.Env = Saved;
    // OVMF's shell leaves the status unset for a command it does not find.
    if (Ended && StatusCode != nullptr) *StatusCode = *Ended;
    // Success says that the shell took the line; how the command ended is told through StatusCode
    // alone.
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI ShSetCurDir(const CHAR16* FileSystem, const CHAR16* Dir) {
  Call Entry = NameCall("Shell.SetCurDir", Dir);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    if (S.Shell.SetCurDirAnswer) return *S.Shell.SetCurDirAnswer;
    // Only one form is accepted: no separate file system, and a directory that carries its
    // mapping, such as fs1:\a.
    if (FileSystem != nullptr || Dir == nullptr) return EFI_INVALID_PARAMETER;
    std::u16string Wide(Dir);
    size_t Colon = Wide.find(u':');
    if (Colon == std::u16string::npos) return EFI_INVALID_PARAMETER;
    Volume* Owner = S.VolumeByMapName(std::u16string_view(Wide).substr(0, Colon + 1));
    if (Owner == nullptr) return EFI_NOT_FOUND;
    std::vector<std::u16string> Parts;
    if (!S.Resolve(Wide, &Owner, &Parts)) return EFI_NOT_FOUND;
    // Moves to the named volume as well as setting its directory. Whether the directory exists is
    // not checked.
    S.ChangeDirectory(*Owner, std::move(Parts));
    return EFI_SUCCESS;
  });
}

// The call is still logged and can still be given an injected status, so a test can see that a
// program tried it.
EFI_STATUS ShellUnsupported(const char* Name) {
  Call Entry = NewCall(Name);
  return LoggedCall(Entry, [] { return EFI_UNSUPPORTED; });
}

// One name makes both the function and its log entry: SetAlias becomes ShSetAlias, logged as
// Shell.SetAlias.
#define SIMFW_SHELL_UNSUPPORTED(Member, ...) \
  EFI_STATUS EFIAPI Sh##Member(__VA_ARGS__) { return ShellUnsupported("Shell." #Member); }

// The parameter types must agree with the members of EFI_SHELL_PROTOCOL, because InitShells
// assigns these functions without a cast and a mismatch would not compile.
SIMFW_SHELL_UNSUPPORTED(SetAlias, const CHAR16*, const CHAR16*, BOOLEAN, BOOLEAN)
SIMFW_SHELL_UNSUPPORTED(GetHelpText, const CHAR16*, const CHAR16*, CHAR16**)
SIMFW_SHELL_UNSUPPORTED(SetMap, const EFI_DEVICE_PATH_PROTOCOL*, const CHAR16*)
SIMFW_SHELL_UNSUPPORTED(OpenFileList, CHAR16*, UINT64, VOID**)
SIMFW_SHELL_UNSUPPORTED(FreeFileList, VOID**)
SIMFW_SHELL_UNSUPPORTED(RemoveDupInFileList, VOID**)
SIMFW_SHELL_UNSUPPORTED(GetDeviceName, EFI_HANDLE, UINT32, CHAR8*, CHAR16**)
SIMFW_SHELL_UNSUPPORTED(DeleteFileByName, const CHAR16*)
SIMFW_SHELL_UNSUPPORTED(FindFiles, const CHAR16*, VOID**)
SIMFW_SHELL_UNSUPPORTED(FindFilesInDir, SHELL_FILE_HANDLE, VOID**)
SIMFW_SHELL_UNSUPPORTED(OpenRoot, EFI_DEVICE_PATH_PROTOCOL*, SHELL_FILE_HANDLE*)
SIMFW_SHELL_UNSUPPORTED(OpenRootByHandle, EFI_HANDLE, SHELL_FILE_HANDLE*)
SIMFW_SHELL_UNSUPPORTED(RegisterGuidName, const EFI_GUID*, const CHAR16*)
SIMFW_SHELL_UNSUPPORTED(GetGuidName, const EFI_GUID*, const CHAR16**)
SIMFW_SHELL_UNSUPPORTED(GetGuidFromName, const CHAR16*, EFI_GUID*)
#undef SIMFW_SHELL_UNSUPPORTED

// ---------------------------------------------------------------------------
// EFI_SHELL_ENVIRONMENT2

CHAR16* ShellOwnedText(const std::u16string& Text) {
  EFI_STATUS Status;
  // Room for the terminator is counted in: a text of 5 units takes (5 + 1) * 2 = 12 bytes, and
  // c_str supplies the closing NUL for the copy.
  size_t Bytes = (Text.size() + 1) * sizeof(CHAR16);
  auto* Copy = static_cast<CHAR16*>(St().Allocate(EfiBootServicesData, Bytes, true, &Status));
  // A failed allocation gives the caller null, which the log shows as EFI_NOT_FOUND; the
  // allocation's own status is dropped.
  if (Copy != nullptr) std::memcpy(Copy, Text.c_str(), Bytes);
  return Copy;
}

// Copies the bytes as they are, so they must already end with an end node.
EFI_DEVICE_PATH_PROTOCOL* ShellOwnedPath(const std::vector<UINT8>& Bytes) {
  EFI_STATUS Status;
  auto* Copy = static_cast<UINT8*>(St().Allocate(EfiBootServicesData, Bytes.size(), true, &Status));
  if (Copy != nullptr) std::memcpy(Copy, Bytes.data(), Bytes.size());
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(Copy);
}

// The legacy counterpart of ShGetCurDir: the answer is a new pool block instead of kept text, uses
// the legacy mapping name and shows the root with a backslash.
CHAR16* EFIAPI EnvCurDir(CHAR16* DeviceName) {
  Call Entry = NameCall("ShellEnv.CurDir", DeviceName);
  return LoggedPointerCall<CHAR16*>(Entry, [&]() -> CHAR16* {
    FirmwareState& S = St();
    // Prepared answers win over the volumes, in the same order as in ShGetCurDir.
    if (S.Legacy.CurDirNull) return nullptr;
    if (S.Legacy.CurDirAnswer) return ShellOwnedText(*S.Legacy.CurDirAnswer);
    if (S.Volumes.empty()) return nullptr;
    Volume* Owner = S.Volumes[S.CurrentVolume].get();
    if (DeviceName != nullptr) {
      Owner = S.VolumeByMapName(DeviceName);
      if (Owner == nullptr) return nullptr;
    }
    std::u16string Below = Join(S.CurrentDirectoryOf(*Owner));
    return ShellOwnedText(Owner->LegacyMapName() + (Below.empty() ? u"\\" : Below));
  });
}

CHAR16* EFIAPI EnvGetEnv(CHAR16* Name) {
  Call Entry = NameCall("ShellEnv.GetEnv", Name);
  return LoggedPointerCall<CHAR16*>(Entry, [&]() -> CHAR16* {
    // Must be caught here, since EnvironmentAnswer would take null as a request for the list of
    // all names.
    if (Name == nullptr) return nullptr;
    // The text is the kept copy, not a pool block like the one EnvCurDir gives, so the caller must
    // not free it. The cast only fits the legacy signature.
    return const_cast<CHAR16*>(EnvironmentAnswer(Name));
  });
}

EFI_DEVICE_PATH_PROTOCOL* EFIAPI EnvNameToPath(CHAR16* Path) {
  Call Entry = NameCall("ShellEnv.NameToPath", Path);
  return LoggedPointerCall<EFI_DEVICE_PATH_PROTOCOL*>(Entry, [&]() -> EFI_DEVICE_PATH_PROTOCOL* {
    FirmwareState& S = St();
    if (Path == nullptr) return nullptr;
    // A test's answer for this name comes before any resolving; an entry that holds no bytes makes
    // the call give null.
    auto Answer = S.Legacy.NameToPathAnswers.find(Path);
    if (Answer != S.Legacy.NameToPathAnswers.end()) {
      return Answer->second ? ShellOwnedPath(*Answer->second) : nullptr;
    }
    Volume* Owner;
    std::vector<std::u16string> Parts;
    if (!S.Resolve(Path, &Owner, &Parts)) return nullptr;
    // The volume's device nodes, one file-path node per component, the end node.
    const std::vector<UINT8>& Device = Owner->DevicePathBytes();
    DevicePathBuilder Built;
    // The last 4 bytes are the device path's end node. It is left out so that the file nodes can
    // follow, and End closes the longer path; left in, it would end the path before the file's
    // name.
    Built.Append(std::vector<UINT8>(Device.begin(), Device.end() - 4));
    // For fs0:\a\b this adds two nodes, a and b; the root adds none. The file itself need not
    // exist.
    for (const std::u16string& Part : Parts) Built.FilePath(Part);
    Built.End();
    return ShellOwnedPath(Built.Bytes());
  });
}

// The command's status, EFI_NOT_FOUND for a command it does not have.
EFI_STATUS EFIAPI EnvExecute(EFI_HANDLE, CHAR16* CommandLine, BOOLEAN) {
  Call Entry = NameCall("ShellEnv.Execute", CommandLine);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (CommandLine == nullptr) return EFI_INVALID_PARAMETER;
    // The legacy member takes no variables, so the command sees the environment as it stands. Its
    // status is the return value itself, where ShExecute hands it over separately.
    return RunLine(CommandLine, {}).value_or(EFI_NOT_FOUND);
  });
}

EFI_STATUS LegacyUnsupported(const char* Name) {
  Call Entry = NewCall(Name);
  return LoggedCall(Entry, [] { return EFI_UNSUPPORTED; });
}

// The functions look at no arguments and so declare none; their slots in the record are untyped
// pointers, which LegacyTemplate fills through Untyped.
#define SIMFW_LEGACY(Member) \
  EFI_STATUS EFIAPI Env##Member() { return LegacyUnsupported("ShellEnv." #Member); }
// A name added here also needs its line in LegacyTemplate, or the slot stays null and a program
// that calls it jumps to address zero.
SIMFW_LEGACY(GetMap)
SIMFW_LEGACY(AddCmd)
SIMFW_LEGACY(AddProt)
SIMFW_LEGACY(GetProt)
SIMFW_LEGACY(FileMetaArg)
SIMFW_LEGACY(FreeFileList)
SIMFW_LEGACY(NewShell)
SIMFW_LEGACY(BatchIsActive)
SIMFW_LEGACY(FreeResources)
SIMFW_LEGACY(EnablePageBreak)
SIMFW_LEGACY(DisablePageBreak)
SIMFW_LEGACY(GetPageBreak)
SIMFW_LEGACY(SetKeyFilter)
SIMFW_LEGACY(GetKeyFilter)
SIMFW_LEGACY(GetExecutionBreak)
SIMFW_LEGACY(IncrementShellNestingLevel)
SIMFW_LEGACY(DecrementShellNestingLevel)
SIMFW_LEGACY(IsRootShell)
SIMFW_LEGACY(CloseConsoleProxy)
SIMFW_LEGACY(HandleEnumeratorInit)
SIMFW_LEGACY(HandleEnumeratorNext)
SIMFW_LEGACY(HandleEnumeratorSkip)
SIMFW_LEGACY(HandleEnumeratorReset)
SIMFW_LEGACY(HandleEnumeratorClose)
SIMFW_LEGACY(HandleEnumeratorGetNum)
SIMFW_LEGACY(ProtocolInfoEnumeratorInit)
SIMFW_LEGACY(ProtocolInfoEnumeratorNext)
SIMFW_LEGACY(ProtocolInfoEnumeratorSkip)
SIMFW_LEGACY(ProtocolInfoEnumeratorReset)
SIMFW_LEGACY(GetDeviceName)
SIMFW_LEGACY(GetShellMode)
SIMFW_LEGACY(GetFsName)
SIMFW_LEGACY(FileMetaArgNoWildCard)
SIMFW_LEGACY(DelDupFileArg)
SIMFW_LEGACY(GetFsDevicePath)
#undef SIMFW_LEGACY

template <typename Function>
VOID* Untyped(Function* Target) {
  // A function pointer does not convert to VOID* by itself or by static_cast; reinterpret_cast
  // does it where the compiler supports that, as those for UEFI platforms do.
  return reinterpret_cast<VOID*>(Target);
}

// Built by value from a zeroed record, so each environment has its own copy to alter. SESGuid
// stays zero here and is filled in by InstallLegacyEnvironment.
EFI_SHELL_ENVIRONMENT2 LegacyTemplate() {
  EFI_SHELL_ENVIRONMENT2 E = {};
  E.Execute = EnvExecute;
  E.GetEnv = EnvGetEnv;
  E.GetMap = Untyped(EnvGetMap);
  E.AddCmd = Untyped(EnvAddCmd);
  E.AddProt = Untyped(EnvAddProt);
  E.GetProt = Untyped(EnvGetProt);
  E.CurDir = EnvCurDir;
  E.FileMetaArg = Untyped(EnvFileMetaArg);
  E.FreeFileList = Untyped(EnvFreeFileList);
  E.NewShell = Untyped(EnvNewShell);
  E.BatchIsActive = Untyped(EnvBatchIsActive);
  E.FreeResources = Untyped(EnvFreeResources);
  E.MajorVersion = 1;
  E.MinorVersion = 2;
  E.EnablePageBreak = Untyped(EnvEnablePageBreak);
  E.DisablePageBreak = Untyped(EnvDisablePageBreak);
  E.GetPageBreak = Untyped(EnvGetPageBreak);
  E.SetKeyFilter = Untyped(EnvSetKeyFilter);
  E.GetKeyFilter = Untyped(EnvGetKeyFilter);
  E.GetExecutionBreak = Untyped(EnvGetExecutionBreak);
  E.IncrementShellNestingLevel = Untyped(EnvIncrementShellNestingLevel);
  E.DecrementShellNestingLevel = Untyped(EnvDecrementShellNestingLevel);
  E.IsRootShell = Untyped(EnvIsRootShell);
  E.CloseConsoleProxy = Untyped(EnvCloseConsoleProxy);
  // Programs reach these by position, so the order must stay Init, Next, Skip, Reset, Close,
  // GetNum.
  E.HandleEnumerator[0] = Untyped(EnvHandleEnumeratorInit);
  E.HandleEnumerator[1] = Untyped(EnvHandleEnumeratorNext);
  E.HandleEnumerator[2] = Untyped(EnvHandleEnumeratorSkip);
  E.HandleEnumerator[3] = Untyped(EnvHandleEnumeratorReset);
  E.HandleEnumerator[4] = Untyped(EnvHandleEnumeratorClose);
  E.HandleEnumerator[5] = Untyped(EnvHandleEnumeratorGetNum);
  // Also by position, with the order Init, Next, Skip, Reset.
  E.ProtocolInfoEnumerator[0] = Untyped(EnvProtocolInfoEnumeratorInit);
  E.ProtocolInfoEnumerator[1] = Untyped(EnvProtocolInfoEnumeratorNext);
  E.ProtocolInfoEnumerator[2] = Untyped(EnvProtocolInfoEnumeratorSkip);
  E.ProtocolInfoEnumerator[3] = Untyped(EnvProtocolInfoEnumeratorReset);
  E.GetDeviceName = Untyped(EnvGetDeviceName);
  E.GetShellMode = Untyped(EnvGetShellMode);
  E.NameToPath = EnvNameToPath;
  E.GetFsName = Untyped(EnvGetFsName);
  E.FileMetaArgNoWildCard = Untyped(EnvFileMetaArgNoWildCard);
  E.DelDupFileArg = Untyped(EnvDelDupFileArg);
  E.GetFsDevicePath = Untyped(EnvGetFsDevicePath);
  return E;
}

}  // namespace

// Fills the records but installs nothing; StartCurrentShell and StartLegacyShell make them
// visible, and SetArguments supplies Argv and Argc.
void InitShells(FirmwareState& S) {
  EFI_SHELL_PROTOCOL& P = S.Shell.Protocol;
  P.Execute = ShExecute;
  P.GetEnv = ShGetEnv;
  P.SetEnv = ShSetEnv;
  P.GetAlias = ShGetAlias;
  P.SetAlias = ShSetAlias;
  P.GetHelpText = ShGetHelpText;
  P.GetDevicePathFromMap = ShGetDevicePathFromMap;
  P.GetMapFromDevicePath = ShGetMapFromDevicePath;
  P.GetDevicePathFromFilePath = ShGetDevicePathFromFilePath;
  P.GetFilePathFromDevicePath = ShGetFilePathFromDevicePath;
  P.SetMap = ShSetMap;
  P.GetCurDir = ShGetCurDir;
  P.SetCurDir = ShSetCurDir;
  P.OpenFileList = ShOpenFileList;
  P.FreeFileList = ShFreeFileList;
  P.RemoveDupInFileList = ShRemoveDupInFileList;
  P.BatchIsActive = ShBatchIsActive;
  P.IsRootShell = ShIsRootShell;
  P.EnablePageBreak = ShEnablePageBreak;
  P.DisablePageBreak = ShDisablePageBreak;
  P.GetPageBreak = ShGetPageBreak;
  P.GetDeviceName = ShGetDeviceName;
  P.GetFileInfo = ShGetFileInfo;
  P.SetFileInfo = ShSetFileInfo;
  P.OpenFileByName = ShOpenFileByName;
  P.CloseFile = ShCloseFile;
  P.CreateFile = ShCreateFile;
  P.ReadFile = ShReadFile;
  P.WriteFile = ShWriteFile;
  P.DeleteFile = ShDeleteFile;
  P.DeleteFileByName = ShDeleteFileByName;
  P.GetFilePosition = ShGetFilePosition;
  P.SetFilePosition = ShSetFilePosition;
  P.FlushFile = ShFlushFile;
  P.FindFiles = ShFindFiles;
  P.FindFilesInDir = ShFindFilesInDir;
  P.GetFileSize = ShGetFileSize;
  P.OpenRoot = ShOpenRoot;
  P.OpenRootByHandle = ShOpenRootByHandle;
  // There is no break event, so a program has to test this for null before waiting on it.
  P.ExecutionBreak = nullptr;
  P.MajorVersion = 2;
  P.MinorVersion = 2;
  P.RegisterGuidName = ShRegisterGuidName;
  P.GetGuidName = ShGetGuidName;
  P.GetGuidFromName = ShGetGuidFromName;
  P.GetEnvEx = ShGetEnvEx;

  EFI_SHELL_INTERFACE& I = S.Legacy.Interface;
  // The handle is copied, so S.Image must be set before this runs; a later change would not reach
  // the interface.
  I.ImageHandle = S.Image;
  // Points into the vector's storage, so LoadedImage must not be resized or replaced by a longer
  // one afterwards.
  I.Info = S.LoadedImage.data();
  I.EchoOn = FALSE;
}

}  // namespace sim
