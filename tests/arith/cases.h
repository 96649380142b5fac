// The cases of the arithmetic test application (tests/arith): 64-bit integer
// arithmetic, conversions between integers and floating point, floating-point
// arithmetic, large stack frames and setjmp/longjmp, each result one line of
// text with its bits in hexadecimal. The application on the firmware and the
// host's reference program (reference_main.cpp) run the same cases; their
// lines must be the same, byte for byte.
#pragma once

// Gives Emit each line, without its line end, in order.
void RunArithmeticCases(void (*Emit)(const char* Line));
