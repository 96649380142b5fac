/*
 * Runs each function in two tables of rt's math functions over a fixed list of double bit patterns
 * and passes the results on as lines of text. write_math_table does the functions of one argument
 * first, then those of two, then fma, so the order of lines is fixed and two outputs can be
 * compared line by line. A line is built in a Line on the stack from a name and hexadecimal words,
 * then handed to the caller's Emit. Nothing carries over from one line to the next.
 */
#include "tests/mathfw/math_table.h"

#include <stdint.h>

#include "libc/math/erf.h"
#include "libc/math/exp.h"
#include "libc/math/fma.h"
#include "libc/math/gamma.h"
#include "libc/math/hyperbolic.h"
#include "libc/math/inverse_trig.h"
#include "libc/math/log.h"
#include "libc/math/manipulate.h"
#include "libc/math/min_max.h"
#include "libc/math/pow.h"
#include "libc/math/remainder.h"
#include "libc/math/roots.h"
#include "libc/math/rounding.h"
#include "libc/math/sqrt.h"
#include "libc/math/trig.h"

namespace mathfw {

namespace {

// Every kind of input: zeros, subnormals, the largest values, infinities, a
// NaN, integers and halves, values near 1 and near multiples of pi/2, large
// arguments for the reductions.
constexpr uint64_t Inputs[] = {
    0x0000000000000000, 0x8000000000000000, 0x0000000000000001, 0x000fffffffffffff, 0x0010000000000000,
    0x7fefffffffffffff, 0xffefffffffffffff, 0x7ff0000000000000, 0xfff0000000000000, 0x7ff8000000000000,
    0x3ff0000000000000, 0xbff0000000000000, 0x3fe0000000000000, 0x3ff8000000000000, 0xc004000000000000,
    0x3fefffffffffffff, 0x3ff0000000000001, 0x400921fb54442d18, 0x3ff921fb54442d18, 0x4024000000000000,
    0x40862e42fefa39ef, 0xc086232bdd7abcd2, 0x3e40000000000000, 0x3fb999999999999a, 0xbfd5555555555555,
    0x4130000000000000, 0x7fe1ccf385ebc8a0, 0x6ac5b262ca1ff000, 0x4037000000000000, 0xc0373b3b3b3b3b3b,
    0x3fe6a09e667f3bcd, 0x4059000000000000, 0xc02e000000000000, 0x3ff0a3d70a3d70a4, 0x4055f2e147ae147b,
};

constexpr const char* Digits = "0123456789abcdef";

// A line under construction, counted by length and not zero-terminated. The longest is fma's: 3
// letters, three 64-bit words of 17 characters, two 32-bit words of 9 and the newline, 73 of the
// 96. Redo that sum before adding a column.
struct Line {
  char text[96];
  unsigned length = 0;
  void add(const char* s) {
    while (*s != 0) text[length++] = *s++;
  }
  // Width is in bits and a multiple of 4. The highest digit comes first and leading zeros stay, so
  // columns have a fixed size: 1.0f at width 32 gives " 3f800000".
  void hex(uint64_t bits, int width) {
    text[length++] = ' ';
    for (int shift = width - 4; shift >= 0; shift -= 4) text[length++] = Digits[(bits >> shift) & 15];
  }
};

uint64_t bits_of(double x) { return __builtin_bit_cast(uint64_t, x); }
// The overload keeps a float result at its own 32 bits instead of widening it to double.
uint32_t bits_of(float x) { return __builtin_bit_cast(uint32_t, x); }

struct Unary {
  const char* name;
  double (*f)(double);
  float (*g)(float);
};

constexpr Unary Unaries[] = {
    {"sqrt", rt::sqrt, rt::sqrtf},   {"cbrt", rt::cbrt, rt::cbrtf},       {"exp", rt::exp, rt::expf},
    {"exp2", rt::exp2, rt::exp2f},   {"expm1", rt::expm1, rt::expm1f},    {"log", rt::log, rt::logf},
    {"log2", rt::log2, rt::log2f},   {"log10", rt::log10, rt::log10f},    {"log1p", rt::log1p, rt::log1pf},
    {"sin", rt::sin, rt::sinf},      {"cos", rt::cos, rt::cosf},          {"tan", rt::tan, rt::tanf},
    {"asin", rt::asin, rt::asinf},   {"acos", rt::acos, rt::acosf},       {"atan", rt::atan, rt::atanf},
    {"sinh", rt::sinh, rt::sinhf},   {"cosh", rt::cosh, rt::coshf},       {"tanh", rt::tanh, rt::tanhf},
    {"asinh", rt::asinh, rt::asinhf}, {"acosh", rt::acosh, rt::acoshf},   {"atanh", rt::atanh, rt::atanhf},
    {"erf", rt::erf, rt::erff},      {"erfc", rt::erfc, rt::erfcf},       {"ceil", rt::ceil, rt::ceilf},
    {"floor", rt::floor, rt::floorf}, {"trunc", rt::trunc, rt::truncf},   {"round", rt::round, rt::roundf},
    {"rint", rt::rint, rt::rintf},   {"logb", rt::logb, rt::logbf},       {"tgamma", rt::tgamma, rt::tgammaf},
    {"lgamma", rt::lgamma, rt::lgammaf},
};

struct Binary {
  const char* name;
  double (*f)(double, double);
  float (*g)(float, float);
};

constexpr Binary Binaries[] = {
    {"pow", rt::pow, rt::powf},
    {"atan2", rt::atan2, rt::atan2f},
    {"hypot", rt::hypot, rt::hypotf},
    {"fmod", rt::fmod, rt::fmodf},
    {"remainder", rt::remainder, rt::remainderf},
    {"nextafter", rt::nextafter, rt::nextafterf},
    {"fmin", rt::fmin, rt::fminf},
    {"fdim", rt::fdim, rt::fdimf},
};

void unary_lines(Emit emit) {
  for (const Unary& u : Unaries) {
    for (uint64_t bits : Inputs) {
      double x = __builtin_bit_cast(double, bits);
      Line line;
      line.add(u.name);
      line.hex(bits, 64);
      line.hex(bits_of(u.f(x)), 64);
      // The input is narrowed first: 0x3fefffffffffffff, just below 1, reaches the float form as
      // 1.0f, while the line still shows the double's bits.
      line.hex(bits_of(u.g(float(x))), 32);
      line.add("\n");
      emit(line.text, line.length);
    }
  }
}

// Pairs of neighbouring inputs in the table, and fma of three.
void binary_lines(Emit emit) {
  constexpr unsigned Count = sizeof Inputs / sizeof Inputs[0];
  for (const Binary& b : Binaries) {
    for (unsigned i = 0; i < Count; i++) {
      // With 35 inputs, x runs over the whole table while y cycles through entries 3, 10, 17, 24
      // and 31: i = 5 gives 38 % 35 = 3 again.
      uint64_t xb = Inputs[i], yb = Inputs[(i * 7 + 3) % Count];
      Line line;
      line.add(b.name);
      line.hex(xb, 64);
      line.hex(yb, 64);
      double x = __builtin_bit_cast(double, xb), y = __builtin_bit_cast(double, yb);
      line.hex(bits_of(b.f(x, y)), 64);
      line.hex(bits_of(b.g(float(x), float(y))), 32);
      line.add("\n");
      emit(line.text, line.length);
    }
  }
  for (unsigned i = 0; i < Count; i++) {
    double x = __builtin_bit_cast(double, Inputs[i]), y = __builtin_bit_cast(double, Inputs[(i + 5) % Count]);
    double z = __builtin_bit_cast(double, Inputs[(i + 11) % Count]);
    Line line;
    line.add("fma");
    line.hex(Inputs[i], 64);
    line.hex(bits_of(rt::fma(x, y, z)), 64);
    // The exact answer is x times 2^-52, which a product rounded before the addition loses. For x
    // = 1.5 a fused result is 1.5 * 2^-52, but rounding first gives 2^-51.
    line.hex(bits_of(rt::fma(x, 0x1.0000000000001p0, -x)), 64);
    line.hex(bits_of(rt::fmaf(float(x), float(y), float(z))), 32);
    // The same check one float step above 1, that is 1 + 2^-23.
    line.hex(bits_of(rt::fmaf(float(x), 0x1.000002p0f, -float(x))), 32);
    line.add("\n");
    emit(line.text, line.length);
  }
}

}  // namespace

// The text passed to emit lives in a local Line, so emit must use or copy it before returning.
void write_math_table(Emit emit) {
  unary_lines(emit);
  binary_lines(emit);
}

}  // namespace mathfw
