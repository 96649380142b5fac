// Opening and deleting by name: the console pseudo-files by their names, every
// other name as a file through the shell.
#include "libc/open.h"

#include "base/base.h"
#include "libc/console_file.h"
#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "shell/file_ops.h"
#include "shell/shell_files.h"

namespace rt {
namespace {

constexpr UINT64 ReadWriteMode = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
constexpr UINT64 CreateOpenMode = EFI_FILE_MODE_CREATE | ReadWriteMode;

// Widens the 8-bit name into the wide scratch area; FALSE, with nothing
// promised about the scratch, when the name and its terminator do not fit.
BOOLEAN widen_name_into_scratch(const char* name) {
  CHAR16* scratch = runtime_block->wide_scratch;
  for (UINTN index = 0; index < WideScratchLength; ++index) {
    scratch[index] = static_cast<UINT8>(name[index]);
    if (name[index] == '\0') return TRUE;
  }
  return FALSE;
}

BOOLEAN wide_name_fits_scratch(const CHAR16* name) {
  for (UINTN index = 0; index < WideScratchLength; ++index) {
    if (name[index] == 0) return TRUE;
  }
  return FALSE;
}

// Opens the file for reading and writing and deletes it; DeleteFile closes the
// handle whatever it answers.
EFI_STATUS delete_named_file(const CHAR16* name) {
  SHELL_FILE_HANDLE handle = nullptr;
  EFI_STATUS status = OpenByName(name, &handle, ReadWriteMode, 0);
  if (status == EFI_SUCCESS) status = FileOpTable.DeleteFile(handle);
  return status;
}

// Access mode plus one: read 1, both 3; a mode of 3 gives 4 unchanged, which
// the firmware refuses. The file protocol has no write-only mode (it accepts
// read, read-write and create-read-write only), so write alone opens both.
UINT64 open_mode_of(int flags) {
  if ((flags & (O_CREAT | O_TRUNC)) != 0) return CreateOpenMode;
  if ((flags & O_ACCMODE) == O_WRONLY) return ReadWriteMode;
  return static_cast<UINT64>(flags & O_ACCMODE) + 1;
}

// A name that is no console name, through the shell: a truncating open deletes
// an existing file first so that the open creates it anew, an exclusive one
// refuses it. Whether a file is there must be known for either: a test that
// fails for another reason than a missing name fails the open, which could
// otherwise open the old file untruncated, or an existing one despite O_EXCL.
error_pair open_shell_file(const CHAR16* name, int flags, UINT64 mode, VOID** handle) {
  const bool truncate = (flags & O_TRUNC) != 0;
  const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  const EFI_STATUS probe = truncate || exclusive ? NameIsFile(name) : EFI_NOT_FOUND;
  if (EFI_ERROR(probe) && probe != EFI_NOT_FOUND) return status_error(probe);
  if (probe == EFI_SUCCESS) {
    if (!truncate) return {EEXIST, EFI_SUCCESS};
    const EFI_STATUS deleted = delete_named_file(name);
    if (deleted != EFI_SUCCESS) return status_error(deleted);
  }
  SHELL_FILE_HANDLE opened = nullptr;
  const EFI_STATUS status = OpenByName(name, &opened, mode, 0);
  if (EFI_ERROR(status)) {
    // The shell may fail after it opened the file (applying attributes) and
    // still hand out the handle; nothing keeps it, so it is closed here.
    if (opened != nullptr) FileOpTable.CloseFile(opened);
    return status_error(status);
  }
  *handle = opened;
  return NoError;
}

error_pair open_console(CHAR16* name, UINT64 mode, VOID** handle) {
  EFI_FILE_PROTOCOL* opened = nullptr;
  const EFI_STATUS status = ConsoleOpen(nullptr, &opened, name, mode, 0);
  if (status != EFI_SUCCESS) return status_error(status);
  *handle = opened;
  return NoError;
}

}  // namespace

VOID convert_separators(CHAR16* name) {
  for (; *name != 0; ++name) {
    if (*name == u'/') *name = u'\\';
  }
}

int delete_file_by_name(CHAR16* name) {
  clear_efi_status();
  if (!wide_name_fits_scratch(name)) return fail_with_errno(ENAMETOOLONG);
  convert_separators(name);
  const EFI_STATUS status = delete_named_file(name);
  if (status != EFI_SUCCESS) return fail_with_status(status);
  return 0;
}

int open(const char* name, int flags, ...) {
  clear_efi_status();
  if (!widen_name_into_scratch(name)) return fail_with_errno(ENAMETOOLONG);
  CHAR16* wide_name = runtime_block->wide_scratch;
  convert_separators(wide_name);
  const UINT64 mode = open_mode_of(flags);
  const int fd = reserve_descriptor();
  if (fd < 0) return fail_with_errno(EMFILE);

  VOID* handle = nullptr;
  const bool console = is_console_name(wide_name);
  const error_pair failure = console ? open_console(wide_name, mode, &handle)
                                     : open_shell_file(wide_name, flags, mode, &handle);
  if (failure.number != 0) {
    release_descriptor(fd);
    return restore_error_pair(failure);
  }
  DescriptorSlot& filled = runtime_block->descriptors[fd];
  filled.handle = handle;
  filled.open_flags = static_cast<UINT32>(flags);
  filled.permissions = DescriptorPermissions;
  filled.type_and_mode =
      (console ? DescriptorConsole : DescriptorShellFile) | DescriptorPermissions;
  return fd;
}

}  // namespace rt
