// The simulated volumes: EFI_SIMPLE_FILE_SYSTEM_PROTOCOL on a handle of its own
// with a device path, over an in-memory tree (simfw_tree.cpp) that the file
// protocol (simfw_file.cpp) works on, and the helpers through which tests fill
// and inspect a volume.
#include "simfw/simfw_internal.h"

namespace sim {

// ---------------------------------------------------------------------------
// Volume helpers for tests

Node* Volume::Find(std::string_view Path) const {
  // The walk starts at the root, so a path that splits into no parts finds the root itself, and a
  // part looked for below a plain file gives null.
  Node* At = Root_.get();
  for (const std::u16string& Part : SplitPath(Widen(Path))) {
    if (!At->Directory) return nullptr;
    At = Child(At, Part);
    if (At == nullptr) return nullptr;
  }
  return At;
}

// Walks the path like Find but creates each missing level. A node that already exists is returned
// as it is, with its times, attributes and content, so callers overwrite what they want changed.
Node* Volume::MakePath(std::string_view Path, bool LastIsDirectory) {
  std::vector<std::u16string> Parts = SplitPath(Widen(Path));
  if (Parts.empty()) {
    if (!LastIsDirectory) Die("a file cannot be the root of a volume");
    return Root_.get();
  }
  Node* At = Root_.get();
  const EFI_TIME& Now = St().Clock;
  for (size_t I = 0; I < Parts.size(); ++I) {
    // Only the last part may be a file. For "dir\a.txt" with LastIsDirectory false, "dir" (I = 0)
    // is made as a directory and "a.txt" (I = 1) as a file with the archive attribute.
    bool Last = I + 1 == Parts.size();
    Node* Next = Child(At, Parts[I]);
    if (Next == nullptr) {
      auto Made = std::make_shared<Node>();
      Made->Name = Parts[I];
      Made->Directory = !Last || LastIsDirectory;
      Made->Attribute = Made->Directory ? EFI_FILE_DIRECTORY : EFI_FILE_ARCHIVE;
      Made->CreateTime = Made->LastAccessTime = Made->ModificationTime = Now;
      Made->Parent = At;
      Made->Foreign = true;
      // The raw pointer is taken before the move below empties Made. From then on the parent's
      // Children list keeps the node alive, and Parent is only a plain pointer back.
      Next = Made.get();
      At->Children.push_back(std::move(Made));
    } else if ((!Last || LastIsDirectory) != Next->Directory) {
      // Only an existing node can be of the wrong kind, and below a newly made node every level is
      // new, so this stops the test before anything has been added to the tree.
      Die("test path " + std::string(Path) + " meets a file where a directory is needed, or back");
    }
    At = Next;
  }
  return At;
}

EFI_DEVICE_PATH_PROTOCOL* Volume::DevicePath() {
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(DevicePath_.data());
}

void Volume::AddFile(std::string_view Path, std::string_view Content, UINT64 Attribute) {
  Node* Target = MakePath(Path, false);
  Target->Data.assign(Content.begin(), Content.end());
  // Both copies of the content are set, so Contents and ContentsOnDisk agree on a file that a test
  // has just added.
  Target->OnDisk = Target->Data;
  Target->Attribute = Attribute & ~EFI_FILE_DIRECTORY;
}

void Volume::AddDirectory(std::string_view Path, UINT64 Attribute) {
  Node* Target = MakePath(Path, true);
  // An empty path makes MakePath return the root, whose attribute stays as AddVolume set it.
  if (Target != Root_.get()) Target->Attribute = Attribute | EFI_FILE_DIRECTORY;
}

void Volume::SetAttribute(std::string_view Path, UINT64 Attribute) {
  Node* Target = Find(Path);
  if (Target == nullptr) Die("SetAttribute of a missing test path " + std::string(Path));
  // The directory bit comes from the node and never from the caller, so the attribute cannot come
  // to disagree with the node's kind.
  Target->Attribute = (Attribute & ~EFI_FILE_DIRECTORY) | (Target->Attribute & EFI_FILE_DIRECTORY);
}

void Volume::SetTimes(std::string_view Path, const EFI_TIME& Create, const EFI_TIME& Access,
                      const EFI_TIME& Modify) {
  Node* Target = Find(Path);
  if (Target == nullptr) Die("SetTimes of a missing test path " + std::string(Path));
  Target->CreateTime = Create;
  Target->LastAccessTime = Access;
  Target->ModificationTime = Modify;
}

void Volume::Remove(std::string_view Path) {
  Node* Target = Find(Path);
  // A missing path is ignored here, whereas SetAttribute and SetTimes stop the test. The root has
  // no parent to be unlinked from, so it stays too.
  if (Target == nullptr || Target->Parent == nullptr) return;
  Unlink(Target);
}

bool Volume::Exists(std::string_view Path) const { return Find(Path) != nullptr; }

bool Volume::IsDirectory(std::string_view Path) const {
  Node* Target = Find(Path);
  return Target != nullptr && Target->Directory;
}

std::optional<std::string> Volume::Contents(std::string_view Path) const {
  Node* Target = Find(Path);
  // No value means a missing path or a directory; an empty file gives an empty string instead.
  if (Target == nullptr || Target->Directory) return std::nullopt;
  return std::string(Target->Data.begin(), Target->Data.end());
}

std::optional<std::string> Volume::ContentsOnDisk(std::string_view Path) const {
  Node* Target = Find(Path);
  if (Target == nullptr || Target->Directory) return std::nullopt;
  return std::string(Target->OnDisk.begin(), Target->OnDisk.end());
}

std::optional<Entry> Volume::Stat(std::string_view Path) const {
  Node* Target = Find(Path);
  if (Target == nullptr) return std::nullopt;
  Entry Seen;
  Seen.Name = Target->Name;
  Seen.Directory = Target->Directory;
  Seen.Attribute = Target->Attribute;
  Seen.FileSize = Target->Directory ? DirectorySize(Target, Options_) : Target->Data.size();
  Seen.CreateTime = Target->CreateTime;
  Seen.LastAccessTime = Target->LastAccessTime;
  Seen.ModificationTime = Target->ModificationTime;
  return Seen;
}

std::vector<std::u16string> Volume::List(std::string_view Path) const {
  std::vector<std::u16string> Names;
  Node* Target = Find(Path);
  // A missing path and a file both give the same empty list as an empty directory; IsDirectory
  // tells them apart.
  if (Target == nullptr || !Target->Directory) return Names;
  for (auto& Item : Target->Children) Names.push_back(Item->Name);
  return Names;
}

UINT64 Volume::UsedBytes() const { return DataBytes(Root_.get()); }

// ---------------------------------------------------------------------------
// EFI_SIMPLE_FILE_SYSTEM_PROTOCOL

namespace {

EFI_STATUS EFIAPI FsOpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* This, EFI_FILE_PROTOCOL** Root) {
  Call Entry = NewCall("OpenVolume", This);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    Volume* Owner = nullptr;
    // The interface pointer is all the caller passes, so the volume is found by comparing it with
    // the interface of each one.
    for (auto& Item : S.Volumes) {
      if (Item->FileSystem() == This) Owner = Item.get();
    }
    if (Owner == nullptr) {
      S.Fault("OpenVolume on an unknown file system interface");
      return EFI_INVALID_PARAMETER;
    }
    // Tested after the owner, so an unknown interface is recorded as a fault even when Root is
    // null too, while a null Root alone only returns the error.
    if (Root == nullptr) return EFI_INVALID_PARAMETER;
    UINT64 Mode = EFI_FILE_MODE_READ | (Owner->Options().ReadOnly ? 0 : EFI_FILE_MODE_WRITE);
    *Root = S.NewFile(Owner, S.RootOf(*Owner), Mode);
    Entry.Result = *Root;
    return EFI_SUCCESS;
  });
}

}  // namespace

void InitFileSystem(Volume& Owner) {
  Owner.FileSystem()->Revision = 0x00010000;
  Owner.FileSystem()->OpenVolume = FsOpenVolume;
}

// ---------------------------------------------------------------------------
// The firmware's volume API

Volume& Firmware::AddVolume(VolumeOptions Options) {
  FirmwareState& S = *State_;
  std::unique_ptr<Volume> Made(new Volume);
  // The volume is appended at the end, so this index is also the one VolumeAt takes. The first
  // volume gets the default names "FS0:" and "fs0:".
  size_t Index = S.Volumes.size();
  Made->Index_ = Index;
  if (Options.MapName.empty()) Options.MapName = Widen("FS" + std::to_string(Index) + ":");
  if (Options.LegacyMapName.empty()) {
    Options.LegacyMapName = Widen("fs" + std::to_string(Index) + ":");
  }
  if (Options.DevicePath.empty()) {
    // The index goes into the PCI node to keep default paths apart: volume 0 gets device 1, volume
    // 1 gets device 2.
    Options.DevicePath = DevicePathBuilder()
                             .Acpi(0x0A0341D0, 0)
                             .Pci(UINT8(Index + 1), 0)
                             .HardDrive(1)
                             .End()
                             .Bytes();
  }
  // Copied before the next line moves Options away. The installed protocol points into these
  // bytes, so they must not be resized or replaced afterwards.
  Made->DevicePath_ = Options.DevicePath;
  Made->Options_ = std::move(Options);
  Made->Root_ = std::make_shared<Node>();
  Made->Root_->Directory = true;
  Made->Root_->Attribute = EFI_FILE_DIRECTORY;
  Made->Root_->CreateTime = Made->Root_->LastAccessTime = Made->Root_->ModificationTime = S.Clock;
  InitFileSystem(*Made);
  Made->Handle_ = S.MakeHandle();
  InstallProtocol(Made->Handle_, EFI_DEVICE_PATH_PROTOCOL_GUID, Made->DevicePath_.data());
  InstallProtocol(Made->Handle_, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, Made->FileSystem());
  // Only the owning pointer moves. The volume stays where it is on the heap, so the installed
  // interfaces and the returned reference remain valid as more volumes are added.
  S.Volumes.push_back(std::move(Made));
  return *S.Volumes.back();
}

Volume& Firmware::VolumeAt(size_t Index) {
  if (Index >= State_->Volumes.size()) Die("VolumeAt past the last volume");
  return *State_->Volumes[Index];
}

size_t Firmware::VolumeCount() const { return State_->Volumes.size(); }

size_t Firmware::OpenFileHandles() const { return State_->Files.size(); }

// Nodes hold copies of the time, so those already made keep their stamps; MakePath and AddVolume
// use the new clock from here on.
void Firmware::SetClock(const EFI_TIME& Now) { State_->Clock = Now; }

}  // namespace sim
