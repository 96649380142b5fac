/*
 * Reports and clears a stream's indicators and changes its buffering, all through the flags and
 * buffer fields that stream_buffer.cpp works on. setvbuf settles pending output, drops the old
 * buffer and records the new mode; without a caller's buffer, the next read or write allocates
 * one.
 */
#include "libc/stdio/stream_state.h"

#include "base/firmware.h"
#include "libc/error_pair.h"
#include "libc/stdio/character_io.h"
#include "libc/stdio/stream_buffer.h"
#include "libc/strerror.h"

namespace rt {
namespace {

UINT16 mode_flag(int mode) {
  if (mode == _IOLBF) return STREAM_LINE_BUFFERED;
  if (mode == _IONBF) return STREAM_UNBUFFERED;
  return 0;
}

}  // namespace

int feof(FILE* stream) {
  if (!stream_is_open(stream)) return 0;
  return (stream->stream_flags & STREAM_AT_END) != 0;
}

int ferror(FILE* stream) {
  if (!stream_is_open(stream)) return 0;
  return (stream->stream_flags & STREAM_ERROR) != 0;
}

void clearerr(FILE* stream) {
  if (!stream_is_open(stream)) return;
  stream->stream_flags &= static_cast<UINT16>(~(STREAM_ERROR | STREAM_AT_END));
}

void perror(const char* s) {
  // Saved first because the writes to stderr may change errno; it is put back at the end.
  const int number = errno;
  if (s != nullptr && s[0] != '\0') {
    (void)fputs(s, stderr);
    (void)fputs(": ", stderr);
  }
  (void)fputs(strerror(number), stderr);
  (void)fputc('\n', stderr);
  errno = number;
}

int setvbuf(FILE* __restrict stream, char* __restrict buf, int mode, size_t size) {
  if (!stream_is_open(stream)) return EOF;
  if (mode != _IOFBF && mode != _IOLBF && mode != _IONBF) return fail_with_errno(EINVAL);
  // Dropping the buffer now would lose bytes already read from the file but not yet taken.
  if ((stream->stream_flags & STREAM_READING) != 0 && stream->read_count > 0) {
    return fail_with_errno(EINVAL);
  }
  if ((stream->stream_flags & STREAM_WRITING) != 0 && write_out(stream) != 0) return EOF;
  // Must precede clear_buffering, which forgets the address and the ownership flag.
  if ((stream->stream_flags & STREAM_OWNS_BUFFER) != 0) PoolFree(stream->buffer_base);
  clear_buffering(stream);
  stream->stream_flags &= static_cast<UINT16>(~(STREAM_LINE_BUFFERED | STREAM_UNBUFFERED));
  stream->stream_flags |= static_cast<UINT16>(mode_flag(mode) | STREAM_BUFFERING_SET);
  if (mode != _IONBF && buf != nullptr && size > 0) {
    stream->buffer_base = reinterpret_cast<UINT8*>(buf);
    // buffer_size is an INT32, so a larger size is cut to its maximum.
    stream->buffer_size = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<INT32>(size);
    stream->buffer_position = stream->buffer_base;
  }
  return 0;
}

void setbuf(FILE* __restrict stream, char* __restrict buf) {
  (void)setvbuf(stream, buf, buf != nullptr ? _IOFBF : _IONBF, BUFSIZ);
}

}  // namespace rt
