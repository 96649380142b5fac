// The module entry and the runtime start-up around the application's main.
#pragma once

#include "entry/main.h"
#include "uefi/uefi.h"

namespace rt {

// main's result, or EFI_OUT_OF_RESOURCES when the runtime block cannot be made.
int RuntimeMain(UINTN Argc, CHAR16** Argv);

}  // namespace rt
