// A stream's indicators and buffering mode: feof, ferror, clearerr, perror,
// setvbuf and setbuf (libc/stdio/stream_state.cpp).
#pragma once

#include <stddef.h>

#include "base/c_names.h"
#include "libc/streams.h"

namespace rt {

inline constexpr int _IOFBF = 0;
inline constexpr int _IOLBF = 1;
inline constexpr int _IONBF = 2;
inline constexpr size_t BUFSIZ = 1024;

RT_C int feof(FILE* stream);
RT_C int ferror(FILE* stream);
RT_C void clearerr(FILE* stream);
// "prefix: text of errno" and a new line on stderr; without the prefix and
// its colon when prefix is null or empty.
RT_C void perror(const char* s);
// Full, line or no buffering, in buf (size bytes) or in a buffer of the
// library's when buf is null. Pending output is written out first; a stream
// holding read-ahead refuses (EINVAL), as do a bad mode and a closed stream
// (EBADF). 0, or non-zero with errno set.
RT_C int setvbuf(FILE* __restrict stream, char* __restrict buf, int mode, size_t size);
// setvbuf with BUFSIZ bytes of buf, fully buffered; unbuffered when buf is null.
RT_C void setbuf(FILE* __restrict stream, char* __restrict buf);

}  // namespace rt
