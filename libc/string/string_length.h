// libc/string/string_length.cpp: the length of a string.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

RT_C size_t strlen(const char* string);
RT_C size_t strnlen(const char* string, size_t limit);

}  // namespace rt
