// Exact sums and products of doubles, the means by which the math library
// carries more than 53 bits through a computation: a value is hi + lo, with
// |lo| at most half an ulp of hi.
#pragma once

#include "libc/math/float_bits.h"

// No fused multiply-add unless written: a fused and an unfused expression
// round differently, and every architecture must give the same bits.
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace rt {

struct DoubleDouble {
  double hi, lo;
};

// a + b exactly, when |a| >= |b| (or a is zero).
inline DoubleDouble fast_two_sum(double a, double b) {
  double s = a + b;
  return {s, (a - s) + b};
}

// a + b exactly, whatever their sizes.
inline DoubleDouble two_sum(double a, double b) {
  double s = a + b;
  double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a * b exactly (unless it overflows or underflows): AArch64's fused
// multiply-add gives the rounding error; elsewhere Dekker's split does, to
// the same bits.
inline DoubleDouble two_product(double a, double b) {
  double p = a * b;
#if defined(__aarch64__)
  return {p, __builtin_fma(a, b, -p)};
#else
  constexpr double Splitter = 0x1p27 + 1;
  double ca = Splitter * a, cb = Splitter * b;
  double a_hi = ca - (ca - a), b_hi = cb - (cb - b);
  double a_lo = a - a_hi, b_lo = b - b_hi;
  return {p, ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo};
#endif
}

// a * b as hi + lo to 2^-104 of it, cheaper than two_product where there is
// no fused multiply-add: each split by a mask (26 bits high, 27 low), every
// partial product exact but the lows', which is rounded; the same bits on
// every architecture.
inline DoubleDouble near_product(double a, double b) {
  constexpr uint64_t High = ~((1ull << 27) - 1);
  double p = a * b;
  double a_hi = from_bits<double>(to_bits(a) & High), b_hi = from_bits<double>(to_bits(b) & High);
  double a_lo = a - a_hi, b_lo = b - b_hi;
  return {p, ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo};
}

// (a.hi + a.lo) * (b.hi + b.lo), to about 2^-100 of the product.
inline DoubleDouble dd_multiply(DoubleDouble a, DoubleDouble b) {
  DoubleDouble p = two_product(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DoubleDouble dd_add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble s = two_sum(a.hi, b.hi);
  return fast_two_sum(s.hi, s.lo + a.lo + b.lo);
}

inline DoubleDouble dd_negate(DoubleDouble a) { return {-a.hi, -a.lo}; }

// a / b, to about 2^-100 of the quotient.
inline DoubleDouble dd_divide(DoubleDouble a, DoubleDouble b) {
  double q = a.hi / b.hi;
  DoubleDouble p = two_product(q, b.hi);
  double rest = (((a.hi - p.hi) - p.lo) + a.lo) - q * b.lo;
  return fast_two_sum(q, rest / b.hi);
}

// hi + lo rounded to float once: rounding to 53 bits to odd first keeps what
// the second rounding needs to know (whether the rest is zero, below, at or
// above one half), since float has 29 bits fewer.
inline float round_to_float(double hi, double lo) {
  DoubleDouble s = fast_two_sum(hi, lo);
  uint64_t bits = to_bits(s.hi);
  if (s.lo != 0 && (bits & 1) == 0) bits += ((s.lo > 0) == (s.hi > 0)) ? 1 : -1;
  return float(from_bits<double>(bits));
}

}  // namespace rt
