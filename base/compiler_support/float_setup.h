// base/compiler_support/float_setup.cpp: the floating-point unit set up for
// application code, before anything else of the image runs. Linked only into
// images that need it: on x86 the compiler makes every object that uses
// floating point refer to _fltused, which float_setup.cpp defines as the
// pointer to its set-up, in the section that the image entry walks at start-up
// (RT_FLOAT_SETUP_SECTION, entry/image_entry.cpp); setjmp refers to it on every
// architecture. On AArch64 the compiler refers to no _fltused, and the
// firmware's state needs nothing. An image without floating point holds
// neither the set-up nor _fltused.
#pragma once

#include "uefi/uefi.h"

namespace rt {

using FloatSetUp = EFI_STATUS (*)(EFI_SYSTEM_TABLE* SystemTable);

// The section's name with the suffix that orders its parts: the entry's
// markers come first ("a") and last ("z"), the set-up between ("m"). A part of
// .rdata, so that it is read-only and merges into the image's text.
#define RT_FLOAT_SETUP_SECTION(Order) ".rdata$rt_float_setup_" Order

// Leaves the unit as ISO C expects it: usable, round to nearest, every
// exception masked, no flush of subnormals to zero, and the x87 unit (on IA32
// and X64) at double-extended precision. EFI_UNSUPPORTED (said on standard error) when the
// processor lacks what the application was compiled for.
EFI_STATUS SetUpFloatingPoint(EFI_SYSTEM_TABLE* SystemTable);

}  // namespace rt
