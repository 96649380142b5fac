// What the end of a run owes the files: every stream written out and closed,
// then every descriptor the program left open closed, so that the firmware
// commits each file (libc/exit_close.cpp).
#pragma once

#include "uefi/types.h"

namespace rt {

// Flushes every stream before any is closed (a stream's bytes may go to a
// descriptor that another stream shares), closes every stream, then every
// descriptor still open. 0, or -1 when anything could not be written or
// closed, with the error pair of the first such failure. Every close is tried
// whatever failed before; a second call finds nothing open and returns 0.
int close_all_at_exit();

}  // namespace rt
