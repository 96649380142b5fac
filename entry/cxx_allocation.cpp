#include "entry/cxx_allocation.h"

#include "base/firmware.h"
#include "libc/descriptors.h"
#include "libc/stdlib/abort.h"

namespace rt {

namespace {

// The pool's blocks are 8-byte aligned. The one place that says where new's
// memory comes from.
constexpr size_t PoolAlignment = 8;
// No larger size or alignment reaches the pool (and their sum cannot wrap):
// OVMF's AllocatePool adds its own header to the size unchecked, so that a size
// near the top of the address space wraps to a small block, which the caller
// then overruns.
constexpr size_t LargestRequest = ~size_t(0) >> 2;
VOID* AllocateBlock(size_t Size) { return PoolAllocate(Size); }
VOID FreeBlock(VOID* Block) { (void)PoolFree(Block); }

}  // namespace

VOID* CxxAllocate(size_t Size, size_t Alignment) {
  // new of 0 bytes still gives a distinct block.
  if (Size == 0) Size = 1;
  if (Size > LargestRequest) return nullptr;
  if (Alignment <= PoolAlignment) return AllocateBlock(Size);
  // Room to move up to the alignment, with the pool's own pointer kept in the
  // word before the aligned block.
  if (Alignment > LargestRequest) return nullptr;
  const size_t Extra = Alignment - 1 + sizeof(VOID*);
  auto* Raw = static_cast<UINT8*>(AllocateBlock(Size + Extra));
  if (Raw == nullptr) return nullptr;
  const UINTN Address = (reinterpret_cast<UINTN>(Raw) + Extra) & ~UINTN(Alignment - 1);
  auto* Aligned = reinterpret_cast<VOID**>(Address);
  Aligned[-1] = Raw;
  return Aligned;
}

VOID CxxFree(VOID* Block, size_t Alignment) {
  if (Block == nullptr) return;
  FreeBlock(Alignment <= PoolAlignment ? Block : static_cast<VOID**>(Block)[-1]);
}

VOID* CxxAllocateOrEnd(size_t Size, size_t Alignment) {
  VOID* Block = CxxAllocate(Size, Alignment);
  if (Block != nullptr) return Block;
  constexpr char Message[] = "out of memory\n";
  (void)write(2, Message, sizeof(Message) - 1);
  abort();
}

}  // namespace rt
