// Blocks of objects on streams: fread and fwrite (libc/stdio/block_io.cpp).
#pragma once

#include <stddef.h>

#include "base/c_names.h"
#include "libc/streams.h"

namespace rt {

// The number of whole objects read; fewer at the end of the file or on an
// error (the stream's indicators tell which).
RT_C size_t fread(void* __restrict ptr, size_t size, size_t nmemb, FILE* __restrict stream);
// The number of whole objects written; fewer only on an error. A block at
// least as large as the buffer goes straight to the file.
RT_C size_t fwrite(const void* __restrict ptr, size_t size, size_t nmemb,
                   FILE* __restrict stream);

}  // namespace rt
