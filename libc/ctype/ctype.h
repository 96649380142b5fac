// libc/ctype/ctype.cpp: the character classes and case mappings of the "C"
// locale for EOF and 0..255; bytes 128..255 belong to no class. They hold in
// C.UTF-8 too, where a byte of a multibyte character is no character by itself.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

RT_C int isalnum(int c);
RT_C int isalpha(int c);
RT_C int isblank(int c);
RT_C int iscntrl(int c);
RT_C int isdigit(int c);
RT_C int isgraph(int c);
RT_C int islower(int c);
RT_C int isprint(int c);
RT_C int ispunct(int c);
RT_C int isspace(int c);
RT_C int isupper(int c);
RT_C int isxdigit(int c);
RT_C int tolower(int c);
RT_C int toupper(int c);

// The test of the class that a bracket expression's "[:name:]" names
// ("alpha", "digit" ...; the length bytes at name, not terminated), or null.
using ctype_test = int (*)(int);
ctype_test ctype_class_named(const char* name, size_t length);

// isspace, inline for the parsers: space, \t, \n, \v, \f and \r.
inline bool is_space_byte(int c) { return c == ' ' || unsigned(c - '\t') < 5u; }

}  // namespace rt
