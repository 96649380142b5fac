// The compiler's support routines against the host's own arithmetic: the
// 64-bit division algorithm (base/compiler_support/divide64.cpp) on both host
// widths, and on the 32-bit host the IA32 helpers themselves
// (ia32_arith.cpp), called under their own convention.
#include <gtest/gtest.h>

#include <stdint.h>

#include <random>
#include <vector>

#include "tests/host_compat.h"

#include "base/compiler_support/divide64.h"

namespace rt {
namespace {

constexpr uint64_t Max = UINT64_MAX;
constexpr uint64_t Top = uint64_t(1) << 63;

// Edge cases and powers of two around both word boundaries, then random pairs
// of every magnitude.
std::vector<uint64_t> Operands() {
  std::vector<uint64_t> Values = {0, 1, 2, 3, 7, 10, 0xFFFFFFFF, 0x100000000, 0x100000001,
                                  0x1FFFFFFFF, Top - 1, Top, Top + 1, Max - 1, Max,
                                  uint64_t(INT64_MIN), uint64_t(-2), 0x123456789ABCDEF0,
                                  0xFFFFFFFF00000000, 0xFFFFFFFF00000001, 0x8000000080000000};
  for (int Bit = 0; Bit < 64; ++Bit) {
    uint64_t Power = uint64_t(1) << Bit;
    Values.insert(Values.end(), {Power, Power - 1, Power + 1});
  }
  std::mt19937_64 Random(20270103);
  for (int Index = 0; Index < 300; ++Index) Values.push_back(Random() >> (Random() % 64));
  return Values;
}

TEST(DivideUnsigned64, MatchesTheHostOnEveryPairOfOperands) {
  std::vector<uint64_t> Values = Operands();
  for (uint64_t Dividend : Values) {
    for (uint64_t Divisor : Values) {
      if (Divisor == 0) continue;
      UnsignedQuotient64 Result = DivideUnsigned64(Dividend, Divisor);
      ASSERT_EQ(Result.Quotient, Dividend / Divisor) << Dividend << " / " << Divisor;
      ASSERT_EQ(Result.Remainder, Dividend % Divisor) << Dividend << " % " << Divisor;
    }
  }
}

TEST(DivideSigned64, MatchesTheHostOnEveryPairOfOperands) {
  std::vector<uint64_t> Values = Operands();
  for (uint64_t DividendBits : Values) {
    for (uint64_t DivisorBits : Values) {
      int64_t Dividend = int64_t(DividendBits), Divisor = int64_t(DivisorBits);
      if (Divisor == 0 || (Dividend == INT64_MIN && Divisor == -1)) continue;
      SignedQuotient64 Result = DivideSigned64(Dividend, Divisor);
      ASSERT_EQ(Result.Quotient, Dividend / Divisor) << Dividend << " / " << Divisor;
      ASSERT_EQ(Result.Remainder, Dividend % Divisor) << Dividend << " % " << Divisor;
    }
  }
}

// The one overflowing quotient wraps, as the helpers define it, rather than
// trapping as the host's division would.
TEST(DivideSigned64, TheOverflowingQuotientWraps) {
  SignedQuotient64 Result = DivideSigned64(INT64_MIN, -1);
  EXPECT_EQ(Result.Quotient, INT64_MIN);
  EXPECT_EQ(Result.Remainder, 0);
}

#if defined(__i386__)

// The helpers as the compiler calls them: the division and multiplication
// helpers pop their operands (stdcall); the shifts take edx:eax and cl, the
// pairs give the remainder in ebx:ecx.
extern "C" {
__attribute__((stdcall)) uint64_t HelperUnsignedDivide(uint64_t, uint64_t) __asm__("__aulldiv");
__attribute__((stdcall)) int64_t HelperSignedDivide(int64_t, int64_t) __asm__("__alldiv");
__attribute__((stdcall)) uint64_t HelperUnsignedRemainder(uint64_t, uint64_t) __asm__("__aullrem");
__attribute__((stdcall)) int64_t HelperSignedRemainder(int64_t, int64_t) __asm__("__allrem");
__attribute__((stdcall)) uint64_t HelperMultiply(uint64_t, uint64_t) __asm__("__allmul");
}

extern "C" char ShiftLeftHelper[] __asm__("__allshl");
extern "C" char ShiftRightHelper[] __asm__("__aullshr");
extern "C" char ShiftArithmeticHelper[] __asm__("__allshr");
extern "C" char PairUnsignedHelper[] __asm__("__aulldvrm");
extern "C" char PairSignedHelper[] __asm__("__alldvrm");

uint64_t CallShift(char* Helper, uint64_t Value, unsigned Count) {
  uint32_t Low = uint32_t(Value), High = uint32_t(Value >> 32);
  __asm__ volatile("call *%[helper]"
                   : "+a"(Low), "+d"(High), "+c"(Count)
                   : [helper] "S"(Helper)
                   : "cc", "memory");
  return (uint64_t(High) << 32) | Low;
}

// Quotient and remainder of the pair helper, which returns the remainder in
// ebx:ecx (ebx is saved around the call by hand).
void CallPair(char* Helper, uint64_t Dividend, uint64_t Divisor, uint64_t* Quotient,
              uint64_t* Remainder) {
  uint32_t Words[4] = {uint32_t(Dividend), uint32_t(Dividend >> 32), uint32_t(Divisor),
                       uint32_t(Divisor >> 32)};
  uint32_t Low, High, RemainderLow, RemainderHigh;
  __asm__ volatile(
      "pushl %%ebx\n"
      "pushl 12(%[words])\n pushl 8(%[words])\n pushl 4(%[words])\n pushl 0(%[words])\n"
      "call *%[helper]\n"
      "movl %%ebx, %%edi\n"
      "popl %%ebx\n"
      : "=a"(Low), "=d"(High), "=c"(RemainderLow), "=D"(RemainderHigh)
      : [words] "S"(Words), [helper] "a"(Helper)
      : "cc", "memory");
  *Quotient = (uint64_t(High) << 32) | Low;
  *Remainder = (uint64_t(RemainderHigh) << 32) | RemainderLow;
}

TEST(Ia32Helpers, DivisionAndMultiplicationMatchTheHost) {
  std::vector<uint64_t> Values = Operands();
  for (uint64_t A : Values) {
    for (uint64_t B : Values) {
      ASSERT_EQ(HelperMultiply(A, B), A * B) << A << " * " << B;
      if (B == 0) continue;
      ASSERT_EQ(HelperUnsignedDivide(A, B), A / B) << A << " / " << B;
      ASSERT_EQ(HelperUnsignedRemainder(A, B), A % B) << A << " % " << B;
      uint64_t Quotient, Remainder;
      CallPair(PairUnsignedHelper, A, B, &Quotient, &Remainder);
      ASSERT_EQ(Quotient, A / B);
      ASSERT_EQ(Remainder, A % B);
      int64_t SignedA = int64_t(A), SignedB = int64_t(B);
      if (SignedA == INT64_MIN && SignedB == -1) continue;
      ASSERT_EQ(HelperSignedDivide(SignedA, SignedB), SignedA / SignedB) << SignedA << " / " << SignedB;
      ASSERT_EQ(HelperSignedRemainder(SignedA, SignedB), SignedA % SignedB);
      CallPair(PairSignedHelper, A, B, &Quotient, &Remainder);
      ASSERT_EQ(int64_t(Quotient), SignedA / SignedB);
      ASSERT_EQ(int64_t(Remainder), SignedA % SignedB);
    }
  }
}

// Every count of cl's eight bits: below 64 as the host shifts, from 64 on
// everything shifted out (the sign alone for the arithmetic shift).
TEST(Ia32Helpers, ShiftsMatchTheHostForEveryCount) {
  for (uint64_t Value : Operands()) {
    for (unsigned Count = 0; Count < 256; ++Count) {
      bool Within = Count < 64;
      ASSERT_EQ(CallShift(ShiftLeftHelper, Value, Count), Within ? Value << Count : 0)
          << Value << " << " << Count;
      ASSERT_EQ(CallShift(ShiftRightHelper, Value, Count), Within ? Value >> Count : 0)
          << Value << " >> " << Count;
      int64_t Signed = int64_t(Value);
      ASSERT_EQ(int64_t(CallShift(ShiftArithmeticHelper, Value, Count)),
                Within ? Signed >> Count : (Signed < 0 ? -1 : 0))
          << Signed << " >> " << Count;
    }
  }
}

#endif

}  // namespace
}  // namespace rt
