#include "libc/stdlib/strtod.h"

#include "libc/errno.h"
#include "libc/stdlib/big_integer.h"
#include "libc/stdlib/powers_of_ten.h"

namespace rt {

namespace {

bool IsSpace(char Character) { return Character == ' ' || (Character >= '\t' && Character <= '\r'); }
bool IsDigit(char Character) { return unsigned(Character - '0') <= 9; }

int HexValue(char Character) {
  if (IsDigit(Character)) return Character - '0';
  const char Lower = char(Character | 0x20);
  return Lower >= 'a' && Lower <= 'f' ? Lower - 'a' + 10 : -1;
}

// Whether Text starts with Word (lower case), in either case.
bool StartsWith(const char* Text, const char* Word) {
  for (; *Word != 0; ++Text, ++Word) {
    if ((*Text | 0x20) != *Word) return false;
  }
  return true;
}

uint64_t InfinityBits(const FloatLayout& Layout) {
  return uint64_t(2 * Layout.Bias + 1) << Layout.FractionBits;
}

// The exponent of an 'e' or 'p' at Cursor, when digits follow it; it
// saturates far beyond any exponent that matters.
bool ReadExponent(const char*& Cursor, int64_t& Exponent) {
  const char* At = Cursor + 1;
  const bool Negative = *At == '-';
  if (*At == '-' || *At == '+') ++At;
  if (!IsDigit(*At)) return false;
  int64_t Value = 0;
  for (; IsDigit(*At); ++At) {
    if (Value < 100000000) Value = Value * 10 + (*At - '0');
  }
  Exponent = Negative ? -Value : Value;
  Cursor = At;
  return true;
}

// Whether Significand, whose top bit is Top, rounded to the full precision
// (the fraction's bits and one) becomes the next power of two: all ones, and
// at least half a unit below them (a tie rounds up from the odd all ones).
bool RoundsUpToPowerOfTwo(uint64_t Significand, int Top, const FloatLayout& Layout) {
  const int Shift = Top - Layout.FractionBits;  // bits below the full precision
  if (Shift <= 0) return false;
  const uint64_t Kept = Significand >> Shift;
  const uint64_t Rest = Significand & ((uint64_t(1) << Shift) - 1);
  const uint64_t Half = uint64_t(1) << (Shift - 1);
  return Kept == (uint64_t(1) << (Layout.FractionBits + 1)) - 1 && Rest >= Half;
}

// A binary value Significand * 2^Exponent2 (plus something below it when
// Sticky) rounded into Layout.
ParsedFloat RoundBinary(uint64_t Significand, int64_t Exponent2, bool Sticky,
                        const FloatLayout& Layout) {
  ParsedFloat Result = {0, nullptr, 0};
  if (Significand == 0) return Result;
  const int Top = 63 - __builtin_clzll(Significand);
  const int64_t Exponent = Top + Exponent2;
  const int MinExponent = 1 - Layout.Bias;
  if (Exponent > Layout.Bias) return {InfinityBits(Layout), nullptr, ERANGE};
  const int64_t Keep = Exponent >= MinExponent ? Layout.FractionBits + 1
                                                : Layout.FractionBits + 1 - (MinExponent - Exponent);
  const int64_t Shift = Top + 1 - Keep;  // bits to drop
  uint64_t Kept = 0;
  bool Inexact = Sticky;
  if (Shift <= 0) {
    Kept = Significand << -Shift;
  } else if (Shift <= 64) {
    Kept = Shift == 64 ? 0 : Significand >> Shift;
    const uint64_t Rest = Shift == 64 ? Significand : Significand & ((uint64_t(1) << Shift) - 1);
    const uint64_t Half = uint64_t(1) << (Shift - 1);
    Inexact = Inexact || Rest != 0;
    if (Rest > Half || (Rest == Half && (Sticky || (Kept & 1) != 0))) ++Kept;
  } else {
    Inexact = true;
  }
  Result.Bits = Exponent >= MinExponent
                    ? (uint64_t(Exponent + Layout.Bias - 1) << Layout.FractionBits) + Kept
                    : Kept;
  if (Result.Bits >= InfinityBits(Layout)) Result.Error = ERANGE;
  // Underflow as glibc has it: inexact, and below the smallest normal value
  // once rounded to the full precision (so also some that round up to it).
  const bool Tiny = Exponent < MinExponent - 1 ||
                    (Exponent == MinExponent - 1 && !RoundsUpToPowerOfTwo(Significand, Top, Layout));
  if (Inexact && Tiny) Result.Error = ERANGE;
  return Result;
}

// The hexadecimal significand after "0x" and its 'p' exponent; Cursor ends
// after them. False when no hexadecimal digit follows.
bool ParseHex(const char*& Cursor, const FloatLayout& Layout, ParsedFloat& Result) {
  const char* At = Cursor;
  uint64_t Significand = 0;
  int64_t Exponent2 = 0;
  bool Sticky = false, Point = false, Digits = false;
  for (;; ++At) {
    if (*At == '.' && !Point) {
      Point = true;
      continue;
    }
    const int Digit = HexValue(*At);
    if (Digit < 0) break;
    Digits = true;
    if ((Significand >> 60) == 0) {
      Significand = Significand * 16 + uint64_t(Digit);
      if (Point) Exponent2 -= 4;
    } else {
      Sticky = Sticky || Digit != 0;
      if (!Point) Exponent2 += 4;
    }
  }
  if (!Digits) return false;
  int64_t Exponent = 0;
  if ((*At | 0x20) == 'p' && ReadExponent(At, Exponent)) Exponent2 += Exponent;
  Result = RoundBinary(Significand, Exponent2, Sticky, Layout);
  Cursor = At;
  return true;
}

}  // namespace

namespace {

// The digits of a decimal significand: its first 19 significant digits as an
// integer, and where the text of all of them lies for the exact path.
struct DecimalText {
  uint64_t Leading;
  int LeadingCount;
  bool Dropped;           // significant digits beyond the first 19
  int64_t Exponent10;     // the value is Leading * 10^Exponent10, less what was dropped
  const char* First;      // the first significant digit
  const char* End;        // the end of the significand
};

// Reads digits and one point from Cursor on; false when there is no digit.
bool ReadDecimal(const char*& Cursor, DecimalText& Text) {
  Text = {0, 0, false, 0, nullptr, nullptr};
  bool Point = false, Digits = false;
  const char* At = Cursor;
  for (;; ++At) {
    if (*At == '.' && !Point) {
      Point = true;
      continue;
    }
    if (!IsDigit(*At)) break;
    Digits = true;
    const int Digit = *At - '0';
    if (Text.LeadingCount == 0 && Digit == 0) {  // a leading zero
      if (Point) --Text.Exponent10;
      continue;
    }
    if (Text.First == nullptr) Text.First = At;
    if (Text.LeadingCount < 19) {
      Text.Leading = Text.Leading * 10 + uint64_t(Digit);
      ++Text.LeadingCount;
      if (Point) --Text.Exponent10;
    } else {
      Text.Dropped = true;
      if (!Point) ++Text.Exponent10;
    }
  }
  if (!Digits) return false;
  Text.End = At;
  int64_t Exponent = 0;
  if ((*At | 0x20) == 'e' && ReadExponent(At, Exponent)) Text.Exponent10 += Exponent;
  Cursor = At;
  return true;
}

struct Candidate {
  uint64_t Bits;
  bool Decided;
};

// w * 10^q in Layout through one product with the 128-bit power of ten: the
// result, or one within a unit of it when the product is too close to a
// halfway point to decide.
Candidate ScaleDecimal(uint64_t W, int Q, const FloatLayout& Layout) {
  if (Q < PowerOfTenMin) return {0, false};
  if (Q > PowerOfTenMax) return {InfinityBits(Layout), true};
  const int Zeros = __builtin_clzll(W);
  const Wide192 Z = MultiplyByPowerOfTen(W << Zeros, Q);
  const int Top = (Z.Word[2] >> 63) != 0 ? 191 : 190;
  const int Exponent = Top + BinaryExponentOfTen(Q) - Zeros;
  const int MinExponent = 1 - Layout.Bias;
  if (Exponent > Layout.Bias) return {InfinityBits(Layout), true};
  const int Keep = Exponent >= MinExponent ? Layout.FractionBits + 1
                                           : Layout.FractionBits + 1 - (MinExponent - Exponent);
  if (Keep <= 0) return {0, false};
  const int Shift = Top + 1 - Keep;
  const uint64_t Floor = Wide192Above(Z, Shift);
  const Rounding Way = RoundWide192(Z, Shift, (Floor & 1) != 0, PowerOfTenExact(Q));
  const uint64_t Kept = Floor + (Way == Rounding::Up ? 1 : 0);
  const uint64_t Bits = Exponent >= MinExponent
                            ? (uint64_t(Exponent + Layout.Bias - 1) << Layout.FractionBits) + Kept
                            : Kept;
  return {Bits < InfinityBits(Layout) ? Bits : InfinityBits(Layout), Way != Rounding::Unknown};
}

// The significand's digits for the exact path: the first 800 (no halfway
// point between doubles has more), with Sticky for a non-zero digit after.
struct ExactDecimal {
  BigInteger Digits;
  int Exponent10;  // of the last digit kept
  bool Sticky;
};

inline constexpr int ExactDigitLimit = 800;

void ReadExact(const DecimalText& Text, ExactDecimal& Exact) {
  Exact.Digits.Set(0);
  Exact.Sticky = false;
  int Count = 0;
  uint32_t Chunk = 0, Scale = 1;
  for (const char* At = Text.First; At < Text.End; ++At) {
    if (*At == '.') continue;
    if (Count == ExactDigitLimit) {
      Exact.Sticky = Exact.Sticky || *At != '0';
      continue;
    }
    Chunk = Chunk * 10 + uint32_t(*At - '0');
    Scale *= 10;
    ++Count;
    if (Scale == 1000000000u) {
      Exact.Digits.MultiplySmall(Scale, Chunk);
      Chunk = 0;
      Scale = 1;
    }
  }
  if (Scale != 1) Exact.Digits.MultiplySmall(Scale, Chunk);
  Exact.Exponent10 = int(Text.Exponent10 + Text.LeadingCount - Count);
}

}  // namespace

namespace {

// The sign of Exact - H * 2^K.
int CompareExact(const ExactDecimal& Exact, uint64_t H, int K) {
  BigInteger Left = Exact.Digits;
  BigInteger Right;
  Right.Set(H);
  int LeftTwos = 0, RightTwos = K;
  if (Exact.Exponent10 >= 0) {
    Left.MultiplyByPowerOfFive(Exact.Exponent10);
    LeftTwos = Exact.Exponent10;
  } else {
    Right.MultiplyByPowerOfFive(-Exact.Exponent10);
    LeftTwos = Exact.Exponent10;
  }
  if (LeftTwos > RightTwos) {
    Left.ShiftLeft(LeftTwos - RightTwos);
  } else {
    Right.ShiftLeft(RightTwos - LeftTwos);
  }
  const int Order = Compare(Left, Right);
  return Order == 0 && Exact.Sticky ? 1 : Order;
}

// The significand and exponent of the value of finite Bits; with Half, of
// the point halfway to the next value up.
void ValueOf(uint64_t Bits, const FloatLayout& Layout, bool Half, uint64_t& H, int& K) {
  const uint64_t Fraction = Bits & ((uint64_t(1) << Layout.FractionBits) - 1);
  const int Biased = int(Bits >> Layout.FractionBits);
  H = Biased == 0 ? Fraction : Fraction | (uint64_t(1) << Layout.FractionBits);
  K = (Biased == 0 ? 1 : Biased) - Layout.Bias - Layout.FractionBits;
  if (Half) {
    H = 2 * H + 1;
    --K;
  }
}

int CompareHalfway(const ExactDecimal& Exact, uint64_t Bits, const FloatLayout& Layout) {
  uint64_t H;
  int K;
  ValueOf(Bits, Layout, true, H, K);
  return CompareExact(Exact, H, K);
}

// The correctly rounded value from a candidate within a unit or so of it,
// by exact comparison with the halfway points around it.
uint64_t Settle(const ExactDecimal& Exact, uint64_t Bits, const FloatLayout& Layout) {
  const uint64_t Infinity = InfinityBits(Layout);
  if (Bits > Infinity) Bits = Infinity;
  while (Bits < Infinity) {
    const int Order = CompareHalfway(Exact, Bits, Layout);
    if (Order < 0 || (Order == 0 && (Bits & 1) == 0)) break;
    ++Bits;
  }
  while (Bits > 0) {
    const int Order = CompareHalfway(Exact, Bits - 1, Layout);
    if (Order > 0 || (Order == 0 && (Bits & 1) == 0)) break;
    --Bits;
  }
  return Bits;
}

ParsedFloat DecimalValue(const DecimalText& Text, const FloatLayout& Layout) {
  ParsedFloat Result = {0, nullptr, 0};
  if (Text.LeadingCount == 0) return Result;
  const int64_t FirstExponent = Text.Exponent10 + Text.LeadingCount - 1;
  const bool Single = Layout.FractionBits == SingleLayout.FractionBits;
  if (FirstExponent > (Single ? 39 : 309)) return {InfinityBits(Layout), nullptr, ERANGE};
  if (FirstExponent < (Single ? -47 : -326)) return {0, nullptr, ERANGE};
  const int Q = int(Text.Exponent10);
  Candidate Low = ScaleDecimal(Text.Leading, Q, Layout);
  if (Text.Dropped && Low.Decided) {
    const Candidate High = ScaleDecimal(Text.Leading + 1, Q, Layout);
    Low.Decided = High.Decided && High.Bits == Low.Bits;
  }
  const bool Tiny = Low.Bits < (uint64_t(1) << Layout.FractionBits) + 1;
  if (Low.Decided && !Tiny) {
    Result.Bits = Low.Bits;
    if (Low.Bits == InfinityBits(Layout)) Result.Error = ERANGE;
    return Result;
  }
  ExactDecimal Exact;
  ReadExact(Text, Exact);
  Result.Bits = Low.Decided ? Low.Bits : Settle(Exact, Low.Bits, Layout);
  uint64_t H;
  int K;
  ValueOf(Result.Bits, Layout, false, H, K);
  const uint64_t SmallestNormal = uint64_t(1) << Layout.FractionBits;
  bool Underflow = Result.Bits < SmallestNormal && CompareExact(Exact, H, K) != 0;
  if (Result.Bits == SmallestNormal) {
    // Rounded up to the smallest normal value: an underflow still when the
    // value is below the point halfway to the largest full-precision one
    // under it, as with RoundsUpToPowerOfTwo.
    const uint64_t AllOnes = (uint64_t(1) << (Layout.FractionBits + 2)) - 1;
    Underflow = CompareExact(Exact, AllOnes, 1 - Layout.Bias - Layout.FractionBits - 2) < 0;
  }
  if (Result.Bits == InfinityBits(Layout) || Underflow) Result.Error = ERANGE;
  return Result;
}

// NaN with the payload that an n-char sequence gives when all of it is a
// number (as strtoull reads it, base 0), the quiet bit always set. A number
// too large for strtoull leaves ERANGE, as glibc's strtoull leaves it, even
// where what follows it makes it no payload.
uint64_t NanBits(const char* Sequence, const char* Close, const FloatLayout& Layout, int& Error) {
  const uint64_t Quiet = InfinityBits(Layout) | (uint64_t(1) << (Layout.FractionBits - 1));
  const uint64_t Mask = (uint64_t(1) << Layout.FractionBits) - 1;
  uint64_t Base = 10;
  const char* At = Sequence;
  if (*At == '0') {
    Base = (At[1] | 0x20) == 'x' && HexValue(At[2]) >= 0 ? 16 : 8;
    if (Base == 16) At += 2;
  }
  uint64_t Payload = 0;
  bool Overflow = false;
  for (int Digit; At < Close && (Digit = HexValue(*At)) >= 0 && uint64_t(Digit) < Base; ++At) {
    const Product64 Scaled = MultiplyWide(Payload, Base);
    Payload = Scaled.Low + uint64_t(Digit);
    if (Scaled.High != 0 || Payload < Scaled.Low) Overflow = true;
  }
  if (Overflow) {
    Payload = ~uint64_t(0);
    Error = ERANGE;
  }
  if (At != Close || At == Sequence) return Quiet;
  return Quiet | (Payload & Mask);
}

// "inf", "infinity", "nan" and "nan(...)" at Cursor.
bool ParseSpecial(const char*& Cursor, const FloatLayout& Layout, ParsedFloat& Result) {
  if (StartsWith(Cursor, "inf")) {
    Cursor += StartsWith(Cursor, "infinity") ? 8 : 3;
    Result.Bits = InfinityBits(Layout);
    return true;
  }
  if (!StartsWith(Cursor, "nan")) return false;
  Cursor += 3;
  Result.Bits = InfinityBits(Layout) | (uint64_t(1) << (Layout.FractionBits - 1));
  if (*Cursor != '(') return true;
  const char* Close = Cursor + 1;
  while (IsDigit(*Close) || ((*Close | 0x20) >= 'a' && (*Close | 0x20) <= 'z') || *Close == '_') ++Close;
  if (*Close != ')') return true;
  Result.Bits = NanBits(Cursor + 1, Close, Layout, Result.Error);
  Cursor = Close + 1;
  return true;
}

}  // namespace

ParsedFloat ParseFloat(const char* Text, const FloatLayout& Layout) {
  const char* Cursor = Text;
  while (IsSpace(*Cursor)) ++Cursor;
  const bool Negative = *Cursor == '-';
  if (*Cursor == '-' || *Cursor == '+') ++Cursor;
  ParsedFloat Result = {0, nullptr, 0};
  bool Parsed = ParseSpecial(Cursor, Layout, Result);
  if (!Parsed && Cursor[0] == '0' && (Cursor[1] | 0x20) == 'x') {
    const char* After = Cursor + 2;
    Parsed = ParseHex(After, Layout, Result);
    Cursor = Parsed ? After : Cursor + 1;  // "0x" alone is the number 0
    Parsed = true;
  }
  if (!Parsed) {
    DecimalText Decimal;
    if (!ReadDecimal(Cursor, Decimal)) return {0, Text, 0};
    Result = DecimalValue(Decimal, Layout);
  }
  if (Negative) Result.Bits |= uint64_t(1) << Layout.SignBit;
  Result.End = Cursor;
  return Result;
}

}  // namespace rt
