// The simulated volumes: EFI_SIMPLE_FILE_SYSTEM_PROTOCOL and EFI_FILE_PROTOCOL
// over an in-memory tree, with the file protocol's semantics and the habits of
// the firmware's FAT driver (names without regard to case, "." and ".." entries
// in subdirectories, the archive attribute once a handle that wrote is closed).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simfw/simfw_internal.h"

namespace sim {

// ---------------------------------------------------------------------------
// Names and paths

namespace {

char16_t Fold(char16_t Unit) { return Unit >= u'a' && Unit <= u'z' ? Unit - 32 : Unit; }

[[noreturn]] void Die(const std::string& What) {
  std::fprintf(stderr, "simfw: %s\n", What.c_str());
  std::abort();
}

}  // namespace

bool SameNameIgnoringCase(std::u16string_view First, std::u16string_view Second) {
  if (First.size() != Second.size()) return false;
  for (size_t I = 0; I < First.size(); ++I) {
    if (Fold(First[I]) != Fold(Second[I])) return false;
  }
  return true;
}

std::vector<std::u16string> SplitPath(std::u16string_view Path) {
  std::vector<std::u16string> Parts;
  std::u16string Part;
  for (char16_t Unit : Path) {
    if (Unit == u'\\' || Unit == u'/') {
      if (!Part.empty()) Parts.push_back(Part);
      Part.clear();
    } else {
      Part.push_back(Unit);
    }
  }
  if (!Part.empty()) Parts.push_back(Part);
  return Parts;
}

std::string PathOf(const Node* Target) {
  if (Target == nullptr) return "?";
  if (Target->Parent == nullptr) return "\\";
  std::string Path;
  for (const Node* At = Target; At->Parent != nullptr; At = At->Parent) {
    Path = "\\" + Narrow(At->Name) + Path;
  }
  return Path;
}

namespace {

Node* Child(const Node* Directory, std::u16string_view Name) {
  for (auto& Item : Directory->Children) {
    if (SameNameIgnoringCase(Item->Name, Name)) return Item.get();
  }
  return nullptr;
}

std::shared_ptr<Node> ChildShared(const Node* Directory, const Node* Target) {
  for (auto& Item : Directory->Children) {
    if (Item.get() == Target) return Item;
  }
  return nullptr;
}

std::shared_ptr<Node> SharedOf(Node* Target, const std::shared_ptr<Node>& Root) {
  if (Target->Parent == nullptr) return Root;
  return ChildShared(Target->Parent, Target);
}

UINT64 DataBytes(const Node* Target) {
  UINT64 Total = Target->Data.size();
  for (auto& Item : Target->Children) Total += DataBytes(Item.get());
  return Total;
}

void MarkRemoved(Node* Target) {
  Target->Removed = true;
  for (auto& Item : Target->Children) MarkRemoved(Item.get());
}

bool ValidTime(const EFI_TIME& Time) {
  return Time.Year >= 1900 && Time.Year <= 9999 && Time.Month >= 1 && Time.Month <= 12 &&
         Time.Day >= 1 && Time.Day <= 31 && Time.Hour < 24 && Time.Minute < 60 &&
         Time.Second < 60 && Time.Nanosecond < 1000000000u &&
         ((Time.TimeZone >= -1440 && Time.TimeZone <= 1440) ||
          Time.TimeZone == EFI_UNSPECIFIED_TIMEZONE) &&
         (Time.Daylight & ~3u) == 0;
}

// FAT keeps the date of the last access only, and sets it itself.
EFI_TIME AccessDate(const EFI_TIME& Now) {
  EFI_TIME Date = Now;
  Date.Hour = Date.Minute = Date.Second = 0;
  Date.Nanosecond = 0;
  return Date;
}

// What a handle wrote shows in the attributes once it is flushed or closed.
void MarkArchived(OpenFile* File) {
  if (File->Written && !File->Nul && !File->Target->Removed) {
    File->Target->Attribute |= EFI_FILE_ARCHIVE;
  }
  File->Written = false;
}

// A time given to SetInfo as FAT stores it: years from 1980 to 2107, where the
// FAT driver keeps the year it holds when given 1980 and stores 2107 for a
// later year; modification times to the even second below.
EFI_TIME StoredFatTime(const EFI_TIME& Given, const EFI_TIME& Held, bool Modification) {
  EFI_TIME Stored = Given;
  if (Stored.Year == 1980) Stored.Year = Held.Year;
  if (Stored.Year > 2107) Stored.Year = 2107;
  if (Modification) {
    Stored.Second = UINT8(Stored.Second & ~1u);
    Stored.Nanosecond = 0;
  }
  return Stored;
}

bool ZeroTime(const EFI_TIME& Time) {
  static const EFI_TIME Zero = {};
  return std::memcmp(&Time, &Zero, sizeof Zero) == 0;
}

bool SameTime(const EFI_TIME& First, const EFI_TIME& Second) {
  return std::memcmp(&First, &Second, sizeof First) == 0;
}

UINTN InfoSize(std::u16string_view Name) {
  return EFI_FILE_INFO_HEADER_SIZE + (Name.size() + 1) * sizeof(CHAR16);
}

UINT64 PhysicalSize(UINT64 Size, const VolumeOptions& Options) {
  UINT64 Cluster = Options.ClusterSize == 0 ? 1 : Options.ClusterSize;
  return (Size + Cluster - 1) / Cluster * Cluster;
}

// A directory takes whole clusters, at least one, for its 32-byte entries: one
// for each name and one for every 13 units of a long name, and "." and ".."
// below the root. FAT reports that space as the directory's size.
UINT64 DirectorySize(const Node* Directory, const VolumeOptions& Options) {
  UINT64 Entries = Directory->Parent != nullptr ? 2 : 0;
  for (const auto& Child : Directory->Children) Entries += 1 + (Child->Name.size() + 12) / 13;
  UINT64 Size = PhysicalSize(Entries * 32, Options);
  UINT64 Cluster = Options.ClusterSize == 0 ? 1 : Options.ClusterSize;
  return Size < Cluster ? Cluster : Size;
}

void FillInfo(Volume& Owner, const Node* Target, std::u16string_view Name, EFI_FILE_INFO* Info) {
  UINTN Size = InfoSize(Name);
  std::memset(Info, 0, Size);
  Info->Size = Size;
  Info->FileSize =
      Target->Directory ? DirectorySize(Target, Owner.Options()) : Target->Data.size();
  Info->PhysicalSize = PhysicalSize(Info->FileSize, Owner.Options());
  Info->CreateTime = Target->CreateTime;
  Info->LastAccessTime = Target->LastAccessTime;
  Info->ModificationTime = Target->ModificationTime;
  Info->Attribute = Target->Attribute;
  if (!Name.empty()) std::memcpy(Info->FileName, Name.data(), Name.size() * sizeof(CHAR16));
  Info->FileName[Name.size()] = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Volume helpers for tests

Node* Volume::Find(std::string_view Path) const {
  Node* At = Root_.get();
  for (const std::u16string& Part : SplitPath(Widen(Path))) {
    if (!At->Directory) return nullptr;
    At = Child(At, Part);
    if (At == nullptr) return nullptr;
  }
  return At;
}

Node* Volume::MakePath(std::string_view Path, bool LastIsDirectory) {
  std::vector<std::u16string> Parts = SplitPath(Widen(Path));
  if (Parts.empty()) {
    if (!LastIsDirectory) Die("a file cannot be the root of a volume");
    return Root_.get();
  }
  Node* At = Root_.get();
  const EFI_TIME& Now = St().Clock;
  for (size_t I = 0; I < Parts.size(); ++I) {
    bool Last = I + 1 == Parts.size();
    Node* Next = Child(At, Parts[I]);
    if (Next == nullptr) {
      auto Made = std::make_shared<Node>();
      Made->Name = Parts[I];
      Made->Directory = !Last || LastIsDirectory;
      Made->Attribute = Made->Directory ? EFI_FILE_DIRECTORY : EFI_FILE_ARCHIVE;
      Made->CreateTime = Made->LastAccessTime = Made->ModificationTime = Now;
      Made->Parent = At;
      Next = Made.get();
      At->Children.push_back(std::move(Made));
    } else if ((!Last || LastIsDirectory) != Next->Directory) {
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
  Target->Attribute = Attribute & ~EFI_FILE_DIRECTORY;
}

void Volume::AddDirectory(std::string_view Path, UINT64 Attribute) {
  Node* Target = MakePath(Path, true);
  if (Target != Root_.get()) Target->Attribute = Attribute | EFI_FILE_DIRECTORY;
}

void Volume::SetAttribute(std::string_view Path, UINT64 Attribute) {
  Node* Target = Find(Path);
  if (Target == nullptr) Die("SetAttribute of a missing test path " + std::string(Path));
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
  if (Target == nullptr || Target->Parent == nullptr) return;
  MarkRemoved(Target);
  auto& Siblings = Target->Parent->Children;
  Siblings.erase(std::remove_if(Siblings.begin(), Siblings.end(),
                                [&](auto& Item) { return Item.get() == Target; }),
                 Siblings.end());
}

bool Volume::Exists(std::string_view Path) const { return Find(Path) != nullptr; }

bool Volume::IsDirectory(std::string_view Path) const {
  Node* Target = Find(Path);
  return Target != nullptr && Target->Directory;
}

std::optional<std::string> Volume::Contents(std::string_view Path) const {
  Node* Target = Find(Path);
  if (Target == nullptr || Target->Directory) return std::nullopt;
  return std::string(Target->Data.begin(), Target->Data.end());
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
  if (Target == nullptr || !Target->Directory) return Names;
  for (auto& Item : Target->Children) Names.push_back(Item->Name);
  return Names;
}

UINT64 Volume::UsedBytes() const { return DataBytes(Root_.get()); }

// ---------------------------------------------------------------------------
// File handles

OpenFile* FirmwareState::File(const void* Handle, const char* Member) {
  auto Found = Files.find(Handle);
  if (Found != Files.end()) return Found->second;
  char Text[128];
  std::snprintf(Text, sizeof Text, "File.%s on %p, which is no open file handle", Member, Handle);
  Fault(Text);
  return nullptr;
}

EFI_FILE_PROTOCOL* FirmwareState::NewFile(Volume* Owner, std::shared_ptr<Node> Target,
                                          UINT64 Mode) {
  auto* File = new OpenFile;
  InitFileProtocol(File->Protocol, false);
  File->Owner = Owner;
  File->Target = std::move(Target);
  File->Mode = Mode & ~EFI_FILE_MODE_CREATE;
  Files[&File->Protocol] = File;
  ++Owner->OpenHandles_;
  return &File->Protocol;
}

EFI_FILE_PROTOCOL* FirmwareState::NewNulFile() {
  auto* File = new OpenFile;
  InitFileProtocol(File->Protocol, true);
  File->Nul = true;
  File->Mode = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  Files[&File->Protocol] = File;
  return &File->Protocol;
}

void FirmwareState::CloseFile(OpenFile* File) {
  MarkArchived(File);
  Files.erase(&File->Protocol);
  if (File->Owner != nullptr) --File->Owner->OpenHandles_;
  // Freed at once, so that a use after close is a use after free.
  delete File;
}

EFI_STATUS FirmwareState::OpenFrom(Volume& Owner, Node* Start, std::u16string_view Name,
                                   UINT64 Mode, UINT64 Attributes,
                                   EFI_FILE_PROTOCOL** NewHandle) {
  const UINT64 Read = EFI_FILE_MODE_READ;
  const UINT64 ReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  if (Mode != Read && Mode != ReadWrite && Mode != (ReadWrite | EFI_FILE_MODE_CREATE)) {
    return EFI_INVALID_PARAMETER;
  }
  bool Create = (Mode & EFI_FILE_MODE_CREATE) != 0;
  if (Create && (Attributes & ~EFI_FILE_VALID_ATTR) != 0) return EFI_INVALID_PARAMETER;
  const VolumeOptions& Options = Owner.Options();
  if (Options.NameLimit != 0 && Name.size() > Options.NameLimit) return Options.NameLimitStatus;
  if ((Mode & EFI_FILE_MODE_WRITE) != 0 && Options.ReadOnly) return EFI_WRITE_PROTECTED;

  Node* At = Start;
  if (!Name.empty() && (Name[0] == u'\\' || Name[0] == u'/')) At = Owner.Root_.get();
  if (!At->Directory) return EFI_NOT_FOUND;
  std::vector<std::u16string> Parts = SplitPath(Name);
  for (size_t I = 0; I < Parts.size(); ++I) {
    const std::u16string& Part = Parts[I];
    bool Last = I + 1 == Parts.size();
    if (!At->Directory) return EFI_NOT_FOUND;
    if (Part == u".") continue;
    if (Part == u"..") {
      if (At->Parent == nullptr) return EFI_NOT_FOUND;
      At = At->Parent;
      continue;
    }
    Node* Next = Child(At, Part);
    if (Next == nullptr) {
      if (!Last || !Create) return EFI_NOT_FOUND;
      auto Made = std::make_shared<Node>();
      Made->Name = Part;
      Made->Directory = (Attributes & EFI_FILE_DIRECTORY) != 0;
      // The attributes as given; a directory is written at once ("." and
      // ".."), so it gets EFI_FILE_ARCHIVE when this handle is closed.
      Made->Attribute = Attributes;
      Made->CreateTime = Made->ModificationTime = Clock;
      Made->LastAccessTime = AccessDate(Clock);
      Made->Parent = At;
      At->Children.push_back(Made);
      *NewHandle = NewFile(&Owner, Made, Mode);
      if (Made->Directory) Files[*NewHandle]->Written = true;
      return EFI_SUCCESS;
    }
    At = Next;
  }
  if ((Mode & EFI_FILE_MODE_WRITE) != 0 && (At->Attribute & EFI_FILE_READ_ONLY) != 0) {
    return EFI_ACCESS_DENIED;
  }
  At->LastAccessTime = AccessDate(Clock);
  *NewHandle = NewFile(&Owner, SharedOf(At, Owner.Root_), Mode);
  return EFI_SUCCESS;
}

namespace {

Call FileCall(const char* Member, EFI_FILE_PROTOCOL* This) {
  Call Entry;
  Entry.Name = std::string("File.") + Member;
  Entry.Target = This;
  return Entry;
}

bool Writable(const OpenFile* File) { return (File->Mode & EFI_FILE_MODE_WRITE) != 0; }

EFI_STATUS EFIAPI FileOpen(EFI_FILE_PROTOCOL* This, EFI_FILE_PROTOCOL** NewHandle,
                           CHAR16* FileName, UINT64 OpenMode, UINT64 Attributes) {
  Call Entry = FileCall("Open", This);
  Entry.Text = TextOf(FileName);
  Entry.Arg = OpenMode;
  Entry.Arg2 = Attributes;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    OpenFile* File = S.File(This, "Open");
    if (File == nullptr) return EFI_INVALID_PARAMETER;
    if (NewHandle == nullptr || FileName == nullptr) return EFI_INVALID_PARAMETER;
    if (File->Nul) return EFI_NOT_FOUND;
    if (File->Target->Removed) return EFI_DEVICE_ERROR;
    EFI_STATUS Status = S.OpenFrom(*File->Owner, File->Target.get(), Entry.Text, OpenMode,
                                   Attributes, NewHandle);
    if (!EFI_ERROR(Status)) Entry.Result = *NewHandle;
    return Status;
  });
}

EFI_STATUS EFIAPI FileClose(EFI_FILE_PROTOCOL* This) {
  Call Entry = FileCall("Close", This);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    OpenFile* File = S.File(This, "Close");
    if (File == nullptr) return EFI_INVALID_PARAMETER;
    S.CloseFile(File);
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI FileDelete(EFI_FILE_PROTOCOL* This) {
  Call Entry = FileCall("Delete", This);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    OpenFile* File = S.File(This, "Delete");
    if (File == nullptr) return EFI_INVALID_PARAMETER;
    Node* Target = File->Target.get();
    // The handle is closed whatever happens; a file that cannot go is kept.
    bool Refused = File->Nul || Target->Removed || Target->Parent == nullptr ||
                   !Writable(File) || File->Owner->Options().ReadOnly ||
                   (Target->Attribute & EFI_FILE_READ_ONLY) != 0 || !Target->Children.empty();
    if (!Refused) {
      MarkRemoved(Target);
      auto& Siblings = Target->Parent->Children;
      Siblings.erase(std::remove_if(Siblings.begin(), Siblings.end(),
                                    [&](auto& Item) { return Item.get() == Target; }),
                     Siblings.end());
    }
    S.CloseFile(File);
    return Refused ? EFI_WARN_DELETE_FAILURE : EFI_SUCCESS;
  });
}

EFI_STATUS ReadDirectory(OpenFile* File, UINTN* BufferSize, VOID* Buffer) {
  Node* Directory = File->Target.get();
  // Subdirectories list "." and ".." before their entries, the root does not.
  UINT64 Dots = Directory->Parent != nullptr ? 2 : 0;
  UINT64 Index = File->Position;
  if (Index >= Dots + Directory->Children.size()) {
    *BufferSize = 0;
    return EFI_SUCCESS;
  }
  const Node* Target;
  std::u16string Name;
  if (Index < Dots) {
    Target = Index == 0 ? Directory : Directory->Parent;
    Name = Index == 0 ? u"." : u"..";
  } else {
    Target = Directory->Children[Index - Dots].get();
    Name = Target->Name;
  }
  UINTN Needed = InfoSize(Name);
  if (*BufferSize < Needed) {
    *BufferSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  auto* Record = static_cast<EFI_FILE_INFO*>(Buffer);
  FillInfo(*File->Owner, Target, Name, Record);
  // "." and ".." are entries of their own, written with the directory bit alone
  // when the directory was made.
  if (Index < Dots) Record->Attribute = EFI_FILE_DIRECTORY;
  *BufferSize = Needed;
  ++File->Position;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileRead(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, VOID* Buffer) {
  Call Entry = FileCall("Read", This);
  Entry.Result = Buffer;
  if (BufferSize != nullptr) Entry.Arg = *BufferSize;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    OpenFile* File = St().File(This, "Read");
    if (File == nullptr || BufferSize == nullptr) return EFI_INVALID_PARAMETER;
    EFI_STATUS Status;
    if (File->Nul) {
      *BufferSize = 0;
      Status = EFI_SUCCESS;
    } else if (File->Target->Removed) {
      Status = EFI_DEVICE_ERROR;
    } else if (File->Target->Directory) {
      Status = ReadDirectory(File, BufferSize, Buffer);
    } else {
      const std::vector<UINT8>& Data = File->Target->Data;
      if (File->Position > Data.size()) return EFI_DEVICE_ERROR;
      UINTN Count = std::min<UINT64>(*BufferSize, Data.size() - File->Position);
      if (Count > 0 && Buffer == nullptr) return EFI_INVALID_PARAMETER;
      if (Count > 0) std::memcpy(Buffer, Data.data() + File->Position, Count);
      File->Position += Count;
      *BufferSize = Count;
      Status = EFI_SUCCESS;
    }
    Entry.Out = *BufferSize;
    return St().OddAnswer(Entry, BufferSize, Status);
  });
}

EFI_STATUS EFIAPI FileWrite(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, VOID* Buffer) {
  Call Entry = FileCall("Write", This);
  Entry.Result = Buffer;
  if (BufferSize != nullptr) Entry.Arg = *BufferSize;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    OpenFile* File = S.File(This, "Write");
    if (File == nullptr || BufferSize == nullptr) return EFI_INVALID_PARAMETER;
    if (File->Nul) {
      Entry.Out = *BufferSize;
      return EFI_SUCCESS;
    }
    Node* Target = File->Target.get();
    if (Target->Removed) return EFI_DEVICE_ERROR;
    if (Target->Directory) return EFI_UNSUPPORTED;
    if (File->Owner->Options().ReadOnly) return EFI_WRITE_PROTECTED;
    if (!Writable(File)) return EFI_ACCESS_DENIED;
    UINTN Count = *BufferSize;
    if (Count > 0 && Buffer == nullptr) return EFI_INVALID_PARAMETER;
    UINT64 End = File->Position + Count;
    UINT64 Capacity = File->Owner->Options().Capacity;
    if (Capacity != 0 && End > Target->Data.size() &&
        File->Owner->UsedBytes() + (End - Target->Data.size()) > Capacity) {
      *BufferSize = 0;
      return EFI_VOLUME_FULL;
    }
    if (End > Target->Data.size()) Target->Data.resize(End, 0);
    if (Count > 0) std::memcpy(Target->Data.data() + File->Position, Buffer, Count);
    File->Position = End;
    Target->ModificationTime = S.Clock;
    File->Written = true;
    Entry.Out = Count;
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI FileGetPosition(EFI_FILE_PROTOCOL* This, UINT64* Position) {
  Call Entry = FileCall("GetPosition", This);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    OpenFile* File = St().File(This, "GetPosition");
    if (File == nullptr || Position == nullptr) return EFI_INVALID_PARAMETER;
    if (!File->Nul) {
      if (File->Target->Removed) return EFI_DEVICE_ERROR;
      if (File->Target->Directory) return EFI_UNSUPPORTED;
    }
    *Position = File->Position;
    Entry.Out = *Position;
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI FileSetPosition(EFI_FILE_PROTOCOL* This, UINT64 Position) {
  Call Entry = FileCall("SetPosition", This);
  Entry.Arg = Position;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    OpenFile* File = St().File(This, "SetPosition");
    if (File == nullptr) return EFI_INVALID_PARAMETER;
    if (File->Nul) return EFI_SUCCESS;
    if (File->Target->Removed) return EFI_DEVICE_ERROR;
    if (File->Target->Directory) {
      // Only a rewind to the first entry is allowed on a directory.
      if (Position != 0) return EFI_UNSUPPORTED;
      File->Position = 0;
      return EFI_SUCCESS;
    }
    File->Position = Position == EFI_FILE_POSITION_END ? File->Target->Data.size() : Position;
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI FileGetInfo(EFI_FILE_PROTOCOL* This, const EFI_GUID* InformationType,
                              UINTN* BufferSize, VOID* Buffer) {
  Call Entry = FileCall("GetInfo", This);
  SetGuid(Entry, InformationType);
  Entry.Result = Buffer;
  if (BufferSize != nullptr) Entry.Arg = *BufferSize;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    OpenFile* File = St().File(This, "GetInfo");
    if (File == nullptr || InformationType == nullptr || BufferSize == nullptr) {
      return EFI_INVALID_PARAMETER;
    }
    if (!SameGuid(*InformationType, EFI_FILE_INFO_ID) || File->Nul) return EFI_UNSUPPORTED;
    Node* Target = File->Target.get();
    if (Target->Removed) return EFI_DEVICE_ERROR;
    std::u16string_view Name = Target->Parent == nullptr ? std::u16string_view() : Target->Name;
    UINTN Needed = InfoSize(Name);
    EFI_STATUS Status = EFI_SUCCESS;
    if (*BufferSize < Needed) {
      *BufferSize = Needed;
      Entry.Out = Needed;
      Status = EFI_BUFFER_TOO_SMALL;
    } else if (Buffer == nullptr) {
      Status = EFI_INVALID_PARAMETER;
    } else {
      FillInfo(*File->Owner, Target, Name, static_cast<EFI_FILE_INFO*>(Buffer));
      *BufferSize = Needed;
      Entry.Out = Needed;
    }
    return St().OddAnswer(Entry, BufferSize, Status);
  });
}

EFI_STATUS SetFileInformation(OpenFile* File, UINTN BufferSize, const EFI_FILE_INFO* Info) {
  FirmwareState& S = St();
  Node* Target = File->Target.get();
  const UINTN Minimum = EFI_FILE_INFO_HEADER_SIZE + sizeof(CHAR16);
  if (BufferSize < Minimum || Info->Size < Minimum || Info->Size > BufferSize) {
    return EFI_BAD_BUFFER_SIZE;
  }
  // The name is read only within the record's own size.
  size_t Units = (size_t(Info->Size) - EFI_FILE_INFO_HEADER_SIZE) / sizeof(CHAR16);
  std::u16string Name;
  bool Terminated = false;
  for (size_t I = 0; I < Units; ++I) {
    CHAR16 Unit;
    std::memcpy(&Unit, reinterpret_cast<const UINT8*>(Info->FileName) + I * 2, 2);
    if (Unit == 0) {
      Terminated = true;
      break;
    }
    Name.push_back(Unit);
  }
  if (!Terminated) return EFI_BAD_BUFFER_SIZE;
  if (Target->Removed) return EFI_DEVICE_ERROR;
  if (File->Owner->Options().ReadOnly) return EFI_WRITE_PROTECTED;
  if ((Info->Attribute & ~EFI_FILE_VALID_ATTR) != 0) return EFI_INVALID_PARAMETER;
  if ((Info->Attribute & EFI_FILE_DIRECTORY) != (Target->Attribute & EFI_FILE_DIRECTORY)) {
    return EFI_ACCESS_DENIED;
  }
  for (const EFI_TIME* Time : {&Info->CreateTime, &Info->LastAccessTime, &Info->ModificationTime}) {
    if (!ZeroTime(*Time) && (!ValidTime(*Time) || Time->Year < 1980)) return EFI_INVALID_PARAMETER;
  }
  bool IsRoot = Target->Parent == nullptr;
  bool Rename = !IsRoot && !SameNameIgnoringCase(Name, Target->Name);
  if (IsRoot && !Name.empty() && Name != u"\\") return EFI_ACCESS_DENIED;
  UINT64 CurrentSize =
      Target->Directory ? DirectorySize(Target, File->Owner->Options()) : Target->Data.size();
  bool Resize = Info->FileSize != CurrentSize;
  auto Changes = [&](const EFI_TIME& Given, const EFI_TIME& Held) {
    return !ZeroTime(Given) && !SameTime(Given, Held);
  };
  // The last access is the volume's own (see AccessDate): a given one is not kept.
  bool Retime = Changes(Info->CreateTime, Target->CreateTime) ||
                Changes(Info->ModificationTime, Target->ModificationTime);
  // A handle opened for reading may change the attributes and nothing else.
  if (!Writable(File) && (Rename || Resize || Retime)) return EFI_ACCESS_DENIED;
  if (Target->Directory && Resize) return EFI_ACCESS_DENIED;
  if (Rename) {
    if (Name.empty() || Name.find(u'\\') != std::u16string::npos ||
        Name.find(u'/') != std::u16string::npos) {
      return EFI_ACCESS_DENIED;
    }
    Node* Existing = Child(Target->Parent, Name);
    if (Existing != nullptr && Existing != Target) return EFI_ACCESS_DENIED;
  }
  if (Resize && Info->FileSize > CurrentSize) {
    UINT64 Capacity = File->Owner->Options().Capacity;
    if (Capacity != 0 && File->Owner->UsedBytes() + (Info->FileSize - CurrentSize) > Capacity) {
      return EFI_VOLUME_FULL;
    }
  }
  if (Rename) Target->Name = Name;
  if (Resize) {
    Target->Data.resize(size_t(Info->FileSize), 0);
    Target->ModificationTime = S.Clock;
  }
  if (!ZeroTime(Info->CreateTime)) {
    Target->CreateTime = StoredFatTime(Info->CreateTime, Target->CreateTime, false);
  }
  if (!ZeroTime(Info->ModificationTime)) {
    Target->ModificationTime = StoredFatTime(Info->ModificationTime, Target->ModificationTime, true);
  }
  if (!IsRoot) Target->Attribute = Info->Attribute;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileSetInfo(EFI_FILE_PROTOCOL* This, const EFI_GUID* InformationType,
                              UINTN BufferSize, VOID* Buffer) {
  Call Entry = FileCall("SetInfo", This);
  SetGuid(Entry, InformationType);
  Entry.Arg = BufferSize;
  Entry.Result = Buffer;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    OpenFile* File = St().File(This, "SetInfo");
    if (File == nullptr || InformationType == nullptr || Buffer == nullptr) {
      return EFI_INVALID_PARAMETER;
    }
    if (!SameGuid(*InformationType, EFI_FILE_INFO_ID) || File->Nul) return EFI_UNSUPPORTED;
    return SetFileInformation(File, BufferSize, static_cast<const EFI_FILE_INFO*>(Buffer));
  });
}

EFI_STATUS EFIAPI FileFlush(EFI_FILE_PROTOCOL* This) {
  Call Entry = FileCall("Flush", This);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    OpenFile* File = St().File(This, "Flush");
    if (File == nullptr) return EFI_INVALID_PARAMETER;
    if (File->Nul) return EFI_SUCCESS;
    if (File->Target->Removed) return EFI_DEVICE_ERROR;
    if (File->Owner->Options().ReadOnly) return EFI_WRITE_PROTECTED;
    if (!Writable(File)) return EFI_ACCESS_DENIED;
    MarkArchived(File);
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI FsOpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* This, EFI_FILE_PROTOCOL** Root) {
  Call Entry = NewCall("OpenVolume", This);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    Volume* Owner = nullptr;
    for (auto& Item : S.Volumes) {
      if (Item->FileSystem() == This) Owner = Item.get();
    }
    if (Owner == nullptr) {
      S.Fault("OpenVolume on an unknown file system interface");
      return EFI_INVALID_PARAMETER;
    }
    if (Root == nullptr) return EFI_INVALID_PARAMETER;
    UINT64 Mode = EFI_FILE_MODE_READ | (Owner->Options().ReadOnly ? 0 : EFI_FILE_MODE_WRITE);
    *Root = S.NewFile(Owner, S.RootOf(*Owner), Mode);
    Entry.Result = *Root;
    return EFI_SUCCESS;
  });
}

}  // namespace

void InitFileProtocol(EFI_FILE_PROTOCOL& Protocol, bool) {
  Protocol.Revision = EFI_FILE_PROTOCOL_REVISION;
  Protocol.Open = FileOpen;
  Protocol.Close = FileClose;
  Protocol.Delete = FileDelete;
  Protocol.Read = FileRead;
  Protocol.Write = FileWrite;
  Protocol.GetPosition = FileGetPosition;
  Protocol.SetPosition = FileSetPosition;
  Protocol.GetInfo = FileGetInfo;
  Protocol.SetInfo = FileSetInfo;
  Protocol.Flush = FileFlush;
}

void InitFileSystem(Volume& Owner) {
  Owner.FileSystem()->Revision = 0x00010000;
  Owner.FileSystem()->OpenVolume = FsOpenVolume;
}

// ---------------------------------------------------------------------------
// The firmware's volume API

Volume& Firmware::AddVolume(VolumeOptions Options) {
  FirmwareState& S = *State_;
  std::unique_ptr<Volume> Made(new Volume);
  size_t Index = S.Volumes.size();
  Made->Index_ = Index;
  if (Options.MapName.empty()) Options.MapName = Widen("FS" + std::to_string(Index) + ":");
  if (Options.LegacyMapName.empty()) {
    Options.LegacyMapName = Widen("fs" + std::to_string(Index) + ":");
  }
  if (Options.DevicePath.empty()) {
    Options.DevicePath = DevicePathBuilder()
                             .Acpi(0x0A0341D0, 0)
                             .Pci(UINT8(Index + 1), 0)
                             .HardDrive(1)
                             .End()
                             .Bytes();
  }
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
  S.Volumes.push_back(std::move(Made));
  return *S.Volumes.back();
}

Volume& Firmware::VolumeAt(size_t Index) {
  if (Index >= State_->Volumes.size()) Die("VolumeAt past the last volume");
  return *State_->Volumes[Index];
}

size_t Firmware::VolumeCount() const { return State_->Volumes.size(); }

size_t Firmware::OpenFileHandles() const { return State_->Files.size(); }

void Firmware::SetClock(const EFI_TIME& Now) { State_->Clock = Now; }

}  // namespace sim
