// The C library's memory allocation (libc/stdlib/malloc.cpp), on the heap of
// libc/stdlib/heap.h. Every block is aligned to 16 bytes (max_align_t), and
// the whole heap goes back to the firmware when the run ends.
//
// Decisions where ISO C and POSIX leave a choice:
// - malloc(0), calloc with a zero count or size, and realloc(p, 0) give a
//   block of their own (16 bytes usable); realloc(p, 0) gives p back when it
//   was the smallest block already, else frees p.
// - Every refusal by the firmware's pool gives null with errno ENOMEM and the
//   firmware's status in last_efi_status; a size no block can have (calloc's
//   product overflowing included) gives null with ENOMEM and leaves
//   last_efi_status alone. A success changes neither.
// - free of a pointer that is no live block of this heap (freed before,
//   pointing inside a block, not aligned as blocks are, another allocator's,
//   or with its header overwritten) is refused: nothing is written through it,
//   errno stays, and the heap counts the refusal (heap_statistics). The check
//   reads the 16 bytes before an aligned pointer and trusts a match, so a
//   header forged exactly defeats it; a pointer that is not aligned is refused
//   before anything is read. realloc of such a pointer gives null with EINVAL.
// - aligned_alloc takes any power of two (beyond 16: the block is placed
//   inside a larger one); another alignment gives null with EINVAL. The size
//   need not be a multiple of the alignment.
// - posix_memalign answers EINVAL, errno untouched, for an alignment that is no
//   power of two times sizeof(void*); ENOMEM, with errno set as malloc sets it,
//   when there is no memory; *result is written only on success.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

RT_C void* malloc(size_t size);
RT_C void* calloc(size_t count, size_t size);
RT_C void* realloc(void* block, size_t size);
RT_C void free(void* block);
RT_C void* aligned_alloc(size_t alignment, size_t size);
RT_C int posix_memalign(void** result, size_t alignment, size_t size);

}  // namespace rt
