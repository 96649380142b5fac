// chdir: the program's own current directory (libc/unistd/chdir.cpp). The
// shell's is never changed: after a chdir, getcwd and every relative name of
// the C library follow the program's directory, and the shell shows its own
// again once the program ends.
#pragma once

#include "base/c_names.h"
#include "uefi/types.h"

namespace rt {

// Makes the directory that path names the program's current directory: a name
// as open takes it, relative to the current directory (the shell's until the
// first chdir), "\\dir" from the current mapping's root, "fs1:\\dir", or a
// mapping alone ("fs1:", its current directory as the shell keeps it, else
// its root). "." and ".." are taken as written (".." at a root stays there).
// 0, or -1 with errno: ENOENT (empty or missing, or no current directory to
// start from), ENOTDIR (it or a name on the way is a file), ENAMETOOLONG,
// EINVAL (a name the locale's widening refuses), EACCES and the others as the
// firmware's open answers.
RT_C int chdir(const char* path);

// The name as a whole one ("FS0:\\EFI\\x"), rewritten in place in a buffer of
// WideScratchLength units; after a chdir the one widening step of every name
// call ends with it. Relative names and those from a mapping's root
// are put on the program's current directory; names of another mapping stay
// as they are. 0, or ENAMETOOLONG.
int resolve_on_program_directory(CHAR16* name);

// Tests only: back to the shell's directory.
VOID reset_program_directory_for_testing();

}  // namespace rt
