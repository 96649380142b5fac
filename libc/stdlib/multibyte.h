// libc/stdlib/multibyte.cpp: multibyte characters and wide characters, in the
// encoding of LC_CTYPE: a byte a character in "C", UTF-8 (RFC 3629: no
// surrogates, no overlong forms, nothing above U+10FFFF) in C.UTF-8. The
// encodings keep no shift state. Where wchar_t has 16 bits (the images'
// targets), a character above it is refused as an invalid sequence.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

// MB_CUR_MAX: the most bytes of one character in the current locale (1 or 4).
RT_C size_t __mb_cur_max(void);

RT_C int mblen(const char* text, size_t length);
RT_C int mbtowc(wchar_t* __restrict character, const char* __restrict text, size_t length);
RT_C int wctomb(char* text, wchar_t character);
RT_C size_t mbstowcs(wchar_t* __restrict destination, const char* __restrict source, size_t length);
RT_C size_t wcstombs(char* __restrict destination, const wchar_t* __restrict source, size_t length);

}  // namespace rt
