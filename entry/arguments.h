// The arguments of a C program's main (entry/arguments.cpp): the shell's UCS-2
// arguments as UTF-8 strings.
#pragma once

#include "uefi/types.h"

namespace rt {

// Argc strings and a null pointer after them, all in one pool block that
// ReleaseArguments gives back; null when the pool has no room. A null Argv
// entry becomes an empty string.
CHAR8** CreateArguments(UINTN Argc, CHAR16** Argv);
// Frees the block of the last CreateArguments, once; nothing without one.
VOID ReleaseArguments();

}  // namespace rt
