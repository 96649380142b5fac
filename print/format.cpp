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
// The value of a status without a name; on X64 all sixteen digits, so the
// error bit is not lost.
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
#if UINTPTR_MAX == 0xFFFFFFFFu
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

// Where the characters go: stores end at Limit, the slot kept for the
// terminator; when measuring nothing is stored and only the length grows (it
// saturates rather than wrap, so a caller never sizes a buffer from a short count).
template <UINTN Width>
struct Output {
  UINT8* Position;
  const UINT8* Limit;
  UINT32 Measured;
  bool Measuring;

  bool Full() const { return !Measuring && Position >= Limit; }

  void Grow(UINT32 Count) {
    UINT32 Sum = Measured + Count;
    Measured = Sum < Measured ? 0xFFFFFFFFu : Sum;
  }

  void Fill(UINT16 Character, UINT32 Repeat) {
    if (Measuring) {
      Grow(Repeat);
    } else {
      Position = FillCharsOf<Width>(Position, Character, Limit, Repeat);
    }
  }

  template <typename TextChar>
  void Text(const TextChar* Characters, UINT32 Count) {
    if (Measuring) {
      Grow(Count);
      return;
    }
    UINTN Room = UINTN(Limit - Position) / Width;
    if (Count > Room) Count = UINT32(Room);
    for (UINT32 Index = 0; Index < Count; ++Index) {
      Position = FillCharsOf<Width>(Position, UINT16(Characters[Index]), Limit, 1);
    }
  }
};

template <typename TextChar>
UINT32 CountText(const TextChar* Text, UINT32 Limit) {
  UINT32 Count = 0;
  while (Count < Limit && Text[Count] != 0) ++Count;
  return Count;
}

// One format item: the state that the option word does not hold.
struct Item {
  UINT32 Flags;
  UINT32 FieldWidth;
  UINT32 Precision;
  UINT32 Count;       // characters of the text, prefix and commas included
  UINT32 DigitCount;  // digits of a number
  UINT32 GroupCounter;
  CHAR8 Prefix;       // 0, ' ', '+' or '-'
  BOOLEAN ConsumeNext;
  const VOID* Text;   // for a number: its most significant digit
  CHAR16 OneCharacter[2];
  CHAR8 Local[LocalTextSize];
};

// The text of the item that Conversion ends: takes its arguments, and builds
// numbers, GUIDs, times and unnamed status codes in the item's local buffer.
// Shared by every character width, so kept out of line.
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
      const EfiStatusEntry* Entry = FindEfiStatus(Status);
      if (Entry != nullptr && Entry->Text != nullptr) {
        It.Text = Entry->Text;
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
  if ((It.Flags & FmtHex) == 0) {
    if ((It.Flags & FmtGroupDigits) != 0) {
      It.GroupCounter = 3;  // grouping on; the start value follows below
      It.Flags &= ~FmtZeroFill;
      It.Precision = 1;
    }
    if (INT64(Value) < 0) {
      It.Prefix = '-';
      It.Flags |= FmtSignPlus;
      Value = 0 - Value;
    }
  }
  const CHAR8* Top = ValueToDigits(It.Local, Value, (It.Flags & FmtHex) != 0 ? 16 : 10);
  It.Text = Top;
  UINT32 Count = UINT32(Top - It.Local);
  if (Value == 0 && It.Precision == 0) Count = 0;
  It.DigitCount = Count;
  if (It.GroupCounter != 0) {
    It.GroupCounter = (3 - Count % 3) % 3;
    if (Count != 0) Count += (Count - 1) / 3;
  } else {
    It.Flags &= ~FmtGroupDigits;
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

// Reads the flags, width and precision of an item that starts at Cursor (a
// '%' or a line end) and prepares its text. Returns the position of the
// character that ends the item.
template <typename FormatChar>
__attribute__((noinline)) const FormatChar* ParseItem(Item& It, const FormatChar* Cursor,
                                                      UINT32 Options, ArgumentSource& Arguments) {
  It.Flags = Options & FmtCallerBits;
  It.FieldWidth = 0;
  It.Precision = 1;
  It.GroupCounter = 0;
  It.Prefix = 0;
  It.ConsumeNext = FALSE;
  It.OneCharacter[1] = 0;

  UINT32 Character = *Cursor;
  if (Character == '%') {
    for (;;) {
      Character = *++Cursor;
      UINT32 Value = 0;
      switch (Character) {
        case '-': It.Flags |= FmtAlignLeft; continue;
        case '+': It.Flags |= FmtSignPlus; continue;
        case ' ': It.Flags |= FmtSignSpace; continue;
        case ',': It.Flags |= FmtGroupDigits; continue;
        case '.': It.Flags |= FmtHasPrecision; continue;
        case 'l':
        case 'L': It.Flags |= FmtValue64; continue;
        case '*':
          Value = Arguments.Take32();
          break;
        case '0':
          // A zero that starts a number is the flag; the number is read all the same.
          if ((It.Flags & FmtHasPrecision) == 0) It.Flags |= FmtZeroFill;
          [[fallthrough]];
        case '1': case '2': case '3': case '4': case '5':
        case '6': case '7': case '8': case '9':
          while (*Cursor >= '0' && *Cursor <= '9') Value = Value * 10 + UINT32(*Cursor++ - '0');
          --Cursor;
          break;
        default:
          PrepareItem(It, Character, Character != 0 ? UINT32(Cursor[1]) : 0, Arguments);
          return Cursor;
      }
      if ((It.Flags & FmtHasPrecision) != 0) {
        It.Precision = Value;
      } else {
        It.FieldWidth = Value;
        It.Flags |= FmtHasWidth;
      }
    }
  }
  PrepareItem(It, Character, UINT32(Cursor[1]), Arguments);
  return Cursor;
}

// The output stage, the same for every item: width fill, then the prefix and
// zeros of a number or the spaces of a string's precision, then the text, then
// the fill of a left-aligned field.
template <UINTN OutWidth>
__attribute__((noinline)) VOID EmitItem(Output<OutWidth>& Out, const Item& It) {
  UINT32 Flags = It.Flags;
  UINT32 Count = It.Count;
  UINT32 Precision = It.Precision < Count ? Count : It.Precision;
  UINT32 Padding = It.FieldWidth > Precision ? It.FieldWidth - Precision : 0;
  if ((Flags & (FmtHasWidth | FmtAlignLeft)) == FmtHasWidth) Out.Fill(' ', Padding);
  if ((Flags & FmtDigits) != 0) {
    if (It.Prefix != 0) Out.Fill(UINT8(It.Prefix), 1);
    Out.Fill('0', Precision - Count);
    if (Out.Measuring) {
      Out.Grow(Count - (It.Prefix != 0 ? 1 : 0));
    } else {
      const auto* Digit = static_cast<const CHAR8*>(It.Text);
      UINT32 GroupCounter = It.GroupCounter;
      for (UINT32 Index = 0; Index < It.DigitCount && !Out.Full(); ++Index) {
        Out.Position = FillCharsOf<OutWidth>(Out.Position, UINT8(*Digit--), Out.Limit, 1);
        if ((Flags & FmtGroupDigits) != 0 && ++GroupCounter == 3) {
          GroupCounter = 0;
          if (Index + 1 < It.DigitCount) {
            Out.Position = FillCharsOf<OutWidth>(Out.Position, ',', Out.Limit, 1);
          }
        }
      }
    }
  } else {
    Out.Fill(' ', Precision - Count);
    if ((Flags & FmtTextUcs2) != 0) {
      Out.Text(static_cast<const UINT16*>(It.Text), Count);
    } else {
      Out.Text(static_cast<const UINT8*>(It.Text), Count);
    }
  }
  if ((Flags & (FmtHasWidth | FmtAlignLeft)) == (FmtHasWidth | FmtAlignLeft)) {
    Out.Fill(' ', Padding);
  }
}

template <UINTN OutWidth, typename FormatChar>
UINT32 RunEngine(UINT8* Buffer, UINTN Size, UINT32 Options, const FormatChar* Format,
                 ArgumentSource& Arguments) {
  Output<OutWidth> Out = {Buffer, nullptr, 0, (Options & FmtMeasureOnly) != 0 || Buffer == nullptr};
  if (!Out.Measuring) {
    if (Size == 0) return 0;
    Out.Limit = Buffer + (Size - 1) * OutWidth;
  }

  const FormatChar* Cursor = Format;
  Item It;
  for (;;) {
    UINT32 Character = *Cursor;
    if (Character == 0 || Out.Full()) break;
    if (Character != '%' && Character != '\n' && Character != '\r') {
      // A plain character is an item of its own: one UCS-2 character, no width.
      Out.Fill(UINT16(Character), 1);
      ++Cursor;
      continue;
    }
    Cursor = ParseItem(It, Cursor, Options, Arguments);
    EmitItem(Out, It);
    if (*Cursor == 0) break;  // the format ended inside the item
    Cursor += It.ConsumeNext ? 2 : 1;
  }

  if (Out.Measuring) return Out.Measured;
  // The terminator's slot lies just before Limit + OutWidth, so there is always room.
  Out.Position = FillCharsOf<OutWidth>(Out.Position, 0, Out.Limit + OutWidth, 1);
  return UINT32(UINTN(Out.Position - Buffer) / OutWidth - 1);
}

}  // namespace

CHAR8* ValueToDigits(CHAR8* Buffer, UINT64 Value, UINT32 Radix) {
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
    for (int Index = 0; Index < 9; ++Index) {
      *++Digit = DigitTable[Chunk % 10];
      Chunk /= 10;
    }
  }
  UINT32 Rest = UINT32(Value);
  do {
    *++Digit = DigitTable[Rest % 10];
    Rest /= 10;
  } while (Rest != 0);
  return Digit;
}

UINT32 FormatEngine(VOID* Buffer, UINTN Size, UINT32 Options, const VOID* Format,
                    va_list* VarArgs, const UINTN* ArgArray) {
  Options &= FmtCallerBits;
  va_list Copy;
  ArgumentSource Arguments = {&Copy, ArgArray};
  if (ArgArray == nullptr) va_copy(Copy, *VarArgs);

  auto* Out = static_cast<UINT8*>(Buffer);
  UINT32 Result;
  switch (Options & (FmtOutUcs2 | FmtFormatUcs2)) {
    case 0:
      Result = RunEngine<1>(Out, Size, Options, static_cast<const UINT8*>(Format), Arguments);
      break;
    case FmtOutUcs2:
      Result = RunEngine<2>(Out, Size, Options, static_cast<const UINT8*>(Format), Arguments);
      break;
    case FmtFormatUcs2:
      Result = RunEngine<1>(Out, Size, Options, static_cast<const UINT16*>(Format), Arguments);
      break;
    default:
      Result = RunEngine<2>(Out, Size, Options, static_cast<const UINT16*>(Format), Arguments);
      break;
  }

  if (ArgArray == nullptr) va_end(Copy);
  return Result;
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
