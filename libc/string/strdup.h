// Copies of strings in heap blocks (libc/string/strdup.cpp): null with errno
// ENOMEM when there is no memory, as malloc gives it.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

RT_C char* strdup(const char* text);
// At most limit bytes of text, always terminated.
RT_C char* strndup(const char* text, size_t limit);

}  // namespace rt
