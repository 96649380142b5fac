#include "libc/stdio/block_io.h"

#include "libc/error_pair.h"
#include "libc/stdio/stream_buffer.h"
#include "libc/string/memory_copy.h"

namespace rt {
namespace {

// size * nmemb, or false with errno EINVAL when it does not fit a size_t.
bool total_size(size_t size, size_t nmemb, size_t* total) {
  if (size != 0 && nmemb > static_cast<size_t>(-1) / size) {
    (void)fail_with_errno(EINVAL);
    return false;
  }
  *total = size * nmemb;
  return true;
}

// Takes what the buffer holds, up to count bytes.
size_t take_buffered(FILE* stream, UINT8* into, size_t count) {
  size_t taken = static_cast<size_t>(stream->read_count);
  if (taken > count) taken = count;
  memcpy(into, stream->buffer_position, taken);
  stream->buffer_position += taken;
  stream->read_count -= static_cast<INT32>(taken);
  return taken;
}

// Reads straight into the caller's memory, the buffer being empty.
INT32 read_direct(FILE* stream, UINT8* into, size_t count) {
  const UINT32 chunk = count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<UINT32>(count);
  const INT32 got = stream->read_hook(stream->hook_context, into, chunk);
  if (got < 0) return stream_failure(stream, got == -1 ? 0 : EIO);
  if (got == 0) stream->stream_flags |= STREAM_AT_END;
  return got;
}

}  // namespace

size_t fread(void* __restrict ptr, size_t size, size_t nmemb, FILE* __restrict stream) {
  size_t total = 0;
  if (!total_size(size, nmemb, &total) || total == 0) return 0;
  if (begin_reading(stream) != 0) return 0;
  UINT8* into = static_cast<UINT8*>(ptr);
  size_t done = take_buffered(stream, into, total);
  while (done < total && (stream->stream_flags & STREAM_AT_END) == 0) {
    if (total - done >= static_cast<size_t>(stream->buffer_size)) {
      const INT32 got = read_direct(stream, into + done, total - done);
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    } else {
      if (refill(stream) != 0) break;
      done += take_buffered(stream, into + done, total - done);
    }
  }
  return done / size;
}

size_t fwrite(const void* __restrict ptr, size_t size, size_t nmemb, FILE* __restrict stream) {
  size_t total = 0;
  if (!total_size(size, nmemb, &total) || total == 0) return 0;
  // A fully buffered stream that is writing and has the room takes the bytes
  // straight into its buffer, as fputc takes one: short writes are most of a
  // stream's calls.
  if ((stream->stream_flags & STREAM_WRITING) != 0 && total <= static_cast<size_t>(stream->write_room)) {
    memcpy(stream->buffer_position, ptr, total);
    stream->buffer_position += total;
    stream->write_room -= static_cast<INT32>(total);
    return nmemb;
  }
  return write_bytes(stream, ptr, total) / size;
}

}  // namespace rt
