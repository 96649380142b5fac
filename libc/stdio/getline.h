// Whole lines of any length from a stream into memory of malloc: getline and
// getdelim (libc/stdio/getline.cpp).
#pragma once

#include <stddef.h>

#include "base/c_names.h"
#include "libc/descriptors.h"
#include "libc/streams.h"

namespace rt {

// Reads up to and including delimiter into *lineptr, grown with realloc as
// needed (*n its size), and terminates it. The number of bytes read, or -1 at
// the end of the file with nothing read, or on an error (errno set; what was
// read stays in *lineptr).
RT_C ssize_t getdelim(char** __restrict lineptr, size_t* __restrict n, int delimiter,
                      FILE* __restrict stream);
RT_C ssize_t getline(char** __restrict lineptr, size_t* __restrict n, FILE* __restrict stream);

}  // namespace rt
