// libc/stdlib/qsort.cpp: sorting an array in place.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

RT_C void qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*));

}  // namespace rt
