// Formatted output onto streams and into memory of malloc: the printf,
// fprintf and asprintf families (libc/stdio/fprintf.cpp). The formatter writes
// straight into the stream's buffer.
#pragma once

#include <stdarg.h>

#include "base/c_names.h"
#include "libc/streams.h"

namespace rt {

// The length of the output, or -1 with errno set (the stream's error
// indicator too when a write failed).
RT_C int fprintf(FILE* __restrict stream, const char* __restrict format, ...);
RT_C int vfprintf(FILE* __restrict stream, const char* __restrict format, va_list arg);
RT_C int printf(const char* __restrict format, ...);
RT_C int vprintf(const char* __restrict format, va_list arg);
// The output in a new block of malloc, *strp; its length, or -1 with errno
// set and *strp null.
RT_C int asprintf(char** __restrict strp, const char* __restrict format, ...);
RT_C int vasprintf(char** __restrict strp, const char* __restrict format, va_list ap);

}  // namespace rt
