// libc/string/string_compare.cpp: comparing strings, and collation, which in
// the library's locales is the order of the bytes.
#pragma once

#include <stddef.h>

#include "base/c_names.h"

namespace rt {

RT_C int strcmp(const char* first, const char* second);
RT_C int strncmp(const char* first, const char* second, size_t length);
RT_C int strcoll(const char* first, const char* second);
RT_C size_t strxfrm(char* __restrict destination, const char* __restrict source, size_t length);

}  // namespace rt
