// Opening streams and naming files: fopen, fdopen, fileno, remove, tmpfile and
// tmpnam (libc/stdio/fopen.cpp). Temporary files are made in the current
// directory under the names RTnnnnn.TMP.
#pragma once

#include "base/c_names.h"
#include "libc/streams.h"

namespace rt {

inline constexpr int L_tmpnam = 32;
inline constexpr int TMP_MAX = 10000;

// Mode "r", "w" or "a", then '+', 'b' (no effect), 'x' (with "w": refuse an
// existing file) in any order. The stream, or null with errno set (EMFILE
// when every record is in use).
RT_C FILE* fopen(const char* __restrict pathname, const char* __restrict mode);
// A stream on the open descriptor fd; "w" does not truncate.
RT_C FILE* fdopen(int fildes, const char* mode);
// The stream's descriptor, or -1 with errno EBADF.
RT_C int fileno(FILE* stream);
// Deletes the file. 0, or -1 with errno set.
RT_C int remove(const char* pathname);
// A new file opened "w+", deleted when it is closed, at the latest at exit.
RT_C FILE* tmpfile(void);
// A name that no file has yet, in s (L_tmpnam bytes) or in a buffer of the
// library's when s is null.
RT_C char* tmpnam(char* s);

}  // namespace rt
