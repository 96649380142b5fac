// Opening and deleting by name: the console pseudo-files by their names, every
// other name as a file through the shell.
#include "libc/open.h"

#include <stdarg.h>

#include "base/base.h"
#include "libc/console_file.h"
#include "libc/console_utf8.h"
#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "libc/file_status_names.h"
#include "shell/file_ops.h"
#include "shell/shell_files.h"

namespace rt {
namespace {

constexpr UINT64 ReadWriteMode = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
constexpr UINT64 CreateOpenMode = EFI_FILE_MODE_CREATE | ReadWriteMode;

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

// What a name is now: EFI_SUCCESS with Directory set, or the open's failure
// (EFI_NOT_FOUND for a missing name). Information that cannot be read counts
// as a file's.
EFI_STATUS probe_name(const CHAR16* name, bool* directory) {
  SHELL_FILE_HANDLE handle = nullptr;
  const EFI_STATUS status = OpenByName(name, &handle, EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(status)) return status;
  *directory = HandleIsDirectory(handle) == EFI_SUCCESS;
  (void)FileOpTable.CloseFile(handle);
  return EFI_SUCCESS;
}

bool opens_for_writing(int flags) {
  return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
}

// A truncating open deletes an existing file first so that the open creates it
// anew, an exclusive one refuses any existing name; neither touches a
// directory. What is there must be known for either: a test that fails for
// another reason than a missing name fails the open, which could otherwise
// open the old file untruncated, or an existing one despite O_EXCL.
error_pair prepare_replacing_open(const CHAR16* name, int flags) {
  const bool truncate = (flags & O_TRUNC) != 0;
  const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  if (!truncate && !exclusive) return NoError;
  bool directory = false;
  const EFI_STATUS probe = probe_name(name, &directory);
  if (probe == EFI_NOT_FOUND) return NoError;
  if (EFI_ERROR(probe)) return status_error(probe);
  if (exclusive) return {EEXIST, EFI_SUCCESS};
  if (directory) return {EISDIR, EFI_SUCCESS};
  const EFI_STATUS deleted = delete_named_file(name);
  if (deleted != EFI_SUCCESS) return status_error(deleted);
  return NoError;
}

}  // namespace

error_pair open_shell_file(const CHAR16* name, int flags, UINT64 mode, VOID** handle) {
  const error_pair prepared = prepare_replacing_open(name, flags);
  if (prepared.number != 0) return prepared;
  SHELL_FILE_HANDLE opened = nullptr;
  const EFI_STATUS status = OpenByName(name, &opened, mode, 0);
  if (EFI_ERROR(status)) {
    // The shell may fail after it opened the file (applying attributes) and
    // still hand out the handle; nothing keeps it, so it is closed here.
    if (opened != nullptr) FileOpTable.CloseFile(opened);
    return status_error(status);
  }
  if (opens_for_writing(flags) && HandleIsDirectory(opened) == EFI_SUCCESS) {
    (void)FileOpTable.CloseFile(opened);
    return {EISDIR, EFI_SUCCESS};
  }
  *handle = opened;
  return NoError;
}

constinit creating_open_step* creating_open = nullptr;

namespace {

// The open of a name that ends in a separator: creating a file there is
// refused at once; a file found there is no directory, and a directory does
// not open for writing.
error_pair open_named_directory(const CHAR16* name, int flags, VOID** handle) {
  if ((flags & O_CREAT) != 0) return {EISDIR, EFI_SUCCESS};
  bool directory = false;
  const EFI_STATUS probe = probe_name(name, &directory);
  if (EFI_ERROR(probe)) return status_error(probe);
  if (!directory) return {ENOTDIR, EFI_SUCCESS};
  if (opens_for_writing(flags)) return {EISDIR, EFI_SUCCESS};
  return open_shell_file(name, flags, EFI_FILE_MODE_READ, handle);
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

BOOLEAN strip_directory_ending(CHAR16* name) {
  UINTN length = StrLen16(name);
  if (length < 2 || name[length - 1] != u'\\') return FALSE;
  while (length > 1 && name[length - 1] == u'\\' && name[length - 2] != u':') {
    name[--length] = 0;
  }
  return TRUE;
}

namespace {

constexpr UINTN LongestComponent = 255;

// A unit that no FAT long name holds: the controls, the shell's wildcards and
// the characters FAT reserves.
bool forbidden_unit(CHAR16 unit) {
  switch (unit) {
    case u'"': case u'*': case u':': case u'<': case u'>': case u'?': case u'|':
      return true;
    default:
      return unit < 0x20;
  }
}

// A component ending in a dot or a space is stored without them, another name.
bool component_changes(const CHAR16* start, UINTN length) {
  if (length == 0 || (length <= 2 && start[0] == u'.' && start[length - 1] == u'.')) return false;
  return start[length - 1] == u'.' || start[length - 1] == u' ';
}

}  // namespace

int fat_name_refusal(const CHAR16* name) {
  const CHAR16* start = name;
  for (const CHAR16* at = name; *at != 0 && *at != u'\\'; ++at) {
    if (*at == u':') start = at + 1;  // the mapping's name ends here
  }
  for (;;) {
    const CHAR16* end = start;
    while (*end != 0 && *end != u'\\') {
      if (forbidden_unit(*end)) return EINVAL;
      ++end;
    }
    const UINTN length = static_cast<UINTN>(end - start);
    if (length > LongestComponent) return ENAMETOOLONG;
    if (component_changes(start, length)) return EINVAL;
    if (*end == 0) return 0;
    start = end + 1;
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

int open_file(const char* name, int flags, mode_t mode) {
  clear_efi_status();
  // An empty name names nothing; the firmware would take it as the directory.
  if (name[0] == '\0') return fail_with_errno(ENOENT);
  const int unusable = widen_name_into_scratch(name);
  if (unusable != 0) return fail_with_errno(unusable);
  CHAR16* wide_name = runtime_block->wide_scratch;
  convert_separators(wide_name);
  if (const int refusal = fat_name_refusal(wide_name); refusal != 0) return fail_with_errno(refusal);
  const bool console = is_console_name(wide_name);
  const bool names_directory = !console && strip_directory_ending(wide_name);
  const UINT64 efi_mode = open_mode_of(flags);
  const int fd = reserve_descriptor();
  if (fd < 0) return fail_with_errno(EMFILE);

  VOID* handle = nullptr;
  const bool creating = (flags & O_CREAT) != 0 && creating_open != nullptr;
  const error_pair failure =
      console           ? open_console(wide_name, efi_mode, &handle)
      : names_directory ? open_named_directory(wide_name, flags, &handle)
      : creating        ? creating_open(wide_name, flags, efi_mode, mode, &handle)
                        : open_shell_file(wide_name, flags, efi_mode, &handle);
  if (failure.number != 0) {
    release_descriptor(fd);
    return restore_error_pair(failure);
  }
  DescriptorSlot& filled = runtime_block->descriptors[fd];
  filled.handle = handle;
  filled.open_flags = static_cast<UINT32>(flags);
  filled.permissions = DescriptorPermissions;
  filled.unfinished_character = 0;
  filled.undelivered_key = 0;
  filled.type_and_mode =
      (console ? DescriptorConsole : DescriptorShellFile) | DescriptorPermissions;
  return fd;
}

int open(const char* name, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
    creating_open = &open_created_file;
  }
  return open_file(name, flags, mode);
}

int creat(const char* name, mode_t mode) {
  return open(name, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

}  // namespace rt
