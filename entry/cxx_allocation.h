// The memory of C++'s new and delete (entry/cxx_allocation.cpp).
#pragma once

#include <stddef.h>

#include "uefi/types.h"

namespace rt {

// Size bytes aligned to Alignment, a power of two; null when there is no room
// (a Size so large that the alignment's room overflows included).
VOID* CxxAllocate(size_t Size, size_t Alignment);
// A block of CxxAllocate with the same Alignment, or null.
VOID CxxFree(VOID* Block, size_t Alignment);
// CxxAllocate that never gives null: without room the program ends with
// "out of memory" on standard error, as abort ends it.
VOID* CxxAllocateOrEnd(size_t Size, size_t Alignment);

}  // namespace rt
