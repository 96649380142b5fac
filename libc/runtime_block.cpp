#include "libc/runtime_block.h"

#include "base/firmware.h"
#include "libc/error_pair.h"

namespace rt {

constinit RuntimeBlock* runtime_block = nullptr;
constinit heap_release_function heap_release_hook = nullptr;

BOOLEAN CreateRuntimeBlock() {
  runtime_block = static_cast<RuntimeBlock*>(PoolAllocateZeroed(sizeof(RuntimeBlock)));
  // Without a block the error pair keeps whatever it held.
  if (runtime_block == nullptr) return FALSE;
  clear_error_pair();
  for (UINTN index = 0; index < DescriptorCount; ++index) {
    runtime_block->descriptors[index].slot_number = UINT16(index);
  }
  return TRUE;
}

VOID ReleaseRuntimeBlock() {
  // The hook flushes the streams, which still need the block.
  if (runtime_block->exit_hook != nullptr) runtime_block->exit_hook();
  // After the streams, whose buffers may be heap blocks: the firmware gets
  // back everything the program left allocated.
  if (heap_release_hook != nullptr) heap_release_hook();
  (void)PoolFree(runtime_block);
}

}  // namespace rt
