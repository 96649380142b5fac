/*
 * Creates, changes and deletes files and directories by name through the shell's FileOpTable. Each
 * operation gets its handle from Open, which widens the name, and is done with that handle before
 * it returns, so nothing is kept between calls. MakeFile and MakeDirectory call RemoveName first
 * and stop if it fails. The functions that change a file's record read it, write back an edited
 * one and free the memory.
 */
#include "tests/conformance/volume.h"

#include <stddef.h>

#include "base/base.h"
#include "base/firmware.h"
#include "shell/file_ops.h"
#include "shell/shell_files.h"

namespace conformance {

namespace {

constexpr UINTN NameSize = 600;

// The name widened as the C library widens it, '/' as '\'.
const CHAR16* Wide(const char* Name, CHAR16 (&Into)[NameSize]) {
  UINTN Index = 0;
  for (; Name[Index] != 0 && Index + 1 < NameSize; ++Index) {
    // The step through UINT8 stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    CHAR16 Unit = CHAR16(UINT8(Name[Index]));
    Into[Index] = Unit == u'/' ? u'\\' : Unit;
  }
  Into[Index] = 0;
  return Into;
}

EFI_STATUS Open(const char* Name, SHELL_FILE_HANDLE* Handle, UINT64 Mode, UINT64 Attributes) {
  CHAR16 WideName[NameSize];
  *Handle = nullptr;
  EFI_STATUS Status = OpenByName(Wide(Name, WideName), Handle, Mode, Attributes);
  // After a failure the handle is null, so callers can return at once with nothing to close.
  if (EFI_ERROR(Status) && *Handle != nullptr) {
    (void)FileOpTable.CloseFile(*Handle);
    *Handle = nullptr;
  }
  return Status;
}

constexpr UINT64 ReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
constexpr UINT64 Create = ReadWrite | EFI_FILE_MODE_CREATE;

}  // namespace

EFI_STATUS RemoveName(const char* Name) {
  SHELL_FILE_HANDLE Handle = nullptr;
  EFI_STATUS Status = Open(Name, &Handle, ReadWrite, 0);
  if (Status == EFI_NOT_FOUND) return EFI_SUCCESS;
  if (EFI_ERROR(Status)) {
    // A read-only file opens for reading only; clear the attribute first.
    Status = Open(Name, &Handle, EFI_FILE_MODE_READ, 0);
    if (Status == EFI_NOT_FOUND) return EFI_SUCCESS;
    if (EFI_ERROR(Status)) return Status;
    EFI_FILE_INFO* Info = FileOpTable.GetFileInfo(Handle);
    if (Info != nullptr) {
      // Keeps only the directory bit, so a read-only directory's 0x11 becomes 0x10. The result of
      // the write is not checked, because the second read-write open shows whether it helped.
      Info->Attribute &= EFI_FILE_DIRECTORY;
      (void)FileOpTable.SetFileInfo(Handle, Info);
      (void)PoolFree(Info);
    }
    (void)FileOpTable.CloseFile(Handle);
    Status = Open(Name, &Handle, ReadWrite, 0);
    if (EFI_ERROR(Status)) return Status;
  }
  // Deleting also closes the handle, so no CloseFile follows.
  return FileOpTable.DeleteFile(Handle);
}

EFI_STATUS MakeFile(const char* Name, const char* Content, UINTN Count) {
  // The create mode alone would open an existing file with its old bytes, and a shorter Content
  // would leave the old tail behind.
  EFI_STATUS Status = RemoveName(Name);
  if (EFI_ERROR(Status)) return Status;
  SHELL_FILE_HANDLE Handle = nullptr;
  Status = Open(Name, &Handle, Create, 0);
  if (EFI_ERROR(Status)) return Status;
  UINTN Size = Count;
  if (Size != 0) Status = FileOpTable.WriteFile(Handle, &Size, const_cast<char*>(Content));
  EFI_STATUS Closed = FileOpTable.CloseFile(Handle);
  // A failed write wins over a failed close, which is reported only when the write went well.
  return EFI_ERROR(Status) ? Status : Closed;
}

EFI_STATUS MakeDirectory(const char* Name) {
  EFI_STATUS Status = RemoveName(Name);
  if (EFI_ERROR(Status)) return Status;
  SHELL_FILE_HANDLE Handle = nullptr;
  Status = Open(Name, &Handle, Create, EFI_FILE_DIRECTORY);
  if (EFI_ERROR(Status)) return Status;
  return FileOpTable.CloseFile(Handle);
}

EFI_STATUS SetFileInfoOf(const char* Name, const EFI_TIME* CreateTime, const EFI_TIME* Access,
                         const EFI_TIME* Modify, const UINT64* Attribute) {
  SHELL_FILE_HANDLE Handle = nullptr;
  EFI_STATUS Status = Open(Name, &Handle, ReadWrite, 0);
  if (EFI_ERROR(Status)) return Status;
  EFI_FILE_INFO* Info = FileOpTable.GetFileInfo(Handle);
  if (Info == nullptr) {
    (void)FileOpTable.CloseFile(Handle);
    return EFI_DEVICE_ERROR;
  }
  // A null pointer leaves its field as it was read.
  if (CreateTime != nullptr) Info->CreateTime = *CreateTime;
  if (Access != nullptr) Info->LastAccessTime = *Access;
  if (Modify != nullptr) Info->ModificationTime = *Modify;
  if (Attribute != nullptr) {
    // A directory (0x10) given 0x01 ends as 0x11, while a plain file given 0x11 ends as 0x01.
    Info->Attribute = (Info->Attribute & EFI_FILE_DIRECTORY) | (*Attribute & ~EFI_FILE_DIRECTORY);
  }
  Status = FileOpTable.SetFileInfo(Handle, Info);
  (void)PoolFree(Info);
  EFI_STATUS Closed = FileOpTable.CloseFile(Handle);
  return EFI_ERROR(Status) ? Status : Closed;
}

EFI_STATUS SetFileNameOf(const char* Name, const CHAR16* NewName) {
  SHELL_FILE_HANDLE Handle = nullptr;
  EFI_STATUS Status = Open(Name, &Handle, ReadWrite, 0);
  if (EFI_ERROR(Status)) return Status;
  EFI_FILE_INFO* Info = FileOpTable.GetFileInfo(Handle);
  const UINTN Header = offsetof(EFI_FILE_INFO, FileName);
  // The name is the record's variable tail, so a new name needs a record of its own size: with the
  // 80-byte header, AB takes 80 + 3 * 2 = 86 bytes.
  const UINTN Size = Header + (StrLen16(NewName) + 1) * sizeof(CHAR16);
  auto* Renamed = static_cast<EFI_FILE_INFO*>(Info == nullptr ? nullptr : PoolAllocate(Size));
  Status = Renamed == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  if (Renamed != nullptr) {
    CopyMem(Renamed, Info, Header);
    CopyMem(Renamed->FileName, NewName, Size - Header);
    Renamed->Size = Size;
    Status = FileOpTable.SetFileInfo(Handle, Renamed);
    (void)PoolFree(Renamed);
  }
  if (Info != nullptr) (void)PoolFree(Info);
  EFI_STATUS Closed = FileOpTable.CloseFile(Handle);
  return EFI_ERROR(Status) ? Status : Closed;
}

EFI_FILE_INFO* InfoOf(const char* Name) {
  SHELL_FILE_HANDLE Handle = nullptr;
  if (EFI_ERROR(Open(Name, &Handle, EFI_FILE_MODE_READ, 0))) return nullptr;
  EFI_FILE_INFO* Info = FileOpTable.GetFileInfo(Handle);
  (void)FileOpTable.CloseFile(Handle);
  return Info;
}

}  // namespace conformance
