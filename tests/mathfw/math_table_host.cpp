// The host side of the math comparison: the same table, on standard output.
#include <cstdio>

#include "tests/mathfw/math_table.h"

int main() {
  mathfw::write_math_table([](const char* line, unsigned length) { std::fwrite(line, 1, length, stdout); });
  return 0;
}
