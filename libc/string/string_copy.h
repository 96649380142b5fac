// libc/string/string_copy.cpp: copying and joining strings.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

RT_C char* strcpy(char* __restrict destination, const char* __restrict source);
RT_C char* strncpy(char* __restrict destination, const char* __restrict source, size_t length);
RT_C char* strcat(char* __restrict destination, const char* __restrict source);
// Here length bounds the bytes taken from source, not the size of destination; the terminator
// comes on top of them.
RT_C char* strncat(char* __restrict destination, const char* __restrict source, size_t length);

}  // namespace rt
