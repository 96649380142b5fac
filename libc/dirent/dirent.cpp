#include "libc/dirent/dirent.h"

#include "base/base.h"
#include "base/firmware.h"
#include "base/utf8.h"
#include "libc/console_utf8.h"
#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "libc/file_status.h"
#include "libc/stdlib/malloc.h"
#include "shell/file_ops.h"

namespace rt {
namespace {

// A record with room for any FAT name; a longer one grows it.
constexpr UINTN FirstRecordSize = EFI_FILE_INFO_HEADER_SIZE + 256 * sizeof(CHAR16);

bool is_dot(const CHAR16* name) { return name[0] == u'.' && name[1] == 0; }

// The name in the program's characters (libc/dirent/dirent.h says how);
// false when it does not fit d_name.
bool narrow_name(const CHAR16* name, char* destination) {
  if (utf8_name != nullptr) {
    if (Utf8SizeOf16(name) > DirentNameSize) return false;
    NarrowToUtf8(destination, name);
    return true;
  }
  UINTN index = 0;
  for (; name[index] != 0; ++index) {
    if (index + 1 >= DirentNameSize) return false;
    destination[index] = name[index] <= 0xFF ? char(name[index]) : '?';
  }
  destination[index] = '\0';
  return true;
}

int give_entry(DIR* stream, const CHAR16* name, bool directory, ino_t number,
               struct dirent** entry) {
  struct dirent* given = &stream->entry;
  if (!narrow_name(name, given->d_name)) return fail_with_errno(ENAMETOOLONG), ENAMETOOLONG;
  given->d_ino = number;
  given->d_type = directory ? DT_DIR : DT_REG;
  *entry = given;
  return 0;
}

// The record's name ends within what the firmware delivered.
bool record_is_whole(const EFI_FILE_INFO* record, UINTN size) {
  if (size < EFI_FILE_INFO_HEADER_SIZE + sizeof(CHAR16)) return false;
  const UINTN units = (size - EFI_FILE_INFO_HEADER_SIZE) / sizeof(CHAR16);
  for (UINTN index = 0; index < units; ++index) {
    if (record->FileName[index] == 0) return true;
  }
  return false;
}

// A record larger than the one held takes one of the size the firmware asks
// for, and the read is made again.
EFI_STATUS read_record(DIR* stream, UINTN* size) {
  const auto handle = static_cast<SHELL_FILE_HANDLE>(stream->handle);
  *size = stream->record_size;
  EFI_STATUS status = FileOpTable.ReadFile(handle, size, stream->record);
  if (status != EFI_BUFFER_TOO_SMALL || *size <= stream->record_size) return status;
  auto* larger = static_cast<EFI_FILE_INFO*>(malloc(*size));
  if (larger == nullptr) return EFI_OUT_OF_RESOURCES;
  free(stream->record);
  stream->record = larger;
  stream->record_size = *size;
  return FileOpTable.ReadFile(handle, size, stream->record);
}

// 0 with stream->holding telling whether an entry came, or the error number.
int read_next_record(DIR* stream) {
  UINTN size = 0;
  const EFI_STATUS status = read_record(stream, &size);
  stream->holding = false;
  if (status == EFI_OUT_OF_RESOURCES) return fail_with_status(status, ENOMEM), ENOMEM;
  if (status != EFI_SUCCESS) return fail_with_status(status), StatusToErrno(status);
  if (size == 0) return 0;
  if (!record_is_whole(stream->record, size)) return fail_with_errno(EIO), EIO;
  stream->holding = true;
  return 0;
}

// The directory's first record tells whether the firmware lists "." itself.
int start_reading(DIR* stream) {
  stream->started = true;
  const int error = read_next_record(stream);
  if (error != 0) return error;
  stream->dots_left = stream->holding && is_dot(stream->record->FileName) ? 0 : 2;
  return 0;
}

bool stream_is_usable(const DIR* stream) {
  return stream != nullptr && descriptor_is_open(stream->fd) &&
         runtime_block->descriptors[stream->fd].handle == stream->handle;
}

// The directory's own information: whether it is one, and its number, which
// "." has. EFI_NOT_FOUND for a file.
EFI_STATUS read_directory_number(SHELL_FILE_HANDLE handle, ino_t* number) {
  EFI_FILE_INFO* info = FileOpTable.GetFileInfo(handle);
  if (info == nullptr) return EFI_DEVICE_ERROR;
  const bool directory = (info->Attribute & EFI_FILE_DIRECTORY) != 0;
  *number = entry_number(info);
  (void)PoolFree(info);
  return directory ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// A stream over the open directory handle; null with the error pair set.
DIR* make_stream(int fd, ino_t number) {
  auto* stream = static_cast<DIR*>(malloc(sizeof(DIR)));
  auto* record = static_cast<EFI_FILE_INFO*>(malloc(FirstRecordSize));
  if (stream == nullptr || record == nullptr) {
    free(stream);
    free(record);
    return nullptr;
  }
  ZeroMem(stream, sizeof(DIR));
  stream->fd = fd;
  stream->handle = runtime_block->descriptors[fd].handle;
  stream->number = number;
  stream->record = record;
  stream->record_size = FirstRecordSize;
  return stream;
}

}  // namespace

DIR* fdopendir(int fd) {
  clear_efi_status();
  if (!descriptor_is_open(fd)) return fail_with_errno(EBADF), nullptr;
  if (descriptor_is_console(fd)) return fail_with_errno(ENOTDIR), nullptr;
  ino_t number = 0;
  const auto handle = static_cast<SHELL_FILE_HANDLE>(runtime_block->descriptors[fd].handle);
  const EFI_STATUS status = read_directory_number(handle, &number);
  if (status == EFI_NOT_FOUND) return fail_with_errno(ENOTDIR), nullptr;
  if (status != EFI_SUCCESS) return fail_with_status(status), nullptr;
  // The stream reads from the start, wherever the descriptor was.
  const EFI_STATUS rewound = FileOpTable.SetFilePosition(handle, 0);
  if (rewound != EFI_SUCCESS) return fail_with_status(rewound), nullptr;
  return make_stream(fd, number);
}

DIR* opendir(const char* name) {
  const int fd = open_file(name, O_RDONLY, 0);
  if (fd < 0) return nullptr;
  DIR* stream = fdopendir(fd);
  if (stream == nullptr) {
    const error_pair failure = keep_error_pair();
    (void)close(fd);
    restore_error_pair(failure);
  }
  return stream;
}

int read_directory_entry(DIR* stream, struct dirent** entry) {
  clear_efi_status();
  *entry = nullptr;
  if (!stream_is_usable(stream)) return fail_with_errno(EBADF), EBADF;
  if (!stream->started) {
    if (const int error = start_reading(stream); error != 0) return error;
  }
  if (stream->dots_left > 0) {
    const CHAR16* name = stream->dots_left == 2 ? u"." : u"..";
    --stream->dots_left;
    // Where the library gives the dots (the root), ".." is the root too.
    return give_entry(stream, name, true, stream->number, entry);
  }
  if (!stream->holding) {
    if (const int error = read_next_record(stream); error != 0) return error;
    if (!stream->holding) return 0;
  }
  stream->holding = false;
  const EFI_FILE_INFO* record = stream->record;
  const ino_t number = is_dot(record->FileName) ? stream->number : entry_number(record);
  return give_entry(stream, record->FileName, (record->Attribute & EFI_FILE_DIRECTORY) != 0,
                    number, entry);
}

struct dirent* readdir(DIR* stream) {
  struct dirent* entry = nullptr;
  (void)read_directory_entry(stream, &entry);
  return entry;
}

void rewinddir(DIR* stream) {
  if (!stream_is_usable(stream)) return;
  (void)FileOpTable.SetFilePosition(static_cast<SHELL_FILE_HANDLE>(stream->handle), 0);
  stream->started = false;
  stream->holding = false;
  stream->dots_left = 0;
}

int closedir(DIR* stream) {
  if (stream == nullptr) return fail_with_errno(EBADF);
  const int fd = stream->fd;
  const bool usable = stream_is_usable(stream);
  free(stream->record);
  free(stream);
  // A descriptor that the program closed itself, and perhaps opened anew for
  // something else, is not the stream's to close.
  if (!usable) return fail_with_errno(EBADF);
  return close(fd);
}

int dirfd(DIR* stream) {
  if (stream == nullptr) return fail_with_errno(EBADF);
  return stream->fd;
}

}  // namespace rt
