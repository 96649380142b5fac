/*
 * Puts file access behind one table of function pointers, FileOpTable, so that callers work the
 * same with or without a shell protocol. FillFileOpTable chooses the flavour: the protocol's own
 * members, or the wrappers here that call the handle's EFI_FILE_PROTOCOL members. The table starts
 * out zero, so it must be filled before a call goes through it. ReadFileInfo serves the wrappers
 * and the directory test alike.
 */
#include "shell/file_ops.h"

#include "base/firmware.h"

namespace rt {

constinit FileOperations FileOpTable = {};

// One member can stand for the whole table because FillFileOpTable assigns all of them together.
BOOLEAN FileOpTableFilled() { return FileOpTable.CloseFile != nullptr ? TRUE : FALSE; }

// The record comes from the pool and belongs to the caller, who releases it with PoolFree; null
// means no handle, no memory or a failed query.
EFI_FILE_INFO* ReadFileInfo(SHELL_FILE_HANDLE FileHandle) {
  if (FileHandle == nullptr) return nullptr;
  // With Size 0 and no buffer the first GetInfo only reports the bytes needed, which the second
  // call then fills.
  UINTN Size = 0;
  // Anything but "too small" (success included) leaves nothing to size; a size
  // below the record's fixed part could not hold the fields its users read.
  if (FileHandle->GetInfo(FileHandle, &EFI_FILE_INFO_ID, &Size, nullptr) != EFI_BUFFER_TOO_SMALL ||
      Size < EFI_FILE_INFO_HEADER_SIZE) {
    return nullptr;
  }
  auto* Info = static_cast<EFI_FILE_INFO*>(PoolAllocateZeroed(Size));
  if (Info == nullptr) return nullptr;
  if (EFI_ERROR(FileHandle->GetInfo(FileHandle, &EFI_FILE_INFO_ID, &Size, Info))) {
    (void)PoolFree(Info);
    return nullptr;
  }
  return Info;
}

// EFI_SUCCESS means a directory, EFI_NOT_FOUND any other file, and EFI_INVALID_PARAMETER that no
// record could be read.
EFI_STATUS HandleIsDirectory(SHELL_FILE_HANDLE FileHandle) {
  EFI_FILE_INFO* Info = ReadFileInfo(FileHandle);
  if (Info == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = (Info->Attribute & EFI_FILE_DIRECTORY) != 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
  (void)PoolFree(Info);
  return Status;
}

namespace {

// The EFI_FILE_PROTOCOL flavour: each passes the member's status on unchanged.
EFI_FILE_INFO* EFIAPI FileGetInfo(SHELL_FILE_HANDLE Handle) { return ReadFileInfo(Handle); }

EFI_STATUS EFIAPI FileSetInfo(SHELL_FILE_HANDLE Handle, const EFI_FILE_INFO* Info) {
  // The record gives its own length in Size, so the caller must set that field before the call.
  return Handle->SetInfo(Handle, &EFI_FILE_INFO_ID, UINTN(Info->Size),
                         const_cast<EFI_FILE_INFO*>(Info));
}

EFI_STATUS EFIAPI FileRead(SHELL_FILE_HANDLE Handle, UINTN* Size, VOID* Buffer) {
  return Handle->Read(Handle, Size, Buffer);
}

EFI_STATUS EFIAPI FileWrite(SHELL_FILE_HANDLE Handle, UINTN* Size, VOID* Buffer) {
  return Handle->Write(Handle, Size, Buffer);
}

EFI_STATUS EFIAPI FileClose(SHELL_FILE_HANDLE Handle) { return Handle->Close(Handle); }

EFI_STATUS EFIAPI FileDelete(SHELL_FILE_HANDLE Handle) { return Handle->Delete(Handle); }

EFI_STATUS EFIAPI FileGetPosition(SHELL_FILE_HANDLE Handle, UINT64* Position) {
  if (Position == nullptr) return EFI_INVALID_PARAMETER;
  return Handle->GetPosition(Handle, Position);
}

EFI_STATUS EFIAPI FileSetPosition(SHELL_FILE_HANDLE Handle, UINT64 Position) {
  return Handle->SetPosition(Handle, Position);
}

EFI_STATUS EFIAPI FileFlush(SHELL_FILE_HANDLE Handle) { return Handle->Flush(Handle); }

// Every failure to get the record becomes EFI_DEVICE_ERROR, a null handle included, and *Size is
// then left as it was.
EFI_STATUS EFIAPI FileGetSize(SHELL_FILE_HANDLE Handle, UINT64* Size) {
  EFI_FILE_INFO* Info = ReadFileInfo(Handle);
  if (Info == nullptr) return EFI_DEVICE_ERROR;
  *Size = Info->FileSize;
  (void)PoolFree(Info);
  return EFI_SUCCESS;
}

// The initialisers are positional: their order must follow the members of FileOperations.
constexpr FileOperations FileProtocolFlavour = {
    FileGetInfo,     FileSetInfo,     FileRead,  FileWrite,  FileClose,
    FileDelete,      FileGetPosition, FileSetPosition, FileFlush, FileGetSize,
};

}  // namespace

VOID FillFileOpTable(const EFI_SHELL_PROTOCOL* ShellProtocol) {
  if (ShellProtocol == nullptr) {
    FileOpTable = FileProtocolFlavour;
    return;
  }
  // The pointers are copied, so a later change to the protocol's members shows only after another
  // fill.
  FileOpTable = {
      ShellProtocol->GetFileInfo,     ShellProtocol->SetFileInfo, ShellProtocol->ReadFile,
      ShellProtocol->WriteFile,       ShellProtocol->CloseFile,   ShellProtocol->DeleteFile,
      ShellProtocol->GetFilePosition, ShellProtocol->SetFilePosition,
      ShellProtocol->FlushFile,       ShellProtocol->GetFileSize,
  };
}

}  // namespace rt
