// The ISO C formatter. It stands beside the firmware format engine (print/)
// rather than on it: the engine's language differs at every step that matters
// here (its 'l' means 64 bits, ',' groups digits, %a %g %r %t are firmware
// types, line ends become CR LF, arguments may come as UINTN slots), so that
// one parser for both would put a mode test on every step of ConsolePrint's
// path. What the two share is the text step: CountText measures a %s.
#include "libc/stdio/format_sink.h"

#include <limits.h>

#include "libc/errno.h"
#include "libc/strerror.h"
#include "libc/stdio/format_float.h"
#include "libc/stdio/format_output.h"
#include "libc/string/word.h"
#include "print/format_item.h"

namespace rt {

namespace {

// The types an argument can be read as.
enum class ArgKind : uint8_t {
  Unused, Int, Long, LongLong, IntMax, Size, PtrDiff, WideInt, Double, LongDouble, Pointer
};

// A double's bit pattern from the list. The runtime is built without the
// floating-point registers, and on the firmware's varargs conventions a double
// travels in the same 8 bytes as a 64-bit integer; the host's does not.
uint64_t ReadFloatBits(va_list* List, bool Long) {
  uint64_t Bits;
#if defined(RT_IMAGE_BUILD)
  (void)Long;  // long double is double on the firmware targets
  Bits = va_arg(*List, unsigned long long);
#else
  const double Value = Long ? double(va_arg(*List, long double)) : va_arg(*List, double);
  __builtin_memcpy(&Bits, &Value, sizeof(Bits));
#endif
  return Bits;
}

// An argument as 64 bits: signed integers sign-extended from their type.
uint64_t ReadArgument(va_list* List, ArgKind Kind) {
  switch (Kind) {
    case ArgKind::Long:
      return uint64_t(int64_t(va_arg(*List, long)));
    case ArgKind::LongLong:
      return uint64_t(va_arg(*List, long long));
    case ArgKind::IntMax:
      return uint64_t(int64_t(va_arg(*List, __INTMAX_TYPE__)));
    case ArgKind::Size:
    case ArgKind::PtrDiff:
      return uint64_t(int64_t(va_arg(*List, ptrdiff_t)));
    case ArgKind::WideInt:
      return va_arg(*List, unsigned int);
    case ArgKind::Double:
    case ArgKind::LongDouble:
      return ReadFloatBits(List, Kind == ArgKind::LongDouble);
    case ArgKind::Pointer:
      return uint64_t(uintptr_t(va_arg(*List, const void*)));
    default:
      return uint64_t(int64_t(va_arg(*List, int)));
  }
}

// The arguments in the order the conversions take them, or, for a format
// with positions (%2$d), read ahead into slots by position.
inline constexpr int MaxPositions = 128;

// A format reads its arguments in order until a conversion names a position;
// from there on they come from slots by position, and the conversions without
// a position go on numbering from where they were, as glibc numbers them. The
// arguments taken in order are kept in their slots as they are taken, so that
// the switch reads on from where the list is rather than from a copy of its
// start.
struct Arguments {
  va_list* List;
  const uint64_t* Slots;  // null: read from List in order
  int Next;               // the position of the last argument taken without one
  const char* Format;     // for the switch to slots: the whole format,
  uint64_t* Storage;      // and room for MaxPositions slots

  uint64_t Take(ArgKind Kind, int Position) {
    if (Slots == nullptr) {
      const uint64_t Value = ReadArgument(List, Kind);
      if (Next < MaxPositions) Storage[Next] = Value;
      ++Next;
      return Value;
    }
    return Slots[(Position != 0 ? Position : ++Next) - 1];
  }
};

// The argument type of a conversion with its length modifier.
inline __attribute__((always_inline)) ArgKind KindOf(const ConversionSpec& Spec) {
  switch (Spec.Conversion) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
      switch (Spec.Length) {
        case 'l': return ArgKind::Long;
        case 'q': case 'L': return ArgKind::LongLong;
        case 'j': return ArgKind::IntMax;
        case 'z': return ArgKind::Size;
        case 't': return ArgKind::PtrDiff;
        default: return ArgKind::Int;
      }
    case 'c':
      return Spec.Length == 'l' ? ArgKind::WideInt : ArgKind::Int;
    case 's': case 'p': case 'n':
      return ArgKind::Pointer;
    case 'a': case 'A': case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
      return Spec.Length == 'L' ? ArgKind::LongDouble : ArgKind::Double;
    default:
      return ArgKind::Unused;
  }
}

// The bits of an integer argument that its type and length modifier hold.
unsigned ValueBits(const ConversionSpec& Spec, ArgKind Kind) {
  if (Spec.Length == 'H') return 8;
  if (Spec.Length == 'h') return 16;
  switch (Kind) {
    case ArgKind::Long: return 8 * sizeof(long);
    case ArgKind::Size: case ArgKind::PtrDiff: return 8 * sizeof(size_t);
    case ArgKind::LongLong: case ArgKind::IntMax: return 64;
    default: return 8 * sizeof(int);
  }
}

// Where a conversion's values come from: positions (0: the next argument).
struct SpecArguments {
  int Value;
  int Width;      // -1: none; 0: the next argument; else its position
  int Precision;  // the same
};

enum class ParseResult { Conversion, Invalid, Overflow };

// A decimal number of the format; false when it passes INT_MAX.
bool ReadNumber(const char*& Cursor, int& Number) {
  uint64_t Value = 0;
  bool Fits = true;
  while (unsigned(*Cursor - '0') <= 9) {
    Value = Value * 10 + unsigned(*Cursor++ - '0');
    if (Value > uint64_t(INT_MAX)) {
      Fits = false;
      Value = uint64_t(INT_MAX);
    }
  }
  Number = int(Value);
  return Fits;
}

// "n$" after a number at Cursor: the position n, else 0 with Cursor unmoved.
int ReadPosition(const char*& Cursor) {
  const char* Start = Cursor;
  int Number = 0;
  if (unsigned(*Cursor - '1') <= 8 && ReadNumber(Cursor, Number) && *Cursor == '$') {
    ++Cursor;
    return Number;
  }
  Cursor = Start;
  return 0;
}

// A width or precision: a number, or '*' with its optional position.
bool ReadAmount(const char*& Cursor, int& Amount, int& Source) {
  if (*Cursor == '*') {
    ++Cursor;
    Source = ReadPosition(Cursor);
    return true;
  }
  Source = -1;
  return ReadNumber(Cursor, Amount);
}

const char* ReadFlags(const char* Cursor, unsigned& Flags) {
  for (;; ++Cursor) {
    switch (*Cursor) {
      case '-': Flags |= FlagMinus | FlagMinusWritten; break;
      case '+': Flags |= FlagPlus; break;
      case ' ': Flags |= FlagSpace; break;
      case '#': Flags |= FlagHash; break;
      case '0': Flags |= FlagZero; break;
      case '\'': Flags |= FlagQuote; break;
      case 'I': Flags |= FlagI; break;
      default: return Cursor;
    }
  }
}

const char* ReadLength(const char* Cursor, char& Length) {
  Length = 0;
  switch (*Cursor) {
    case 'h':
      Length = Cursor[1] == 'h' ? 'H' : 'h';
      return Cursor + (Length == 'H' ? 2 : 1);
    case 'l':
      Length = Cursor[1] == 'l' ? 'q' : 'l';
      return Cursor + (Length == 'q' ? 2 : 1);
    case 'q': case 'L': case 'j': case 'z': case 'Z': case 't':
      Length = *Cursor == 'Z' ? 'z' : *Cursor;
      return Cursor + 1;
    default:
      return Cursor;
  }
}

// Flags come before everything but a position: one test of a bit per
// character from ' ' to '0' (so that '.' and '*' call nothing), and 'I'.
constexpr uint32_t FlagCharacters = 1u << (' ' - ' ') | 1u << ('#' - ' ') | 1u << ('\'' - ' ') |
                                    1u << ('+' - ' ') | 1u << ('-' - ' ') | 1u << ('0' - ' ');
bool StartsFlags(char Character) {
  const unsigned Offset = unsigned(Character - ' ');
  return (Offset <= '0' - ' ' && ((FlagCharacters >> Offset) & 1) != 0) || Character == 'I';
}

// A length modifier follows: one bit per character from 'L' to 'z'.
constexpr uint64_t LengthCharacters = 1ull << ('L' - 'L') | 1ull << ('Z' - 'L') | 1ull << ('h' - 'L') |
                                      1ull << ('j' - 'L') | 1ull << ('l' - 'L') | 1ull << ('q' - 'L') |
                                      1ull << ('t' - 'L') | 1ull << ('z' - 'L');
bool StartsLength(char Character) {
  const unsigned Offset = unsigned(Character - 'L');
  return Offset <= 'z' - 'L' && ((LengthCharacters >> Offset) & 1) != 0;
}

// A width or precision follows: a digit or '*'.
bool StartsAmount(char Character) { return unsigned(Character - '0') <= 9 || Character == '*'; }

// One conversion from just after its '%'; Cursor ends after its conversion
// character (or at the terminator that cut it short). A leading number is a
// position when '$' follows it, and otherwise the width.
inline __attribute__((always_inline)) ParseResult ParseSpec(const char*& Cursor, ConversionSpec& Spec, SpecArguments& From) {
  Spec.Flags = 0;
  Spec.Width = 0;
  Spec.Precision = -1;
  From = {0, -1, -1};
  bool Fits = true;
  bool WidthRead = false;
  if (unsigned(*Cursor - '1') <= 8) {
    int Number;
    Fits = ReadNumber(Cursor, Number);
    if (*Cursor == '$') {
      ++Cursor;
      From.Value = Number;
    } else {
      Spec.Width = Number;
      WidthRead = true;
    }
  }
  if (!WidthRead) {
    if (StartsFlags(*Cursor)) Cursor = ReadFlags(Cursor, Spec.Flags);
    if (StartsAmount(*Cursor)) Fits = ReadAmount(Cursor, Spec.Width, From.Width) && Fits;
  }
  if (*Cursor == '.') {
    ++Cursor;
    Spec.Precision = 0;
    if (StartsAmount(*Cursor)) Fits = ReadAmount(Cursor, Spec.Precision, From.Precision) && Fits;
  }
  Spec.Length = 0;
  if (StartsLength(*Cursor)) Cursor = ReadLength(Cursor, Spec.Length);
  Spec.Conversion = *Cursor;
  if (Spec.Conversion == 0) return ParseResult::Invalid;
  if (Spec.Conversion == 'C' || Spec.Conversion == 'S') {  // glibc's (and XSI's) %lc and %ls
    Spec.Conversion = char(Spec.Conversion | 0x20);
    Spec.Length = 'l';
  }
  ++Cursor;
  return Fits ? ParseResult::Conversion : ParseResult::Overflow;
}

}  // namespace

namespace {

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two hexadecimal digits of every byte, in both cases: a byte at a time
// halves the steps of a long number.
struct HexPairTable {
  char Upper[512];
  char Lower[512];
  constexpr HexPairTable() : Upper(), Lower() {
    for (int Byte = 0; Byte < 256; ++Byte) {
      for (int Half = 0; Half < 2; ++Half) {
        const int Digit = Half == 0 ? Byte >> 4 : Byte & 0xF;
        Upper[2 * Byte + Half] = "0123456789ABCDEF"[Digit];
        Lower[2 * Byte + Half] = "0123456789abcdef"[Digit];
      }
    }
  }
};
constexpr HexPairTable HexPairs;

// The decimal digits of Value ending before End; returns the first. Nine
// digits at a time through the 64-by-32 division while the value needs more
// than 32 bits, so that IA32 calls no division helper.
char* DecimalDigits(char* End, uint64_t Value) {
  while (Value > 0xFFFFFFFFu) {
    uint32_t Chunk;
    Value = DivU64x32Remainder(Value, 1000000000u, &Chunk);
    for (int Pair = 0; Pair < 4; ++Pair, Chunk /= 100) {
      End -= 2;
      __builtin_memcpy(End, DigitPairs + 2 * (Chunk % 100), 2);
    }
    *--End = char('0' + Chunk);
  }
  uint32_t Small = uint32_t(Value);
  while (Small >= 100) {
    End -= 2;
    __builtin_memcpy(End, DigitPairs + 2 * (Small % 100), 2);
    Small /= 100;
  }
  if (Small >= 10) {
    End -= 2;
    __builtin_memcpy(End, DigitPairs + 2 * Small, 2);
  } else {
    *--End = char('0' + Small);
  }
  return End;
}

// Hexadecimal digits a byte at a time; in the value's own width, so that a
// value of 32 bits takes no 64-bit shifts on IA32.
template <typename Unsigned>
char* HexDigits(char* End, Unsigned Value, const char* Pairs) {
  for (; Value > 0xFF; Value >>= 8) {
    End -= 2;
    __builtin_memcpy(End, Pairs + 2 * (Value & 0xFF), 2);
  }
  if (Value > 0xF) {
    End -= 2;
    __builtin_memcpy(End, Pairs + 2 * Value, 2);
  } else {
    *--End = Pairs[2 * Value + 1];
  }
  return End;
}

char* RadixDigits(char* End, uint64_t Value, char Conversion) {
  if (Conversion == 'o') {
    do *--End = char('0' + (Value & 7)); while ((Value >>= 3) != 0);
    return End;
  }
  if (Conversion == 'x' || Conversion == 'X') {
    const char* Pairs = Conversion == 'x' ? HexPairs.Lower : HexPairs.Upper;
    if (sizeof(uintptr_t) < 8 && Value <= 0xFFFFFFFFu) return HexDigits(End, uint32_t(Value), Pairs);
    return HexDigits(End, Value, Pairs);
  }
  return DecimalDigits(End, Value);
}

// The digits of Value in the conversion's radix; 0 has one. A decimal count
// from the bit length, as the digits of 2^n are the first guess and one more
// at most.
constexpr uint64_t PowersOfTen[20] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull, 10000000000000000000ull};

size_t DigitCount(uint64_t Value, char Conversion) {
  if (Value == 0) return 1;
  const unsigned Bits = 64 - unsigned(__builtin_clzll(Value));
  if (Conversion == 'x' || Conversion == 'X') return (Bits + 3) / 4;
  if (Conversion == 'o') return (Bits + 2) / 3;
  const unsigned Guess = (Bits * 1233) >> 12;  // 1233 / 4096 is just above log10(2)
  return Guess + (Value >= PowersOfTen[Guess] ? 1 : 0);
}

// A number's parts in the order they are written: sign and prefix, zeros,
// digits (Count of them, of Value in the conversion's radix).
struct NumberParts {
  char Prefix[3];
  int PrefixCount;
  size_t Zeros;
  uint64_t Value;
  char Conversion;
  size_t Count;
};

// Count copies of Character at To.
inline void FillBytes(char* To, char Character, size_t Count) {
  if (Count <= 16) {
    FillShort(To, Character, Count);
  } else {
    __builtin_memset(To, Character, Count);
  }
}

// The whole field of Length characters straight into the sink, which has room
// for it: the digits are written in place, last to first, never copied.
void StoreNumber(FormatOutput& Out, const ConversionSpec& Spec, const NumberParts& Parts, size_t Field) {
  char* At = Out.Position;
  Out.Position += Field;
  Out.Total += Field;
  const size_t Length = size_t(Parts.PrefixCount) + Parts.Zeros + Parts.Count;
  const bool Left = (Spec.Flags & FlagMinus) != 0;
  if (!Left && Field > Length) {
    FillBytes(At, ' ', Field - Length);
    At += Field - Length;
  }
  for (int Index = 0; Index < Parts.PrefixCount; ++Index) *At++ = Parts.Prefix[Index];
  FillBytes(At, '0', Parts.Zeros);
  At += Parts.Zeros + Parts.Count;
  if (Parts.Count != 0) RadixDigits(At, Parts.Value, Parts.Conversion);
  if (Left && Field > Length) FillBytes(At, ' ', Field - Length);
}

void EmitNumber(FormatOutput& Out, const ConversionSpec& Spec, NumberParts& Parts) {
  size_t Length = size_t(Parts.PrefixCount) + Parts.Zeros + Parts.Count;
  if ((Spec.Flags & (FlagZero | FlagMinus)) == FlagZero && Spec.Precision < 0 &&
      size_t(Spec.Width) > Length) {
    Parts.Zeros += Spec.Width - Length;
    Length = Spec.Width;
  }
  const size_t Field = size_t(Spec.Width) > Length ? size_t(Spec.Width) : Length;
  if (Field <= Out.Room()) {
    StoreNumber(Out, Spec, Parts, Field);
    return;
  }
  char Buffer[24];
  char* const End = Buffer + sizeof(Buffer);
  RadixDigits(End, Parts.Value, Parts.Conversion);
  Out.PadBefore(Spec, Length);
  if (Parts.PrefixCount != 0) Out.Write(Parts.Prefix, size_t(Parts.PrefixCount));
  if (Parts.Zeros != 0) Out.Fill('0', Parts.Zeros);
  Out.Write(End - Parts.Count, Parts.Count);
  Out.PadAfter(Spec, Length);
}

// d i u o x X and p: Raw holds Bits bits of the argument.
void FormatInteger(FormatOutput& Out, const ConversionSpec& Spec, uint64_t Raw, unsigned Bits) {
  NumberParts Parts = {{0, 0, 0}, 0, 0, 0, 0, 0};
  uint64_t Value = Bits == 64 ? Raw : Raw & ((uint64_t(1) << Bits) - 1);
  const bool Pointer = Spec.Conversion == 'p';  // %#x with the sign flags of %d
  const char Conversion = Pointer ? 'x' : Spec.Conversion;
  if (Pointer && (Spec.Flags & (FlagPlus | FlagSpace)) != 0) {
    Parts.Prefix[Parts.PrefixCount++] = (Spec.Flags & FlagPlus) != 0 ? '+' : ' ';
  }
  if (Conversion == 'd' || Conversion == 'i') {
    const int64_t Signed = int64_t(Raw << (64 - Bits)) >> (64 - Bits);
    Value = Signed < 0 ? 0 - uint64_t(Signed) : uint64_t(Signed);
    const char Sign = Signed < 0 ? '-' : ((Spec.Flags & FlagPlus) != 0 ? '+' : ' ');
    if (Signed < 0 || (Spec.Flags & (FlagPlus | FlagSpace)) != 0) Parts.Prefix[Parts.PrefixCount++] = Sign;
  }
  size_t Count = DigitCount(Value, Conversion);
  if (Value == 0 && Spec.Precision == 0) Count = 0;
  if (Spec.Precision > 0 && size_t(Spec.Precision) > Count) Parts.Zeros = Spec.Precision - Count;
  if ((Spec.Flags & FlagHash) != 0 || Pointer) {
    if (Conversion == 'o' && Parts.Zeros == 0 && (Count == 0 || Value != 0)) Parts.Zeros = 1;
    if ((Conversion == 'x' || Conversion == 'X') && Value != 0) {
      Parts.Prefix[Parts.PrefixCount++] = '0';
      Parts.Prefix[Parts.PrefixCount++] = Conversion;
    }
  }
  Parts.Value = Value;
  Parts.Conversion = Conversion;
  Parts.Count = Count;
  EmitNumber(Out, Spec, Parts);
}

// Text of Length characters with the width's spaces (never zeros: glibc pads
// strings and characters with spaces whatever the flags say).
inline __attribute__((always_inline)) void EmitText(FormatOutput& Out, const ConversionSpec& Spec, const char* Text, size_t Length) {
  Out.PadBefore(Spec, Length);
  Out.Write(Text, Length);
  Out.PadAfter(Spec, Length);
}

void FormatPointer(FormatOutput& Out, ConversionSpec Spec, uint64_t Raw) {
  if (Raw == 0) {
    EmitText(Out, Spec, "(nil)", 5);
    return;
  }
  FormatInteger(Out, Spec, Raw, 8 * sizeof(void*));
}

#if defined(RT_UNALIGNED_WORDS)
// The words of a text from the aligned word At on, stored at To while they
// hold no terminator and the room lasts: two at a time, from addresses that
// are multiples of a pair, so that no read reaches another page (the bytes
// past the terminator go unused); stored wherever they fall, which x86 does at
// full speed. Returns the word where it stopped; To ends past the stores.
RT_WORD_READS const unsigned char* StoreWords(const unsigned char* At, char*& To, const char* End) {
  using word::Bytes;
  if ((uintptr_t(At) & Bytes) != 0) {
    const word::Word Value = word::LoadAligned(At);
    if (word::ZeroBytes(Value) != 0 || size_t(End - To) < Bytes) return At;
    word::Store(To, Value);
    To += Bytes;
    At += Bytes;
  }
  // The text's bytes sit Apart below where they go; a pair fits while At is
  // at most Last. A quick test first, exact for bytes below 0x81 (a byte minus
  // one has its high bit clear), then the exact one.
  const ptrdiff_t Apart = To - reinterpret_cast<const char*>(At);
  if (size_t(End - To) < 2 * Bytes) return At;
  const unsigned char* const Last = At + (size_t(End - To) - 2 * Bytes);
  for (; At <= Last; At += 2 * Bytes) {
    const word::Word Low = word::LoadAligned(At), High = word::LoadAligned(At + Bytes);
    if ((((Low - word::Ones) | (High - word::Ones)) & word::Highs) != 0 &&
        (word::ZeroBytes(Low) | word::ZeroBytes(High)) != 0) {
      break;
    }
    word::Store(const_cast<unsigned char*>(At) + Apart, Low);
    word::Store(const_cast<unsigned char*>(At) + Apart + Bytes, High);
  }
  To = reinterpret_cast<char*>(const_cast<unsigned char*>(At)) + Apart;
  return At;
}

// A whole text stored as it is measured, in one pass where the room allows
// (else the rest goes the measured way). Returns the text's length.
RT_WORD_READS size_t CopyWholeText(FormatOutput& Out, const char* Text) {
  const unsigned char* At = word::AlignDown(Text);
  const size_t Head = word::Bytes - size_t(Text - reinterpret_cast<const char*>(At));
  const word::Word Marks = word::ZeroBytes(word::LoadAligned(At) | word::BelowStart(Text));
  if (Marks != 0 || Out.Room() < word::Bytes) {
    const size_t Length = Marks != 0 ? word::FirstMarked(Marks) + Head - word::Bytes : CountText(Text, 0xFFFFFFFFu, 1);
    Out.Write(Text, Length);
    return Length;
  }
  char* const First = Out.Position;
  CopyShort(First, Text, Head);
  char* To = First + Head;
  At = StoreWords(At + word::Bytes, To, Out.End);
  Out.Position = To;
  Out.Total += size_t(To - First);
  const size_t Rest = CountText(At, 0xFFFFFFFFu, 1);
  Out.Write(reinterpret_cast<const char*>(At), Rest);
  return size_t(To - First) + Rest;
}
#endif

void FormatString(FormatOutput& Out, const ConversionSpec& Spec, const char* Text) {
  const uint32_t Limit = Spec.Precision < 0 ? 0xFFFFFFFFu : uint32_t(Spec.Precision);
  if (Text == nullptr) {
    const bool Shown = Spec.Precision < 0 || Spec.Precision >= 6;
    EmitText(Out, Spec, "(null)", Shown ? 6 : 0);
    return;
  }
#if defined(RT_UNALIGNED_WORDS)
  if (Spec.Precision < 0 && (Spec.Width == 0 || (Spec.Flags & FlagMinus) != 0)) {
    Out.PadAfter(Spec, CopyWholeText(Out, Text));
    return;
  }
#endif
  EmitText(Out, Spec, Text, CountText(Text, Limit, 1));
}

// %lc and %ls in the "C" locale: a wide character is a byte below 0x80 and
// has no encoding otherwise. False for a character that has none.
bool NarrowWide(uint32_t Wide, char& Narrow) {
  Narrow = char(Wide);
  return Wide < 0x80;
}

bool FormatWideString(FormatOutput& Out, const ConversionSpec& Spec, const wchar_t* Text) {
  if (Text == nullptr) {
    FormatString(Out, Spec, nullptr);
    return true;
  }
  size_t Length = 0;
  char Unused;
  for (; (Spec.Precision < 0 || Length < size_t(Spec.Precision)) && Text[Length] != 0; ++Length) {
    if (!NarrowWide(uint32_t(Text[Length]), Unused)) return false;
  }
  Out.PadBefore(Spec, Length);
  for (size_t Index = 0; Index < Length; ++Index) Out.Put(char(Text[Index]));
  Out.PadAfter(Spec, Length);
  return true;
}

// The count so far, stored through %n's pointer in the size its length names.
void StoreCount(const ConversionSpec& Spec, uint64_t Raw, uint64_t Count) {
  void* To = reinterpret_cast<void*>(uintptr_t(Raw));
  if (To == nullptr) return;
  switch (Spec.Length) {
    case 'H': *static_cast<signed char*>(To) = static_cast<signed char>(Count); break;
    case 'h': *static_cast<short*>(To) = short(Count); break;
    case 'l': *static_cast<long*>(To) = long(Count); break;
    case 'q': case 'L': *static_cast<long long*>(To) = static_cast<long long>(Count); break;
    case 'j': *static_cast<__INTMAX_TYPE__*>(To) = static_cast<__INTMAX_TYPE__>(Count); break;
    case 'z': case 't': *static_cast<__PTRDIFF_TYPE__*>(To) = static_cast<__PTRDIFF_TYPE__>(Count); break;
    default: *static_cast<int*>(To) = int(Count); break;
  }
}

}  // namespace

namespace {

enum class Step { Done, Failed };

// The width and precision that '*' gives: a negative width is the '-' flag
// and a negative precision none.
inline __attribute__((always_inline)) void TakeAmounts(ConversionSpec& Spec, const SpecArguments& From, Arguments& Args) {
  if (From.Width >= 0) {
    const int Width = int(Args.Take(ArgKind::Int, From.Width));
    if (Width < 0) Spec.Flags |= FlagMinus;
    Spec.Width = Width < 0 ? (Width == INT_MIN ? INT_MAX : -Width) : Width;
  }
  if (From.Precision >= 0) {
    const int Precision = int(Args.Take(ArgKind::Int, From.Precision));
    Spec.Precision = Precision < 0 ? -1 : Precision;
  }
}

bool FormatCharacter(FormatOutput& Out, const ConversionSpec& Spec, uint64_t Raw) {
  char Character = char(Raw);
  if (Spec.Length == 'l' && !NarrowWide(uint32_t(Raw), Character)) return false;
  EmitText(Out, Spec, &Character, 1);
  return true;
}

// One parsed conversion with its arguments; false when it cannot be written
// (a wide character with no encoding), with errno set.
bool Convert(FormatOutput& Out, ConversionSpec& Spec, const SpecArguments& From, Arguments& Args) {
  TakeAmounts(Spec, From, Args);
  const ArgKind Kind = KindOf(Spec);
  const uint64_t Raw = Kind != ArgKind::Unused ? Args.Take(Kind, From.Value) : 0;
  const char* Text = reinterpret_cast<const char*>(uintptr_t(Raw));
  bool Written = true;
  switch (Spec.Conversion) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
      FormatInteger(Out, Spec, Raw, ValueBits(Spec, Kind));
      break;
    case 'c': Written = FormatCharacter(Out, Spec, Raw); break;
    case 's':
      if (Spec.Length == 'l') {
        Written = FormatWideString(Out, Spec, reinterpret_cast<const wchar_t*>(Text));
      } else {
        FormatString(Out, Spec, Text);
      }
      break;
    case 'p': FormatPointer(Out, Spec, Raw); break;
    case 'n': StoreCount(Spec, Raw, Out.Total); break;
    case 'm': FormatString(Out, Spec, strerror(errno)); break;
    default: FormatFloat(Out, Spec, Raw); break;
  }
  if (!Written) errno = EILSEQ;  // a wide character the locale cannot write
  return Written;
}

// An unknown conversion, written back as glibc writes it: its flags in one
// order (less those that others override), its width and precision as taken.
void WriteUnknown(FormatOutput& Out, const ConversionSpec& Spec) {
  char Text[40];
  int Length = 0;
  Text[Length++] = '%';
  const unsigned Flags = Spec.Flags;
  constexpr struct { unsigned Flag; char Character; } Order[] = {
      {FlagHash, '#'}, {FlagQuote, '\''}, {FlagSpace, ' '}, {FlagPlus, '+'},
      {FlagMinus, '-'}, {FlagZero, '0'},   {FlagI, 'I'}};
  for (const auto& Entry : Order) {
    if ((Flags & Entry.Flag) == 0) continue;
    if (Entry.Flag == FlagSpace && (Flags & FlagPlus) != 0) continue;
    if (Entry.Flag == FlagZero && (Flags & FlagMinusWritten) != 0) continue;
    Text[Length++] = Entry.Character;
  }
  char Digits[12];
  char* const End = Digits + sizeof(Digits);
  if (Spec.Width > 0) {
    const char* First = DecimalDigits(End, uint64_t(Spec.Width));
    while (First < End) Text[Length++] = *First++;
  }
  if (Spec.Precision >= 0) {
    Text[Length++] = '.';
    const char* First = DecimalDigits(End, uint64_t(Spec.Precision));
    while (First < End) Text[Length++] = *First++;
  }
  Text[Length++] = Spec.Conversion;
  Out.Write(Text, size_t(Length));
}

inline __attribute__((always_inline)) bool IsConversion(char Character) {
  switch (Character) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'c': case 's': case 'p':
    case 'n': case 'm': case 'a': case 'A': case 'e': case 'E': case 'f': case 'F': case 'g':
    case 'G':
      return true;
    default:
      return false;
  }
}

bool ReadPositions(const char* Format, va_list* List, uint64_t* Slots, int Taken);

// The item at Cursor, its '%'; Cursor ends after it.
bool ConvertItem(FormatOutput& Out, const char*& Cursor, Arguments& Args) {
  ++Cursor;
  ConversionSpec Spec;
  SpecArguments From;
  const ParseResult Parsed = ParseSpec(Cursor, Spec, From);
  if (Parsed != ParseResult::Conversion) {
    errno = Parsed == ParseResult::Overflow ? EOVERFLOW : EINVAL;
    return false;
  }
  if (Spec.Conversion == '%') {
    Out.Put('%');
    return true;
  }
  if (Args.Slots == nullptr && (From.Value > 0 || From.Width > 0 || From.Precision > 0)) {
    if (!ReadPositions(Args.Format, Args.List, Args.Storage, Args.Next)) {
      errno = EINVAL;
      return false;
    }
    Args.Slots = Args.Storage;
  }
  if (!IsConversion(Spec.Conversion)) {
    TakeAmounts(Spec, From, Args);
    WriteUnknown(Out, Spec);
    return true;
  }
  return Convert(Out, Spec, From, Args);
}

// The arguments of a format with positions, read in order of position into
// Slots, each as the first conversion that names it takes it; a position that
// none names is read as an int. The first Taken were taken in order before the
// first position and are in their slots already; List is past them. False for
// a position past MaxPositions.
bool ReadPositions(const char* Format, va_list* List, uint64_t* Slots, int Taken) {
  ArgKind Kinds[MaxPositions] = {};
  int Last = 0, Next = 0;
  auto Note = [&](int Position, ArgKind Kind) {
    if (Position == 0) Position = ++Next;
    if (Position > MaxPositions) return false;
    if (Kinds[Position - 1] == ArgKind::Unused) Kinds[Position - 1] = Kind;
    if (Position > Last) Last = Position;
    return true;
  };
  for (const char* Cursor = Format; *Cursor != 0;) {
    if (*Cursor++ != '%') continue;
    ConversionSpec Spec;
    SpecArguments From;
    if (ParseSpec(Cursor, Spec, From) == ParseResult::Invalid) break;
    if (From.Width >= 0 && !Note(From.Width, ArgKind::Int)) return false;
    if (From.Precision >= 0 && !Note(From.Precision, ArgKind::Int)) return false;
    const ArgKind Kind = IsConversion(Spec.Conversion) ? KindOf(Spec) : ArgKind::Unused;
    if (Kind != ArgKind::Unused && !Note(From.Value, Kind)) return false;
  }
  for (int Index = Taken; Index < Last; ++Index) {
    Slots[Index] = ReadArgument(List, Kinds[Index] == ArgKind::Unused ? ArgKind::Int : Kinds[Index]);
  }
  return true;
}

// The text up to the next '%' or the end.
const char* Literal(FormatOutput& Out, const char* Cursor) {
  const char* End = Cursor;
  while (*End != 0 && *End != '%') ++End;
  Out.Write(Cursor, size_t(End - Cursor));
  return End;
}

}  // namespace

int FormatToSink(FormatSink& Sink, const char* Format, va_list* List) {
  // The two pointers are read one by one: the caller has just stored them one
  // by one, and a single wide load of both (which a vectorising compiler
  // makes of the copy) waits for those stores to reach the cache.
  char* Position = Sink.Position;
  __asm__("" : "+r"(Position));
  FormatOutput Out = {Position, Sink.End, Sink, 0, false};
  uint64_t Slots[MaxPositions];
  Arguments Args = {List, nullptr, 0, Format, Slots};
  const char* Cursor = Format;
  bool Written = true;
  while (*Cursor != 0 && Written) {
    if (*Cursor != '%') {
      Cursor = Literal(Out, Cursor);
      continue;
    }
    Written = ConvertItem(Out, Cursor, Args);
  }
  Out.Finish();
  if (!Written) return -1;
  if (Out.Total > uint64_t(INT_MAX)) {
    errno = EOVERFLOW;
    return -1;
  }
  return int(Out.Total);
}

}  // namespace rt
