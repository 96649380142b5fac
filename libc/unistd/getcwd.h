// getcwd: the shell's current directory as a C program names it
// (libc/unistd/getcwd.cpp).
#pragma once

#include <stddef.h>

#include "base/c_names.h"
#include "uefi/types.h"

namespace rt {

// The program's current directory (chdir's, else the shell's) as the shell
// names it, a mapping's root with its separator ("FS0:\\", "FS0:\\EFI"):
// UTF-8 under C.UTF-8, else one byte a character (EILSEQ for one beyond U+00FF). Null buffer: one of the size
// needed (or of size, when that is larger) from malloc. ENOENT when the shell
// has none (no mapping chosen, no shell), EINVAL for size 0 with a buffer,
// ERANGE when it does not fit.
RT_C char* getcwd(char* buffer, size_t size);
// The current directory's text (the program's own after a chdir, else the
// shell's: "FS0:" at a root, "FS0:\\EFI"),
// or null without a shell or a mapping chosen; not to be freed.
const CHAR16* shell_directory();

}  // namespace rt
