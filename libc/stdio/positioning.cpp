#include "libc/stdio/positioning.h"

#include <limits.h>

#include "libc/error_pair.h"
#include "libc/stdio/stream_buffer.h"

namespace rt {
namespace {

// A stream whose file has a position: a console takes a seek as a cursor move.
// A redirected standard input is what the shell gave, a file or a pipe.
bool seekable(FILE* stream) {
  if (!stream_is_open(stream)) return false;
  const int fd = stream->file_number;
  if (!descriptor_is_console(fd) || reads_redirected_input(fd)) return true;
  (void)stream_failure(stream, ESPIPE);
  return false;
}

// Writes out what is pending; the stream is then neither reading nor writing.
bool settle(FILE* stream) {
  if ((stream->stream_flags & STREAM_WRITING) == 0) return true;
  if (write_out(stream) != 0) return false;
  stream->stream_flags &= static_cast<UINT16>(~STREAM_WRITING);
  stream->write_room = 0;
  return true;
}

}  // namespace

int fseeko(FILE* stream, off_t offset, int whence) {
  if (!seekable(stream) || !settle(stream)) return -1;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) {
    return stream_failure(stream, EINVAL);
  }
  if ((stream->stream_flags & STREAM_READING) != 0 && whence == SEEK_CUR) {
    offset -= stream->read_count;
  }
  if (stream->seek_hook(stream->hook_context, offset, whence) < 0) {
    return stream_failure(stream, 0);
  }
  stream->stream_flags &= static_cast<UINT16>(~(STREAM_READING | STREAM_AT_END));
  stream->read_count = 0;
  stream->buffer_position = stream->buffer_base;
  return 0;
}

int fseek(FILE* stream, long offset, int whence) { return fseeko(stream, offset, whence); }

off_t ftello(FILE* stream) {
  if (!seekable(stream) || !settle(stream)) return -1;
  off_t position = stream->seek_hook(stream->hook_context, 0, SEEK_CUR);
  if (position < 0) return stream_failure(stream, 0);
  if ((stream->stream_flags & STREAM_READING) != 0) position -= stream->read_count;
  return position;
}

long ftell(FILE* stream) {
  const off_t position = ftello(stream);
  if (position > LONG_MAX) return fail_with_errno(EOVERFLOW);
  return static_cast<long>(position);
}

void rewind(FILE* stream) {
  (void)fseeko(stream, 0, SEEK_SET);
  stream->stream_flags &= static_cast<UINT16>(~(STREAM_ERROR | STREAM_AT_END));
}

int fgetpos(FILE* __restrict stream, fpos_t* __restrict pos) {
  const off_t position = ftello(stream);
  if (position < 0) return -1;
  *pos = position;
  return 0;
}

int fsetpos(FILE* stream, const fpos_t* pos) { return fseeko(stream, *pos, SEEK_SET); }

}  // namespace rt
