#include "libc/streams.h"

#include "base/firmware.h"
#include "libc/descriptors.h"
#include "libc/include/errno.h"
#include "libc/include/sys/stat.h"
#include "libc/runtime_block.h"

namespace rt {
namespace {

// A standard record as it is at load: open on its descriptor, through the
// descriptor hooks, before any descriptor exists.
constexpr FILE standard_record(FILE* self, UINT16 flags, INT16 number,
                               StreamExtension* extension) {
  FILE record{};
  record.stream_flags = flags;
  record.file_number = number;
  record.hook_context = self;
  record.close_hook = stream_close;
  record.read_hook = stream_read;
  record.seek_hook = stream_seek;
  record.write_hook = stream_write;
  record.extension = extension;
  return record;
}

constexpr FILE initial_standard_record(int index) {
  constexpr UINT16 flags[StandardStreamCount] = {STREAM_READ, STREAM_WRITE,
                                                 STREAM_WRITE | STREAM_UNBUFFERED};
  return standard_record(&standard_streams[index], flags[index], static_cast<INT16>(index),
                         &standard_stream_extensions[index]);
}

FILE* stream_of(void* context) { return static_cast<FILE*>(context); }

// Drops whatever buffer, push-back buffer and auxiliary buffer the stream had.
VOID release_buffering(FILE* stream) {
  if ((stream->stream_flags & STREAM_OWNS_BUFFER) != 0) PoolFree(stream->buffer_base);
  stream->buffer_base = nullptr;
  stream->buffer_position = nullptr;
  stream->read_count = 0;
  stream->write_room = 0;
  stream->buffer_size = 0;
  stream->buffer_counter = 0;
  StreamExtension* extension = stream->extension;
  if (extension->pushback_buffer != nullptr) {
    if (extension->pushback_buffer != stream->inline_area) PoolFree(extension->pushback_buffer);
    extension->pushback_buffer = nullptr;
  }
  extension->pushback_size = 0;
  if (stream->aux_buffer != nullptr) {
    PoolFree(stream->aux_buffer);
    stream->aux_buffer = nullptr;
  }
  stream->aux_buffer_size = 0;
}

}  // namespace

constinit StreamExtension standard_stream_extensions[StandardStreamCount] = {};
constinit StreamExtension spare_stream_extensions[SpareStreamCount] = {};

constinit FILE standard_streams[StandardStreamCount] = {
    initial_standard_record(0), initial_standard_record(1), initial_standard_record(2)};
constinit FILE spare_streams[SpareStreamCount] = {};

constinit StreamGroup spare_stream_group = {nullptr, SpareStreamCount, spare_streams};
constinit StreamGroup standard_stream_group = {&spare_stream_group, StandardStreamCount,
                                               standard_streams};
constinit bool streams_initialised = false;

VOID reset_streams_for_testing() {
  for (int index = 0; index < StandardStreamCount; ++index) {
    standard_streams[index] = initial_standard_record(index);
    standard_stream_extensions[index] = StreamExtension{};
  }
  for (int index = 0; index < SpareStreamCount; ++index) {
    spare_streams[index] = FILE{};
    spare_stream_extensions[index] = StreamExtension{};
  }
  spare_stream_group = {nullptr, SpareStreamCount, spare_streams};
  standard_stream_group = {&spare_stream_group, StandardStreamCount, standard_streams};
  streams_initialised = false;
}

VOID stream_init() {
  for (int index = 0; index < SpareStreamCount; ++index) {
    spare_streams[index].extension = &spare_stream_extensions[index];
  }
  runtime_block->exit_hook = flush_at_exit;
  streams_initialised = true;
}

FILE* freopen(const char* name, const char* mode, FILE* stream) {
  UINT16 new_flags;
  int open_flags;
  switch (mode[0]) {
    case 'r':
      new_flags = STREAM_READ;
      open_flags = O_RDONLY;
      break;
    case 'w':
      new_flags = STREAM_WRITE;
      open_flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case 'a':
      new_flags = STREAM_WRITE;
      open_flags = O_WRONLY | O_CREAT | O_APPEND;
      break;
    default:
      errno = EINVAL;
      fclose(stream);
      return nullptr;
  }
  for (const char* letter = mode + 1; *letter != '\0'; ++letter) {
    if (*letter == '+') {
      new_flags = STREAM_READ_WRITE;
      open_flags = (open_flags & ~O_ACCMODE) | O_RDWR;
    } else if (*letter == 'f') {
      open_flags |= OpenRegularOnly;
    }
  }
  if (!streams_initialised) stream_init();

  bool is_open = false;
  int wanted = -1;  // the descriptor number the stream keeps, when it has one
  if (stream->stream_flags == 0) {
    stream->stream_flags = STREAM_HELD;  // counts as in use while it is opened
  } else {
    if ((stream->stream_flags & STREAM_WRITE) != 0) flush_stream(stream);
    is_open = stream->close_hook != nullptr;
    wanted = stream->file_number;
    if (wanted < 0 && is_open) {
      stream->close_hook(stream->hook_context);
      is_open = false;
    }
  }

  int fd = open(name, open_flags);
  if (fd < 0 && is_open && (errno == ENFILE || errno == EMFILE)) {
    // Every descriptor is taken: the stream's own one makes room.
    stream->close_hook(stream->hook_context);
    is_open = false;
    fd = open(name, open_flags);
  }
  // The closes below reset last_efi_status; a failure keeps the open's reason whole.
  const int open_errno = errno;
  const EFI_STATUS open_status = last_efi_status;
  if (is_open && fd != wanted) stream->close_hook(stream->hook_context);
  release_buffering(stream);
  if (fd < 0) {
    stream->stream_flags = 0;
    errno = open_errno;
    last_efi_status = open_status;
    return nullptr;
  }

  if ((open_flags & OpenRegularOnly) != 0) {
    struct stat status;
    if (fstat(fd, &status) != 0) {
      const int stat_errno = errno;
      const EFI_STATUS stat_status = last_efi_status;
      close(fd);
      errno = stat_errno;
      last_efi_status = stat_status;
      stream->stream_flags = 0;
      return nullptr;
    }
    if ((status.st_mode & S_IFMT) != S_IFREG) {
      close(fd);
      errno = EFTYPE;
      stream->stream_flags = 0;
      return nullptr;
    }
  }

  // Keep the stream's number: move the new descriptor onto it.
  if (wanted >= 0 && wanted != fd && dup2(fd, wanted) >= 0) {
    close(fd);
    fd = wanted;
  }

  stream->stream_flags = new_flags;
  stream->file_number = static_cast<INT16>(fd);
  stream->hook_context = stream;
  stream->close_hook = stream_close;
  stream->read_hook = stream_read;
  stream->seek_hook = stream_seek;
  stream->write_hook = stream_write;
  if ((open_flags & O_APPEND) != 0) stream->seek_hook(stream, 0, SEEK_END);
  return stream;
}

int fclose(FILE* stream) {
  if (stream->stream_flags == 0) {
    errno = EBADF;
    return EOF;
  }
  int result = (stream->stream_flags & STREAM_WRITE) != 0 ? flush_stream(stream) : 0;
  if (stream->close_hook != nullptr && stream->close_hook(stream->hook_context) < 0) {
    result = EOF;
  }
  if ((stream->stream_flags & STREAM_OWNS_BUFFER) != 0) PoolFree(stream->buffer_base);
  StreamExtension* extension = stream->extension;
  if (extension->pushback_buffer != nullptr) {
    if (extension->pushback_buffer != stream->inline_area) PoolFree(extension->pushback_buffer);
    extension->pushback_buffer = nullptr;
  }
  if (stream->aux_buffer != nullptr) {
    PoolFree(stream->aux_buffer);
    stream->aux_buffer = nullptr;
  }
  stream->file_number = -1;
  stream->stream_flags = 0;
  stream->write_room = 0;
  stream->read_count = 0;
  return result;
}

int fflush(FILE* stream) {
  if (stream == nullptr) {
    int result = 0;
    for (StreamGroup* group = &standard_stream_group; group != nullptr;
         group = group->next_group) {
      for (INT32 index = 0; index < group->record_count; ++index) {
        FILE* record = &group->records[index];
        if (record->stream_flags != 0) result |= flush_stream(record);
      }
    }
    return result;
  }
  if ((stream->stream_flags & (STREAM_WRITE | STREAM_READ_WRITE)) == 0) {
    errno = EBADF;
    return EOF;
  }
  return flush_stream(stream);
}

int flush_stream(FILE* stream) {
  if ((stream->stream_flags & STREAM_WRITE) == 0 || stream->buffer_base == nullptr) return 0;
  INT32 remaining = static_cast<INT32>(stream->buffer_position - stream->buffer_base);
  stream->buffer_position = stream->buffer_base;
  bool unbuffered = (stream->stream_flags & (STREAM_LINE_BUFFERED | STREAM_UNBUFFERED)) != 0;
  stream->write_room = unbuffered ? 0 : stream->buffer_size;
  const UINT8* next = stream->buffer_base;
  while (remaining > 0) {
    INT32 written = stream->write_hook(stream->hook_context, next, static_cast<UINT32>(remaining));
    if (written <= 0) {
      stream->stream_flags |= STREAM_ERROR;
      return -1;
    }
    remaining -= written;
    next += written;
  }
  return 0;
}

VOID flush_at_exit() { fflush(nullptr); }

int stream_close(void* context) { return close(stream_of(context)->file_number); }

INT32 stream_read(void* context, void* buffer, UINT32 count) {
  FILE* stream = stream_of(context);
  INT32 result = read(stream->file_number, buffer, count);
  if (result >= 0) {
    stream->file_offset += result;
  } else {
    stream->stream_flags &= static_cast<UINT16>(~STREAM_OFFSET_VALID);
  }
  return result;
}

INT64 stream_seek(void* context, INT64 offset, int whence) {
  FILE* stream = stream_of(context);
  INT64 result = lseek(stream->file_number, offset, whence);
  if (result == -1) {
    stream->stream_flags &= static_cast<UINT16>(~STREAM_OFFSET_VALID);
  } else {
    stream->stream_flags |= STREAM_OFFSET_VALID;
    stream->file_offset = result;
  }
  return result;
}

INT32 stream_write(void* context, const void* buffer, UINT32 count) {
  FILE* stream = stream_of(context);
  if ((stream->stream_flags & STREAM_APPEND) != 0) lseek(stream->file_number, 0, SEEK_END);
  stream->stream_flags &= static_cast<UINT16>(~STREAM_OFFSET_VALID);
  return write(stream->file_number, buffer, count);
}

}  // namespace rt
