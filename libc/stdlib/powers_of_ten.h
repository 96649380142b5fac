// The powers of ten that decimal conversion in both directions scales by, as
// 128-bit significands, and the exact integer steps around them: a 64-by-128-bit
// product and the rounding of such a product whose low bits are uncertain.
// Implemented by libc/stdlib/powers_of_ten.cpp (the table, from tools/powers-of-ten).
#pragma once

#include <stdint.h>

namespace rt {

// 10^q is Significand * 2^BinaryExponentOfTen(q): High:Low is 10^q's top 128
// bits, truncated, so it is exact for q from 0 to 55 and a little low otherwise.
struct PowerOfTen {
  uint64_t High;
  uint64_t Low;
};

inline constexpr int PowerOfTenMin = -342;
inline constexpr int PowerOfTenMax = 341;
inline constexpr int PowerOfTenCount = PowerOfTenMax - PowerOfTenMin + 1;
extern constinit const PowerOfTen PowersOfTen[PowerOfTenCount];

// floor(q * log2(10)) - 127, the exponent of the last bit of 10^q's significand.
constexpr int BinaryExponentOfTen(int q) { return ((q * 217706) >> 16) - 127; }
// floor(e * log10(2)), for |e| below 2600.
constexpr int DecimalExponentOfTwo(int e) { return (e * 78913) >> 18; }

inline bool PowerOfTenExact(int q) { return q >= 0 && q <= 55; }

struct Product64 {
  uint64_t High;
  uint64_t Low;
};

// A * B in full, without a 128-bit type where the target has none (IA32).
inline Product64 MultiplyWide(uint64_t A, uint64_t B) {
#if defined(__SIZEOF_INT128__)
  const unsigned __int128 P = (unsigned __int128)A * B;
  return {uint64_t(P >> 64), uint64_t(P)};
#else
  const uint64_t AL = uint32_t(A), AH = A >> 32, BL = uint32_t(B), BH = B >> 32;
  const uint64_t LL = AL * BL, LH = AL * BH, HL = AH * BL, HH = AH * BH;
  const uint64_t Middle = (LL >> 32) + uint32_t(LH) + uint32_t(HL);
  return {HH + (LH >> 32) + (HL >> 32) + (Middle >> 32), (Middle << 32) | uint32_t(LL)};
#endif
}

// A 192-bit number, Word[2] the most significant.
struct Wide192 {
  uint64_t Word[3];
};

// M * 10^q's significand: exact when PowerOfTenExact(q), otherwise below the
// true product by less than M (one unit of Word[1]).
inline Wide192 MultiplyByPowerOfTen(uint64_t M, int q) {
  const PowerOfTen& P = PowersOfTen[q - PowerOfTenMin];
  const Product64 Top = MultiplyWide(M, P.High);
  const Product64 Bottom = MultiplyWide(M, P.Low);
  const uint64_t Middle = Top.Low + Bottom.High;
  return {{Bottom.Low, Middle, Top.High + (Middle < Top.Low ? 1 : 0)}};
}

// The bits of X from Shift on (Shift from 64 to 191), which must fit 64 bits.
inline uint64_t Wide192Above(const Wide192& X, int Shift) {
  const int Word = Shift / 64, Bit = Shift % 64;
  if (Word == 2) return X.Word[2] >> Bit;
  if (Bit == 0) return X.Word[1];
  return (X.Word[1] >> Bit) | (X.Word[2] << (64 - Bit));
}

enum class Rounding { Down, Up, Unknown };

// How X rounds to a multiple of 2^Shift (Shift from 65 to 191) when the true
// value lies in [X, X + 2^64): to nearest, ties to an even multiple (Odd says
// whether the multiple below is odd); Unknown when the uncertainty straddles a
// decision. Exact says the true value is X itself.
inline Rounding RoundWide192(const Wide192& X, int Shift, bool Odd, bool Exact) {
  // The remainder below 2^Shift, compared with half of it from the top down.
  uint64_t Rest[3] = {X.Word[0], X.Word[1], X.Word[2]};
  const int Word = Shift / 64, Bit = Shift % 64;
  for (int Index = 2; Index > Word; --Index) Rest[Index] = 0;
  if (Word < 3) Rest[Word] &= (uint64_t(1) << Bit) - 1;
  uint64_t Half[3] = {0, 0, 0};
  Half[(Shift - 1) / 64] = uint64_t(1) << ((Shift - 1) % 64);
  int Order = 0;  // Rest against Half
  for (int Index = 2; Index >= 0 && Order == 0; --Index) {
    if (Rest[Index] != Half[Index]) Order = Rest[Index] < Half[Index] ? -1 : 1;
  }
  if (Exact) {
    if (Order == 0) return Odd ? Rounding::Up : Rounding::Down;
    return Order < 0 ? Rounding::Down : Rounding::Up;
  }
  if (Order > 0) return Rounding::Up;
  // Below half by at least the uncertainty, 2^64: Rest + 2^64 <= Half.
  if (Order < 0) {
    uint64_t Sum1 = Rest[1] + 1;
    uint64_t Sum2 = Rest[2] + (Sum1 == 0 ? 1 : 0);
    const bool Fits = Sum2 < Half[2] || (Sum2 == Half[2] && (Sum1 < Half[1] ||
                                                             (Sum1 == Half[1] && Rest[0] <= Half[0])));
    if (Fits) return Rounding::Down;
  }
  return Rounding::Unknown;
}

}  // namespace rt
