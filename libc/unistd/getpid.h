// getpid (libc/unistd/getpid.cpp).
#pragma once

#include "base/c_names.h"

namespace rt {

using pid_t = int;

// The firmware has no processes; the number is taken from the image's handle,
// so it stays the same for the program's run and differs between programs
// loaded at once. Always positive.
RT_C pid_t getpid();

}  // namespace rt
