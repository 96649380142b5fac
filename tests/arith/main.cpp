// The arithmetic test application on the firmware: the cases of cases.cpp,
// compiled as the kit compiles every application, one line each on standard
// output. Ends with EFI_SUCCESS; tests/arith/check-arith compares the lines
// with those of the host's reference program.
#include <unistd.h>

#include <rt/entry/main.h>

#include "cases.h"

namespace rt {

namespace {

void EmitLine(const char* Line) {
  unsigned Length = 0;
  while (Line[Length] != 0) ++Length;
  (void)write(1, Line, Length);
  (void)write(1, "\n", 1);
}

}  // namespace

int main(UINTN Argc, CHAR16** Argv) {
  (void)Argc;
  (void)Argv;
  RunArithmeticCases(EmitLine);
  return 0;
}

}  // namespace rt
