// libc/string/memory_copy.cpp: copying and filling memory, the calls the
// compiler itself emits for structure copies and clearing.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

RT_C void* memcpy(void* __restrict destination, const void* __restrict source, size_t length);
RT_C void* memmove(void* destination, const void* source, size_t length);
RT_C void* memset(void* destination, int value, size_t length);

}  // namespace rt
