#include "libc/stdio/float_digits.h"

#include "base/base.h"

#include "libc/stdlib/big_integer.h"
#include "libc/stdlib/powers_of_ten.h"

namespace rt {

namespace {

// More digits than any double's exact expansion has: beyond them all are zeros.
constexpr int ExactSignificantLimit = 780;
constexpr int ExactPlacesLimit = 1100;

constexpr uint64_t TenTo(int N) {
  uint64_t Value = 1;
  for (; N > 0; --N) Value *= 10;
  return Value;
}

// A double's significand shifted so that its top bit is bit 63, and the
// exponent of that bit: the value is Top * 2^(Exponent2 - 63).
struct Normalized {
  uint64_t Top;
  int Exponent2;
};

Normalized Normalize(uint64_t Bits) {
  const uint64_t Fraction = Bits & ((uint64_t(1) << 52) - 1);
  const int Biased = int((Bits >> 52) & 0x7FF);
  const uint64_t Significand = Biased == 0 ? Fraction : Fraction | (uint64_t(1) << 52);
  const int Exponent = Biased == 0 ? -1074 : Biased - 1075;
  const int Zeros = __builtin_clzll(Significand);
  return {Significand << Zeros, Exponent + 63 - Zeros};
}

// The digits of Value, which has Count of them, at Out; the divisions go
// through DivU64x32Remainder, so that IA32 calls no helper.
void StoreInteger(FloatDigits& Out, uint64_t Value, int Count) {
  Out.Count = Count;
  for (int Index = Count - 1; Index >= 0; --Index) {
    uint32_t Digit;
    Value = DivU64x32Remainder(Value, 10, &Digit);
    Out.Digit[Index] = char('0' + Digit);
  }
}

int DigitCount(uint64_t Value) {
  int Count = 1;
  for (uint64_t Power = 10; Count < 20 && Value >= Power; Power *= 10) ++Count;
  return Count;
}

// V * 10^q for V = N.Top * 2^(N.Exponent2 - 63): its integer part, and how
// it rounds (Unknown when the product is too close to a decision to tell).
struct Scaled {
  uint64_t Floor;
  Rounding Way;
};

Scaled ScaleByPowerOfTen(const Normalized& N, int q) {
  const Wide192 Z = MultiplyByPowerOfTen(N.Top, q);
  const int Shift = 63 - N.Exponent2 - BinaryExponentOfTen(q);
  const uint64_t Floor = Wide192Above(Z, Shift);
  return {Floor, RoundWide192(Z, Shift, (Floor & 1) != 0, PowerOfTenExact(q))};
}

bool FastSignificant(uint64_t Bits, int Significant, FloatDigits& Out) {
  if (Significant > 18) return false;
  const Normalized N = Normalize(Bits);
  int Exponent = DecimalExponentOfTwo(N.Exponent2);  // the value's, or one below
  const uint64_t Limit = TenTo(Significant);
  for (int Try = 0; Try < 2; ++Try, ++Exponent) {
    const int q = Significant - 1 - Exponent;
    if (q < PowerOfTenMin || q > PowerOfTenMax) return false;
    const Scaled Product = ScaleByPowerOfTen(N, q);
    if (Product.Floor >= Limit) continue;  // one digit too many: the estimate was low
    if (Product.Way == Rounding::Unknown) return false;
    const uint64_t Value = Product.Floor + (Product.Way == Rounding::Up ? 1 : 0);
    if (Value == Limit) {  // rounded up to the next power of ten
      Out.Exponent = Exponent + 1;
      StoreInteger(Out, 1, 1);
    } else {
      Out.Exponent = Exponent;
      StoreInteger(Out, Value, Significant);
    }
    return true;
  }
  return false;
}

bool FastFixed(uint64_t Bits, int Precision, FloatDigits& Out) {
  if (Precision > PowerOfTenMax) return false;
  const Normalized N = Normalize(Bits);
  const int Scale = N.Exponent2 + BinaryExponentOfTen(Precision);
  if (Scale <= -131) {  // below a quarter of the last place
    Out.Count = 0;
    Out.Exponent = -Precision;
    return true;
  }
  if (Scale < -128 || Scale > -66) return false;
  const Scaled Product = ScaleByPowerOfTen(N, Precision);
  if (Product.Way == Rounding::Unknown) return false;
  const uint64_t Value = Product.Floor + (Product.Way == Rounding::Up ? 1 : 0);
  if (Value == 0) {
    Out.Count = 0;
    Out.Exponent = -Precision;
    return true;
  }
  const int Count = DigitCount(Value);
  StoreInteger(Out, Value, Count);
  Out.Exponent = Count - 1 - Precision;
  return true;
}

// Nine digits of Chunk at To, leading zeros included.
void StoreChunk(char* To, uint32_t Chunk) {
  for (int Index = 8; Index >= 0; --Index) {
    To[Index] = char('0' + Chunk % 10);
    Chunk /= 10;
  }
}

// The exact expansion, generated until Enough says so; Fraction keeps what is
// left of the value below the last digit generated.
struct ExactState {
  FloatDigits& Out;
  bool Significant;  // Limit counts significant digits, else places after the point
  int Limit;
  BigInteger Fraction;
  int FractionBits;
  int ZeroPlaces;  // fraction places seen while no digit is stored

  // The digits to keep, once the first digit is known.
  int Keep() const { return Significant ? Limit : Out.Exponent + Limit + 1; }
  bool Enough() const {
    if (Out.Count == 0) return !Significant && ZeroPlaces > Limit;
    return Out.Count > Keep() || Out.Count + 9 > FloatDigitCapacity;
  }
};

void IntegerDigits(ExactState& State, BigInteger& Integer) {
  uint32_t Chunks[40];
  int ChunkCount = 0;
  while (!Integer.IsZero()) Chunks[ChunkCount++] = Integer.DivideSmall(1000000000u);
  FloatDigits& Out = State.Out;
  Out.Count = 0;
  if (ChunkCount == 0) return;
  char Top[9];
  StoreChunk(Top, Chunks[ChunkCount - 1]);
  int Skip = 0;
  while (Top[Skip] == '0') ++Skip;
  for (int Index = Skip; Index < 9; ++Index) Out.Digit[Out.Count++] = Top[Index];
  for (int Index = ChunkCount - 2; Index >= 0; --Index) {
    StoreChunk(Out.Digit + Out.Count, Chunks[Index]);
    Out.Count += 9;
  }
  Out.Exponent = Out.Count - 1;
}

void FractionDigits(ExactState& State) {
  FloatDigits& Out = State.Out;
  while (!State.Fraction.IsZero() && !State.Enough()) {
    const uint32_t Chunk = State.Fraction.MultiplyFraction(1000000000u, State.FractionBits);
    if (Out.Count > 0) {
      StoreChunk(Out.Digit + Out.Count, Chunk);
      Out.Count += 9;
      continue;
    }
    if (Chunk == 0) {
      State.ZeroPlaces += 9;
      continue;
    }
    char Piece[9];
    StoreChunk(Piece, Chunk);
    int Skip = 0;
    while (Piece[Skip] == '0') ++Skip;
    Out.Exponent = -(State.ZeroPlaces + Skip + 1);
    for (int Index = Skip; Index < 9; ++Index) Out.Digit[Out.Count++] = Piece[Index];
  }
}

// Cuts the digits to Keep, rounding to nearest with ties to even; Sticky says
// whether anything non-zero follows the digits stored.
void RoundDigits(FloatDigits& Out, int Keep, bool Sticky) {
  if (Keep >= Out.Count) return;
  if (Keep < 0) {
    Out.Count = 0;
    return;
  }
  const char Next = Out.Digit[Keep];
  for (int Index = Keep + 1; Index < Out.Count && !Sticky; ++Index) Sticky = Out.Digit[Index] != '0';
  const bool Odd = Keep > 0 && ((Out.Digit[Keep - 1] - '0') & 1) != 0;
  Out.Count = Keep;
  if (Next < '5' || (Next == '5' && !Sticky && !Odd)) return;
  int Index = Keep - 1;
  while (Index >= 0 && Out.Digit[Index] == '9') --Index;
  if (Index < 0) {  // all nines, or nothing kept: the next power of ten
    Out.Digit[0] = '1';
    Out.Count = 1;
    ++Out.Exponent;
    return;
  }
  ++Out.Digit[Index];
  Out.Count = Index + 1;
}

void ExactDigits(uint64_t Bits, bool Significant, int Limit, FloatDigits& Out) {
  const uint64_t Fraction = Bits & ((uint64_t(1) << 52) - 1);
  const int Biased = int((Bits >> 52) & 0x7FF);
  const uint64_t Significand = Biased == 0 ? Fraction : Fraction | (uint64_t(1) << 52);
  const int Exponent = Biased == 0 ? -1074 : Biased - 1075;
  ExactState State = {Out, Significant, Limit, {}, 0, 0};
  BigInteger Integer;
  if (Exponent >= 0) {
    Integer.Set(Significand);
    Integer.ShiftLeft(Exponent);
    State.Fraction.Set(0);
  } else {
    State.FractionBits = -Exponent;
    Integer.Set(-Exponent < 64 ? Significand >> -Exponent : 0);
    State.Fraction.Set(-Exponent < 64 ? Significand & ((uint64_t(1) << -Exponent) - 1)
                                      : Significand);
  }
  Out.Exponent = Significant ? 0 : -Limit;
  IntegerDigits(State, Integer);
  FractionDigits(State);
  if (Out.Count == 0) {
    Out.Exponent = Significant ? 0 : -Limit;
    return;
  }
  RoundDigits(Out, State.Keep(), !State.Fraction.IsZero());
  if (Out.Count == 0) Out.Exponent = -Limit;
}

}  // namespace

void SignificantDigits(uint64_t Bits, int Significant, FloatDigits& Out) {
  Bits &= ~(uint64_t(1) << 63);
  if (Significant > ExactSignificantLimit) Significant = ExactSignificantLimit;
  if (Bits == 0) {
    Out.Count = 0;
    Out.Exponent = 0;
    return;
  }
  if (FastSignificant(Bits, Significant, Out)) return;
  ExactDigits(Bits, true, Significant, Out);
}

void FixedDigits(uint64_t Bits, int Precision, FloatDigits& Out) {
  Bits &= ~(uint64_t(1) << 63);
  if (Precision > ExactPlacesLimit) Precision = ExactPlacesLimit;
  if (Bits == 0) {
    Out.Count = 0;
    Out.Exponent = -Precision;
    return;
  }
  if (FastFixed(Bits, Precision, Out)) return;
  ExactDigits(Bits, false, Precision, Out);
}

}  // namespace rt
