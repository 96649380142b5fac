/*
 * Halves a sorted range until compare returns 0, giving null when nothing is left.
 */
#include "libc/stdlib/bsearch.h"

namespace rt {

void* bsearch(const void* key, const void* base, size_t count, size_t size,
              int (*compare)(const void*, const void*)) {
  const auto* first = static_cast<const unsigned char*>(base);
  while (count > 0) {
    const unsigned char* middle = first + (count / 2) * size;
    const int order = compare(key, middle);
    if (order == 0) return const_cast<unsigned char*>(middle);
    if (order > 0) {
      first = middle + size;
      // The lower half and middle itself go: of 5 elements, 2 remain.
      count -= count / 2 + 1;
    } else {
      count /= 2;
    }
  }
  return nullptr;
}

}  // namespace rt
