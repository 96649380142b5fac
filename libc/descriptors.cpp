#include "libc/descriptors.h"

#include "base/firmware.h"
#include "libc/console_file.h"
#include "libc/console_utf8.h"
#include "libc/error_pair.h"
#include "shell/file_ops.h"

namespace rt {

// Set by chdir only, so that a program that never calls it links none of it.
constinit const CHAR16* program_directory = nullptr;
constinit const StandardInputCalls* standard_input_calls = nullptr;

namespace {

// The longest console text piece whose conversion (every byte may become two
// units, and under C.UTF-8 a character left unfinished before one more) and
// terminator fit the wide scratch area.
constexpr UINT32 ConsolePieceBytes = (WideScratchLength - 2) / 2;
static_assert(2 * ConsolePieceBytes + 2 <= WideScratchLength);

// The largest size that read can report as needed, as a negative 32-bit result.
constexpr UINTN LargestNeededSize = 0x7FFFFFFF;

DescriptorSlot& slot(int fd) { return runtime_block->descriptors[fd]; }

constexpr UINT64 LargestOffset = 0x7FFFFFFFFFFFFFFF;

// A handle whose information cannot be read counts as a file.
bool handle_is_directory(SHELL_FILE_HANDLE handle) {
  EFI_FILE_INFO* info = FileOpTable.GetFileInfo(handle);
  if (info == nullptr) return false;
  bool directory = (info->Attribute & EFI_FILE_DIRECTORY) != 0;
  PoolFree(info);
  return directory;
}

// A file's EFI_UNSUPPORTED is EISDIR only when the handle is a directory's.
int fail_file_access(SHELL_FILE_HANDLE handle, EFI_STATUS status) {
  const bool directory = status == EFI_UNSUPPORTED && handle_is_directory(handle);
  return fail_with_status(status, directory ? EISDIR : StatusToErrno(status));
}

// A console object refuses the operation of the other direction with
// EFI_UNSUPPORTED: for the caller the descriptor is not open for it.
int fail_console_access(EFI_STATUS status) {
  return fail_with_status(status, status == EFI_UNSUPPORTED ? EBADF : StatusToErrno(status));
}

int access_mode(int fd) {
  return static_cast<int>(runtime_block->descriptors[fd].open_flags) & O_ACCMODE;
}

// Converts and writes the text in consecutive pieces that fit the wide scratch
// area; a NUL ends the text. Under C.UTF-8 a character split between pieces or
// calls waits in the slot (a piece that only begins one writes an empty string).
// EFI_SUCCESS, the console's error, or the last warning it gave: a warning
// showed the text all the same.
EFI_STATUS write_console(int fd, const void* buffer, UINT32 count) {
  EFI_FILE_PROTOCOL* console = descriptor_file(fd);
  CHAR16* scratch = runtime_block->wide_scratch;
  const CHAR8* next = static_cast<const CHAR8*>(buffer);
  UINT32 remaining = count;
  EFI_STATUS warning = EFI_SUCCESS;
  while (remaining > 0) {
    UINT32 piece = remaining < ConsolePieceBytes ? remaining : ConsolePieceBytes;
    UINTN consumed = console_text(next, scratch, piece, fd);
    if (consumed == 0) break;
    UINTN size = 2 * consumed;
    EFI_STATUS status = console->Write(console, &size, scratch);
    if (EFI_ERROR(status)) return status;
    if (status != EFI_SUCCESS) warning = status;
    if (consumed < piece) break;
    next += consumed;
    remaining -= static_cast<UINT32>(consumed);
  }
  return warning;
}

// What one read or write moves at most, so that its count is an INT32.
UINT32 transfer_count(size_t requested) {
  return requested > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<UINT32>(requested);
}

SHELL_FILE_HANDLE shell_file(int fd) { return static_cast<SHELL_FILE_HANDLE>(slot(fd).handle); }

// An append descriptor writes at the end of the file as it is at that moment,
// wherever a seek left it.
INT32 write_file(int fd, const void* buffer, UINT32 count) {
  SHELL_FILE_HANDLE handle = shell_file(fd);
  EFI_STATUS status = EFI_SUCCESS;
  if ((slot(fd).open_flags & O_APPEND) != 0) {
    status = FileOpTable.SetFilePosition(handle, EFI_FILE_POSITION_END);
  }
  UINTN size = count;
  if (status == EFI_SUCCESS) {
    status = FileOpTable.WriteFile(handle, &size, const_cast<void*>(buffer));
  }
  if (status != EFI_SUCCESS) return fail_file_access(handle, status);
  return static_cast<INT32>(size);
}

// The position before the seek is known first, so that a seek to before the
// start leaves it where it was.
INT64 seek_file(SHELL_FILE_HANDLE handle, INT64 offset, int whence) {
  UINT64 start = 0;
  EFI_STATUS status = whence == SEEK_SET ? EFI_SUCCESS : FileOpTable.GetFilePosition(handle, &start);
  UINT64 base = whence == SEEK_CUR ? start : 0;
  if (status == EFI_SUCCESS && whence == SEEK_END) {
    status = FileOpTable.SetFilePosition(handle, EFI_FILE_POSITION_END);
    if (status == EFI_SUCCESS) status = FileOpTable.GetFilePosition(handle, &base);
  }
  if (status != EFI_SUCCESS) return fail_file_access(handle, status);
  INT64 target = 0;
  if (base > LargestOffset ||
      __builtin_add_overflow(static_cast<INT64>(base), offset, &target) || target < 0) {
    if (whence == SEEK_END) (void)FileOpTable.SetFilePosition(handle, start);
    return fail_with_errno(EINVAL);
  }
  UINT64 position = 0;
  status = FileOpTable.SetFilePosition(handle, static_cast<UINT64>(target));
  if (status == EFI_SUCCESS) status = FileOpTable.GetFilePosition(handle, &position);
  if (status != EFI_SUCCESS) return fail_file_access(handle, status);
  return static_cast<INT64>(position);
}

}  // namespace

bool descriptor_is_open(int fd) {
  return static_cast<unsigned>(fd) < DescriptorCount && slot(fd).type_and_mode != 0;
}

VOID release_descriptor(int fd) { slot(fd).type_and_mode = 0; }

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

int close(int fd) {
  clear_efi_status();
  if (!descriptor_is_open(fd)) return fail_with_errno(EBADF);
  EFI_STATUS status = EFI_SUCCESS;
  if (!handle_is_shared(fd)) {
    if (descriptor_is_console(fd)) {
      EFI_FILE_PROTOCOL* console = descriptor_file(fd);
      status = console->Close(console);
    } else {
      status = FileOpTable.CloseFile(shell_file(fd));
    }
  }
  release_descriptor(fd);
  if (status != EFI_SUCCESS) return fail_with_status(status);
  return 0;
}

ssize_t read(int fd, void* buffer, size_t requested) {
  const UINT32 count = transfer_count(requested);
  if (!descriptor_is_open(fd) || access_mode(fd) == O_WRONLY) return fail_with_errno(EBADF);
  UINTN size = count;
  EFI_STATUS status;
  if (descriptor_is_console(fd)) {
    EFI_FILE_PROTOCOL* console = descriptor_file(fd);
    status = console_read == nullptr ? console->Read(console, &size, buffer)
                                     : console_read(console, &size, buffer, fd);
    if (status == EFI_UNSUPPORTED) return fail_console_access(status);
  } else {
    // A read of no bytes from a file delivers nothing and never reaches the
    // firmware: U-Boot's FAT driver reads the rest of the file into a buffer it
    // was told has no room. A directory still answers it with the size of its
    // next entry.
    if (count == 0 && !handle_is_directory(shell_file(fd))) return 0;
    status = FileOpTable.ReadFile(shell_file(fd), &size, buffer);
  }
  if (status == EFI_SUCCESS) return static_cast<INT32>(size);
  (void)fail_with_status(status);
  // The callee left the size it needs; one that no negative result can carry
  // (none at all, or 2 GiB and more) leaves a plain failure, never a count.
  if (status == EFI_BUFFER_TOO_SMALL && size != 0 && size <= LargestNeededSize) {
    return -static_cast<INT32>(size);
  }
  return -1;
}

ssize_t write(int fd, const void* buffer, size_t requested) {
  const UINT32 count = transfer_count(requested);
  if (!descriptor_is_open(fd) || access_mode(fd) == O_RDONLY) return fail_with_errno(EBADF);
  // No bytes change nothing: the firmware would still move the end of a file
  // to the position, or refuse a null buffer.
  if (count == 0) return 0;
  if (descriptor_is_console(fd)) {
    // Every byte is written, or the error says why; a warning is kept for a
    // caller who wants to know.
    const EFI_STATUS status = write_console(fd, buffer, count);
    if (EFI_ERROR(status)) return fail_console_access(status);
    if (status != EFI_SUCCESS) note_warning(status);
    return static_cast<INT32>(count);
  }
  return write_file(fd, buffer, count);
}

off_t lseek(int fd, off_t offset, int whence) {
  clear_efi_status();
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) {
    return fail_with_errno(EINVAL);
  }
  if (!descriptor_is_open(fd)) return fail_with_errno(EBADF);
  if (descriptor_is_console(fd)) {
    EFI_FILE_PROTOCOL* console = descriptor_file(fd);
    const StandardInputCalls* input = standard_input_calls;
    if (input != nullptr && input->redirected(console)) return input->seek(offset, whence);
    // The offset is the cursor; the console's answer is not looked at.
    console->SetPosition(console, static_cast<UINT64>(offset));
    return offset;
  }
  return seek_file(shell_file(fd), offset, whence);
}

int dup2(int fd, int fd2) {
  if (!descriptor_is_open(fd)) return fail_with_errno(EBADF);
  if (fd2 == fd) return fd2;
  if (static_cast<unsigned>(fd2) >= DescriptorCount) return fail_with_errno(EBADF);
  // Whatever fd2 held is overwritten, not closed: the caller closes it first.
  slot(fd2) = slot(fd);
  return fd2;
}

}  // namespace rt
