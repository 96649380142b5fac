// The position of a stream: fseek, ftell and their off_t forms, rewind,
// fgetpos and fsetpos (libc/stdio/positioning.cpp). A seek writes out pending
// output and drops read-ahead and pushed-back bytes.
#pragma once

#include "base/c_names.h"
#include "libc/descriptors.h"
#include "libc/streams.h"

namespace rt {

using fpos_t = long long;

// 0, or -1 with errno set (ESPIPE on a console, EINVAL for a bad whence);
// clears the end-of-file indicator.
RT_C int fseeko(FILE* stream, off_t offset, int whence);
RT_C int fseek(FILE* stream, long offset, int whence);
// The position that the next read or write would use, or -1 with errno set;
// ftell gives EOVERFLOW for one beyond a long.
RT_C off_t ftello(FILE* stream);
RT_C long ftell(FILE* stream);
// To the start; both indicators cleared.
RT_C void rewind(FILE* stream);
RT_C int fgetpos(FILE* __restrict stream, fpos_t* __restrict pos);
RT_C int fsetpos(FILE* stream, const fpos_t* pos);

}  // namespace rt
