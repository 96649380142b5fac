// rename, of <stdio.h> (libc/stdio/rename.cpp). Names are taken as access
// takes them; a relative name lies on the current directory's volume.
#pragma once

#include "base/c_names.h"

namespace rt {

// Gives the file or directory from the name to, in its directory or another
// of the same volume. An existing target goes when both are files or to is
// an empty directory: it is set aside, and named back when from cannot take
// its name. ENOTDIR for a directory over a file, EISDIR for a file over a
// directory, ENOTEMPTY over a non-empty directory, EINVAL for a directory
// into itself, EXDEV for another volume (mappings compared by name), ENOENT
// when from is missing, EACCES when from or the target is read-only (the
// attribute guards the entry, as unlink sees it), EROFS on a read-only
// volume. A firmware that renames nothing (U-Boot) gives EACCES. On failure
// both names stay as they were, with last_efi_status the firmware's answer.
RT_C int rename(const char* from, const char* to);

}  // namespace rt
