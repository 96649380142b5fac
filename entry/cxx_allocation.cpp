#include "entry/cxx_allocation.h"

#include "libc/descriptors.h"
#include "libc/stdlib/abort.h"
#include "libc/stdlib/malloc.h"

namespace rt {

// new's memory is the C library's heap: small blocks from its own chunks,
// aligned for every fundamental type, larger alignments by aligned_alloc.
VOID* CxxAllocate(size_t Size, size_t Alignment) {
  // new of 0 bytes still gives a distinct block, which malloc(0) does.
  if (Alignment <= HeapAlignment) return malloc(Size);
  return aligned_alloc(Alignment, Size);
}

VOID CxxFree(VOID* Block, size_t) { free(Block); }

VOID* CxxAllocateOrEnd(size_t Size, size_t Alignment) {
  VOID* Block = CxxAllocate(Size, Alignment);
  if (Block != nullptr) return Block;
  constexpr char Message[] = "out of memory\n";
  (void)write(2, Message, sizeof(Message) - 1);
  abort();
}

}  // namespace rt
