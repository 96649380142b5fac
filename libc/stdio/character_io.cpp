/*
 * Serves bytes and lines from a stream's buffer. fgetc and fputc work in place while the direction
 * flag is set and bytes or room remain, and otherwise hand over to read_byte or write_bytes. Both
 * directions share the cursor buffer_position, so each step of it must be matched in read_count or
 * write_room.
 */
#include "libc/stdio/character_io.h"

#include "libc/error_pair.h"
#include "libc/stdio/block_io.h"
#include "libc/stdio/stream_buffer.h"
#include "libc/string/memory_copy.h"
#include "libc/string/string_length.h"

namespace rt {

int fgetc(FILE* stream) {
  if ((stream->stream_flags & STREAM_READING) != 0 && stream->read_count > 0) {
    --stream->read_count;
    return *stream->buffer_position++;
  }
  return read_byte(stream);
}

int getc(FILE* stream) { return fgetc(stream); }

int getchar(void) { return fgetc(stdin); }

char* fgets(char* __restrict s, int n, FILE* __restrict stream) {
  if (n <= 0) {
    (void)fail_with_errno(EINVAL);
    return nullptr;
  }
  int stored = 0;
  // One place is kept for the terminator, so n of 1 reads nothing and gives an empty string.
  while (stored < n - 1) {
    const int c = fgetc(stream);
    if (c == EOF) {
      // The end of the file after some bytes still delivers them; with the error flag set the
      // partial line is given up.
      if (stored == 0 || (stream->stream_flags & STREAM_ERROR) != 0) return nullptr;
      break;
    }
    s[stored++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  s[stored] = '\0';
  return s;
}

int ungetc(int c, FILE* stream) {
  if (c == EOF || begin_reading(stream) != 0) return EOF;
  if (stream->buffer_position > stream->buffer_base) {
    --stream->buffer_position;
  } else if (stream->read_count < stream->buffer_size) {
    // The cursor is at the buffer's start, so the bytes held move up: three at 0 to 2 go to 1 to
    // 3, and c lands at 0.
    memmove(stream->buffer_base + 1, stream->buffer_position,
            static_cast<size_t>(stream->read_count));
  } else {
    return EOF;
  }
  *stream->buffer_position = static_cast<UINT8>(c);
  ++stream->read_count;
  // Left set, the flag would make fread stop after the pushed byte.
  stream->stream_flags &= static_cast<UINT16>(~STREAM_AT_END);
  return static_cast<UINT8>(c);
}

int fputc(int c, FILE* stream) {
  const UINT8 byte = static_cast<UINT8>(c);
  if ((stream->stream_flags & STREAM_WRITING) != 0 && stream->write_room > 0) {
    --stream->write_room;
    *stream->buffer_position++ = byte;
    return byte;
  }
  return write_bytes(stream, &byte, 1) == 1 ? byte : EOF;
}

int putc(int c, FILE* stream) { return fputc(c, stream); }

int putchar(int c) { return fputc(c, stdout); }

int fputs(const char* __restrict s, FILE* __restrict stream) {
  const size_t length = strlen(s);
  // Short lines into a writing stream's room, as fwrite takes them, one call
  // nearer: most of a stream's calls are such lines.
  if ((stream->stream_flags & STREAM_WRITING) != 0 && length <= static_cast<size_t>(stream->write_room)) {
    memcpy(stream->buffer_position, s, length);
    stream->buffer_position += length;
    stream->write_room -= static_cast<INT32>(length);
    return 0;
  }
  // An empty string still has to get the stream into writing, and a failure there is EOF.
  if (length == 0) return begin_writing(stream) == 0 ? 0 : EOF;
  return write_bytes(stream, s, length) == length ? 0 : EOF;
}

int puts(const char* s) {
  if (fputs(s, stdout) == EOF) return EOF;
  return fputc('\n', stdout) == EOF ? EOF : 0;
}

}  // namespace rt
