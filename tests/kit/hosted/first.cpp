// The first unit of the C++ test program: its global is constructed first.
#include "tracer.h"

Tracer first_global("first");
