// The simulated EFI_FILE_PROTOCOL: the open handles, opens by name with the file
// protocol's rules, and the members for data, positions, deletion and flushing
// (the information members are in simfw_file_info.cpp).
#include <cstdio>
#include <cstring>

#include "simfw/simfw_internal.h"

namespace sim {

// The map is keyed by the address of the Protocol member inside each OpenFile. Handle is only
// compared, not followed, so a closed or made-up pointer can be passed in: it is reported through
// Fault and gives null, which the protocol members turn into EFI_INVALID_PARAMETER.
OpenFile* FirmwareState::File(const void* Handle, const char* Member) {
  auto Found = Files.find(Handle);
  if (Found != Files.end()) return Found->second;
  char Text[128];
  std::snprintf(Text, sizeof Text, "File.%s on %p, which is no open file handle", Member, Handle);
  Fault(Text);
  return nullptr;
}

// The caller gets the address of the embedded Protocol, while the OpenFile around it stays on the
// heap until CloseFile. Sharing ownership of Target keeps the node alive for this handle after
// another handle has deleted the file, so the members can still test Removed. The count raised
// here is lowered in CloseFile.
EFI_FILE_PROTOCOL* FirmwareState::NewFile(Volume* Owner, std::shared_ptr<Node> Target,
                                          UINT64 Mode) {
  auto* File = new OpenFile;
  InitFileProtocol(File->Protocol, false);
  File->Owner = Owner;
  File->Target = std::move(Target);
  // The create bit matters only while opening, so what stays is read or read and write.
  File->Mode = Mode & ~EFI_FILE_MODE_CREATE;
  Files[&File->Protocol] = File;
  ++Owner->OpenHandles_;
  return &File->Protocol;
}

// Neither Owner nor Target is set for such a handle, so each member must test Nul before it
// follows one of them.
EFI_FILE_PROTOCOL* FirmwareState::NewNulFile() {
  auto* File = new OpenFile;
  InitFileProtocol(File->Protocol, true);
  File->Nul = true;
  File->Mode = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  Files[&File->Protocol] = File;
  return &File->Protocol;
}

// MarkArchived comes first because it needs the live handle. Afterwards neither File nor its
// Protocol may be touched, so callers take what they need from it before this call.
void FirmwareState::CloseFile(OpenFile* File) {
  MarkArchived(File);
  Files.erase(&File->Protocol);
  if (File->Owner != nullptr) --File->Owner->OpenHandles_;
  // Freed at once, so that a use after close is a use after free.
  delete File;
}

// Checks the arguments first, then walks the name part by part from Start. *NewHandle is set only
// on success.
EFI_STATUS FirmwareState::OpenFrom(Volume& Owner, Node* Start, std::u16string_view Name,
                                   UINT64 Mode, UINT64 Attributes,
                                   EFI_FILE_PROTOCOL** NewHandle) {
  const UINT64 Read = EFI_FILE_MODE_READ;
  const UINT64 ReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  // Write without read, and create without write, are refused along with unknown bits.
  if (Mode != Read && Mode != ReadWrite && Mode != (ReadWrite | EFI_FILE_MODE_CREATE)) {
    return EFI_INVALID_PARAMETER;
  }
  bool Create = (Mode & EFI_FILE_MODE_CREATE) != 0;
  // Attributes count only for a create; for other modes they are ignored, even if invalid.
  if (Create && (Attributes & ~EFI_FILE_VALID_ATTR) != 0) return EFI_INVALID_PARAMETER;
  const VolumeOptions& Options = Owner.Options();
  // The limit applies to the whole name as passed, separators included, not to each part. A limit
  // of 0 means none.
  if (Options.NameLimit != 0 && Name.size() > Options.NameLimit) return Options.NameLimitStatus;
  // U-Boot opens an existing file for writing on write-protected media too
  // (its writes fail then), and finds no name to create there.
  const bool UBootDriver = Options.Driver == FatDriver::UBoot;
  if ((Mode & EFI_FILE_MODE_WRITE) != 0 && Options.ReadOnly && !UBootDriver) {
    return EFI_WRITE_PROTECTED;
  }

  Node* At = Start;
  // A leading separator makes the name absolute, so it works even when Start is a plain file; a
  // relative name from a plain file fails just below.
  if (!Name.empty() && (Name[0] == u'\\' || Name[0] == u'/')) At = Owner.Root_.get();
  if (!At->Directory) return EFI_NOT_FOUND;
  std::vector<std::u16string> Parts = SplitPath(Name);
  // With no parts the loop does not run, and the starting node itself is opened.
  for (size_t I = 0; I < Parts.size(); ++I) {
    const std::u16string& Part = Parts[I];
    bool Last = I + 1 == Parts.size();
    // Reached when an earlier part named a file: "file\." fails here too, since the test comes
    // before the one for ".".
    if (!At->Directory) return EFI_NOT_FOUND;
    if (Part == u".") continue;
    if (Part == u"..") {
      // Going above the root is an error; the walk does not stay at the root.
      if (At->Parent == nullptr) return EFI_NOT_FOUND;
      At = At->Parent;
      continue;
    }
    Node* Next = Child(At, Part);
    // Tested before the create branch, so a create cannot add a second node under the name of an
    // unreadable one.
    if (Next != nullptr && Unreadable(Owner, Next)) return EFI_NOT_FOUND;
    if (Next == nullptr) {
      // Only the last part can be created: for "a\b" with "a" missing, the open fails and nothing
      // is made.
      if (!Last || !Create || (UBootDriver && Options.ReadOnly)) return EFI_NOT_FOUND;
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
      // Leaving here skips the read-only test below, so a file created with EFI_FILE_READ_ONLY
      // still gets its read and write handle.
      return EFI_SUCCESS;
    }
    At = Next;
  }
  // U-Boot's driver does not look at the read-only attribute.
  if ((Mode & EFI_FILE_MODE_WRITE) != 0 && (At->Attribute & EFI_FILE_READ_ONLY) != 0 &&
      !UBoot(Owner)) {
    return EFI_ACCESS_DENIED;
  }
  // Opening for reading is enough to move the access date, on a read-only volume too.
  At->LastAccessTime = AccessDate(Clock);
  *NewHandle = NewFile(&Owner, SharedOf(At, Owner.Root_), Mode);
  return EFI_SUCCESS;
}

namespace {

// Entry is captured by reference, so the body can still fill in its results; the other members
// work the same way.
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
    // On failure *NewHandle was not written, so it must not be read.
    if (!EFI_ERROR(Status)) Entry.Result = *NewHandle;
    return Status;
  });
}

// Removed is not tested, so a handle whose file was deleted through another one can still be
// closed.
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
    // Null for a Nul handle, which is why the Nul test must stay first in the chain below.
    Node* Target = File->Target.get();
    // The handle is closed whatever happens; a file that cannot go is kept.
    bool Refused = File->Nul || Target->Removed || Target->Parent == nullptr ||
                   !Writable(File) || File->Owner->Options().ReadOnly ||
                   (Target->Attribute & EFI_FILE_READ_ONLY) != 0 || !Target->Children.empty();
    if (!Refused) {
      // Must come before CloseFile, which drops this handle's reference and may free the node.
      Unlink(Target);
    }
    S.CloseFile(File);
    // This status is a warning, so EFI_ERROR is false for it; a caller has to compare with
    // EFI_SUCCESS to notice that the file was kept.
    return Refused ? EFI_WARN_DELETE_FAILURE : EFI_SUCCESS;
  });
}

// Returns one entry per call, with Position counting entries instead of bytes. In a subdirectory
// with 3 children, positions 0 and 1 give "." and "..", 2 to 4 the children, and 5 the end,
// reported as success with size 0.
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
  // Position stays put, so a retry with a larger buffer gets the same entry. As this precedes the
  // null check, a size of 0 with a null buffer asks for the size needed.
  if (*BufferSize < Needed) {
    *BufferSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  auto* Record = static_cast<EFI_FILE_INFO*>(Buffer);
  FillInfo(*File->Owner, Target, Name, Record, true);
  // "." and ".." are entries of their own, written when the directory was made:
  // with the directory bit alone by OVMF, with the archive bit too by U-Boot.
  if (Index < Dots) {
    Record->Attribute = EFI_FILE_DIRECTORY | (UBoot(*File->Owner) ? EFI_FILE_ARCHIVE : 0);
  }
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
      // Only a position beyond the end is an error. Exactly at the end, Rest is 0 and the read
      // succeeds with no bytes.
      if (File->Position > Data.size()) return EFI_DEVICE_ERROR;
      UINT64 Rest = Data.size() - File->Position;
      // U-Boot's driver takes a size of 0 as "the rest of the file", whatever
      // room the buffer has.
      UINTN Count = *BufferSize == 0 && UBoot(*File->Owner) ? Rest : std::min<UINT64>(*BufferSize, Rest);
      if (Count > 0 && Buffer == nullptr) return EFI_INVALID_PARAMETER;
      if (Count > 0) std::memcpy(Buffer, Data.data() + File->Position, Count);
      // With 10 bytes of data, position 8 and a size of 4, Count is 2 and the position becomes 10.
      File->Position += Count;
      *BufferSize = Count;
      Status = EFI_SUCCESS;
    }
    Entry.Out = *BufferSize;
    // OddAnswer has the last word on the status, except for the early returns above.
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
    // Accepts everything and stores nothing: *BufferSize is left as given, so the write looks
    // complete.
    if (File->Nul) {
      Entry.Out = *BufferSize;
      return EFI_SUCCESS;
    }
    Node* Target = File->Target.get();
    if (Target->Removed) return EFI_DEVICE_ERROR;
    if (Target->Directory) return EFI_UNSUPPORTED;
    const bool UBootDriver = UBoot(*File->Owner);
    if (File->Owner->Options().ReadOnly) {
      *BufferSize = 0;
      return UBootDriver ? EFI_DEVICE_ERROR : EFI_WRITE_PROTECTED;
    }
    if (!Writable(File)) return EFI_ACCESS_DENIED;
    UINTN Count = *BufferSize;
    // U-Boot refuses a null buffer even for no bytes.
    if ((Count > 0 || UBootDriver) && Buffer == nullptr) return EFI_INVALID_PARAMETER;
    // For U-Boot a write also sets the end of the file. Writing 3 bytes at position 2 of a 10-byte
    // file leaves 5 bytes there, but 10 with another driver.
    bool EndsFile = UBootDriver && Count > 0;
    if (UBootDriver && File->Position > Target->Data.size()) {
      *BufferSize = 0;
      return EFI_DEVICE_ERROR;
    }
    UINT64 End = File->Position + Count;
    UINT64 Capacity = File->Owner->Options().Capacity;
    // Only growth is charged against the capacity, so overwriting existing bytes works on a full
    // volume. A capacity of 0 means no limit.
    if (Capacity != 0 && End > Target->Data.size() &&
        File->Owner->UsedBytes() + (End - Target->Data.size()) > Capacity) {
      *BufferSize = 0;
      return UBootDriver ? EFI_DEVICE_ERROR : EFI_VOLUME_FULL;
    }
    // Has to precede the copy, which needs the room. A gap is filled with zeros: 4 bytes at
    // position 20 of a 10-byte file make it 24 long, with bytes 10 to 19 zero.
    if (End > Target->Data.size() || EndsFile) Target->Data.resize(End, 0);
    if (Count > 0) std::memcpy(Target->Data.data() + File->Position, Buffer, Count);
    File->Position = End;
    Target->ModificationTime = S.Clock;
    File->Written = true;
    if (UBootDriver) Target->OnDisk = Target->Data;
    Entry.Out = Count;
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI FileGetPosition(EFI_FILE_PROTOCOL* This, UINT64* Position) {
  Call Entry = FileCall("GetPosition", This);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    OpenFile* File = St().File(This, "GetPosition");
    if (File == nullptr || Position == nullptr) return EFI_INVALID_PARAMETER;
    // A Nul handle has no Target to test, and its position does not move, as reads, writes and
    // SetPosition leave it alone.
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
    // A position past the end is accepted here; a later read then fails, and a write fails with
    // U-Boot's driver or fills the gap.
    File->Position = Position == EFI_FILE_POSITION_END ? File->Target->Data.size() : Position;
    return EFI_SUCCESS;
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
    // The same step as in CloseFile, but the handle stays open.
    MarkArchived(File);
    return EFI_SUCCESS;
  });
}

}  // namespace

// Ordinary and Nul handles share these functions, which tell them apart by the Nul field of the
// OpenFile they look up.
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

}  // namespace sim
