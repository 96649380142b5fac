/*
 * Reads a stream byte by byte into a block that grows by doubling, until the delimiter or the end
 * of the file; getline is the newline case.
 */
#include "libc/stdio/getline.h"

#include "libc/error_pair.h"
#include "libc/stdio/character_io.h"
#include "libc/stdlib/malloc.h"

namespace rt {
namespace {

// Room for one more byte and the terminator after length bytes.
bool make_room(char** lineptr, size_t* n, size_t length) {
  // With *n at 64, a length of 62 still fits; 63 needs 65 and doubles the block to 128.
  if (*lineptr != nullptr && length + 2 <= *n) return true;
  size_t wanted = *n < 64 ? 64 : *n;
  while (wanted < length + 2) wanted *= 2;
  char* grown = static_cast<char*>(realloc(*lineptr, wanted));
  // The old block and *n stay valid for the caller.
  if (grown == nullptr) return false;
  *lineptr = grown;
  *n = wanted;
  return true;
}

}  // namespace

ssize_t getdelim(char** __restrict lineptr, size_t* __restrict n, int delimiter,
                 FILE* __restrict stream) {
  if (lineptr == nullptr || n == nullptr) return fail_with_errno(EINVAL);
  // Without a block, whatever size the caller left in *n is meaningless.
  if (*lineptr == nullptr) *n = 0;
  size_t length = 0;
  for (;;) {
    if (!make_room(lineptr, n, length)) {
      stream->stream_flags |= STREAM_ERROR;
      return fail_with_errno(ENOMEM);
    }
    const int c = fgetc(stream);
    if (c == EOF) {
      (*lineptr)[length] = '\0';
      if (length == 0 || (stream->stream_flags & STREAM_ERROR) != 0) return -1;
      break;
    }
    (*lineptr)[length++] = static_cast<char>(c);
    // fgetc gives bytes as 0 to 255, so a delimiter passed as a negative char, say -23, must
    // become 233 to match.
    if (c == static_cast<UINT8>(delimiter)) {
      (*lineptr)[length] = '\0';
      break;
    }
  }
  return static_cast<ssize_t>(length);
}

ssize_t getline(char** __restrict lineptr, size_t* __restrict n, FILE* __restrict stream) {
  return getdelim(lineptr, n, '\n', stream);
}

}  // namespace rt
