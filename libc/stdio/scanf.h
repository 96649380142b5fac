// The ISO C formatted input: the scanf family on streams and strings
// (libc/stdio/scanf.cpp), floating point through strtod's core
// (libc/stdio/scanf_float.cpp).
#pragma once

#include <stdarg.h>

#include "base/c_names.h"
#include "libc/streams.h"

namespace rt {

// The number of conversions assigned, or EOF when the input ended (or a read
// failed) before the first conversion or matching failure. A stream keeps the
// first character that did not match.
RT_C int vfscanf(FILE* __restrict stream, const char* __restrict format, va_list arg);
RT_C int fscanf(FILE* __restrict stream, const char* __restrict format, ...);
RT_C int vscanf(const char* __restrict format, va_list arg);
RT_C int scanf(const char* __restrict format, ...);
RT_C int vsscanf(const char* __restrict s, const char* __restrict format, va_list arg);
RT_C int sscanf(const char* __restrict s, const char* __restrict format, ...);

}  // namespace rt
