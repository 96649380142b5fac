/*
 * Tests and deletes files and directories by name. A name is first widened and vetted in one
 * shared scratch buffer, then a read-only open fetches its attributes, and these decide which
 * errno a refusal gets before anything is opened for writing or deleted. Since the buffer is
 * shared, preparing a second name overwrites the first. A directory is deleted only after its
 * entries have been read and found to be none but the dot entries.
 */
#include "libc/unistd/file_names.h"

#include "base/base.h"
#include "base/firmware.h"
#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "shell/file_ops.h"
#include "shell/shell_files.h"

namespace rt {

namespace {

constexpr UINT64 ReadWriteMode = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
// A directory entry's record with room for any FAT name.
constexpr UINTN EntrySize = sizeof(EFI_FILE_INFO) + 256 * sizeof(CHAR16);

}  // namespace

CHAR16* name_in_scratch(const char* name) {
  clear_efi_status();
  if (name == nullptr || name[0] == '\0') return fail_with_errno(ENOENT), nullptr;
  if (const int unusable = widen_name_into_scratch(name); unusable != 0) {
    return fail_with_errno(unusable), nullptr;
  }
  convert_separators(runtime_block->wide_scratch);
  // Judged after the separators are converted, so the check sees the name as OpenByName will get
  // it.
  if (const int refusal = fat_name_refusal(runtime_block->wide_scratch); refusal != 0) {
    return fail_with_errno(refusal), nullptr;
  }
  return runtime_block->wide_scratch;
}

EFI_STATUS read_attributes(const CHAR16* name, UINT64* attributes) {
  SHELL_FILE_HANDLE handle = nullptr;
  const EFI_STATUS status = OpenByName(name, &handle, EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(status)) return status;
  EFI_FILE_INFO* info = FileOpTable.GetFileInfo(handle);
  (void)FileOpTable.CloseFile(handle);
  if (info == nullptr) return EFI_DEVICE_ERROR;
  *attributes = info->Attribute;
  (void)PoolFree(info);
  return EFI_SUCCESS;
}

namespace {

bool is_dot_entry(const CHAR16* name) {
  return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

}  // namespace

EFI_STATUS directory_is_empty(SHELL_FILE_HANDLE handle, bool* empty) {
  auto* entry = static_cast<EFI_FILE_INFO*>(PoolAllocate(EntrySize));
  if (entry == nullptr) return EFI_OUT_OF_RESOURCES;
  // Back to the first entry, or entries already read through this handle would be missed.
  EFI_STATUS status = FileOpTable.SetFilePosition(handle, 0);
  *empty = true;
  while (status == EFI_SUCCESS) {
    // ReadFile replaces size with the bytes it returned, so the capacity is set again for each
    // entry; 0 bytes back marks the end of the directory.
    UINTN size = EntrySize;
    status = FileOpTable.ReadFile(handle, &size, entry);
    if (status != EFI_SUCCESS || size == 0) break;
    if (!is_dot_entry(entry->FileName)) {
      *empty = false;
      break;
    }
  }
  (void)PoolFree(entry);
  return status;
}

namespace {

// Deletes the open directory when it is empty; the handle is closed either way.
int delete_empty_directory(SHELL_FILE_HANDLE handle) {
  bool empty = false;
  const EFI_STATUS read = directory_is_empty(handle, &empty);
  // Closed by hand only on this path: DeleteFile closes the handle itself, even when the deletion
  // fails.
  if (read != EFI_SUCCESS || !empty) {
    (void)FileOpTable.CloseFile(handle);
    return read != EFI_SUCCESS ? fail_with_status(read) : fail_with_errno(ENOTEMPTY);
  }
  const EFI_STATUS status = FileOpTable.DeleteFile(handle);
  // A warning counts as failure too: the firmware answers a deletion it could not do with one,
  // which EFI_ERROR would let pass.
  return status == EFI_SUCCESS ? 0 : fail_with_status(status);
}

}  // namespace

int access(const char* name, int mode) {
  // F_OK is 0 and passes; a mode of 8 has a bit outside the three and is refused.
  if ((mode & ~(R_OK | W_OK | X_OK)) != 0) return fail_with_errno(EINVAL);
  const CHAR16* wide = name_in_scratch(name);
  if (wide == nullptr) return -1;
  UINT64 attributes = 0;
  const EFI_STATUS status = read_attributes(wide, &attributes);
  if (status != EFI_SUCCESS) return fail_with_status(status);
  if ((mode & W_OK) == 0) return 0;
  if ((attributes & EFI_FILE_READ_ONLY) != 0) return fail_with_errno(EACCES);
  // Write-protected media show only when asked for writing.
  SHELL_FILE_HANDLE handle = nullptr;
  const EFI_STATUS writable = OpenByName(wide, &handle, ReadWriteMode, 0);
  // The handle is tested rather than the status, so one left by a failed open is closed too.
  if (handle != nullptr) (void)FileOpTable.CloseFile(handle);
  return EFI_ERROR(writable) ? fail_with_status(writable) : 0;
}

int unlink(const char* name) {
  const CHAR16* wide = name_in_scratch(name);
  if (wide == nullptr) return -1;
  UINT64 attributes = 0;
  const EFI_STATUS status = read_attributes(wide, &attributes);
  if (status != EFI_SUCCESS) return fail_with_status(status);
  // Tested before the read-only bit, so a read-only directory gives EISDIR.
  if ((attributes & EFI_FILE_DIRECTORY) != 0) return fail_with_errno(EISDIR);
  if ((attributes & EFI_FILE_READ_ONLY) != 0) return fail_with_errno(EACCES);
  return delete_file_by_name(runtime_block->wide_scratch);
}

int rmdir(const char* name) {
  const CHAR16* wide = name_in_scratch(name);
  if (wide == nullptr) return -1;
  UINT64 attributes = 0;
  EFI_STATUS status = read_attributes(wide, &attributes);
  if (status != EFI_SUCCESS) return fail_with_status(status);
  if ((attributes & EFI_FILE_DIRECTORY) == 0) return fail_with_errno(ENOTDIR);
  if ((attributes & EFI_FILE_READ_ONLY) != 0) return fail_with_errno(EACCES);
  SHELL_FILE_HANDLE handle = nullptr;
  // Deletion works through the handle, so it has to be open for writing.
  status = OpenByName(wide, &handle, ReadWriteMode, 0);
  if (EFI_ERROR(status)) {
    if (handle != nullptr) (void)FileOpTable.CloseFile(handle);
    return fail_with_status(status);
  }
  return delete_empty_directory(handle);
}

}  // namespace rt
