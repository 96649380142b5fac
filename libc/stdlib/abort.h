// abort (libc/stdlib/abort.cpp).
#pragma once

#include "base/c_names.h"

namespace rt {

// Raises SIGABRT; when its handler returns, or the signal is ignored, ends the
// program as SIGABRT's default action does: "Aborted" on standard error, the
// library's exit work, and EFI_ABORTED for the image.
RT_C void abort [[noreturn]] ();

}  // namespace rt
