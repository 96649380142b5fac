// Introsort: quicksort on the median of three, switching a range to heapsort
// once it has been split more than twice log2(n) times, so that no input costs
// more than O(n log n) comparisons; ranges of up to 16 elements are left to one
// insertion sort at the end. No allocation; not stable.
#include "libc/stdlib/qsort.h"

#include <stdint.h>

namespace rt {
namespace {

using compare_function = int (*)(const void*, const void*);

struct sorter {
  unsigned char* base;
  size_t size;
  compare_function compare;
  unsigned unit;  // the widest of 8, 4 and 1 bytes that size and base are multiples of

  unsigned char* at(size_t index) const { return base + index * size; }
  bool less(size_t a, size_t b) const { return compare(at(a), at(b)) < 0; }
  void swap(size_t a, size_t b) const;
};

constexpr size_t SmallRange = 16;

typedef uint64_t __attribute__((may_alias)) unit64;
typedef uint32_t __attribute__((may_alias)) unit32;

template <typename Unit>
inline void swap_units(unsigned char* x, unsigned char* y, size_t size) {
  for (size_t offset = 0; offset < size; offset += sizeof(Unit)) {
    const Unit kept = *reinterpret_cast<Unit*>(x + offset);
    *reinterpret_cast<Unit*>(x + offset) = *reinterpret_cast<Unit*>(y + offset);
    *reinterpret_cast<Unit*>(y + offset) = kept;
  }
}

void sorter::swap(size_t a, size_t b) const {
  if (unit == 8) return swap_units<unit64>(at(a), at(b), size);
  if (unit == 4) return swap_units<unit32>(at(a), at(b), size);
  swap_units<unsigned char>(at(a), at(b), size);
}

// The heap of [first, first + count) below node, sifted down.
void sift_down(const sorter& s, size_t first, size_t node, size_t count) {
  for (size_t child; (child = 2 * node + 1) < count; node = child) {
    if (child + 1 < count && s.less(first + child, first + child + 1)) ++child;
    if (!s.less(first + node, first + child)) return;
    s.swap(first + node, first + child);
  }
}

void heap_sort(const sorter& s, size_t first, size_t count) {
  for (size_t node = count / 2; node > 0; --node) sift_down(s, first, node - 1, count);
  for (size_t last = count - 1; last > 0; --last) {
    s.swap(first, first + last);
    sift_down(s, first, 0, last);
  }
}

// The median of the first, middle and last elements, moved to first.
void median_to_front(const sorter& s, size_t first, size_t end) {
  const size_t middle = first + (end - first) / 2, last = end - 1;
  if (s.less(middle, first)) s.swap(middle, first);
  if (s.less(last, middle)) {
    s.swap(last, middle);
    if (s.less(middle, first)) s.swap(middle, first);
  }
  s.swap(first, middle);
}

// Partitions [first, end) around the element at first, which ends at the
// returned index with nothing greater before it and nothing less after it.
// Equal keys stop both scans, so that many equal keys still split evenly.
size_t partition(const sorter& s, size_t first, size_t end) {
  size_t low = first, high = end;
  for (;;) {
    while (s.less(++low, first)) {
      if (low == end - 1) break;
    }
    while (s.less(first, --high)) {
    }
    if (low >= high) break;
    s.swap(low, high);
  }
  s.swap(first, high);
  return high;
}

void intro_sort(const sorter& s, size_t first, size_t end, unsigned depth) {
  while (end - first > SmallRange) {
    if (depth-- == 0) return heap_sort(s, first, end - first);
    median_to_front(s, first, end);
    const size_t split = partition(s, first, end);
    // The smaller side by recursion, the larger by the loop: stack depth log n.
    if (split - first < end - split) {
      intro_sort(s, first, split, depth);
      first = split + 1;
    } else {
      intro_sort(s, split + 1, end, depth);
      end = split;
    }
  }
}

void insertion_sort(const sorter& s, size_t count) {
  for (size_t next = 1; next < count; ++next) {
    for (size_t index = next; index > 0 && s.less(index, index - 1); --index) s.swap(index, index - 1);
  }
}

}  // namespace

void qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
  if (count < 2 || size == 0) return;
  const uintptr_t alignment = size | uintptr_t(base);
  const unsigned unit = alignment % 8 == 0 ? 8 : alignment % 4 == 0 ? 4 : 1;
  const sorter s = {static_cast<unsigned char*>(base), size, compare, unit};
  unsigned depth = 0;
  for (size_t rest = count; rest > 1; rest >>= 1) depth += 2;
  intro_sort(s, 0, count, depth);
  insertion_sort(s, count);
}

}  // namespace rt
