// The failure of <assert.h>'s assert (libc/assert/assert.cpp).
#pragma once

#include "base/c_names.h"

namespace rt {

// Writes "Assertion failed: EXPRESSION, function FUNCTION, file FILE, line
// LINE." and a line end to descriptor fd, in pieces.
void write_assertion(int fd, const char* expression, const char* file, unsigned int line,
                     const char* function);
// The message on standard error, then abort.
RT_C void __assert_fail [[noreturn]] (const char* expression, const char* file, unsigned int line,
                                      const char* function);

}  // namespace rt
