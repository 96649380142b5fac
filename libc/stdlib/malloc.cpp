#include "libc/stdlib/malloc.h"

#include "base/base.h"
#include "libc/error_pair.h"
#include "libc/stdlib/heap.h"

namespace rt {

namespace {

// A block keeps a new size where it is when the size fits and does not leave
// most of the block unused (a large block then goes back to the firmware).
bool stays_in_place(size_t size, size_t capacity) {
  return size <= capacity && (capacity <= HeapAlignment || size >= capacity / 2);
}

bool power_of_two(size_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

void* malloc(size_t size) { return heap_take(size); }

void* calloc(size_t count, size_t size) {
  size_t total;
  if (__builtin_mul_overflow(count, size, &total)) {
    (void)fail_with_errno(ENOMEM);
    return nullptr;
  }
  // Neither the pool nor a reused block comes zeroed.
  void* block = heap_take(total);
  if (block != nullptr) ZeroMem(block, total);
  return block;
}

void* realloc(void* block, size_t size) {
  if (block == nullptr) return heap_take(size);
  const size_t capacity = heap_block_size(block);
  if (capacity == 0) {
    (void)fail_with_errno(EINVAL);
    return nullptr;
  }
  if (!stays_in_place(size, capacity)) {
    const error_pair before = keep_error_pair();
    if (void* moved = heap_take(size)) {
      // The block's size as asked for is not kept: its whole capacity goes along.
      heap_fit(block, capacity);
      CopyMem(moved, block, size < capacity ? size : capacity);
      (void)heap_give(block);
      return moved;
    }
    if (size > capacity) return nullptr;
    // A shrink never fails: the block stays, and so does the error pair.
    (void)restore_error_pair(before);
  }
  heap_fit(block, size);
  return block;
}

void free(void* block) {
  if (block != nullptr) (void)heap_give(block);
}

void* aligned_alloc(size_t alignment, size_t size) {
  if (!power_of_two(alignment)) {
    (void)fail_with_errno(EINVAL);
    return nullptr;
  }
  return alignment <= HeapAlignment ? heap_take(size) : heap_take_aligned(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
  if (!power_of_two(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
  void* block = aligned_alloc(alignment, size);
  if (block == nullptr) return ENOMEM;
  *result = block;
  return 0;
}

}  // namespace rt
