// The allocator beneath malloc and its kin (libc/stdlib/heap.cpp). The
// firmware's pool is a slow call and gives 8-byte alignment only, so small
// blocks are carved from large pool blocks (chunks) in size classes, with a
// free list per class; a large block is a pool block of its own. Every block
// is aligned to HeapAlignment and carries a 16-byte header before it, whose
// check word lets free tell a live block from a freed, foreign or overwritten
// one without writing anything. Everything the heap holds goes back to the
// firmware when the run ends (ReleaseRuntimeBlock calls heap_release_hook).
#pragma once

#include <stddef.h>

#include "uefi/uefi.h"

namespace rt {

// max_align_t's alignment on X64 and AArch64, chosen for IA32 too: SSE
// vectors need it, and one block layout serves all three architectures.
inline constexpr size_t HeapAlignment = 16;
// Requests up to this size are carved from chunks; larger ones go to the pool.
inline constexpr size_t SmallBlockLimit = 8192;
// The pool block that small blocks are carved from.
inline constexpr size_t ChunkSize = 64 * 1024;
inline constexpr size_t SizeClassCount = 32;

// A block of at least size bytes, or null with errno ENOMEM: last_efi_status
// holds the firmware's refusal, or is left alone when no pool call was made
// (a size no block can have).
VOID* heap_take(size_t size);
// Aligned to alignment, a power of two above HeapAlignment; as heap_take else.
VOID* heap_take_aligned(size_t alignment, size_t size);
// What a live block can hold (at least what was asked for it); 0 for a
// pointer that is no live block of this heap.
size_t heap_block_size(const VOID* block);
// A live block now holds size bytes (at most its heap_block_size): for the
// sanitizer of the host tests, which learns which bytes are in use.
VOID heap_fit(VOID* block, size_t size);
// Gives a live block back. FALSE for anything else (a freed, foreign or
// overwritten block), which is left as it is and counted.
BOOLEAN heap_give(VOID* block);
// Gives every chunk and large block back to the firmware and empties the heap.
VOID heap_release();

// What the heap holds now, for the tests and the benchmarks.
struct heap_counts {
  size_t chunks;
  size_t large_blocks;
  size_t refused_frees;  // heap_give of something that was no live block
};
heap_counts heap_statistics();
// Tests only: forgets everything (the firmware of the last run is gone).
VOID reset_heap_for_testing();

}  // namespace rt
