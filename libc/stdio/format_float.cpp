#include "libc/stdio/format_float.h"

#include "libc/stdio/float_digits.h"

namespace rt {

namespace {

constexpr uint64_t SignBit = uint64_t(1) << 63;
constexpr uint64_t FractionMask = (uint64_t(1) << 52) - 1;

bool IsUpper(char Conversion) { return Conversion >= 'A' && Conversion <= 'Z'; }

// The sign, or the '+' or ' ' that the flags ask for; 0 for none.
char SignOf(const ConversionSpec& Spec, uint64_t Bits) {
  if ((Bits & SignBit) != 0) return '-';
  if ((Spec.Flags & FlagPlus) != 0) return '+';
  if ((Spec.Flags & FlagSpace) != 0) return ' ';
  return 0;
}

// The sign, then the width's zeros when the flags ask for them (Prefix, "0x"
// of %a, goes between), else the width's spaces before it all.
void Lead(FormatOutput& Out, const ConversionSpec& Spec, char Sign, const char* Prefix,
          size_t Length) {
  const bool Zeros = (Spec.Flags & (FlagZero | FlagMinus)) == FlagZero;
  if (!Zeros) Out.PadBefore(Spec, Length);
  if (Sign != 0) Out.Put(Sign);
  if (Prefix != nullptr) Out.Write(Prefix, 2);
  if (Zeros && size_t(Spec.Width) > Length) Out.Fill('0', Spec.Width - Length);
}

void NotFinite(FormatOutput& Out, const ConversionSpec& Spec, uint64_t Bits) {
  const bool Nan = (Bits & FractionMask) != 0;
  const char* Text = IsUpper(Spec.Conversion) ? (Nan ? "NAN" : "INF") : (Nan ? "nan" : "inf");
  const char Sign = SignOf(Spec, Bits);
  const size_t Length = 3 + (Sign != 0 ? 1 : 0);
  Out.PadBefore(Spec, Length);
  if (Sign != 0) Out.Put(Sign);
  Out.Write(Text, 3);
  Out.PadAfter(Spec, Length);
}

// Count digits of D from Index on, zeros where D has none.
void EmitDigits(FormatOutput& Out, const FloatDigits& D, int Index, int Count) {
  if (Index < 0) {
    const int Zeros = -Index < Count ? -Index : Count;
    Out.Fill('0', size_t(Zeros));
    Index += Zeros;
    Count -= Zeros;
  }
  if (Count <= 0) return;
  const int Stored = Index < D.Count ? (D.Count - Index < Count ? D.Count - Index : Count) : 0;
  if (Stored > 0) Out.Write(D.Digit + Index, size_t(Stored));
  Out.Fill('0', size_t(Count - Stored));
}

// Digits of D in fixed notation with Places digits after the point.
void EmitFixed(FormatOutput& Out, const ConversionSpec& Spec, char Sign, const FloatDigits& D,
               int Places) {
  const bool Point = Places > 0 || (Spec.Flags & FlagHash) != 0;
  const int Integer = D.Count > 0 && D.Exponent >= 0 ? D.Exponent + 1 : 1;
  const size_t Length = size_t(Integer) + (Point ? 1 : 0) + size_t(Places) + (Sign != 0 ? 1 : 0);
  Lead(Out, Spec, Sign, nullptr, Length);
  if (D.Count > 0 && D.Exponent >= 0) {
    EmitDigits(Out, D, 0, Integer);
  } else {
    Out.Put('0');
  }
  if (Point) Out.Put('.');
  if (D.Count > 0) {
    EmitDigits(Out, D, D.Exponent + 1, Places);
  } else {
    Out.Fill('0', size_t(Places));
  }
  Out.PadAfter(Spec, Length);
}

// Digits of D as d.ddde+XX with Places digits after the point.
void EmitExponential(FormatOutput& Out, const ConversionSpec& Spec, char Sign,
                     const FloatDigits& D, int Places) {
  const bool Point = Places > 0 || (Spec.Flags & FlagHash) != 0;
  int Exponent = D.Count > 0 ? D.Exponent : 0;
  char Tail[8];
  int TailLength = 0;
  Tail[TailLength++] = IsUpper(Spec.Conversion) ? 'E' : 'e';
  Tail[TailLength++] = Exponent < 0 ? '-' : '+';
  if (Exponent < 0) Exponent = -Exponent;
  if (Exponent >= 100) Tail[TailLength++] = char('0' + Exponent / 100);
  Tail[TailLength++] = char('0' + Exponent / 10 % 10);
  Tail[TailLength++] = char('0' + Exponent % 10);
  const size_t Length = 1 + (Point ? 1 : 0) + size_t(Places) + size_t(TailLength) + (Sign != 0 ? 1 : 0);
  Lead(Out, Spec, Sign, nullptr, Length);
  Out.Put(D.Count > 0 ? D.Digit[0] : '0');
  if (Point) Out.Put('.');
  EmitDigits(Out, D, 1, Places);
  Out.Write(Tail, size_t(TailLength));
  Out.PadAfter(Spec, Length);
}

// floor(log10(value)) of a non-zero value: 18 digits, which no double has
// enough nines in a row to round up to the next power of ten.
int DecimalExponent(uint64_t Bits) {
  FloatDigits D;
  SignificantDigits(Bits, 18, D);
  return D.Exponent;
}

// %g: the style by the exponent after rounding to Precision digits, and no
// trailing zeros without '#'.
void EmitGeneral(FormatOutput& Out, const ConversionSpec& Spec, char Sign, uint64_t Bits) {
  const int Precision = Spec.Precision < 0 ? 6 : (Spec.Precision == 0 ? 1 : Spec.Precision);
  FloatDigits D;
  SignificantDigits(Bits, Precision, D);
  const int Exponent = D.Count > 0 ? D.Exponent : 0;
  const bool Keep = (Spec.Flags & FlagHash) != 0;
  while (D.Count > 0 && D.Digit[D.Count - 1] == '0') --D.Count;
  const int Significant = Keep ? Precision : (D.Count > 0 ? D.Count : 1);
  if (Precision > Exponent && Exponent >= -4) {
    const int Places = Significant - 1 - Exponent;
    EmitFixed(Out, Spec, Sign, D, Places > 0 ? Places : 0);
    return;
  }
  // glibc chooses the style before rounding: a value below 10^Precision that
  // rounds up to it keeps the fixed style's places, none, even with '#'.
  if (Keep && Exponent == Precision && DecimalExponent(Bits) == Precision - 1) {
    EmitExponential(Out, Spec, Sign, D, 0);
    return;
  }
  EmitExponential(Out, Spec, Sign, D, Significant - 1);
}

// %a: the significand in hexadecimal, rounded to the precision (ties to even),
// with the leading digit it has then (1 or 2 for a normal value, 0 or 1 for a
// subnormal one), and a decimal binary exponent.
void EmitHex(FormatOutput& Out, const ConversionSpec& Spec, char Sign, uint64_t Bits) {
  const int Biased = int((Bits >> 52) & 0x7FF);
  uint64_t Value = (Bits & FractionMask) | (Biased != 0 ? uint64_t(1) << 52 : 0);
  int Exponent = Biased != 0 ? Biased - 1023 : (Value != 0 ? -1022 : 0);
  int Places = Spec.Precision;
  if (Places < 0) {
    Places = 13;
    while (Places > 0 && ((Value >> (4 * (13 - Places))) & 0xF) == 0) --Places;
  } else if (Places < 13) {
    const int Shift = 4 * (13 - Places);
    const uint64_t Rest = Value & ((uint64_t(1) << Shift) - 1), Half = uint64_t(1) << (Shift - 1);
    Value >>= Shift;
    if (Rest > Half || (Rest == Half && (Value & 1) != 0)) ++Value;
    Value <<= Shift;
  }
  const char* Hex = IsUpper(Spec.Conversion) ? "0123456789ABCDEF" : "0123456789abcdef";
  char Text[16];
  int Length = 0;
  Text[Length++] = Hex[Value >> 52];
  const int Shown = Places < 13 ? Places : 13;
  if (Places > 0 || (Spec.Flags & FlagHash) != 0) Text[Length++] = '.';
  for (int Index = 0; Index < Shown; ++Index) Text[Length++] = Hex[(Value >> (48 - 4 * Index)) & 0xF];
  char Tail[8];
  int TailLength = 0;
  Tail[TailLength++] = IsUpper(Spec.Conversion) ? 'P' : 'p';
  Tail[TailLength++] = Exponent < 0 ? '-' : '+';
  if (Exponent < 0) Exponent = -Exponent;
  char Reversed[5];
  int Digits = 0;
  do Reversed[Digits++] = char('0' + Exponent % 10); while ((Exponent /= 10) != 0);
  while (Digits > 0) Tail[TailLength++] = Reversed[--Digits];
  const size_t Total = 2 + size_t(Length) + size_t(Places - Shown) + size_t(TailLength) + (Sign != 0 ? 1 : 0);
  Lead(Out, Spec, Sign, IsUpper(Spec.Conversion) ? "0X" : "0x", Total);
  Out.Write(Text, size_t(Length));
  Out.Fill('0', size_t(Places - Shown));
  Out.Write(Tail, size_t(TailLength));
  Out.PadAfter(Spec, Total);
}

}  // namespace

void FormatFloat(FormatOutput& Out, const ConversionSpec& Spec, uint64_t Bits) {
  if (((Bits >> 52) & 0x7FF) == 0x7FF) {
    NotFinite(Out, Spec, Bits);
    return;
  }
  const char Sign = SignOf(Spec, Bits);
  const int Precision = Spec.Precision < 0 ? 6 : Spec.Precision;
  FloatDigits D;
  switch (Spec.Conversion | 0x20) {
    case 'f':
      FixedDigits(Bits, Precision, D);
      EmitFixed(Out, Spec, Sign, D, Precision);
      break;
    case 'e':
      SignificantDigits(Bits, Precision < FloatDigitCapacity ? Precision + 1 : Precision, D);
      EmitExponential(Out, Spec, Sign, D, Precision);
      break;
    case 'g':
      EmitGeneral(Out, Spec, Sign, Bits);
      break;
    default:
      EmitHex(Out, Spec, Sign, Bits);
      break;
  }
}

}  // namespace rt
