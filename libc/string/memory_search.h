// libc/string/memory_search.cpp: comparing and searching memory.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

RT_C int memcmp(const void* first, const void* second, size_t length);
RT_C void* memchr(const void* memory, int value, size_t length);
// Returns the address just past the copied stop byte, or null when the first length bytes hold
// none.
RT_C void* memccpy(void* __restrict destination, const void* __restrict source, int value, size_t length);

}  // namespace rt
