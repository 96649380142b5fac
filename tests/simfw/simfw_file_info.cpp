// The information members of the simulated EFI_FILE_PROTOCOL: GetInfo, and
// SetInfo with the FAT driver's rules for renames, sizes, attributes and times.
#include <cstring>

#include "simfw/simfw_internal.h"

namespace sim {

namespace {

// Where a new name puts the entry, as OVMF's driver reads it: a name from the
// volume's root when it starts with '\\', else from the entry's directory, with
// "." and ".." taken as they come; a name ending in '\\' is refused. The
// directories on the way must exist, the last component must be free, and a
// directory never goes below itself.
EFI_STATUS NewPlace(Node* Target, std::u16string* Name, Node** Parent) {
  if (Name->empty()) return EFI_ACCESS_DENIED;
  if (Name->back() == u'\\') return EFI_INVALID_PARAMETER;
  Node* At = Target->Parent;
  if ((*Name)[0] == u'\\') {
    while (At->Parent != nullptr) At = At->Parent;
  }
  std::vector<std::u16string> Parts = SplitPath(*Name);
  if (Parts.empty()) return EFI_ACCESS_DENIED;
  for (size_t I = 0; I + 1 < Parts.size(); ++I) {
    if (Parts[I] == u".") continue;
    if (Parts[I] == u"..") {
      if (At->Parent == nullptr) return EFI_NOT_FOUND;
      At = At->Parent;
      continue;
    }
    At = Child(At, Parts[I]);
    if (At == nullptr || !At->Directory) return EFI_NOT_FOUND;
  }
  const std::u16string& Last = Parts.back();
  if (Last == u"." || Last == u"..") return EFI_ACCESS_DENIED;
  for (Node* Up = At; Up != nullptr; Up = Up->Parent) {
    if (Up == Target) return EFI_ACCESS_DENIED;
  }
  Node* Existing = Child(At, Last);
  if (Existing != nullptr && Existing != Target) return EFI_ACCESS_DENIED;
  *Name = Last;
  *Parent = At;
  return EFI_SUCCESS;
}

// Gives the entry its new name in its new directory.
void Move(Node* Target, const std::u16string& Name, Node* Parent) {
  Target->Name = Name;
  if (Parent == Target->Parent) return;
  auto& Siblings = Target->Parent->Children;
  for (auto Item = Siblings.begin(); Item != Siblings.end(); ++Item) {
    if (Item->get() != Target) continue;
    std::shared_ptr<Node> Kept = *Item;
    Siblings.erase(Item);
    Parent->Children.push_back(Kept);
    Target->Parent = Parent;
    return;
  }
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
  // U-Boot answers new attributes and names on write-protected media as on
  // any other (seen on the emulator).
  if (File->Owner->Options().ReadOnly && !UBoot(*File->Owner)) return EFI_WRITE_PROTECTED;
  if ((Info->Attribute & ~EFI_FILE_VALID_ATTR) != 0) return EFI_INVALID_PARAMETER;
  if ((Info->Attribute & EFI_FILE_DIRECTORY) != (Target->Attribute & EFI_FILE_DIRECTORY)) {
    return EFI_ACCESS_DENIED;
  }
  // U-Boot keeps neither attributes nor times, and looks at no time given.
  bool KeepsAttributesAndTimes = !UBoot(*File->Owner);
  for (const EFI_TIME* Time : {&Info->CreateTime, &Info->LastAccessTime, &Info->ModificationTime}) {
    if (KeepsAttributesAndTimes && !ZeroTime(*Time) && (!ValidTime(*Time) || Time->Year < 1980)) {
      return EFI_INVALID_PARAMETER;
    }
  }
  bool IsRoot = Target->Parent == nullptr;
  bool Rename = !IsRoot && !SameNameIgnoringCase(Name, Target->Name);
  if (IsRoot && !Name.empty() && Name != u"\\") return EFI_ACCESS_DENIED;
  // The size as GetInfo reports it (U-Boot gives a directory none).
  UINT64 CurrentSize = !Target->Directory      ? Target->Data.size()
                       : UBoot(*File->Owner) ? 0
                                             : DirectorySize(Target, File->Owner->Options());
  bool Resize = Info->FileSize != CurrentSize;
  // A new size there was never seen; it is taken as refused.
  if (File->Owner->Options().ReadOnly && Resize) return EFI_WRITE_PROTECTED;
  auto Changes = [&](const EFI_TIME& Given, const EFI_TIME& Held) {
    return !ZeroTime(Given) && !SameTime(Given, Held);
  };
  // The last access is the volume's own (see AccessDate): a given one is not kept.
  bool Retime = KeepsAttributesAndTimes && (Changes(Info->CreateTime, Target->CreateTime) ||
                                            Changes(Info->ModificationTime, Target->ModificationTime));
  // A handle opened for reading may change the attributes and nothing else.
  if (!Writable(File) && (Rename || Resize || Retime)) return EFI_ACCESS_DENIED;
  if (Target->Directory && Resize) return EFI_ACCESS_DENIED;
  // U-Boot's file protocol renames nothing, not even to another case.
  if (!IsRoot && UBoot(*File->Owner) && Name != Target->Name) return EFI_ACCESS_DENIED;
  Node* NewParent = Target->Parent;
  if (Rename) {
    EFI_STATUS Found = NewPlace(Target, &Name, &NewParent);
    if (Found != EFI_SUCCESS) return Found;
  }
  if (Resize && Info->FileSize > CurrentSize) {
    UINT64 Capacity = File->Owner->Options().Capacity;
    if (Capacity != 0 && File->Owner->UsedBytes() + (Info->FileSize - CurrentSize) > Capacity) {
      return EFI_VOLUME_FULL;
    }
  }
  if (Rename) Move(Target, Name, NewParent);
  if (Resize) {
    Target->Data.resize(size_t(Info->FileSize), 0);
    Target->ModificationTime = S.Clock;
    if (UBoot(*File->Owner)) Target->OnDisk = Target->Data;
  }
  if (!KeepsAttributesAndTimes) return EFI_SUCCESS;
  if (!ZeroTime(Info->CreateTime)) {
    Target->CreateTime = StoredFatTime(Info->CreateTime, Target->CreateTime, false);
  }
  if (!ZeroTime(Info->ModificationTime)) {
    Target->ModificationTime = StoredFatTime(Info->ModificationTime, Target->ModificationTime, true);
  }
  if (!IsRoot) Target->Attribute = Info->Attribute;
  return EFI_SUCCESS;
}

}  // namespace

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
    // The NUL file has no owning volume, so it must leave here, before Owner is used.
    if (!SameGuid(*InformationType, EFI_FILE_INFO_ID) || File->Nul) return EFI_UNSUPPORTED;
    Node* Target = File->Target.get();
    if (Target->Removed) return EFI_DEVICE_ERROR;
    std::u16string_view Name = Target->Parent == nullptr ? std::u16string_view() : Target->Name;
    UINTN Needed = InfoSize(Name);
    EFI_STATUS Status = EFI_SUCCESS;
    // The size is tested before the buffer, so the usual first call with size 0 and a null buffer
    // learns the size needed instead of being refused.
    if (*BufferSize < Needed) {
      *BufferSize = Needed;
      Entry.Out = Needed;
      Status = EFI_BUFFER_TOO_SMALL;
    } else if (Buffer == nullptr) {
      Status = EFI_INVALID_PARAMETER;
    } else {
      FillInfo(*File->Owner, Target, Name, static_cast<EFI_FILE_INFO*>(Buffer), false);
      *BufferSize = Needed;
      Entry.Out = Needed;
    }
    // A queued answer replaces the status and size only after the normal work is done; the early
    // returns above do not reach it.
    return St().OddAnswer(Entry, BufferSize, Status);
  });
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

}  // namespace sim
