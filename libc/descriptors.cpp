#include "libc/descriptors.h"

#include "base/base.h"
#include "libc/console_file.h"
#include "libc/include/errno.h"
#include "libc/status_errno.h"
#include "shell/file_ops.h"
#include "shell/shell_files.h"

namespace rt {
namespace {

// The longest console text piece whose conversion (every byte may become two
// units) and terminator fit the wide scratch area.
constexpr UINT32 ConsolePieceBytes = (WideScratchLength - 1) / 2;
static_assert(2 * ConsolePieceBytes + 1 <= WideScratchLength);

// The largest size that read can report as needed, as a negative 32-bit result.
constexpr UINTN LargestNeededSize = 0x7FFFFFFF;

constexpr UINT64 CreateOpenMode = EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;

DescriptorSlot& slot(int fd) { return runtime_block->descriptors[fd]; }

// Records a firmware failure in the error pair and gives the C failure result.
int fail_with_status(EFI_STATUS status) {
  last_efi_status = status;
  errno = StatusToErrno(status);
  return -1;
}

// Writes and seeks report a directory's EFI_UNSUPPORTED as EISDIR.
int fail_file_access(EFI_STATUS status) {
  last_efi_status = status;
  errno = status == EFI_UNSUPPORTED ? EISDIR : StatusToErrno(status);
  return -1;
}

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

INT32 write_console(int fd, const void* buffer, UINT32 count) {
  EFI_FILE_PROTOCOL* console = descriptor_file(fd);
  CHAR16* scratch = runtime_block->wide_scratch;
  const CHAR8* next = static_cast<const CHAR8*>(buffer);
  UINT32 remaining = count;
  EFI_STATUS warning = EFI_SUCCESS;
  // Text longer than the scratch area goes out in consecutive pieces; a NUL
  // ends the text, and the caller is told that all its bytes were written.
  while (remaining > 0) {
    UINT32 piece = remaining < ConsolePieceBytes ? remaining : ConsolePieceBytes;
    UINTN consumed = NarrowToConsoleText(next, scratch, piece);
    if (consumed == 0) break;
    UINTN size = 2 * consumed;
    EFI_STATUS status = console->Write(console, &size, scratch);
    if (EFI_ERROR(status)) return fail_file_access(status);
    // A warning showed the text all the same: it is written, and the warning
    // is kept for a caller who wants to know.
    if (status != EFI_SUCCESS) warning = status;
    if (consumed < piece) break;
    next += consumed;
    remaining -= static_cast<UINT32>(consumed);
  }
  if (warning != EFI_SUCCESS) last_efi_status = warning;
  return static_cast<INT32>(count);
}

}  // namespace

bool descriptor_is_open(int fd) {
  return static_cast<unsigned>(fd) < DescriptorCount && slot(fd).type_and_mode != 0;
}

int reserve_descriptor() {
  for (UINTN index = 0; index < DescriptorCount; ++index) {
    DescriptorSlot& candidate = runtime_block->descriptors[index];
    if (candidate.type_and_mode == 0) {
      candidate.type_and_mode = DescriptorReserved;
      return static_cast<int>(index);
    }
  }
  return -1;
}

bool descriptor_is_console(int fd) {
  if (!descriptor_is_open(fd)) return false;
  // The three console objects lie one after another, standard input's first.
  UINTN handle = reinterpret_cast<UINTN>(slot(fd).handle);
  UINTN first = reinterpret_cast<UINTN>(&runtime_block->console_files[0].FileProtocol);
  UINTN last =
      reinterpret_cast<UINTN>(&runtime_block->console_files[ConsoleFileCount - 1].FileProtocol);
  return handle >= first && handle <= last;
}

bool handle_is_shared(int fd) {
  if (!descriptor_is_open(fd)) return false;
  for (UINTN index = 0; index < DescriptorCount; ++index) {
    const DescriptorSlot& other = runtime_block->descriptors[index];
    if (static_cast<int>(index) != fd && other.type_and_mode != 0 &&
        other.handle == slot(fd).handle) {
      return true;
    }
  }
  return false;
}

VOID convert_separators(CHAR16* name) {
  for (; *name != 0; ++name) {
    if (*name == u'/') *name = u'\\';
  }
}

int delete_file_by_name(CHAR16* name) {
  last_efi_status = EFI_SUCCESS;
  if (!wide_name_fits_scratch(name)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  convert_separators(name);
  SHELL_FILE_HANDLE handle = nullptr;
  EFI_STATUS status =
      OpenByName(name, &handle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0);
  // DeleteFile closes the handle whatever it answers.
  if (status == EFI_SUCCESS) status = FileOpTable.DeleteFile(handle);
  if (status != EFI_SUCCESS) return fail_with_status(status);
  return 0;
}

int open(const char* name, int flags) {
  last_efi_status = EFI_SUCCESS;
  if (!widen_name_into_scratch(name)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  CHAR16* wide_name = runtime_block->wide_scratch;
  convert_separators(wide_name);

  // Access mode plus one: read 1, both 3; a mode of 3 gives 4 unchanged, which
  // the firmware refuses. The file protocol has no write-only mode (it accepts
  // read, read-write and create-read-write only), so write alone opens both.
  UINT64 mode = static_cast<UINT64>(flags & O_ACCMODE) + 1;
  if ((flags & O_ACCMODE) == O_WRONLY) mode = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  if ((flags & (O_CREAT | O_TRUNC)) != 0) mode = CreateOpenMode;

  int fd = reserve_descriptor();
  if (fd < 0) {
    errno = EMFILE;
    return -1;
  }

  EFI_FILE_PROTOCOL* handle = nullptr;
  UINT32 file_type = DescriptorConsole;
  EFI_STATUS status = ConsoleOpen(nullptr, &handle, wide_name, mode, 0);
  if (status == EFI_NO_MAPPING) {
    bool truncate = (flags & O_TRUNC) != 0;
    bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    EFI_STATUS probe = truncate || exclusive ? NameIsFile(wide_name) : EFI_NOT_FOUND;
    if (EFI_ERROR(probe) && probe != EFI_NOT_FOUND) {
      // Whether a file is there is unknown: going on could open the old file
      // untruncated, or open an existing one despite O_EXCL.
      slot(fd).type_and_mode = 0;
      return fail_with_status(probe);
    }
    if (probe == EFI_SUCCESS) {
      if (truncate) {
        // The open below creates the file anew.
        if (delete_file_by_name(wide_name) != 0) {
          slot(fd).type_and_mode = 0;
          return -1;
        }
      } else {
        slot(fd).type_and_mode = 0;
        errno = EEXIST;
        last_efi_status = EFI_SUCCESS;
        return -1;
      }
    }
    handle = nullptr;
    status = OpenByName(wide_name, &handle, mode, 0);
    if (EFI_ERROR(status)) {
      // The shell may fail after it opened the file (applying attributes) and
      // still hand out the handle; nothing keeps it, so it is closed here.
      if (handle != nullptr) FileOpTable.CloseFile(handle);
      slot(fd).type_and_mode = 0;
      return fail_with_status(status);
    }
    file_type = DescriptorShellFile;
  } else if (status != EFI_SUCCESS) {
    slot(fd).type_and_mode = 0;
    return fail_with_status(status);
  }

  DescriptorSlot& filled = slot(fd);
  filled.handle = handle;
  filled.open_flags = static_cast<UINT32>(flags);
  filled.permissions = DescriptorPermissions;
  filled.type_and_mode = file_type | DescriptorPermissions;
  return fd;
}

int close(int fd) {
  last_efi_status = EFI_SUCCESS;
  if (!descriptor_is_open(fd)) {
    errno = EBADF;
    return -1;
  }
  EFI_STATUS status = EFI_SUCCESS;
  if (!handle_is_shared(fd)) {
    if (descriptor_is_console(fd)) {
      EFI_FILE_PROTOCOL* console = descriptor_file(fd);
      status = console->Close(console);
    } else {
      status = FileOpTable.CloseFile(static_cast<SHELL_FILE_HANDLE>(slot(fd).handle));
    }
  }
  slot(fd).type_and_mode = 0;
  if (status != EFI_SUCCESS) return fail_with_status(status);
  return 0;
}

INT32 read(int fd, void* buffer, UINT32 count) {
  if (!descriptor_is_open(fd)) {
    errno = EBADF;
    return -1;
  }
  UINTN size = count;
  EFI_STATUS status;
  if (descriptor_is_console(fd)) {
    EFI_FILE_PROTOCOL* console = descriptor_file(fd);
    status = console->Read(console, &size, buffer);
  } else {
    status = FileOpTable.ReadFile(static_cast<SHELL_FILE_HANDLE>(slot(fd).handle), &size, buffer);
  }
  if (status == EFI_SUCCESS) return static_cast<INT32>(size);
  fail_with_status(status);
  // The callee left the size it needs; one that no negative result can carry
  // (none at all, or 2 GiB and more) leaves a plain failure, never a count.
  if (status == EFI_BUFFER_TOO_SMALL && size != 0 && size <= LargestNeededSize) {
    return -static_cast<INT32>(size);
  }
  return -1;
}

INT32 write(int fd, const void* buffer, UINT32 count) {
  if (!descriptor_is_open(fd)) {
    errno = EBADF;
    return -1;
  }
  if (descriptor_is_console(fd)) return write_console(fd, buffer, count);
  UINTN size = count;
  EFI_STATUS status = FileOpTable.WriteFile(static_cast<SHELL_FILE_HANDLE>(slot(fd).handle),
                                            &size, const_cast<void*>(buffer));
  if (status != EFI_SUCCESS) return fail_file_access(status);
  return static_cast<INT32>(size);
}

INT64 lseek(int fd, INT64 offset, int whence) {
  last_efi_status = EFI_SUCCESS;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) {
    errno = EINVAL;
    return -1;
  }
  if (!descriptor_is_open(fd)) {
    errno = EBADF;
    return -1;
  }
  if (descriptor_is_console(fd)) {
    // The offset is the cursor; the console's answer is not looked at.
    EFI_FILE_PROTOCOL* console = descriptor_file(fd);
    console->SetPosition(console, static_cast<UINT64>(offset));
    return offset;
  }
  SHELL_FILE_HANDLE handle = static_cast<SHELL_FILE_HANDLE>(slot(fd).handle);
  UINT64 base = 0;
  EFI_STATUS status = EFI_SUCCESS;
  if (whence == SEEK_END) status = FileOpTable.SetFilePosition(handle, EFI_FILE_POSITION_END);
  if (status == EFI_SUCCESS && whence != SEEK_SET) {
    status = FileOpTable.GetFilePosition(handle, &base);
  }
  // Wraps around in 64 bits: a negative offset moves backwards.
  if (status == EFI_SUCCESS) {
    status = FileOpTable.SetFilePosition(handle, base + static_cast<UINT64>(offset));
  }
  UINT64 position = 0;
  if (status == EFI_SUCCESS) status = FileOpTable.GetFilePosition(handle, &position);
  if (status != EFI_SUCCESS) return fail_file_access(status);
  return static_cast<INT64>(position);
}

int dup2(int fd, int fd2) {
  if (!descriptor_is_open(fd)) {
    errno = EBADF;
    return -1;
  }
  if (fd2 == fd) return fd2;
  if (static_cast<unsigned>(fd2) >= DescriptorCount) {
    errno = EBADF;
    return -1;
  }
  // Whatever fd2 held is overwritten, not closed: the caller closes it first.
  slot(fd2) = slot(fd);
  return fd2;
}

}  // namespace rt
