// The ISO C formatted output into memory and onto a descriptor: the vsnprintf
// family on libc/stdio/format_sink.h. Implemented by libc/stdio/snprintf.cpp.
#pragma once

#include <stdarg.h>
#include <stddef.h>

#include "base/c_names.h"

namespace rt {

// The length of the whole output, whatever fits; at most size - 1 characters
// and a terminator are stored (nothing for size 0). -1 with errno EOVERFLOW
// when the output is longer than INT_MAX.
RT_C int snprintf(char* __restrict s, size_t n, const char* __restrict format, ...);
RT_C int vsnprintf(char* __restrict s, size_t n, const char* __restrict format, va_list arg);
RT_C int sprintf(char* __restrict s, const char* __restrict format, ...);
RT_C int vsprintf(char* __restrict s, const char* __restrict format, va_list arg);
// The output written to the descriptor: its length, or -1 with errno set when
// a write fails.
RT_C int dprintf(int fildes, const char* __restrict format, ...);
RT_C int vdprintf(int fildes, const char* __restrict format, va_list ap);

}  // namespace rt
