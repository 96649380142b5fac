// The fast peer of the format benchmark, compiled once here.
#define STB_SPRINTF_IMPLEMENTATION
#include <stb/stb_sprintf.h>
