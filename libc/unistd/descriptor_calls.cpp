/*
 * Checks a descriptor against the shared table, then acts on the handle stored there. The table is
 * indexed only after the descriptor is known to be open, and consoles are turned away before a
 * file operation is tried. Resizing rewrites the file's information record, while duplicating
 * reserves a free number and hands it to dup2.
 */
#include "libc/unistd/descriptor_calls.h"

#include "base/firmware.h"
#include "libc/error_pair.h"
#include "shell/file_ops.h"

namespace rt {

namespace {

constexpr off_t LargestFatFile = 0xFFFFFFFF;

SHELL_FILE_HANDLE file_handle(int fd) {
  return static_cast<SHELL_FILE_HANDLE>(runtime_block->descriptors[fd].handle);
}

bool open_for_writing(int fd) {
  return (runtime_block->descriptors[fd].open_flags & O_ACCMODE) != O_RDONLY;
}

// The new size through the file's information record; its other fields go
// back as they were read.
int resize_file(SHELL_FILE_HANDLE handle, UINT64 length) {
  EFI_FILE_INFO* info = FileOpTable.GetFileInfo(handle);
  if (info == nullptr) return fail_with_status(EFI_DEVICE_ERROR);
  // The record comes from the pool, so it is released on this early return as well as at the end.
  if ((info->Attribute & EFI_FILE_DIRECTORY) != 0) {
    (void)PoolFree(info);
    return fail_with_errno(EISDIR);
  }
  EFI_STATUS status = EFI_SUCCESS;
  // A size already right causes no write.
  if (info->FileSize != length) {
    info->FileSize = length;
    status = FileOpTable.SetFileInfo(handle, info);
  }
  (void)PoolFree(info);
  return status == EFI_SUCCESS ? 0 : fail_with_status(status);
}

}  // namespace

int isatty(int fd) {
  // Errno is set, then the comma yields 0, since isatty has no -1 result.
  if (!descriptor_is_open(fd)) return fail_with_errno(EBADF), 0;
  if (descriptor_is_console(fd) && !reads_redirected_input(fd)) return 1;
  return fail_with_errno(ENOTTY), 0;
}

int dup(int fd) {
  if (!descriptor_is_open(fd)) return fail_with_errno(EBADF);
  const int copy = reserve_descriptor();
  if (copy < 0) return fail_with_errno(EMFILE);
  return dup2(fd, copy);
}

int fsync(int fd) {
  clear_efi_status();
  if (!descriptor_is_open(fd)) return fail_with_errno(EBADF);
  if (descriptor_is_console(fd)) return fail_with_errno(EINVAL);
  // A read-only handle holds nothing back, and the firmware refuses to flush it.
  if (!open_for_writing(fd)) return 0;
  const EFI_STATUS status = FileOpTable.FlushFile(file_handle(fd));
  return status == EFI_SUCCESS ? 0 : fail_with_status(status);
}

int ftruncate(int fd, off_t length) {
  clear_efi_status();
  if (!descriptor_is_open(fd)) return fail_with_errno(EBADF);
  if (descriptor_is_console(fd) || !open_for_writing(fd) || length < 0) {
    return fail_with_errno(EINVAL);
  }
  if (length > LargestFatFile) return fail_with_errno(EFBIG);
  // Negative lengths were refused above, so the cast keeps the value.
  return resize_file(file_handle(fd), UINT64(length));
}

}  // namespace rt
