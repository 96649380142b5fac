#include "libc/runtime_block.h"

#include "base/firmware.h"
#include "libc/include/errno.h"

namespace rt {

constinit RuntimeBlock* runtime_block = nullptr;

BOOLEAN CreateRuntimeBlock() {
  runtime_block = static_cast<RuntimeBlock*>(PoolAllocateZeroed(sizeof(RuntimeBlock)));
  // Without a block the error pair keeps whatever it held.
  if (runtime_block == nullptr) return FALSE;
  errno = 0;
  last_efi_status = EFI_SUCCESS;
  for (UINTN Index = 0; Index < DescriptorCount; ++Index) {
    runtime_block->descriptors[Index].slot_number = UINT16(Index);
  }
  return TRUE;
}

VOID ReleaseRuntimeBlock() {
  // The hook flushes the streams, which still need the block.
  if (runtime_block->exit_hook != nullptr) runtime_block->exit_hook();
  (void)PoolFree(runtime_block);
}

}  // namespace rt
