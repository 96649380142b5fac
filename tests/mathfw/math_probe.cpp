// The firmware side of the math comparison: writes the table on standard
// output, which the test captures and compares with the host's.
#include "entry/main.h"
#include "libc/descriptors.h"
#include "tests/mathfw/math_table.h"

namespace rt {

int main(UINTN, CHAR16**) {
  mathfw::write_math_table([](const char* line, unsigned length) { (void)write(1, line, length); });
  return 0;
}

}  // namespace rt
