#include "print/format.h"

#include "base/base.h"
#include "uefi/status.h"

namespace rt {

namespace {

constexpr CHAR8 DigitTable[] = "0123456789ABCDEF";
constexpr CHAR8 NullStringText[] = "<null string>";
constexpr CHAR8 NullGuidText[] = "<null guid>";
constexpr CHAR8 NullTimeText[] = "<null time>";
constexpr CHAR8 GuidFormat[] = "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x";
constexpr CHAR8 TimeFormat[] = "%02d/%02d/%04d  %02d:%02d";
// The value of a status without a name; on X64 and AArch64 all sixteen digits,
// so the error bit is not lost.
constexpr CHAR8 StatusFormat[] = "%08lX";

// Room for a GUID (36 characters) or a 64-bit number's digits, and a terminator.
constexpr UINTN LocalTextSize = 38;

// Where the arguments of one call come from: an array of UINTN slots, or a
// va_list.
struct ArgumentSource {
  va_list* VarArgs;
  const UINTN* Slots;

  UINT32 Take32() {
    if (Slots != nullptr) return UINT32(*Slots++);
    return va_arg(*VarArgs, unsigned int);
  }

  UINT64 Take64() {
    if (Slots != nullptr) {
#if RT_WORD_BYTES == 4
      UINT64 Low = Slots[0];
      UINT64 High = Slots[1];
      Slots += 2;
      return Low | (High << 32);
#else
      return *Slots++;
#endif
    }
    return va_arg(*VarArgs, unsigned long long);
  }

  UINTN TakeWord() {
    if (Slots != nullptr) return *Slots++;
    return va_arg(*VarArgs, UINTN);
  }

  const VOID* TakePointer() {
    if (Slots != nullptr) return reinterpret_cast<const VOID*>(*Slots++);
    return va_arg(*VarArgs, const VOID*);
  }
};

// Count characters from Characters on into Width-byte slots from At, never at
// or past Limit; Step -1 reads backwards (digits). Returns the position after
// the last one stored.
template <UINTN Width, typename TextChar, int Step>
UINT8* CopyChars(UINT8* At, const UINT8* Limit, const TextChar* Characters, UINT32 Count) {
  UINTN Room = UINTN(Limit - At) / Width;
  UINTN Left = Count < Room ? Count : Room;
  if constexpr (Step == 1 && sizeof(TextChar) == Width) {
    // The same width in and out: a word at a time while whole words remain.
    for (; Left * Width >= sizeof(UINTN); Left -= sizeof(UINTN) / Width) {
      __builtin_memcpy(At, Characters, sizeof(UINTN));
      At += sizeof(UINTN);
      Characters += sizeof(UINTN) / Width;
    }
  }
  for (; Left > 0; --Left) {
    At[0] = UINT8(*Characters);
    if constexpr (Width == 2) At[1] = UINT8(UINT16(*Characters) >> 8);
    Characters += Step;
    At += Width;
  }
  return At;
}

// Where the characters go: stores end at Limit, the slot kept for the
// terminator; when measuring nothing is stored and only the length grows (it
// saturates rather than wrap, so a caller never sizes a buffer from a short count).
// Fills go through FillCharsOf, single characters through Put; runs of text are
// copied by Copy, which checks the limit once per run. The width of the output
// is chosen once per fill or run, so that one engine serves both widths.
struct Output {
  UINT8* Position;
  const UINT8* Limit;
  UINT32 Measured;
  bool Measuring;
  bool Wide;  // UCS-2 characters, two bytes each

  bool Full() const { return !Measuring && Position >= Limit; }

  void Grow(UINT32 Count) {
    UINT32 Sum = Measured + Count;
    Measured = Sum < Measured ? 0xFFFFFFFFu : Sum;
  }

  void Fill(UINT16 Character, UINT32 Repeat) {
    if (Repeat == 0) return;
    if (Measuring) {
      Grow(Repeat);
    } else {
      Position = Wide ? FillCharsOf<2>(Position, Character, Limit, Repeat)
                      : FillCharsOf<1>(Position, Character, Limit, Repeat);
    }
  }

  // One character, as a fill of one.
  void Put(UINT16 Character) {
    if (Measuring) {
      Grow(1);
    } else if (Position < Limit) {
      Position[0] = UINT8(Character);
      if (Wide) *++Position = UINT8(Character >> 8);
      ++Position;
    }
  }

  template <typename TextChar, int Step = 1>
  void Copy(const TextChar* Characters, UINT32 Count) {
    if (Measuring) {
      Grow(Count);
      return;
    }
    Position = Wide ? CopyChars<2, TextChar, Step>(Position, Limit, Characters, Count)
                    : CopyChars<1, TextChar, Step>(Position, Limit, Characters, Count);
  }
};

// Zero, '%' and the line ends; everything else is a plain character. One
// comparison decides for letters and digits.
inline bool StartsItem(UINT32 Character) {
  return Character <= '%' &&
         (Character == 0 || Character == '%' || Character == '\n' || Character == '\r');
}

template <typename TextChar>
UINT32 CountText(const TextChar* Text, UINT32 Limit) {
  UINT32 Count = 0;
  while (Count < Limit && Text[Count] != 0) ++Count;
  return Count;
}

// The decimal digits of Value, least significant first, after Digit; exactly
// Minimum of them at least (leading zeros of a nine-digit chunk). Two digits
// per division, so that the chain of dependent divisions is half as long.
inline CHAR8* DecimalDigits(CHAR8* Digit, UINT32 Value, int Minimum) {
  while (Value >= 100 || Minimum > 2) {
    UINT32 Pair = Value % 100;
    Value /= 100;
    *++Digit = CHAR8('0' + Pair % 10);
    *++Digit = CHAR8('0' + Pair / 10);
    Minimum -= 2;
  }
  *++Digit = CHAR8('0' + Value % 10);
  if (Value >= 10 || Minimum == 2) *++Digit = CHAR8('0' + Value / 10);
  return Digit;
}

// ValueToDigits, inline in the engine itself.
inline __attribute__((always_inline)) CHAR8* Digits(CHAR8* Buffer, UINT64 Value, UINT32 Radix) {
  CHAR8* Digit = Buffer;
  *Digit = 0;
  if (Radix == 16) {
    do {
      *++Digit = DigitTable[Value & 0xF];
      Value >>= 4;
    } while (Value != 0);
    return Digit;
  }
  // Nine digits at a time through the 64-by-32 division while the value needs
  // more than 32 bits; the rest in 32-bit arithmetic, which needs no helper.
  while (Value > 0xFFFFFFFFu) {
    UINT32 Chunk = 0;
    Value = DivU64x32Remainder(Value, 1000000000u, &Chunk);
    Digit = DecimalDigits(Digit, Chunk, 9);
  }
  return DecimalDigits(Digit, UINT32(Value), 1);
}

// One format item: the option word and the state that it does not hold.
struct Item {
  UINT32 Conversion;  // the character that ended the item
  UINT32 Next;        // the format character after it
  UINT32 Flags;
  UINT32 FieldWidth;
  UINT32 Precision;
  UINT32 Count;       // characters of the text, prefix and commas included
  UINT32 DigitCount;  // digits of a number
  UINT32 GroupCounter;
  CHAR8 Prefix;       // 0, ' ', '+' or '-'
  bool ConsumeNext;   // a line end that takes the next format character with it
  const VOID* Text;   // for a number: its most significant digit
  CHAR16 OneCharacter[2];
  CHAR8 Local[LocalTextSize];
};

// The text of the item that Conversion ends: takes its arguments and builds
// numbers, GUIDs, times and unnamed status codes in the item's local buffer.
// The same for every character width, so kept out of line once.
__attribute__((noinline)) VOID PrepareItem(Item& It, UINT32 Conversion, UINT32 Next,
                                           ArgumentSource& Arguments) {
  UINT64 Value = 0;
  switch (Conversion) {
    case 0:
      // The format ends inside the item: only the fill of its width remains.
      It.Text = "";
      It.Precision = 0;
      break;
    case 'X':
      It.Flags |= FmtZeroFill;
      [[fallthrough]];
    case 'x':
      It.Flags |= FmtHex;
      [[fallthrough]];
    case 'd':
      if ((It.Flags & FmtValue64) != 0) {
        Value = Arguments.Take64();
      } else {
        Value = UINT64(INT64(INT32(Arguments.Take32())));
        if ((It.Flags & FmtHex) != 0) Value &= 0xFFFFFFFFu;
      }
      It.Flags |= FmtDigits;
      break;
    case 'p':
      It.Flags &= ~(FmtSignPlus | FmtSignSpace | FmtValue64 | FmtZeroFill);
      It.Flags |= FmtZeroFill | FmtHex | FmtDigits;
      Value = Arguments.TakeWord();
      break;
    case 'c':
      It.OneCharacter[0] = CHAR16(Arguments.Take32() & 0xFFFF);
      It.Text = It.OneCharacter;
      It.Flags |= FmtTextUcs2;
      break;
    case 's':
    case 'S':
    case 'a':
      It.Text = Arguments.TakePointer();
      if (It.Text == nullptr) {
        It.Text = NullStringText;
      } else if (Conversion != 'a') {
        It.Flags |= FmtTextUcs2;
      }
      if ((It.Flags & FmtHasPrecision) == 0) It.Precision = 0;
      break;
    case 'g': {
      const auto* Guid = static_cast<const UINT8*>(Arguments.TakePointer());
      It.Text = NullGuidText;
      if (Guid != nullptr) {
        FormatFlagged(It.Local, LocalTextSize, 0, GuidFormat, ReadUnaligned32(Guid),
                      UINT32(ReadUnaligned16(Guid + 4)), UINT32(ReadUnaligned16(Guid + 6)),
                      UINT32(Guid[8]), UINT32(Guid[9]), UINT32(Guid[10]), UINT32(Guid[11]),
                      UINT32(Guid[12]), UINT32(Guid[13]), UINT32(Guid[14]), UINT32(Guid[15]));
        It.Text = It.Local;
      }
      break;
    }
    case 't': {
      // Read by offset, so that an EFI_TIME needs no particular alignment.
      const auto* Time = static_cast<const UINT8*>(Arguments.TakePointer());
      It.Text = NullTimeText;
      if (Time != nullptr) {
        FormatFlagged(It.Local, LocalTextSize, 0, TimeFormat, UINT32(Time[2]), UINT32(Time[3]),
                      UINT32(ReadUnaligned16(Time)), UINT32(Time[4]), UINT32(Time[5]));
        It.Text = It.Local;
      }
      break;
    }
    case 'r': {
      EFI_STATUS Status = Arguments.TakeWord();
      if (const char* Text = FindEfiStatusText(Status)) {
        It.Text = Text;
      } else {
        FormatFlagged(It.Local, LocalTextSize, 0, StatusFormat, UINT64(Status));
        It.Text = It.Local;
      }
      break;
    }
    case '\n':
      It.Text = "\r\n";
      It.ConsumeNext = Next == '\r';
      break;
    case '\r':
      It.ConsumeNext = Next == '\n';
      It.Text = It.ConsumeNext ? "\r\n" : "\r";
      break;
    default:
      It.OneCharacter[0] = CHAR16(Conversion);
      It.Text = It.OneCharacter;
      It.Flags |= FmtTextUcs2;
      break;
  }

  if ((It.Flags & FmtDigits) == 0) {
    UINT32 CountLimit = (It.Flags & FmtHasPrecision) != 0 ? It.Precision : 0xFFFFFFFFu;
    It.Count = (It.Flags & FmtTextUcs2) != 0
                   ? CountText(static_cast<const CHAR16*>(It.Text), CountLimit)
                   : CountText(static_cast<const CHAR8*>(It.Text), CountLimit);
    return;
  }

  if ((It.Flags & FmtSignSpace) != 0) It.Prefix = ' ';
  if ((It.Flags & FmtSignPlus) != 0) It.Prefix = '+';
  if ((It.Flags & FmtHex) != 0) {
    It.Flags &= ~FmtGroupDigits;  // grouping is for decimal digits only
  } else {
    if ((It.Flags & FmtGroupDigits) != 0) {
      It.Flags &= ~FmtZeroFill;
      It.Precision = 1;
    }
    if (INT64(Value) < 0) {
      It.Prefix = '-';
      It.Flags |= FmtSignPlus;
      Value = 0 - Value;
    }
  }
  const CHAR8* Top = Digits(It.Local, Value, (It.Flags & FmtHex) != 0 ? 16 : 10);
  It.Text = Top;
  UINT32 Count = UINT32(Top - It.Local);
  if (Value == 0 && It.Precision == 0) Count = 0;
  It.DigitCount = Count;
  if ((It.Flags & FmtGroupDigits) != 0) {
    It.GroupCounter = (3 - Count % 3) % 3;
    if (Count != 0) Count += (Count - 1) / 3;
  }
  if (It.Prefix != 0) {
    ++Count;
    ++It.Precision;
  }
  It.Count = Count;
  if ((It.Flags & (FmtZeroFill | FmtHasWidth | FmtAlignLeft | FmtHasPrecision)) ==
      (FmtZeroFill | FmtHasWidth)) {
    It.Precision = It.FieldWidth;
  }
}

// The flag that each character from ' ' to '.' sets, if any.
constexpr UINT16 FlagOfCharacter[] = {
    FmtSignSpace, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FmtSignPlus, FmtGroupDigits, FmtAlignLeft,
    FmtHasPrecision};
constexpr UINT32 FlagCharacters = sizeof(FlagOfCharacter) / sizeof(FlagOfCharacter[0]);
static_assert(FlagCharacters == '.' - ' ' + 1);

// Reads the flags, width and precision of the '%' item at Cursor, taking the
// arguments of '*'. Returns the position of the character that ends the item.
template <typename FormatChar>
__attribute__((noinline)) const FormatChar* ParseItem(Item& It, const FormatChar* Cursor,
                                                      UINT32 Options, ArgumentSource& Arguments) {
  It.Flags = Options & FmtCallerBits;
  It.FieldWidth = 0;
  It.Precision = 1;
  UINT32 Character;
  for (;;) {
    Character = *++Cursor;
    UINT32 Value = 0;
    // Letters and digits first, by comparison: most items are a conversion
    // letter after a width, and a jump table per character costs more.
    if (Character >= 'A') {
      if ((Character | 0x20) != 'l') break;
      It.Flags |= FmtValue64;
      continue;
    }
    if (Character - '0' <= 9) {
      // A zero that starts a number is the flag; the number is read all the same.
      if (Character == '0' && (It.Flags & FmtHasPrecision) == 0) It.Flags |= FmtZeroFill;
      for (;;) {
        Value = Value * 10 + (Character - '0');
        UINT32 Next = Cursor[1];
        if (Next - '0' > 9) break;
        ++Cursor;
        Character = Next;
      }
    } else if (Character == '*') {
      Value = Arguments.Take32();
    } else if (Character - ' ' < FlagCharacters && FlagOfCharacter[Character - ' '] != 0) {
      It.Flags |= FlagOfCharacter[Character - ' '];
      continue;
    } else {
      break;
    }
    if ((It.Flags & FmtHasPrecision) != 0) {
      It.Precision = Value;
    } else {
      It.FieldWidth = Value;
      It.Flags |= FmtHasWidth;
    }
  }
  It.Conversion = Character;
  It.Next = Character != 0 ? UINT32(Cursor[1]) : 0;
  return Cursor;
}

// Has PrepareItem build the text of a parsed item and emits it: width fill,
// then the prefix and zeros of a number or the spaces of a string's precision,
// then the text, then the fill of a left-aligned field.
__attribute__((noinline)) VOID FormatItem(Output& Out, Item& It, ArgumentSource& Arguments) {
  It.Prefix = 0;
  It.ConsumeNext = false;
  It.OneCharacter[1] = 0;
  PrepareItem(It, It.Conversion, It.Next, Arguments);

  // The output stage, the same for every item.
  const UINT32 Flags = It.Flags;
  const UINT32 Count = It.Count;
  const UINT32 Precision = It.Precision < Count ? Count : It.Precision;
  const UINT32 Padding = It.FieldWidth > Precision ? It.FieldWidth - Precision : 0;
  if ((Flags & FmtAlignLeft) == 0) Out.Fill(' ', Padding);
  if ((Flags & FmtDigits) != 0) {
    if (It.Prefix != 0) Out.Put(UINT8(It.Prefix));
    Out.Fill('0', Precision - Count);
    const auto* Digit = static_cast<const CHAR8*>(It.Text);
    if ((Flags & FmtGroupDigits) == 0) {
      Out.Copy<CHAR8, -1>(Digit, It.DigitCount);
    } else if (Out.Measuring) {
      Out.Grow(Count - (It.Prefix != 0 ? 1 : 0));
    } else {
      UINT32 GroupCounter = It.GroupCounter;
      for (UINT32 Index = 0; Index < It.DigitCount && !Out.Full(); ++Index) {
        Out.Put(UINT8(*Digit--));
        if (++GroupCounter == 3) {
          GroupCounter = 0;
          if (Index + 1 < It.DigitCount) Out.Put(',');
        }
      }
    }
  } else {
    Out.Fill(' ', Precision - Count);
    if ((Flags & FmtTextUcs2) != 0) {
      Out.Copy(static_cast<const UINT16*>(It.Text), Count);
    } else {
      Out.Copy(static_cast<const UINT8*>(It.Text), Count);
    }
  }
  if ((Flags & FmtAlignLeft) != 0) Out.Fill(' ', Padding);
}

// A run of plain characters from Cursor on, each an item of its own (one UCS-2
// character with no width), copied as it stands up to the limit. Returns the
// first format character that starts an item, or the one the limit stopped at.
template <UINTN OutWidth, typename FormatChar>
const FormatChar* PlainRun(Output& Out, const FormatChar* Cursor) {
  if (Out.Measuring) {
    const FormatChar* Run = Cursor;
    while (!StartsItem(*++Cursor)) {
    }
    Out.Grow(UINT32(Cursor - Run));
  } else {
    UINT8* At = Out.Position;
    UINT32 Character = *Cursor;
    do {
      At[0] = UINT8(Character);
      if constexpr (OutWidth == 2) At[1] = UINT8(Character >> 8);
      At += OutWidth;
      Character = *++Cursor;
    } while (!StartsItem(Character) && At < Out.Limit);
    Out.Position = At;
  }
  return Cursor;
}

// The engine for one format width; the output width is chosen per fill, run
// and item, so that the two widths of output share one engine.
template <typename FormatChar>
UINT32 RunEngine(UINT8* Buffer, UINTN Size, UINT32 Options, const FormatChar* Format,
                 ArgumentSource& Arguments) {
  // Output characters are 1 << WidthShift bytes wide.
  const UINTN WidthShift = (Options & FmtOutUcs2) != 0 ? 1 : 0;
  Output Out = {Buffer, nullptr, 0, (Options & FmtMeasureOnly) != 0 || Buffer == nullptr,
                WidthShift != 0};
  if (!Out.Measuring) {
    if (Size == 0) return 0;
    Out.Limit = Buffer + ((Size - 1) << WidthShift);
  }

  const FormatChar* Cursor = Format;
  Item It;
  for (;;) {
    UINT32 Character = *Cursor;
    if (Character == 0 || Out.Full()) break;
    if (!StartsItem(Character)) {
      Cursor = Out.Wide ? PlainRun<2>(Out, Cursor) : PlainRun<1>(Out, Cursor);
      continue;
    }
    if (Character != '%') {
      // A line end in the text: CR LF for LF, LF CR and CR LF; CR alone stays.
      UINT32 Next = Cursor[1];
      bool Pair = Next == (Character == '\n' ? '\r' : '\n');
      bool LineFeed = Character == '\n' || Pair;
      Out.Put('\r');
      if (LineFeed) Out.Put('\n');
      Cursor += Pair ? 2 : 1;
      continue;
    }
    Cursor = ParseItem(It, Cursor, Options, Arguments);
    FormatItem(Out, It, Arguments);
    if (*Cursor == 0) break;  // the format ended inside the item
    Cursor += It.ConsumeNext ? 2 : 1;
  }

  if (Out.Measuring) return Out.Measured;
  // The terminator goes into the slot kept for it at Limit, or before.
  Out.Position[0] = 0;
  if (Out.Wide) Out.Position[1] = 0;
  return UINT32(UINTN(Out.Position - Buffer) >> WidthShift);
}

}  // namespace

CHAR8* ValueToDigits(CHAR8* Buffer, UINT64 Value, UINT32 Radix) {
  return Digits(Buffer, Value, Radix);
}

UINT32 FormatEngine(VOID* Buffer, UINTN Size, UINT32 Options, const VOID* Format,
                    va_list* VarArgs, const UINTN* ArgArray) {
  Options &= FmtCallerBits;
  // The caller's list itself, not a va_copy: a copy would read back the list's
  // fields just stored by the caller's va_start, which costs more than all the
  // formatting of a short line.
  ArgumentSource Arguments = {VarArgs, ArgArray};

  auto* Out = static_cast<UINT8*>(Buffer);
  if ((Options & FmtFormatUcs2) != 0) {
    return RunEngine(Out, Size, Options, static_cast<const UINT16*>(Format), Arguments);
  }
  return RunEngine(Out, Size, Options, static_cast<const UINT8*>(Format), Arguments);
}

UINT32 FormatFlagged(VOID* Buffer, UINTN Size, UINT32 Options, const VOID* Format, ...) {
  va_list Arguments;
  va_start(Arguments, Format);
  UINT32 Result = FormatEngine(Buffer, Size, Options, Format, &Arguments, nullptr);
  va_end(Arguments);
  return Result;
}

UINT32 FormatNarrow(CHAR8* Buffer, UINTN Size, const CHAR8* Format, ...) {
  va_list Arguments;
  va_start(Arguments, Format);
  UINT32 Result = FormatEngine(Buffer, Size, 0, Format, &Arguments, nullptr);
  va_end(Arguments);
  return Result;
}

}  // namespace rt
