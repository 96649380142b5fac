// The math library's results on a fixed table of inputs, one line a result:
// the function, the inputs' bits and the result's bits in hexadecimal. The
// firmware application (math_probe.cpp) and the host (math_table_host.cpp)
// write the same table from the same code, and the tests compare them.
#pragma once

namespace mathfw {

using Emit = void (*)(const char* line, unsigned length);

void write_math_table(Emit emit);

}  // namespace mathfw
