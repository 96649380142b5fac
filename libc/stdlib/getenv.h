// The shell's variables as a C program reads them (libc/stdlib/getenv.cpp).
#pragma once

#include "base/c_names.h"
#include "uefi/types.h"

namespace rt {

// What setenv, unsetenv or putenv made of the name (libc/stdlib/environment.h),
// else the value of the shell variable named by the UTF-8 text name, as UTF-8; null
// when the shell has no such variable, for a name that is empty, not UTF-8 or
// longer than 255 UTF-16 units, and when the pool has no room. The string
// stays until the next getenv of the same name, which may rewrite it.
RT_C char* getenv(const char* name);

// Tests only: frees every value kept and forgets the program's settings.
VOID reset_environment_for_testing();

}  // namespace rt
