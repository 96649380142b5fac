// Division of a two-word integer by another, from one hardware-sized step that
// divides two words by one: the algorithm of the 64-bit division on IA32
// (divide64.cpp, 32-bit words) and of the __int128 division (int128.cpp,
// 64-bit words). Header only, a template over the word.
#pragma once

namespace rt {

// A quotient and its remainder, returned through memory: the same whether the
// code is compiled with the floating-point unit or without it (X64 returns a
// bare 128-bit integer in xmm0 with it, in rdx:rax without).
template <typename Integer>
struct DivisionResult {
  Integer Quotient;
  Integer Remainder;
};

// Step(High, Low, Divisor, &Rest) divides High:Low by Divisor when High is
// below it, so that the quotient fits in a word.
template <typename Word>
using DivisionStep = Word (*)(Word High, Word Low, Word Divisor, Word* Rest);

template <typename Word>
int LeadingZeros(Word Value) {
  if constexpr (sizeof(Word) == sizeof(unsigned)) {
    return __builtin_clz(Value);
  } else {
    return __builtin_clzll(Value);
  }
}

// Dividend / Divisor and Dividend % Divisor, Divisor not 0. With a one-word
// divisor, two steps: the high word alone, then the rest of it with the low
// word. Otherwise the divisor's normalised top word divides half the dividend
// (so the step cannot overflow); the estimate is then at most one too large or
// too small, which one subtraction and one comparison settle.
template <typename Wide, typename Word, DivisionStep<Word> Step>
DivisionResult<Wide> DivideWide(Wide Dividend, Wide Divisor) {
  constexpr int Bits = 8 * sizeof(Word);
  Word DivisorHigh = Word(Divisor >> Bits);
  Word Rest;
  if (DivisorHigh == 0) {
    Word Small = Word(Divisor);
    Word QuotientHigh = Step(0, Word(Dividend >> Bits), Small, &Rest);
    Word QuotientLow = Step(Rest, Word(Dividend), Small, &Rest);
    return {(Wide(QuotientHigh) << Bits) | QuotientLow, Rest};
  }
  int Shift = LeadingZeros(DivisorHigh);
  Word Top = Word((Divisor << Shift) >> Bits);
  Wide Half = Dividend >> 1;
  Word Estimate = Step(Word(Half >> Bits), Word(Half), Top, &Rest);
  Wide Quotient = (Wide(Estimate) << Shift) >> (Bits - 1);
  if (Quotient != 0) --Quotient;
  Wide Remainder = Dividend - Quotient * Divisor;
  if (Remainder >= Divisor) {
    ++Quotient;
    Remainder -= Divisor;
  }
  return {Quotient, Remainder};
}

// The same for signed operands, as C divides: the quotient rounded toward
// zero, the remainder with the dividend's sign; the one overflowing quotient
// (the least value divided by -1) wraps.
template <typename Signed, typename Wide, typename Word, DivisionStep<Word> Step>
DivisionResult<Signed> DivideWideSigned(Signed Dividend, Signed Divisor) {
  Wide DividendMagnitude = Dividend < 0 ? 0 - Wide(Dividend) : Wide(Dividend);
  Wide DivisorMagnitude = Divisor < 0 ? 0 - Wide(Divisor) : Wide(Divisor);
  DivisionResult<Wide> Magnitude = DivideWide<Wide, Word, Step>(DividendMagnitude, DivisorMagnitude);
  Wide Quotient = (Dividend < 0) != (Divisor < 0) ? 0 - Magnitude.Quotient : Magnitude.Quotient;
  return {Signed(Quotient), Signed(Dividend < 0 ? 0 - Magnitude.Remainder : Magnitude.Remainder)};
}

}  // namespace rt
