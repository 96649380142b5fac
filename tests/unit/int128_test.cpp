// The __int128 routines of base/compiler_support (int128.h) against the host's
// own __int128 arithmetic and conversions (64-bit hosts only): tables of edge
// cases, powers of two and their neighbours, and random operands of every
// magnitude.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

#include "tests/host_compat.h"

#include "base/compiler_support/int128.h"

#if defined(RT_ARCH_X64)

namespace rt {
namespace {

constexpr UINT128 Max = ~UINT128(0);
// As an INT128 the same bits are the most negative value, -2^127.
constexpr UINT128 Top = UINT128(1) << 127;

// The seed is fixed, so every run sees the same operands and a failure can be repeated. The list
// holds 343 values, and the division test takes all pairs of them, about 118,000; lengthening it
// costs time by the square.
std::vector<UINT128> Operands() {
  std::vector<UINT128> Values = {0, 1, 2, 3, 10, Max, Max - 1, Top, Top - 1, Top + 1,
                                 UINT128(UINT64_MAX), UINT128(UINT64_MAX) + 1,
                                 (UINT128(UINT64_MAX) << 64) | 1, UINT128(0xFFFFFFFF) << 64};
  for (int Bit = 0; Bit < 128; Bit += 3) {
    UINT128 Power = UINT128(1) << Bit;
    Values.insert(Values.end(), {Power, Power - 1, Power + 1});
  }
  std::mt19937_64 Random(128);
  for (int Index = 0; Index < 200; ++Index) {
    UINT128 Value = (UINT128(Random()) << 64) | Random();
    // Without the shift nearly all random values would have their top bits set. Shifting by 0 to
    // 127 spreads them over every length, so that quotients range from zero to very large.
    Values.push_back(Value >> (Random() % 128));
  }
  return Values;
}

// Only the bits: -0.0 and 0.0 differ.
template <typename T>
bool SameBits(T First, T Second) {
  return memcmp(&First, &Second, sizeof(T)) == 0;
}

TEST(Int128Division, MatchesTheHostOnEveryPairOfOperands) {
  std::vector<UINT128> Values = Operands();
  for (UINT128 A : Values) {
    for (UINT128 B : Values) {
      // Zero is among the operands, and dividing by it is undefined on the host as well.
      if (B == 0) continue;
      UnsignedQuotient128 Result = DivideUnsigned128(A, B);
      ASSERT_TRUE(Result.Quotient == A / B && Result.Remainder == A % B)
          << uint64_t(A >> 64) << ":" << uint64_t(A) << " / " << uint64_t(B >> 64) << ":" << uint64_t(B);
      INT128 SignedA = INT128(A), SignedB = INT128(B);
      // -2^127 / -1 would be 2^127, one more than an INT128 holds, so the host has no answer to
      // compare with.
      if (SignedA == INT128(Top) && SignedB == -1) continue;
      SignedQuotient128 Signed = DivideSigned128(SignedA, SignedB);
      ASSERT_TRUE(Signed.Quotient == SignedA / SignedB && Signed.Remainder == SignedA % SignedB);
    }
  }
}

TEST(Int128Conversions, IntegersRoundToNearestAsTheHostRoundsThem) {
  std::vector<UINT128> Values = Operands();
  // Halfway and just-off-halfway cases for both widths.
  for (int Bit = 60; Bit < 128; ++Bit) {
    UINT128 Base = UINT128(1) << Bit;
    // 24 and 53 are the significand widths of float and double, so Half is half a step between
    // neighbours. With Bit 60 and 53, doubles lie 256 apart and Half is 128: Base + 128 is a tie
    // and goes to the even Base, + 129 goes up to Base + 256, + 127 goes down to Base, and + 384
    // is a tie that goes up to Base + 512.
    for (int Below : {24, 53}) {
      if (Bit - Below < 1) continue;
      UINT128 Half = UINT128(1) << (Bit - Below);
      Values.insert(Values.end(), {Base + Half, Base + Half + 1, Base + Half - 1, Base + 3 * Half});
    }
  }
  for (UINT128 Value : Values) {
    ASSERT_TRUE(SameBits(UnsignedToDouble128(Value), double(Value)));
    ASSERT_TRUE(SameBits(UnsignedToFloat128(Value), float(Value)));
    INT128 Signed = INT128(Value);
    ASSERT_TRUE(SameBits(SignedToDouble128(Signed), double(Signed)));
    ASSERT_TRUE(SameBits(SignedToFloat128(Signed), float(Signed)));
  }
}

TEST(Int128Conversions, DoublesTruncateAsTheHostTruncatesThem) {
  std::vector<double> Values = {0.0, -0.0, 0.5, 1.0, 1.9, 18446744073709551615.0,
                                18446744073709551616.0, 1e20, 1e38, 3.4e38,
                                170141183460469231731687303715884105727.0};
  std::mt19937_64 Random(7);
  for (int Index = 0; Index < 2000; ++Index) {
    // A biased exponent of 1023 to 1150 with 52 random fraction bits gives values from 1 to just
    // under 2^128, all of which a UINT128 can hold.
    uint64_t Bits = (uint64_t(1023 + Random() % 128) << 52) | (Random() >> 12);
    double Value;
    memcpy(&Value, &Bits, sizeof(Value));
    Values.push_back(Value);
  }
  for (double Value : Values) {
    ASSERT_TRUE(DoubleToUnsigned128(Value) == UINT128(Value)) << Value;
    // The bound is 2^127. From there on the host's signed conversion is undefined, so larger
    // values are checked as unsigned only.
    if (Value < 170141183460469231731687303715884105728.0) {
      ASSERT_TRUE(DoubleToSigned128(Value) == INT128(Value)) << Value;
      ASSERT_TRUE(DoubleToSigned128(-Value) == INT128(-Value)) << Value;
    }
  }
}

// Out of range (undefined in C) the conversions saturate; NaN gives 0.
TEST(Int128Conversions, OutOfRangeValuesSaturate) {
  // The expected results are written out because the host's conversion cannot be asked here. 1e39
  // is beyond 2^128, about 3.4e38, and so too large for both types.
  EXPECT_TRUE(DoubleToUnsigned128(1e39) == Max);
  EXPECT_TRUE(DoubleToUnsigned128(-1.0) == 0);
  EXPECT_TRUE(DoubleToUnsigned128(__builtin_nan("")) == 0);
  EXPECT_TRUE(DoubleToSigned128(1e39) == INT128(Max >> 1));
  EXPECT_TRUE(DoubleToSigned128(-1e39) == INT128(Top));
  EXPECT_TRUE(DoubleToSigned128(__builtin_nan("")) == 0);
}

}  // namespace
}  // namespace rt

#endif
