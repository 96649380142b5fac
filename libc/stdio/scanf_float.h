// The floating-point store of scanf (libc/stdio/scanf_float.cpp, built with
// the floating-point unit).
#pragma once

namespace rt {

// Converts the whole of Text (a complete floating constant, infinity or NaN)
// with strtof, strtod or strtold as Length says ('\0', 'l' or 'L') and stores
// it in *Target of that type.
void store_floating(void* Target, char Length, const char* Text);

}  // namespace rt
