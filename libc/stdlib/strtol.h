// libc/stdlib/strtol.cpp: integers from text.
#pragma once

#include "base/c_names.h"

namespace rt {

// Success leaves errno untouched, so a caller clears it first to tell a genuine LONG_MAX from a
// clamped one.
RT_C long strtol(const char* __restrict text, char** __restrict end, int base);
// The limit applies to the magnitude before negation, so "-1" gives ULONG_MAX without ERANGE.
RT_C unsigned long strtoul(const char* __restrict text, char** __restrict end, int base);
RT_C long long strtoll(const char* __restrict text, char** __restrict end, int base);
RT_C unsigned long long strtoull(const char* __restrict text, char** __restrict end, int base);
RT_C int atoi(const char* text);
RT_C long atol(const char* text);
RT_C long long atoll(const char* text);

}  // namespace rt
