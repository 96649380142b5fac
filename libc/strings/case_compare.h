// libc/strings/case_compare.cpp: comparing strings without regard to case
// (<strings.h>), ASCII letters folded to lower case as in the "C" locale.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

RT_C int strcasecmp(const char* first, const char* second);
RT_C int strncasecmp(const char* first, const char* second, size_t length);

}  // namespace rt
