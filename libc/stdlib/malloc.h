// The C library's memory allocation (libc/stdlib/malloc.cpp). The firmware's
// pool is a slow call and gives 8-byte alignment only, so small blocks are
// carved from large pool blocks (chunks) in size classes, with a free list per
// class; a large block is a pool block of its own. Every block is aligned to
// HeapAlignment and has a 16-byte header before it, whose check word lets free
// tell a live block from a freed, foreign or overwritten one without writing
// anything. Everything the heap holds goes back to the firmware when the run
// ends: ReleaseRuntimeBlock calls heap_release through heap_release_hook.
//
// Decisions where ISO C and POSIX leave a choice:
// - malloc(0), calloc with a zero count or size, and realloc(p, 0) give a
//   block of their own (16 bytes usable); realloc(p, 0) gives p back when it
//   was the smallest block already, else frees p.
// - Every refusal by the firmware's pool gives null with errno ENOMEM and the
//   firmware's status in last_efi_status; a size no block can have (more than
//   a quarter of the address space, calloc's product overflowing included)
//   gives null with ENOMEM and leaves last_efi_status alone. A success changes
//   neither.
// - realloc keeps a block where it is when the new size fits it and uses at
//   least half of it; otherwise it moves the block. A shrink whose move finds
//   no memory keeps the block where it is, and succeeds.
// - free of a pointer that is no live block of this heap (freed before,
//   pointing inside a block, not aligned as blocks are, another allocator's,
//   or with its header overwritten) is refused: nothing is written through it,
//   errno stays, and the heap counts the refusal (heap_statistics). The check
//   reads the 16 bytes before an aligned pointer and trusts a match, so a
//   header forged exactly defeats it; a pointer that is not aligned is refused
//   before anything is read; a large block freed twice is read after its
//   memory went back to the firmware. realloc of such a pointer gives null
//   with EINVAL.
// - aligned_alloc takes any power of two (beyond 16: the block is placed
//   inside a larger one); another alignment gives null with EINVAL. The size
//   need not be a multiple of the alignment.
// - posix_memalign answers EINVAL, errno untouched, for an alignment that is no
//   power of two times sizeof(void*); ENOMEM, with errno set as malloc sets it,
//   when there is no memory; *result is written only on success.
#pragma once

#include <stddef.h>

#include "base/c_names.h"
#include "uefi/uefi.h"

namespace rt {

RT_C void* malloc(size_t size);
RT_C void* calloc(size_t count, size_t size);
RT_C void* realloc(void* block, size_t size);
RT_C void free(void* block);
RT_C void* aligned_alloc(size_t alignment, size_t size);
RT_C int posix_memalign(void** result, size_t alignment, size_t size);

// max_align_t's alignment on X64 and AArch64, chosen for IA32 too: SSE
// vectors need it, and one block layout serves all three architectures.
inline constexpr size_t HeapAlignment = 16;
// Requests up to this size are carved from chunks; larger ones go to the pool.
inline constexpr size_t SmallBlockLimit = 8192;
// The pool block that small blocks are carved from.
inline constexpr size_t ChunkSize = 64 * 1024;
inline constexpr size_t SizeClassCount = 32;

// What a live block can hold (at least what was asked for it); 0 for a
// pointer that is no live block of this heap.
size_t heap_block_size(const VOID* block);
// Gives every chunk and large block back to the firmware and empties the heap.
VOID heap_release();

// What the heap holds now, for the tests and the benchmarks.
struct heap_counts {
  size_t chunks;
  size_t large_blocks;
  size_t refused_frees;  // frees of something that was no live block
};
heap_counts heap_statistics();
// Tests only: forgets everything (the firmware of the last run is gone).
VOID reset_heap_for_testing();

}  // namespace rt
