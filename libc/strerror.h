// libc/strerror.cpp: the error texts of the C library.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

// Copies the text of error number errnum, its terminator included, into buffer
// of length bytes. Returns 0; ERANGE when the text did not fit, buffer then
// holding its first length bytes and no terminator; EINVAL for a number without
// a text, buffer then holding the line "Unknown Error: N.", cut to fit and
// terminated.
RT_C int strerror_r(int errnum, char* buffer, size_t length);

// The text of errnum in a static buffer that the next call overwrites; for a
// number without a text the "Unknown Error: N." line, and errno becomes EINVAL.
RT_C char* strerror(int errnum);

}  // namespace rt
