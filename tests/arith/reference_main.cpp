// The host's reference for the arithmetic test application: the same cases,
// computed by the host's own arithmetic, one line each on standard output.
#include <stdio.h>

#include "cases.h"

namespace {

void EmitLine(const char* Line) { puts(Line); }

}  // namespace

int main() {
  RunArithmeticCases(EmitLine);
  return 0;
}
