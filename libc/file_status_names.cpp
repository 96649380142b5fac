/*
 * Works on files by name through shell handles: reads their status, changes the read-only
 * attribute and makes directories. stat and chmod get a read-only handle from open_for_status, use
 * it and close it. The calls that create apply creation_mask to the mode, mark the new entry
 * through set_read_only when the owner's write bit is gone, and delete it again if that fails.
 * umask changes the shared mask and also hooks open_created_file into open.
 */
#include "libc/file_status_names.h"

#include "base/base.h"
#include "base/firmware.h"
#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "libc/unistd/file_names.h"
#include "shell/file_ops.h"
#include "shell/shell_files.h"

namespace rt {

namespace {

// Firmware takes the create bit only together with read and write.
constexpr UINT64 CreateMode = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;
constexpr mode_t PermissionBits = 0777;
constinit mode_t creation_mask = 022;

// The open file's attributes with the read-only bit as mode asks.
int set_read_only(SHELL_FILE_HANDLE handle, mode_t mode) {
  // The whole record is read, one bit changed and the record written back, so its other fields
  // return as they were read.
  EFI_FILE_INFO* info = FileOpTable.GetFileInfo(handle);
  if (info == nullptr) return fail_with_status(EFI_DEVICE_ERROR);
  if ((mode & S_IWUSR) != 0) {
    info->Attribute &= ~static_cast<UINT64>(EFI_FILE_READ_ONLY);
  } else {
    info->Attribute |= EFI_FILE_READ_ONLY;
  }
  const EFI_STATUS status = FileOpTable.SetFileInfo(handle, info);
  (void)PoolFree(info);
  return status == EFI_SUCCESS ? 0 : fail_with_status(status);
}

// The read-only open of a name for the calls that only look or change attributes.
SHELL_FILE_HANDLE open_for_status(const char* name) {
  CHAR16* wide = name_in_scratch(name);
  if (wide == nullptr) return nullptr;
  // The ending is gone from the buffer after this, so the answer is kept for the directory test
  // that needs an open handle.
  const bool directory_only = strip_directory_ending(wide);
  SHELL_FILE_HANDLE handle = nullptr;
  // Read mode is enough for chmod too: on such a handle firmware still accepts a change of
  // Attribute, but of no other field.
  const EFI_STATUS status = OpenByName(wide, &handle, EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(status)) return fail_with_status(status), nullptr;
  if (directory_only && HandleIsDirectory(handle) != EFI_SUCCESS) {
    (void)FileOpTable.CloseFile(handle);
    return fail_with_errno(ENOTDIR), nullptr;
  }
  return handle;
}

// The directory the name lies in must exist before anything is made: the
// legacy shell's walk would make the missing ones. 0, or -1 with the error
// pair set.
int parent_refusal(CHAR16* name) {
  // For fs0:\a\b the last separator is at 6, and fs0:\a is looked up. For fs0:\a it is at 4, right
  // behind the colon, so the parent is the root. 0 also stands for a name without a separator.
  UINTN last = 0;
  for (UINTN index = 0; name[index] != 0; ++index) {
    if (name[index] == u'\\') last = index;
  }
  if (last == 0 || name[last - 1] == u':') return 0;  // a root holds it
  // Cut in place and mended before any return, because mkdir opens the same buffer next.
  name[last] = 0;
  UINT64 attributes = 0;
  const EFI_STATUS status = read_attributes(name, &attributes);
  name[last] = u'\\';
  if (status != EFI_SUCCESS) return fail_with_status(status);
  return (attributes & EFI_FILE_DIRECTORY) != 0 ? 0 : fail_with_errno(ENOTDIR);
}

}  // namespace

int stat(const char* name, struct stat* status) {
  SHELL_FILE_HANDLE handle = open_for_status(name);
  if (handle == nullptr) return -1;
  EFI_FILE_INFO* info = FileOpTable.GetFileInfo(handle);
  (void)FileOpTable.CloseFile(handle);
  // The record is separate from the handle closed above. A null record becomes EFI_DEVICE_ERROR
  // here.
  const EFI_STATUS converted = info_to_status(info, status);
  if (info != nullptr) (void)PoolFree(info);
  if (converted != EFI_SUCCESS) return fail_with_status(converted);
  clear_error_pair();
  return 0;
}

int lstat(const char* name, struct stat* status) { return stat(name, status); }

int chmod(const char* name, mode_t mode) {
  SHELL_FILE_HANDLE handle = open_for_status(name);
  if (handle == nullptr) return -1;
  const int result = set_read_only(handle, mode);
  // The attribute is the entry's once SetInfo took it.
  (void)FileOpTable.CloseFile(handle);
  return result;
}

int fchmod(int fd, mode_t mode) {
  clear_efi_status();
  if (!descriptor_is_open(fd)) return fail_with_errno(EBADF);
  if (descriptor_is_console(fd)) return fail_with_errno(EINVAL);
  return set_read_only(static_cast<SHELL_FILE_HANDLE>(runtime_block->descriptors[fd].handle), mode);
}

int mkdir(const char* name, mode_t mode) {
  CHAR16* wide = name_in_scratch(name);
  if (wide == nullptr) return -1;
  (void)strip_directory_ending(wide);
  UINT64 attributes = 0;
  // Looked up first because an open with the create bit also opens an entry that exists. Only
  // EFI_NOT_FOUND lets the creation go on; any other failure is reported as it is.
  EFI_STATUS status = read_attributes(wide, &attributes);
  if (status == EFI_SUCCESS) return fail_with_errno(EEXIST);
  if (status != EFI_NOT_FOUND) return fail_with_status(status);
  if (parent_refusal(wide) != 0) return -1;
  SHELL_FILE_HANDLE handle = nullptr;
  status = OpenByName(wide, &handle, CreateMode, EFI_FILE_DIRECTORY);
  if (EFI_ERROR(status)) {
    if (handle != nullptr) (void)FileOpTable.DeleteFile(handle);
    return fail_with_status(status);
  }
  // Mode 0777 under mask 022 leaves 0755, which has the owner's write bit, so nothing is set. Mode
  // 0555 lacks it and the directory is made read-only.
  if ((mode & ~creation_mask & S_IWUSR) == 0 && set_read_only(handle, 0) != 0) {
    // Saved before the delete, whose own calls might change the pair. The delete also closes the
    // handle, so no close follows.
    const error_pair failed = keep_error_pair();
    (void)FileOpTable.DeleteFile(handle);
    return restore_error_pair(failed);
  }
  // Made once the open made it: the handle holds nothing back.
  (void)FileOpTable.CloseFile(handle);
  return 0;
}

error_pair open_created_file(const CHAR16* name, int flags, UINT64 efi_mode, mode_t mode,
                             VOID** handle) {
  if ((mode & ~creation_mask & S_IWUSR) != 0) return open_shell_file(name, flags, efi_mode, handle);
  UINT64 attributes = 0;
  const EFI_STATUS found = read_attributes(name, &attributes);
  // Only a name not found before the open can be a file this open creates; one already there is
  // opened with its attribute left alone.
  if (found != EFI_NOT_FOUND) {
    if (EFI_ERROR(found)) return status_error(found);
    return open_shell_file(name, flags, efi_mode, handle);
  }
  const error_pair opened = open_shell_file(name, flags, efi_mode, handle);
  if (opened.number != 0) return opened;
  if (set_read_only(static_cast<SHELL_FILE_HANDLE>(*handle), 0) == 0) return NoError;
  const error_pair failed = keep_error_pair();
  (void)FileOpTable.DeleteFile(static_cast<SHELL_FILE_HANDLE>(*handle));
  *handle = nullptr;
  return failed;
}

mode_t umask(mode_t mask) {
  // Installed on every call, even one that sets the same mask, so that open's creating step takes
  // the mode into account.
  creating_open = &open_created_file;
  const mode_t before = creation_mask;
  // Bits above the nine permission bits are dropped: 01022 is kept as 022.
  creation_mask = mask & PermissionBits;
  return before;
}

}  // namespace rt
