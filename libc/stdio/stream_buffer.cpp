/*
 * Moves bytes between a stream and its hooks through one buffer that serves either reading or
 * writing, as STREAM_READING and STREAM_WRITING tell. Input comes from read_hook through refill,
 * and read_byte hands it on; output gathers in write_bytes and leaves through write_out and
 * write_direct to write_hook. begin_reading and begin_writing must run before the buffer is used,
 * since they settle the bytes of the other direction and call set_up_buffer. read_count holds the
 * bytes still unread, while write_room is kept above 0 only for a fully buffered stream.
 */
#include "libc/stdio/stream_buffer.h"

#include "base/firmware.h"
#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "libc/string/memory_copy.h"
#include "libc/string/memory_search.h"

namespace rt {
namespace {

bool fully_buffered(const FILE* stream) {
  return (stream->stream_flags & (STREAM_LINE_BUFFERED | STREAM_UNBUFFERED)) == 0;
}

// The library's own buffer, unless the stream is unbuffered or the pool is
// empty: then the one byte of the inline area, enough for reading and for
// ungetc. A stream on a console is line-buffered unless setvbuf chose; one on
// a redirected standard input is a file's.
VOID set_up_buffer(FILE* stream) {
  // A buffer already in place, such as one handed to setvbuf, is kept with its mode.
  if (stream->buffer_base != nullptr) return;
  const int fd = stream->file_number;
  const bool console = descriptor_is_console(fd) && !reads_redirected_input(fd);
  if ((stream->stream_flags & STREAM_BUFFERING_SET) == 0 && console) {
    stream->stream_flags |= STREAM_LINE_BUFFERED;
  }
  if ((stream->stream_flags & STREAM_UNBUFFERED) == 0) {
    const INT32 size = console ? StreamBufferSize : FileStreamBufferSize;
    stream->buffer_base = static_cast<UINT8*>(PoolAllocate(size));
    if (stream->buffer_base != nullptr) {
      stream->buffer_size = size;
      // This flag is what lets setvbuf free the buffer later; the inline area and a caller's
      // buffer never get it here.
      stream->stream_flags |= STREAM_OWNS_BUFFER;
    }
  }
  if (stream->buffer_base == nullptr) {
    stream->stream_flags |= STREAM_UNBUFFERED;
    stream->buffer_base = stream->inline_area;
    stream->buffer_size = 1;
  }
  stream->buffer_position = stream->buffer_base;
  stream->read_count = 0;
  stream->write_room = 0;
}

bool readable(const FILE* stream) {
  return (stream->stream_flags & (STREAM_READ | STREAM_READ_WRITE)) != 0;
}

bool writable(const FILE* stream) {
  return (stream->stream_flags & (STREAM_WRITE | STREAM_READ_WRITE)) != 0;
}

}  // namespace

bool stream_is_open(const FILE* stream) {
  // Zero flags mean a closed record, so code that clears flags must leave an open stream at least
  // its access bits.
  if (stream->stream_flags != 0) return true;
  (void)fail_with_errno(EBADF);
  return false;
}

int stream_failure(FILE* stream, int number) {
  stream->stream_flags |= STREAM_ERROR;
  if (number != 0) (void)fail_with_errno(number);
  return EOF;
}

// Frees nothing: an owned buffer must go back to the pool first, as both its address and
// STREAM_OWNS_BUFFER are lost here.
VOID clear_buffering(FILE* stream) {
  stream->buffer_base = nullptr;
  stream->buffer_position = nullptr;
  stream->buffer_size = 0;
  stream->read_count = 0;
  stream->write_room = 0;
  stream->stream_flags &= static_cast<UINT16>(~(STREAM_OWNS_BUFFER | STREAM_READING |
                                                STREAM_WRITING));
}

int begin_reading(FILE* stream) {
  if (!stream_is_open(stream)) return EOF;
  if (!readable(stream)) return stream_failure(stream, EBADF);
  if ((stream->stream_flags & STREAM_WRITING) != 0) {
    // Must come before STREAM_READING is set, because write_out does nothing for a reading stream
    // and the pending bytes would be dropped by the reset below.
    if (write_out(stream) != 0) return EOF;
    stream->stream_flags &= static_cast<UINT16>(~STREAM_WRITING);
    stream->write_room = 0;
  }
  set_up_buffer(stream);
  // Only a change of direction empties the buffer; a stream already reading keeps its unread
  // bytes.
  if ((stream->stream_flags & STREAM_READING) == 0) {
    stream->stream_flags |= STREAM_READING;
    stream->buffer_position = stream->buffer_base;
    stream->read_count = 0;
  }
  return 0;
}

int refill(FILE* stream) {
  // Whoever reads a line-buffered or unbuffered stream sees the prompt first.
  if (!fully_buffered(stream) && stream != stdout &&
      (stdout->stream_flags & STREAM_WRITING) != 0) {
    (void)write_out(stdout);
  }
  const INT32 got = stream->read_hook(stream->hook_context, stream->buffer_base,
                                      static_cast<UINT32>(stream->buffer_size));
  stream->buffer_position = stream->buffer_base;
  stream->read_count = 0;
  // A hook result of -1 leaves errno as it stands; any other negative result becomes EIO.
  if (got < 0) return stream_failure(stream, got == -1 ? 0 : EIO);
  if (got == 0) {
    stream->stream_flags |= STREAM_AT_END;
    return EOF;
  }
  stream->read_count = got;
  return 0;
}

int read_byte(FILE* stream) {
  if ((stream->stream_flags & STREAM_READING) == 0 || stream->read_count == 0) {
    if (begin_reading(stream) != 0) return EOF;
    if (stream->read_count == 0) {
      // Once the end was seen, the hook is not asked again until the indicator is cleared, for
      // example by clearerr.
      if ((stream->stream_flags & STREAM_AT_END) != 0 || refill(stream) != 0) return EOF;
    }
  }
  --stream->read_count;
  return *stream->buffer_position++;
}

// With 1024 bytes read and 24 taken, read_count is 1000 and the seek by -1000 puts the file at
// byte 24. With nothing unread no seek is made. A failed seek returns before the state changes, so
// the unread bytes remain.
int give_back_read_ahead(FILE* stream) {
  if ((stream->stream_flags & STREAM_READING) == 0) return 0;
  // The file's position goes back to what the reader has taken.
  if (stream->read_count > 0 &&
      stream->seek_hook(stream->hook_context, -stream->read_count, SEEK_CUR) < 0) {
    return stream_failure(stream, 0);
  }
  stream->stream_flags &= static_cast<UINT16>(~STREAM_READING);
  stream->read_count = 0;
  stream->buffer_position = stream->buffer_base;
  return 0;
}

int begin_writing(FILE* stream) {
  if (!stream_is_open(stream)) return EOF;
  if (!writable(stream)) return stream_failure(stream, EBADF);
  if (give_back_read_ahead(stream) != 0) return EOF;
  // Comes before write_room is computed, since it may make the stream line-buffered or unbuffered
  // and sets buffer_size.
  set_up_buffer(stream);
  if ((stream->stream_flags & STREAM_WRITING) == 0) {
    stream->stream_flags |= STREAM_WRITING;
    stream->buffer_position = stream->buffer_base;
    stream->write_room = fully_buffered(stream) ? stream->buffer_size : 0;
  }
  return 0;
}

size_t write_direct(FILE* stream, const void* data, size_t count) {
  const UINT8* next = static_cast<const UINT8*>(data);
  size_t done = 0;
  while (done < count) {
    const size_t left = count - done;
    // The hook reports its count as an INT32, so a chunk stops at the largest one: 3 GiB goes out
    // as 2147483647 and then 1073741825 bytes.
    const UINT32 chunk = left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<UINT32>(left);
    const INT32 written = stream->write_hook(stream->hook_context, next + done, chunk);
    // A result of 0 counts as a failure too, or the loop would never end.
    if (written <= 0) {
      (void)stream_failure(stream, written == 0 ? EIO : 0);
      break;
    }
    done += static_cast<size_t>(written);
  }
  return done;
}

int write_out(FILE* stream) {
  if (!writable(stream) || stream->buffer_base == nullptr ||
      (stream->stream_flags & STREAM_READING) != 0) {
    return 0;
  }
  const size_t pending = static_cast<size_t>(stream->buffer_position - stream->buffer_base);
  const size_t done = write_direct(stream, stream->buffer_base, pending);
  const size_t held = pending - done;
  // If 60 of 100 pending bytes went out, the last 40 move to the front; the ranges can overlap,
  // hence memmove. In a full buffer of 1024 bytes, write_room is then 984.
  memmove(stream->buffer_base, stream->buffer_base + done, held);
  stream->buffer_position = stream->buffer_base + held;
  stream->write_room = fully_buffered(stream) ? stream->buffer_size - static_cast<INT32>(held) : 0;
  return held == 0 ? 0 : -1;
}

int flush_if_line_ended(FILE* stream, const UINT8* from) {
  if ((stream->stream_flags & STREAM_LINE_BUFFERED) == 0) return 0;
  // Keeps the search inside the buffer when from lies before its start.
  if (from < stream->buffer_base) from = stream->buffer_base;
  const size_t held = static_cast<size_t>(stream->buffer_position - from);
  if (memchr(from, '\n', held) == nullptr) return 0;
  return write_out(stream);
}

size_t write_bytes(FILE* stream, const void* data, size_t count) {
  if (begin_writing(stream) != 0) return 0;
  if ((stream->stream_flags & STREAM_UNBUFFERED) != 0) return write_direct(stream, data, count);
  const size_t pending = static_cast<size_t>(stream->buffer_position - stream->buffer_base);
  // With 1000 of 1024 bytes pending, a count of 100 exceeds the 24 left: the buffer is written out
  // first, which keeps the order, and the 100 bytes are then copied. A count of 2000 goes directly
  // to the hook.
  if (count > static_cast<size_t>(stream->buffer_size) - pending) {
    if (write_out(stream) != 0) return 0;
    if (count >= static_cast<size_t>(stream->buffer_size)) return write_direct(stream, data, count);
  }
  UINT8* from = stream->buffer_position;
  memcpy(from, data, count);
  stream->buffer_position += count;
  if (fully_buffered(stream)) stream->write_room -= static_cast<INT32>(count);
  if (flush_if_line_ended(stream, from) != 0) return 0;
  return count;
}

}  // namespace rt
