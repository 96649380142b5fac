// libc/strerror.cpp: the error texts of the C library.
#pragma once

#include <stddef.h>

namespace rt {

// Copies the text of error number ErrNum, its terminator included, into Buffer
// of Length bytes. Returns 0; ERANGE when the text did not fit, Buffer then
// holding its first Length bytes and no terminator; EINVAL for a number without
// a text, Buffer then holding the line "Unknown Error: N.", cut to fit and
// terminated.
int strerror_r(int ErrNum, char* Buffer, size_t Length);

// The text of ErrNum in a static buffer that the next call overwrites; for a
// number without a text the "Unknown Error: N." line, and errno becomes EINVAL.
char* strerror(int ErrNum);

}  // namespace rt
