#include "libc/math/fma.h"

#include "libc/errno.h"
#include "libc/math/double_double.h"
#include "libc/math/fenv.h"
#include "libc/math/float_bits.h"
#include "libc/math/math_error.h"

namespace rt {

namespace {

// NaNs and the invalid cases, where the units differ: the first NaN operand
// (quieted), and for an infinity times zero or infinities that cancel a
// positive NaN with invalid raised and errno EDOM.
template <class T>
bool fma_special(T x, T y, T z, T& result) {
  if (is_nan(x) || is_nan(y) || is_nan(z)) {
    result = is_nan(x) ? x + x : (is_nan(y) ? y + y : z + z);
    return true;
  }
  bool infinite_product = !is_finite(x) || !is_finite(y);
  bool zero_factor = x == 0 || y == 0;
  bool cancels = infinite_product && !zero_factor && !is_finite(z) && (sign_of(x) != sign_of(y)) != sign_of(z);
  if ((infinite_product && zero_factor) || cancels) {
    result = math_domain_error<T>();
    return true;
  }
  return false;
}

}  // namespace

#if defined(__aarch64__)

// The unit's own fused multiply-add.
double fma(double x, double y, double z) {
  double result;
  return fma_special(x, y, z, result) ? result : __builtin_fma(x, y, z);
}

float fmaf(float x, float y, float z) {
  float result;
  return fma_special(x, y, z, result) ? result : __builtin_fmaf(x, y, z);
}

#else

namespace {

// The exact sum in integers: 128 bits, wide enough for the 106-bit product
// and the addend beside it with guard bits to spare.
struct Wide {
  uint64_t hi, lo;
};

int leading_bit(Wide a) { return a.hi != 0 ? 127 - __builtin_clzll(a.hi) : (a.lo != 0 ? 63 - __builtin_clzll(a.lo) : -1); }

Wide shift_left(Wide a, int n) {
  if (n == 0) return a;
  if (n >= 64) return {a.lo << (n - 64), 0};
  return {(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
}

// Shifted right, the bits shifted out kept as one sticky bit.
Wide shift_right_sticky(Wide a, int n) {
  if (n == 0) return a;
  if (n >= 128) return {0, (a.hi | a.lo) != 0};
  Wide kept = n >= 64 ? Wide{0, a.hi >> (n - 64)} : Wide{a.hi >> n, (a.lo >> n) | (a.hi << (64 - n))};
  Wide back = shift_left(kept, n);
  kept.lo |= (back.hi != a.hi || back.lo != a.lo);
  return kept;
}

Wide add(Wide a, Wide b) {
  uint64_t lo = a.lo + b.lo;
  return {a.hi + b.hi + (lo < a.lo), lo};
}

Wide subtract(Wide a, Wide b) { return {a.hi - b.hi - (a.lo < b.lo), a.lo - b.lo}; }

bool less(Wide a, Wide b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }

Wide multiply(uint64_t a, uint64_t b) {
  uint64_t a0 = uint32_t(a), a1 = a >> 32, b0 = uint32_t(b), b1 = b >> 32;
  uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  uint64_t middle = (p00 >> 32) + uint32_t(p01) + uint32_t(p10);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | uint32_t(p00)};
}

// A signed value m * 2^e; a normalized one has its leading bit at bit Top.
struct Term {
  bool negative;
  Wide m;
  int e;
};

constexpr int Top = 125;

Term normalized(Term t) {
  int shift = Top - leading_bit(t.m);
  return {t.negative, shift >= 0 ? shift_left(t.m, shift) : shift_right_sticky(t.m, -shift), t.e - shift};
}

// A finite, non-zero double: its mantissa as an integer and the exponent of
// its last bit.
Term unpack(double x) {
  uint64_t m = to_bits(x) & FloatFormat<double>::MantissaMask;
  int biased = biased_exponent(x);
  if (biased != 0) m |= 1ull << 52;
  return {sign_of(x), {0, m}, (biased != 0 ? biased : 1) - 1075};
}

// The sum of two normalized terms, normalized; a zero sum gives m zero. The
// sticky bit of the smaller term makes an odd result (both terms have their
// low bits clear), which lies on no rounding boundary, as the exact sum does
// not.
Term sum(Term a, Term b) {
  if (a.e < b.e || (a.e == b.e && less(a.m, b.m))) {
    Term t = a;
    a = b;
    b = t;
  }
  Wide small = shift_right_sticky(b.m, a.e - b.e);
  Wide m = a.negative == b.negative ? add(a.m, small) : subtract(a.m, small);
  if (m.hi == 0 && m.lo == 0) return {a.negative, m, 0};
  return normalized({a.negative, m, a.e});
}

// A format's view of an exact value: the mantissa kept and the exponent of
// its last bit, as the current rounding direction gives them.
struct Rounded {
  uint64_t m;
  int e;
  bool inexact;
};

bool rounds_up(uint64_t kept, Wide rest, Wide half, bool negative) {
  bool nonzero = rest.hi != 0 || rest.lo != 0;
  switch (fegetround()) {
    case FE_TONEAREST:
      return less(half, rest) || (rest.hi == half.hi && rest.lo == half.lo && (kept & 1) != 0);
    case FE_UPWARD:
      return nonzero && !negative;
    case FE_DOWNWARD:
      return nonzero && negative;
    default:
      return false;
  }
}

// A normalized term rounded to `precision` bits, none below the last bit of
// the format's subnormals, 2^lowest.
Rounded round_term(Term t, int precision, int lowest) {
  int last = t.e + Top - (precision - 1);
  if (last < lowest) last = lowest;
  int drop = last - t.e;
  Wide kept{0, 0}, rest = t.m, half{~0ull, ~0ull};  // beyond bit 126: all of it below one half
  if (drop < 127) {
    kept = {0, t.m.hi >> (drop - 64)};  // drop is at least 73: what is kept lies in the high word
    rest = subtract(t.m, shift_left(kept, drop));
    half = shift_left({0, 1}, drop - 1);
  }
  uint64_t m = kept.lo + rounds_up(kept.lo, rest, half, t.negative);
  if (m >> precision != 0) {
    m >>= 1;
    last++;
  }
  return {m, last, rest.hi != 0 || rest.lo != 0};
}

// x * y + z for finite, non-zero operands, in the format T.
template <class T>
T fused(double x, double y, double z) {
  using Format = FloatFormat<T>;
  constexpr int Precision = Format::MantissaBits + 1;
  constexpr int Lowest = 2 - Format::Bias - Precision;
  Term a = unpack(x), b = unpack(y);
  Term product = normalized({a.negative != b.negative, multiply(a.m.lo, b.m.lo), a.e + b.e});
  Term total = sum(product, normalized(unpack(z)));
  if (total.m.hi == 0 && total.m.lo == 0) return fegetround() == FE_DOWNWARD ? -T(0) : T(0);
  Rounded r = round_term(total, Precision, Lowest);
  int biased = r.m >> Format::MantissaBits != 0 ? r.e - Lowest + 1 : 0;
  if (biased >= Format::MaxExponent) return math_overflow<T>(total.negative);
  if (r.inexact) {
    feraiseexcept(biased == 0 ? FE_INEXACT | FE_UNDERFLOW : FE_INEXACT);
    if (biased == 0) errno = ERANGE;
  }
  FloatBits<T> bits = (FloatBits<T>(biased) << Format::MantissaBits) | (FloatBits<T>(r.m) & FloatFormat<T>::MantissaMask);
  return from_bits<T>(total.negative ? bits | FloatFormat<T>::SignBit : bits);
}


// Whether the unit has the FMA instructions and the firmware enabled the
// AVX state they work in (CPUID's FMA, AVX and OSXSAVE bits, then XCR0's SSE
// and AVX bits): asked once. 0 not yet asked, 1 present, -1 absent.
constinit int fma_unit = 0;

bool ask_for_fma_unit() {
  uint32_t a = 1, b, c = 0, d;
#if defined(__i386__)
  __asm__ volatile("xchg %%ebx, %1\n\tcpuid\n\txchg %%ebx, %1" : "+a"(a), "=&r"(b), "+c"(c), "=d"(d));
#else
  __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
#endif
  constexpr uint32_t Fma = 1u << 12, Osxsave = 1u << 27, Avx = 1u << 28;
  if ((c & (Fma | Osxsave | Avx)) != (Fma | Osxsave | Avx)) return false;
  uint32_t low, high;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (low & 6) == 6;
}

bool has_fma_unit() {
  int known = __atomic_load_n(&fma_unit, __ATOMIC_RELAXED);
  if (known == 0) {
    known = ask_for_fma_unit() ? 1 : -1;
    __atomic_store_n(&fma_unit, known, __ATOMIC_RELAXED);
  }
  return known > 0;
}

__attribute__((target("fma"))) double unit_fma(double x, double y, double z) { return __builtin_fma(x, y, z); }
__attribute__((target("fma"))) float unit_fmaf(float x, float y, float z) { return __builtin_fmaf(x, y, z); }

// In round to nearest, without the unit: the product exact as uh + ul, its
// sum with z exact as th + tl, tl + ul rounded to odd (the rounding error
// kept as the last bit), and th plus that rounded once, which rounds as the
// exact sum does (Boldo and Melquiond). The parts must not overflow or lose
// bits below the subnormals: x and y normal, the product between 2^-900 and
// 2^1000, z below 2^1000; false, for the exact path, when the result is not
// normal (errno and underflow) or cannot be had this way.
bool fma_by_parts(double x, double y, double z, double& result) {
  int ex = biased_exponent(x) - 1023, ey = biased_exponent(y) - 1023;
  if (ex < -1022 || ey < -1022 || ex > 990 || ey > 990 || ex + ey < -900 || ex + ey > 1000) return false;
  if (biased_exponent(z) > 1023 + 1000 || fegetround() != FE_TONEAREST) return false;
  DoubleDouble u = two_product(x, y), t = two_sum(z, u.hi), v = two_sum(t.lo, u.lo);
  uint64_t bits = to_bits(v.hi);
  if (v.lo != 0 && (bits & 1) == 0) bits += ((v.lo > 0) == (v.hi > 0)) ? 1 : -1;
  result = t.hi + from_bits<double>(bits);
  return abs_value(result) >= 0x1p-1000 && is_finite(result);
}

// The same for float: the product of two floats is exact in a double, the
// sum exact in two, rounded to odd and then to float.
bool fmaf_by_parts(float x, float y, float z, float& result) {
  if (fegetround() != FE_TONEAREST) return false;
  DoubleDouble s = two_sum(double(x) * double(y), double(z));
  result = round_to_float(s.hi, s.lo);
  return abs_value(result) >= 0x1p-126f && is_finite(result);
}

// The unit's result where it is normal; elsewhere the exact path decides
// errno and the flags.
double finite_fma(double x, double y, double z) {
  double result;
  if (has_fma_unit()) {
    result = unit_fma(x, y, z);
    if (abs_value(result) >= 0x1p-1022 && is_finite(result)) return result;
  } else if (fma_by_parts(x, y, z, result)) {
    return result;
  }
  return fused<double>(x, y, z);
}

float finite_fmaf(float x, float y, float z) {
  float result;
  if (has_fma_unit()) {
    result = unit_fmaf(x, y, z);
    if (abs_value(result) >= 0x1p-126f && is_finite(result)) return result;
  } else if (fmaf_by_parts(x, y, z, result)) {
    return result;
  }
  return fused<float>(x, y, z);
}

}  // namespace

// An infinite or NaN addend to finite factors: the addend. Infinities, NaNs and zero factors: the product is exact, and the hardware's
// sum rounds it once. A zero addend: the product rounded once.
double fma(double x, double y, double z) {
  double result;
  if (fma_special(x, y, z, result)) return result;
  if (!is_finite(z) && is_finite(x) && is_finite(y)) return z + z;
  if (!is_finite(x) || !is_finite(y) || !is_finite(z) || x == 0 || y == 0) return x * y + z;
  if (z == 0) return x * y;
  return finite_fma(x, y, z);
}

float fmaf(float x, float y, float z) {
  float result;
  if (fma_special(x, y, z, result)) return result;
  if (!is_finite(z) && is_finite(x) && is_finite(y)) return z + z;
  if (!is_finite(x) || !is_finite(y) || !is_finite(z) || x == 0 || y == 0) return x * y + z;
  if (z == 0) return float(double(x) * double(y));
  return finite_fmaf(x, y, z);
}

// Without the unit, for the tests: the same operands as finite_fma takes.
double fma_without_unit(double x, double y, double z) {
  double result;
  return fma_by_parts(x, y, z, result) ? result : fused<double>(x, y, z);
}

float fmaf_without_unit(float x, float y, float z) {
  float result;
  return fmaf_by_parts(x, y, z, result) ? result : fused<float>(x, y, z);
}

#endif

long double fmal(long double x, long double y, long double z) { return fma(double(x), double(y), double(z)); }

}  // namespace rt
