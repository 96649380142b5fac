// The application's entry: the one function that an application on the
// runtime defines, and the runtime calls (entry/shell_entry.cpp).
#pragma once

#include "uefi/types.h"

namespace rt {

// The application's own logic, run once the runtime has started: Argc
// arguments in Argv as the shell gives them, Argv[0] the name the application
// was started by. 0 ends the image with EFI_SUCCESS, any other value with
// EFI_UNSUPPORTED.
int main(UINTN Argc, CHAR16** Argv);

}  // namespace rt
