// libc/string/string_token.cpp: splitting a string into tokens.
#pragma once

#include "base/c_names.h"

namespace rt {

RT_C char* strtok(char* __restrict string, const char* __restrict separators);
RT_C char* strtok_r(char* __restrict string, const char* __restrict separators, char** __restrict rest);

}  // namespace rt
