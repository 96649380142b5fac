#include "libc/math/trig_reduce.h"

#include "libc/math/trig_tables.h"

namespace rt {

namespace {

// 32 bits of 2/pi from bit p on (bit 1 the first after the point).
uint32_t two_over_pi_word(int p) {
  int word = (p - 1) >> 5, offset = (p - 1) & 31;
  if (offset == 0) return TwoOverPiBits[word];
  return (TwoOverPiBits[word] << offset) | (TwoOverPiBits[word + 1] >> (32 - offset));
}

// The exact value of a 32-bit word as a double, times 2^-(32 n).
double word_value(uint32_t w, int n) {
  return (from_bits<double>((1075ull << 52) | w) - 0x1p52) * from_bits<double>(uint64_t(1023 - 32 * n) << 52);
}

// The 245-bit product of a 53-bit mantissa and 192 bits of 2/pi, in 32-bit
// words, lowest first.
void multiply_window(uint64_t m, const uint32_t* g, uint32_t* product) {
  uint32_t halves[2] = {uint32_t(m), uint32_t(m >> 32)};
  for (int i = 0; i < 8; i++) product[i] = 0;
  for (int i = 0; i < 2; i++) {
    uint64_t carry = 0;
    for (int j = 0; j < 6; j++) {
      uint64_t t = uint64_t(halves[i]) * g[j] + product[i + j] + carry;
      product[i + j] = uint32_t(t);
      carry = t >> 32;
    }
    product[i + 6] += uint32_t(carry);
  }
}

// 32 bits of the product from bit position p up.
uint32_t product_bits(const uint32_t* product, int p) {
  int word = p >> 5, offset = p & 31;
  uint64_t pair = uint64_t(product[word]) | (word + 1 < 8 ? uint64_t(product[word + 1]) << 32 : 0);
  return uint32_t(pair >> offset);
}

// From 2^20 up, Payne and Hanek's way: x = m 2^e, and only the bits of 2/pi
// from 2^-(e-2) on matter to x 2/pi modulo 8; 192 of them give the
// remainder's fraction to 2^-136.
ReducedAngle reduce_positive(double x) {
  uint64_t m = (to_bits(x) & FloatFormat<double>::MantissaMask) | (1ull << 52);
  int e = biased_exponent(x) - 1075;
  int first = e - 2 > 1 ? e - 2 : 1;
  uint32_t g[6];
  for (int j = 0; j < 6; j++) g[j] = two_over_pi_word(first + 32 * (5 - j));
  uint32_t product[8];
  multiply_window(m, g, product);
  int point = first + 191 - e;  // the bit of the product worth 2^0
  unsigned k = product_bits(product, point) & 7;
  uint32_t f[4];
  for (int i = 0; i < 4; i++) f[i] = product_bits(product, point - 128 + 32 * i);
  bool negative = (f[3] >> 31) != 0;  // a fraction of one half or more: k + 1, less the rest
  if (negative) {
    k++;
    uint64_t borrow = 1;
    for (int i = 0; i < 4; i++) {
      uint64_t t = uint64_t(uint32_t(~f[i])) + borrow;
      f[i] = uint32_t(t);
      borrow = t >> 32;
    }
  }
  DoubleDouble high = two_sum(word_value(f[3], 1), word_value(f[2], 2));
  DoubleDouble low = two_sum(word_value(f[1], 3), word_value(f[0], 4));
  DoubleDouble sum = two_sum(high.hi, low.hi);
  DoubleDouble fraction = fast_two_sum(sum.hi, sum.lo + high.lo + low.lo);
  DoubleDouble r = dd_multiply(fraction, {PiOver2High, PiOver2Low});
  return negative ? ReducedAngle{-r.hi, -r.lo, k & 3} : ReducedAngle{r.hi, r.lo, k & 3};
}

}  // namespace

ReducedAngle reduce_large(double x) {
  ReducedAngle r = reduce_positive(abs_value(x));
  if (x > 0) return r;
  return {-r.hi, -r.lo, (4 - r.quadrant) & 3};
}

}  // namespace rt
