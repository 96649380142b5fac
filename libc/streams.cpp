#include "libc/streams.h"

#include "base/firmware.h"
#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "libc/exit_close.h"
#include "libc/file_status.h"
#include "libc/runtime_block.h"
#include "libc/stdio/stream_buffer.h"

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

// A stream opened for writing alone or for both holds bytes to write out.
bool stream_writes(const FILE* stream) {
  return (stream->stream_flags & (STREAM_WRITE | STREAM_READ_WRITE)) != 0;
}

// Frees the pool memory the stream holds: its own buffer, a push-back buffer
// that is not the inline area, and the auxiliary buffer.
VOID free_buffers(FILE* stream) {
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
}

// Drops whatever buffer, push-back buffer and auxiliary buffer the stream had.
[[gnu::always_inline]] inline VOID release_buffering(FILE* stream) {
  free_buffers(stream);
  stream->buffer_base = nullptr;
  stream->buffer_position = nullptr;
  stream->read_count = 0;
  stream->write_room = 0;
  stream->buffer_size = 0;
  stream->buffer_counter = 0;
  stream->extension->pushback_size = 0;
  stream->aux_buffer_size = 0;
}

// What a mode string asks for: the stream's flags and the open's.
struct stream_mode {
  UINT16 stream_flags;
  int open_flags;
};

// "r", "w" (create, truncate) or "a" (create, append), then '+' (read and
// write), 'x' (refuse an existing file) and 'f' (regular files only) anywhere
// after; false for any other first letter. Inlined into each caller, so that
// an image that opens no descriptor streams keeps only freopen's copy.
[[gnu::always_inline]] inline bool parse_mode(const char* mode, stream_mode* parsed) {
  switch (mode[0]) {
    case 'r':
      *parsed = {STREAM_READ, O_RDONLY};
      break;
    case 'w':
      *parsed = {STREAM_WRITE, O_WRONLY | O_CREAT | O_TRUNC};
      break;
    case 'a':
      *parsed = {STREAM_WRITE | STREAM_APPEND, O_WRONLY | O_CREAT | O_APPEND};
      break;
    default:
      return false;
  }
  for (const char* letter = mode + 1; *letter != '\0'; ++letter) {
    if (*letter == '+') {
      parsed->stream_flags = STREAM_READ_WRITE | (parsed->stream_flags & STREAM_APPEND);
      parsed->open_flags = (parsed->open_flags & ~O_ACCMODE) | O_RDWR;
    } else if (*letter == 'x') {
      parsed->open_flags |= O_EXCL;
    } else if (*letter == 'f') {
      parsed->open_flags |= OpenRegularOnly;
    }
  }
  return true;
}

// The stream on its new descriptor, moved onto the number wanted (-1: any).
[[gnu::always_inline]] inline VOID attach(FILE* stream, int fd, const stream_mode& mode, int wanted) {
  if (wanted >= 0 && wanted != fd && dup2(fd, wanted) >= 0) {
    close(fd);
    fd = wanted;
  }
  stream->stream_flags = mode.stream_flags;
  stream->file_number = static_cast<INT16>(fd);
  stream->hook_context = stream;
  stream->close_hook = stream_close;
  stream->read_hook = stream_read;
  stream->seek_hook = stream_seek;
  stream->write_hook = stream_write;
  if ((mode.open_flags & O_APPEND) != 0) stream->seek_hook(stream, 0, SEEK_END);
}

// What a stream keeps while freopen opens its new file: whether its old
// descriptor is still open, and the number it keeps (-1: none).
struct held_descriptor {
  bool is_open;
  int wanted;
};

// Readies the stream for its new file: a free record is held, so that it
// counts as in use while it is opened; a record in use is flushed, and its
// descriptor closed when there is no number to keep.
held_descriptor detach(FILE* stream) {
  if (stream->stream_flags == 0) {
    stream->stream_flags = STREAM_HELD;
    return {false, -1};
  }
  if (stream_writes(stream)) flush_stream(stream);
  held_descriptor held = {stream->close_hook != nullptr, stream->file_number};
  if (held.wanted < 0 && held.is_open) {
    stream->close_hook(stream->hook_context);
    held.is_open = false;
  }
  return held;
}

// Opens the new file, the stream's own descriptor given up when every one is
// taken; then closes the old descriptor unless it is the new one, and drops
// the stream's buffers. The descriptor, or -1 with the open's error pair:
// the closes would overwrite it.
int open_for_stream(FILE* stream, const char* name, int open_flags, held_descriptor* held) {
  int fd = open_file(name, open_flags, 0666);
  if (fd < 0 && held->is_open && (errno == ENFILE || errno == EMFILE)) {
    stream->close_hook(stream->hook_context);
    held->is_open = false;
    fd = open_file(name, open_flags, 0666);
  }
  const error_pair opened = keep_error_pair();
  if (held->is_open && fd != held->wanted) stream->close_hook(stream->hook_context);
  release_buffering(stream);
  if (fd < 0) (void)restore_error_pair(opened);
  return fd;
}

// For the 'f' letter: whether fd is a regular file. When it is not, or its
// status cannot be read, fd is closed and the error pair says why.
bool keep_if_regular(int fd) {
  mode_t mode = 0;
  if (descriptor_mode(fd, &mode) != 0) {
    const error_pair failed = keep_error_pair();
    close(fd);
    (void)restore_error_pair(failed);
    return false;
  }
  if ((mode & S_IFMT) == S_IFREG) return true;
  close(fd);
  (void)fail_with_errno(EFTYPE);
  return false;
}

}  // namespace

constinit StreamExtension standard_stream_extensions[StandardStreamCount] = {};
constinit StreamExtension spare_stream_extensions[SpareStreamCount] = {};

constinit FILE standard_streams[StandardStreamCount] = {
    initial_standard_record(0), initial_standard_record(1), initial_standard_record(2)};
constinit FILE spare_streams[SpareStreamCount] = {};
constinit FILE* const __stdinp = stdin;
constinit FILE* const __stdoutp = stdout;
constinit FILE* const __stderrp = stderr;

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
  stream_mode parsed = {};
  if (!parse_mode(mode, &parsed)) {
    // The stream is closed all the same; its own failure is not the answer.
    fclose(stream);
    (void)fail_with_errno(EINVAL);
    return nullptr;
  }
  if (!streams_initialised) stream_init();
  held_descriptor held = detach(stream);
  const int fd = open_for_stream(stream, name, parsed.open_flags, &held);
  if (fd < 0 || ((parsed.open_flags & OpenRegularOnly) != 0 && !keep_if_regular(fd))) {
    stream->stream_flags = 0;
    return nullptr;
  }
  attach(stream, fd, parsed, held.wanted);
  return stream;
}

FILE* attach_descriptor(FILE* stream, int fd, const char* mode) {
  stream_mode parsed = {};
  if (!parse_mode(mode, &parsed)) {
    (void)fail_with_errno(EINVAL);
    return nullptr;
  }
  release_buffering(stream);
  attach(stream, fd, parsed, -1);
  return stream;
}

int fclose(FILE* stream) {
  if (stream->stream_flags == 0) {
    (void)fail_with_errno(EBADF);
    return EOF;
  }
  int result = stream_writes(stream) ? flush_stream(stream) : 0;
  // The close that follows clears last_efi_status: a lost flush keeps its pair.
  const error_pair flushed = keep_error_pair();
  if (stream->close_hook != nullptr && stream->close_hook(stream->hook_context) < 0) {
    result = EOF;
  } else if (result != 0) {
    (void)restore_error_pair(flushed);
  }
  free_buffers(stream);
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
        if (record->stream_flags != 0) result |= write_out(record);
      }
    }
    return result;
  }
  if ((stream->stream_flags & (STREAM_WRITE | STREAM_READ_WRITE)) == 0) {
    (void)fail_with_errno(EBADF);
    return EOF;
  }
  // An update stream that is reading gives its read-ahead back, so that a
  // write or another descriptor meets the file where the reader stands.
  if ((stream->stream_flags & STREAM_READING) != 0) return give_back_read_ahead(stream);
  return write_out(stream);
}

int flush_stream(FILE* stream) {
  if (!stream_writes(stream) || stream->buffer_base == nullptr ||
      (stream->stream_flags & STREAM_READING) != 0) {
    return 0;
  }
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

VOID flush_at_exit() { (void)close_all_at_exit(); }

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
