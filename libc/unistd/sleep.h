// sleep and usleep on the boot services' Stall (libc/unistd/sleep.cpp).
#pragma once

#include "base/c_names.h"
#include "uefi/types.h"

namespace rt {

using useconds_t = UINT32;

// 0, or the whole seconds not slept when the firmware's Stall failed (its
// status in last_efi_status).
RT_C unsigned int sleep(unsigned int seconds);
// 0, or -1 with errno set.
RT_C int usleep(useconds_t microseconds);

}  // namespace rt
