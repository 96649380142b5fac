// libc/stdlib/bsearch.cpp: binary search of a sorted array.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

RT_C void* bsearch(const void* key, const void* base, size_t count, size_t size,
                   int (*compare)(const void*, const void*));

}  // namespace rt
