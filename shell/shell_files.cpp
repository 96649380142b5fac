#include "shell/shell_files.h"

#include "base/base.h"
#include "base/firmware.h"
#include "shell/file_ops.h"
#include "shell/shell_context.h"

namespace rt {

namespace {

// What the operations report when discovery found no complete pair of shell
// interfaces, so that the file-operation table is empty: the name may well
// exist, there is just no way to reach it (or close what an open gave). Kept
// apart from EFI_NOT_FOUND, which NameIsFile gives for a directory.
constexpr EFI_STATUS NoShellStatus = EFI_UNSUPPORTED;

constexpr UINTN PathNodeHeaderSize = sizeof(EFI_DEVICE_PATH_PROTOCOL);

UINTN NodeLength(const EFI_DEVICE_PATH_PROTOCOL* Node) { return ReadUnaligned16(Node->Length); }

BOOLEAN IsFilePathNode(const EFI_DEVICE_PATH_PROTOCOL* Node) {
  return Node->Type == MEDIA_DEVICE_PATH && Node->SubType == MEDIA_FILEPATH_DP ? TRUE : FALSE;
}

// The node's path name when its terminator lies within the node, else null: a
// name is never read past the node that holds it.
CHAR16* FilePathNodeName(EFI_DEVICE_PATH_PROTOCOL* Node) {
  UINT8* Name = reinterpret_cast<UINT8*>(Node) + PathNodeHeaderSize;
  UINTN Units = (NodeLength(Node) - PathNodeHeaderSize) / sizeof(CHAR16);
  for (UINTN Index = 0; Index < Units; ++Index) {
    if (ReadUnaligned16(Name + Index * sizeof(CHAR16)) == 0) return reinterpret_cast<CHAR16*>(Name);
  }
  return nullptr;
}

// An open that answers success without a handle leaves nothing to use or to
// close: that is a device error, not an open file. Out of line: three opens
// check their handle.
[[gnu::noinline]] EFI_STATUS HandleGiven(EFI_STATUS Status, const VOID* Handle) {
  return !EFI_ERROR(Status) && Handle == nullptr ? EFI_DEVICE_ERROR : Status;
}

BOOLEAN IsNulDevice(const CHAR16* FileName) {
  return StrCompare16(FileName, u"NUL") == 0 ? TRUE : FALSE;
}

// Replaces the whole Attribute field of an open file's information.
EFI_STATUS ApplyAttributes(SHELL_FILE_HANDLE FileHandle, UINT64 Attributes) {
  EFI_FILE_INFO* Info = FileOpTable.GetFileInfo(FileHandle);
  if (Info == nullptr) return EFI_DEVICE_ERROR;
  Info->Attribute = Attributes;
  EFI_STATUS Status = FileOpTable.SetFileInfo(FileHandle, Info);
  (void)PoolFree(Info);
  return Status;
}

EFI_STATUS OpenWithCurrentShell(const CHAR16* FileName, SHELL_FILE_HANDLE* FileHandle,
                                UINT64 OpenMode, UINT64 Attributes) {
  BOOLEAN Create = (OpenMode & EFI_FILE_MODE_CREATE) != 0 ? TRUE : FALSE;
  if (Create && (Attributes & EFI_FILE_DIRECTORY) != 0) {
    return CreateDirectory(FileName, FileHandle);
  }

  EFI_STATUS Status = ShellContext.ShellProtocol->OpenFileByName(FileName, FileHandle, OpenMode);
  Status = HandleGiven(Status, *FileHandle);
  if (EFI_ERROR(Status) || !Create || IsNulDevice(FileName)) return Status;
  // The handle stays stored whatever this gives; the caller closes it on failure.
  return ApplyAttributes(*FileHandle, Attributes);
}

EFI_STATUS OpenWithLegacyShell(const CHAR16* FileName, SHELL_FILE_HANDLE* FileHandle,
                               UINT64 OpenMode, UINT64 Attributes) {
  // The path belongs to the legacy environment and is not freed here.
  EFI_DEVICE_PATH_PROTOCOL* DevicePath =
      ShellContext.LegacyEnvironment->NameToPath(const_cast<CHAR16*>(FileName));
  if (DevicePath == nullptr) return EFI_DEVICE_ERROR;
  EFI_DEVICE_PATH_PROTOCOL* Remaining = DevicePath;
  EFI_HANDLE DeviceHandle = nullptr;
  return OpenByDevicePath(&Remaining, &DeviceHandle, FileHandle, OpenMode, Attributes);
}

}  // namespace

EFI_DEVICE_PATH_PROTOCOL* NextPathNode(const EFI_DEVICE_PATH_PROTOCOL* Node) {
  const UINT8* Next = reinterpret_cast<const UINT8*>(Node) + NodeLength(Node);
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(const_cast<UINT8*>(Next));
}

BOOLEAN IsEndPathNode(const EFI_DEVICE_PATH_PROTOCOL* Node) {
  return Node->Type == END_DEVICE_PATH_TYPE && Node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE
             ? TRUE
             : FALSE;
}

EFI_STATUS OpenByName(const CHAR16* FileName, SHELL_FILE_HANDLE* FileHandle, UINT64 OpenMode,
                      UINT64 Attributes) {
  if (FileName == nullptr || FileHandle == nullptr) return EFI_INVALID_PARAMETER;
  *FileHandle = nullptr;
  if (!FileOpTableFilled()) return NoShellStatus;
  if (ShellContext.ShellProtocol != nullptr) {
    return OpenWithCurrentShell(FileName, FileHandle, OpenMode, Attributes);
  }
  if (ShellContext.LegacyEnvironment != nullptr) {
    return OpenWithLegacyShell(FileName, FileHandle, OpenMode, Attributes);
  }
  return NoShellStatus;
}

EFI_STATUS OpenByDevicePath(EFI_DEVICE_PATH_PROTOCOL** DevicePath, EFI_HANDLE* DeviceHandle,
                            SHELL_FILE_HANDLE* FileHandle, UINT64 OpenMode, UINT64 Attributes) {
  if (DevicePath == nullptr || DeviceHandle == nullptr || FileHandle == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_BOOT_SERVICES* BootServices = FirmwareContext.BootServices;
  EFI_STATUS Status = BootServices->LocateDevicePath(&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID,
                                                     DevicePath, DeviceHandle);
  if (EFI_ERROR(Status)) return Status;

  // Opened for the walk and deliberately left open: GET_PROTOCOL holds nothing.
  VOID* Found = nullptr;
  Status = BootServices->OpenProtocol(*DeviceHandle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &Found,
                                      FirmwareContext.ImageHandle, nullptr,
                                      EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  if (EFI_ERROR(Status)) return Status;
  // Installed without an interface: there is no file system to open.
  if (Found == nullptr) return EFI_UNSUPPORTED;
  auto* FileSystem = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*>(Found);

  EFI_FILE_PROTOCOL* Current = nullptr;
  Status = FileSystem->OpenVolume(FileSystem, &Current);
  Status = HandleGiven(Status, Current);
  if (EFI_ERROR(Status)) return Status;

  // Each level opens relative to the one before and closes it, so only the
  // last handle stays open.
  while (!IsEndPathNode(*DevicePath)) {
    EFI_DEVICE_PATH_PROTOCOL* Node = *DevicePath;
    // A node shorter than its header would never advance the walk.
    CHAR16* Name = nullptr;
    if (NodeLength(Node) >= PathNodeHeaderSize && IsFilePathNode(Node)) {
      Name = FilePathNodeName(Node);
    }
    if (Name == nullptr) {
      (void)Current->Close(Current);
      return EFI_INVALID_PARAMETER;
    }

    EFI_FILE_PROTOCOL* Parent = Current;
    EFI_FILE_PROTOCOL* Child = nullptr;
    Status = Parent->Open(Parent, &Child, Name, OpenMode & ~EFI_FILE_MODE_CREATE, 0);
    if (EFI_ERROR(Status) && (OpenMode & EFI_FILE_MODE_CREATE) != 0) {
      // Missing levels are created too, with the final level's attributes.
      Status = Parent->Open(Parent, &Child, Name, OpenMode, Attributes);
    }
    Status = HandleGiven(Status, Child);
    (void)Parent->Close(Parent);
    if (EFI_ERROR(Status)) return Status;

    Current = Child;
    *DevicePath = NextPathNode(Node);
  }
  *FileHandle = Current;
  return EFI_SUCCESS;
}

EFI_STATUS CreateDirectory(const CHAR16* FileName, SHELL_FILE_HANDLE* FileHandle) {
  if (FileName == nullptr || FileHandle == nullptr) return EFI_INVALID_PARAMETER;
  *FileHandle = nullptr;
  if (ShellContext.ShellProtocol == nullptr || !FileOpTableFilled()) return NoShellStatus;
  EFI_STATUS Status =
      ShellContext.ShellProtocol->CreateFile(FileName, EFI_FILE_DIRECTORY, FileHandle);
  return HandleGiven(Status, *FileHandle);
}

EFI_STATUS NameIsFile(const CHAR16* FileName) {
  SHELL_FILE_HANDLE Handle = nullptr;
  EFI_STATUS Status = OpenByName(FileName, &Handle, EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(Status)) return Status;
  // Information that cannot be read counts as a file.
  EFI_STATUS Directory = HandleIsDirectory(Handle);
  (void)FileOpTable.CloseFile(Handle);
  return Directory == EFI_SUCCESS ? EFI_NOT_FOUND : EFI_SUCCESS;
}

const CHAR16* GetShellVariable(const CHAR16* Name) {
  if (ShellContext.ShellProtocol != nullptr) return ShellContext.ShellProtocol->GetEnv(Name);
  if (ShellContext.LegacyEnvironment != nullptr) {
    return ShellContext.LegacyEnvironment->GetEnv(const_cast<CHAR16*>(Name));
  }
  return nullptr;
}

}  // namespace rt
