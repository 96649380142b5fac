// The error number that stands for a firmware status.
#pragma once

#include "uefi/types.h"

namespace rt {

// 0 for EFI_SUCCESS; EIO for every status without an entry of its own, warnings
// included. Changes neither errno nor last_efi_status: callers store the result.
int StatusToErrno(EFI_STATUS Status);

}  // namespace rt
