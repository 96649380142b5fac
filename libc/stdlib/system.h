// system: a command line run by the shell (libc/stdlib/system.cpp).
#pragma once

#include "base/c_names.h"
#include "uefi/types.h"

namespace rt {

// Null command: nonzero when a shell that runs commands is there. Otherwise
// runs the command line as the program wrote it (UTF-8 under C.UTF-8, else a
// byte a character) and returns how the command ended as a wait status
// (wait_status_of). The current shell runs it in the program's current
// directory (chdir) with the program's variables (setenv), and has its own
// back afterwards; the legacy shell can be given neither and runs it in its
// own. Without a shell: exit value 127. -1 with errno: EILSEQ for a command
// or variable the conversion refuses, ENOMEM, ENOENT when the shell has no
// directory to take back, and the shell's failure (last_efi_status) when it
// could not run the line or take its directory or variables back.
RT_C int system(const char* command);

// The wait status of a command that ended with status: exit value 0 for
// EFI_SUCCESS, the status's code without the error bit when it is 1 to 255
// (a C program's exit value, which the 64-bit shells give without the bit);
// 127 otherwise, as a shell gives for a command it could not run (the
// current shell leaves its status unwritten for a command it does not find).
int wait_status_of(EFI_STATUS status);

}  // namespace rt
