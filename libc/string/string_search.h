// libc/string/string_search.cpp: searching strings for characters and strings.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

// A value of 0 finds the terminator, so the result is then its address and not null.
RT_C char* strchr(const char* string, int value);
RT_C char* strrchr(const char* string, int value);
RT_C size_t strspn(const char* string, const char* accept);
RT_C size_t strcspn(const char* string, const char* reject);
RT_C char* strpbrk(const char* string, const char* accept);
// An empty needle matches at the start of haystack.
RT_C char* strstr(const char* haystack, const char* needle);

}  // namespace rt
