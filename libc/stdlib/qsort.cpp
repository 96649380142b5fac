// Introsort: quicksort on the median of three (Tukey's ninther for longer
// ranges), switching a range to heapsort once it has been split more than
// twice log2(n) times, so that no input costs more than O(n log n)
// comparisons; ranges of up to 16 elements are left to one insertion sort at
// the end. No allocation; not stable. Elements of one aligned 4- or 8-byte
// unit get a sort of their own whose swaps are single moves.
#include "libc/stdlib/qsort.h"

#include <stdint.h>

namespace rt {
namespace {

using compare_function = int (*)(const void*, const void*);

// The unit of Width bytes in which elements are swapped (may_alias: the
// elements have the caller's types).
template <unsigned Width>
struct unit_of;
template <>
struct unit_of<8> {
  typedef uint64_t __attribute__((may_alias)) type;
};
template <>
struct unit_of<4> {
  typedef uint32_t __attribute__((may_alias)) type;
};
template <>
struct unit_of<1> {
  typedef unsigned char type;
};

template <unsigned Width>
inline void swap_units(unsigned char* x, unsigned char* y, size_t size) {
  using Unit = typename unit_of<Width>::type;
  for (size_t offset = 0; offset < size; offset += Width) {
    const Unit kept = *reinterpret_cast<Unit*>(x + offset);
    *reinterpret_cast<Unit*>(x + offset) = *reinterpret_cast<Unit*>(y + offset);
    *reinterpret_cast<Unit*>(y + offset) = kept;
  }
}

// Elements of any size, swapped in the widest of 8, 4 and 1 bytes that the
// size and the base are multiples of.
struct any_swap {
  unsigned unit;
  void operator()(unsigned char* x, unsigned char* y, size_t size) const {
    if (unit == 8) return swap_units<8>(x, y, size);
    if (unit == 4) return swap_units<4>(x, y, size);
    swap_units<1>(x, y, size);
  }
};

// Elements that are one aligned unit of Width bytes.
template <unsigned Width>
struct unit_swap {
  void operator()(unsigned char* x, unsigned char* y, size_t) const { swap_units<Width>(x, y, Width); }
};

template <typename Swap>
struct sorter {
  unsigned char* base;
  size_t size;
  compare_function compare;
  Swap swapper;

  unsigned char* at(size_t index) const { return base + index * size; }
  bool less(size_t a, size_t b) const { return compare(at(a), at(b)) < 0; }
  void swap(size_t a, size_t b) const { swapper(at(a), at(b), size); }
};

constexpr size_t SmallRange = 16;
constexpr size_t NintherRange = 40;

// The heap of [first, first + count) below node, sifted down.
template <typename S>
void sift_down(const S& s, size_t first, size_t node, size_t count) {
  for (size_t child; (child = 2 * node + 1) < count; node = child) {
    if (child + 1 < count && s.less(first + child, first + child + 1)) ++child;
    if (!s.less(first + node, first + child)) return;
    s.swap(first + node, first + child);
  }
}

template <typename S>
void heap_sort(const S& s, size_t first, size_t count) {
  for (size_t node = count / 2; node > 0; --node) sift_down(s, first, node - 1, count);
  for (size_t last = count - 1; last > 0; --last) {
    s.swap(first, first + last);
    sift_down(s, first, 0, last);
  }
}

template <typename S>
size_t median_of(const S& s, size_t a, size_t b, size_t c) {
  if (s.less(a, b)) return s.less(b, c) ? b : (s.less(a, c) ? c : a);
  return s.less(a, c) ? a : (s.less(b, c) ? c : b);
}

// The pivot, moved to first: the median of the first, middle and last
// elements, or of three such medians spread over a longer range.
template <typename S>
void pivot_to_front(const S& s, size_t first, size_t end) {
  const size_t count = end - first, middle = first + count / 2, last = end - 1;
  size_t pivot = 0;
  if (count > NintherRange) {
    const size_t step = count / 8;
    pivot = median_of(s, median_of(s, first, first + step, first + 2 * step),
                      median_of(s, middle - step, middle, middle + step), median_of(s, last - 2 * step, last - step, last));
  } else {
    pivot = median_of(s, first, middle, last);
  }
  s.swap(first, pivot);
}

// Partitions [first, end) around the element at first, which ends at the
// returned index with nothing greater before it and nothing less after it.
// Equal keys stop both scans, so that many equal keys still split evenly.
template <typename S>
size_t partition(const S& s, size_t first, size_t end) {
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

template <typename S>
void intro_sort(const S& s, size_t first, size_t end, unsigned depth) {
  while (end - first > SmallRange) {
    if (depth-- == 0) return heap_sort(s, first, end - first);
    pivot_to_front(s, first, end);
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

template <typename S>
void sort(const S& s, size_t count) {
  unsigned depth = 0;
  for (size_t rest = count; rest > 1; rest >>= 1) depth += 2;
  intro_sort(s, 0, count, depth);
  for (size_t next = 1; next < count; ++next) {
    for (size_t index = next; index > 0 && s.less(index, index - 1); --index) s.swap(index, index - 1);
  }
}

}  // namespace

void qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
  if (count < 2 || size == 0) return;
  auto* bytes = static_cast<unsigned char*>(base);
  const uintptr_t alignment = size | uintptr_t(base);
  const unsigned unit = alignment % 8 == 0 ? 8 : alignment % 4 == 0 ? 4 : 1;
  if (size == 8 && unit == 8) return sort(sorter<unit_swap<8>>{bytes, size, compare, {}}, count);
  if (size == 4 && unit == 4) return sort(sorter<unit_swap<4>>{bytes, size, compare, {}}, count);
  sort(sorter<any_swap>{bytes, size, compare, {unit}}, count);
}

}  // namespace rt
