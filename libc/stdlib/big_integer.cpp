/*
 * Does fixed-capacity arithmetic in place on 32-bit words, lowest word first. Set gives the
 * starting value, multiplications and shifts scale it, and DivideSmall or MultiplyFraction can
 * take digits off it. ShiftLeft, DivideSmall and MultiplyFraction trim Count afterwards, because
 * Compare relies on a nonzero top word.
 */
#include "libc/stdlib/big_integer.h"

#include "base/base.h"

namespace rt {

void BigInteger::Set(uint64_t Value) {
  Word[0] = uint32_t(Value);
  Word[1] = uint32_t(Value >> 32);
  Count = Value == 0 ? 0 : (Word[1] != 0 ? 2 : 1);
}

void BigInteger::MultiplySmall(uint32_t Factor, uint32_t Addend) {
  uint64_t Carry = Addend;
  for (int Index = 0; Index < Count; ++Index) {
    // Cannot overflow: (2^32 - 1)^2 plus a 32-bit carry stays below 2^64.
    const uint64_t Product = uint64_t(Word[Index]) * Factor + Carry;
    Word[Index] = uint32_t(Product);
    Carry = Product >> 32;
  }
  if (Carry != 0 && Count < BigIntegerWords) Word[Count++] = uint32_t(Carry);
}

void BigInteger::MultiplyByPowerOfFive(int Exponent) {
  // The largest power of five in 32 bits; Exponent 15 multiplies by 5^13, then by 25.
  for (; Exponent >= 13; Exponent -= 13) MultiplySmall(1220703125u);  // 5^13
  uint32_t Rest = 1;
  for (; Exponent > 0; --Exponent) Rest *= 5;
  if (Rest != 1) MultiplySmall(Rest);
}

void BigInteger::ShiftLeft(int Bits) {
  if (Count == 0) return;
  const int Words = Bits / 32, Shift = Bits % 32;
  int Top = Count + Words;
  if (Top >= BigIntegerWords) Top = BigIntegerWords - 1;  // callers stay far below
  Word[Top] = 0;
  for (int Index = Count - 1; Index >= 0; --Index) {
    const uint64_t Piece = uint64_t(Word[Index]) << Shift;
    // Going down from the top, this word already holds its own low part, so the high bits are
    // merged in.
    Word[Index + Words + 1] |= uint32_t(Piece >> 32);
    Word[Index + Words] = uint32_t(Piece);
  }
  for (int Index = 0; Index < Words; ++Index) Word[Index] = 0;
  Count = Top + 1;
  while (Count > 0 && Word[Count - 1] == 0) --Count;
}

uint32_t BigInteger::DivideSmall(uint32_t Divisor) {
  uint32_t Rest = 0;
  for (int Index = Count - 1; Index >= 0; --Index) {
    // Rest is below Divisor, so each quotient fits one word.
    const uint64_t Part = (uint64_t(Rest) << 32) | Word[Index];
    Word[Index] = uint32_t(DivU64x32Remainder(Part, Divisor, &Rest));
  }
  while (Count > 0 && Word[Count - 1] == 0) --Count;
  return Rest;
}

// With Bits 4, the value 8 (one half) times 10 is 80: 5 is returned and 0 stays.
uint32_t BigInteger::MultiplyFraction(uint32_t Factor, int Bits) {
  MultiplySmall(Factor);
  const int Words = Bits / 32, Shift = Bits % 32;
  uint64_t Above = 0;
  for (int Index = Count - 1; Index >= Words; --Index) Above = (Above << 32) | Word[Index];
  Above >>= Shift;
  if (Count > Words) {
    Word[Words] &= (uint32_t(1) << Shift) - 1;
    Count = Words + 1;
  }
  while (Count > 0 && Word[Count - 1] == 0) --Count;
  return uint32_t(Above);
}

int Compare(const BigInteger& A, const BigInteger& B) {
  if (A.Count != B.Count) return A.Count < B.Count ? -1 : 1;
  for (int Index = A.Count - 1; Index >= 0; --Index) {
    if (A.Word[Index] != B.Word[Index]) return A.Word[Index] < B.Word[Index] ? -1 : 1;
  }
  return 0;
}

}  // namespace rt
