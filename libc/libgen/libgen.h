// basename and dirname (libc/libgen/libgen.cpp). Both '/' and '\' separate
// names, as the shell takes either; a leading mapping name ("fs0:") stays with
// its root: dirname("fs0:\\efi") is "fs0:\\", dirname("fs0:efi") is "fs0:".
#pragma once

#include "base/c_names.h"

namespace rt {

// The last name of path, trailing separators dropped; "." for a null or empty
// path, "/" (or the mapping and its root) for a root. May write into path.
RT_C char* basename(char* path);
// All of path before its last name, without the separators between; "." when
// there is none. May write into path.
RT_C char* dirname(char* path);

}  // namespace rt
