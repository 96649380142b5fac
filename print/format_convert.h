// The conversions of the format engine: one preparer per family, dispatched
// from PrepareItem, which sends the numbers to their value and layout and every
// other text through PrepareText. Each takes its arguments and leaves the
// item's text, count and flags for the output stage; a string that may fill
// the line is left for the output stage to count as it copies it. Included by
// print/format.cpp alone: the conversions are compiled in the engine's own
// unit, so that the compiler sees the whole way of an item, as it would if
// they stood in that file.
#pragma once

#include "base/base.h"
#include "print/format_item.h"
#include "print/status_text.h"

namespace rt {

namespace {

constexpr CHAR8 DigitTable[] = "0123456789ABCDEF";
constexpr CHAR8 NullStringText[] = "<null string>";
constexpr CHAR8 NullGuidText[] = "<null guid>";
constexpr CHAR8 NullTimeText[] = "<null time>";

// The decimal digits of Value, least significant first, each Step bytes
// after the one before, starting one Step after Digit; Minimum of them at
// least (the leading zeros of a nine-digit chunk). Returns the position of
// the most significant digit. Two digits per division, so that the chain of
// dependent divisions is half as long.
template <int Step>
inline CHAR8* DecimalDigits(CHAR8* Digit, UINT32 Value, int Minimum) {
  while (Value >= 100 || Minimum > 2) {
    UINT32 Pair = Value % 100;
    Value /= 100;
    *(Digit += Step) = CHAR8('0' + Pair % 10);
    *(Digit += Step) = CHAR8('0' + Pair / 10);
    Minimum -= 2;
  }
  *(Digit += Step) = CHAR8('0' + Value % 10);
  if (Value >= 10 || Minimum == 2) *(Digit += Step) = CHAR8('0' + Value / 10);
  return Digit;
}

// The digits of Value in Radix (10 or 16) in the same way: with Step -1 they
// end before Digit in reading order.
template <int Step>
inline __attribute__((always_inline)) CHAR8* Digits(CHAR8* Digit, UINT64 Value, UINT32 Radix) {
  if (Radix == 16) {
    do {
      *(Digit += Step) = DigitTable[Value & 0xF];
      Value >>= 4;
    } while (Value != 0);
    return Digit;
  }
  // Nine digits at a time through the 64-by-32 division while the value needs
  // more than 32 bits; the rest in 32-bit arithmetic, which needs no helper.
  while (Value > 0xFFFFFFFFu) {
    UINT32 Chunk = 0;
    Value = DivU64x32Remainder(Value, 1000000000u, &Chunk);
    Digit = DecimalDigits<Step>(Digit, Chunk, 9);
  }
  return DecimalDigits<Step>(Digit, UINT32(Value), 1);
}

// The digits of Value in the local buffer in reading order, with the commas
// that grouping asks for, and the prefix and zero fill of the item's flags.
VOID LayOutNumber(FormatItem& Item, UINT64 Value) {
  if ((Item.Flags & FmtSignSpace) != 0) Item.Prefix = ' ';
  if ((Item.Flags & FmtSignPlus) != 0) Item.Prefix = '+';
  if ((Item.Flags & FmtHex) != 0) {
    Item.Flags &= ~FmtGroupDigits;  // grouping is for decimal digits only
  } else {
    if ((Item.Flags & FmtGroupDigits) != 0) {
      Item.Flags &= ~FmtZeroFill;
      Item.Precision = 1;
    }
    if (INT64(Value) < 0) {
      Item.Prefix = '-';
      Item.Flags |= FmtSignPlus;
      Value = 0 - Value;
    }
  }
  CHAR8* const End = Item.Local + LocalTextSize;
  const CHAR8* Top = Digits<-1>(End, Value, (Item.Flags & FmtHex) != 0 ? 16 : 10);
  UINT32 Count = UINT32(End - Top);
  if (Value == 0 && Item.Precision == 0) Count = 0;
  if ((Item.Flags & FmtGroupDigits) != 0 && Count > 3) {
    // Copied forward to the buffer's start with a comma after every third
    // digit from the right; the copy never overtakes the digits it reads.
    CHAR8* To = Item.Local;
    UINT32 Group = (3 - Count % 3) % 3;
    for (UINT32 Index = 0; Index < Count; ++Index) {
      *To++ = Top[Index];
      if (++Group == 3 && Index + 1 < Count) {
        *To++ = ',';
        Group = 0;
      }
    }
    Top = Item.Local;
    Count = UINT32(To - Item.Local);
  }
  Item.Text = Top;
  if (Item.Prefix != 0) {
    ++Count;
    ++Item.Precision;
  }
  Item.Count = Count;
  if ((Item.Flags & (FmtZeroFill | FmtHasWidth | FmtAlignLeft | FmtHasPrecision)) ==
      (FmtZeroFill | FmtHasWidth)) {
    Item.Precision = Item.FieldWidth;
  }
}

// The value of %d, %x and %X, whose flags the dispatch has set: a 32-bit
// argument sign-extended (cut back to 32 bits for hexadecimal), or a 64-bit one.
UINT64 TakeInteger(FormatItem& Item, ArgumentSource& Arguments) {
  Item.Flags |= FmtDigits;
  if ((Item.Flags & FmtValue64) != 0) return Arguments.Take64();
  const UINT64 Value = UINT64(INT64(INT32(Arguments.Take32())));
  return (Item.Flags & FmtHex) != 0 ? Value & 0xFFFFFFFFu : Value;
}

// The value of %p: the whole UINTN in hexadecimal, never with a sign,
// zero-filled to a width.
UINT64 TakePointerValue(FormatItem& Item, ArgumentSource& Arguments) {
  Item.Flags &= ~(FmtSignPlus | FmtSignSpace | FmtValue64 | FmtZeroFill);
  Item.Flags |= FmtZeroFill | FmtHex | FmtDigits;
  return Arguments.TakeWord();
}

// %c, and every character that is no conversion: one UCS-2 character.
VOID PrepareCharacter(FormatItem& Item, CHAR16 Character) {
  Item.OneCharacter[0] = Character;
  Item.Text = Item.OneCharacter;
  Item.Flags |= FmtTextUcs2;
}

// %s and %S (UCS-2) and %a (8-bit), or the placeholder for a null pointer;
// without a precision only the terminator limits the length.
VOID PrepareString(FormatItem& Item, ArgumentSource& Arguments) {
  Item.Text = Arguments.TakePointer();
  if (Item.Text == nullptr) {
    Item.Text = NullStringText;
  } else if (Item.Conversion != 'a') {
    Item.Flags |= FmtTextUcs2;
  }
  if ((Item.Flags & FmtHasPrecision) == 0) Item.Precision = 0;
  // With no width and no precision there is nothing to fill, and a string in
  // the output's width, which may fill the line, is counted as it is copied
  // (unless the call only measures, or a UCS-2 text at an odd address cannot
  // be read a word at a time). Strings with a width, and the engine's own
  // texts (names, GUIDs, times, characters), are mostly short: counting them
  // first costs less than the copy's set-up.
  const UINT32 Flags = Item.Flags;
  const bool Ucs2 = (Flags & FmtTextUcs2) != 0;
  if ((Flags & (FmtHasWidth | FmtHasPrecision | FmtMeasureOnly)) == 0 &&
      Ucs2 == ((Flags & FmtOutUcs2) != 0) && (UINTN(Item.Text) & UINTN(Ucs2)) == 0) {
    Item.Flags |= FmtUncounted;
  }
}

// Count upper-case hexadecimal digits of Value from At on, the most
// significant first; returns the position after them.
CHAR8* PutHex(CHAR8* At, UINT64 Value, UINT32 Count) {
  for (UINT32 Index = Count; Index-- > 0; Value >>= 4) At[Index] = DigitTable[Value & 0xF];
  return At + Count;
}

// The decimal digits of Value from At on, at least Minimum of them (zeros
// before), the most significant first; returns the position after them.
CHAR8* PutDecimal(CHAR8* At, UINT32 Value, int Minimum) {
  CHAR8 Digits[12];
  CHAR8* const End = Digits + sizeof(Digits);
  for (const CHAR8* Digit = DecimalDigits<-1>(End, Value, Minimum); Digit < End; ++Digit) {
    *At++ = *Digit;
  }
  return At;
}

// %g: the GUID's fields, read without any alignment, as "%08x-%04x-%04x-"
// "%02x%02x-" and six times "%02x" would show them.
VOID PrepareGuid(FormatItem& Item, const VOID* Argument) {
  const auto* Guid = static_cast<const UINT8*>(Argument);
  Item.Text = NullGuidText;
  if (Guid == nullptr) return;
  UINT64 Node = 0;  // the last six bytes, the first of them most significant
  for (UINT32 Index = 10; Index < 16; ++Index) Node = Node << 8 | Guid[Index];
  CHAR8* At = PutHex(Item.Local, ReadUnaligned32(Guid), 8);
  *At++ = '-';
  At = PutHex(At, ReadUnaligned16(Guid + 4), 4);
  *At++ = '-';
  At = PutHex(At, ReadUnaligned16(Guid + 6), 4);
  *At++ = '-';
  At = PutHex(At, UINT32(Guid[8]) << 8 | Guid[9], 4);
  *At++ = '-';
  *PutHex(At, Node, 12) = 0;
  Item.Text = Item.Local;
}

// %t: month, day, year, hour and minute, read by offset, so that an EFI_TIME
// needs no particular alignment, as "%02d/%02d/%04d  %02d:%02d" would show them.
VOID PrepareTime(FormatItem& Item, const VOID* Argument) {
  const auto* Time = static_cast<const UINT8*>(Argument);
  Item.Text = NullTimeText;
  if (Time == nullptr) return;
  CHAR8* At = PutDecimal(Item.Local, Time[2], 2);
  *At++ = '/';
  At = PutDecimal(At, Time[3], 2);
  *At++ = '/';
  At = PutDecimal(At, ReadUnaligned16(Time), 4);
  *At++ = ' ';
  *At++ = ' ';
  At = PutDecimal(At, Time[4], 2);
  *At++ = ':';
  *PutDecimal(At, Time[5], 2) = 0;
  Item.Text = Item.Local;
}

// %r: the status's text, or its value in upper-case hexadecimal, eight digits
// at least ("%08lX"): on X64 and AArch64 all sixteen for an error, so the error
// bit is not lost.
VOID PrepareStatus(FormatItem& Item, EFI_STATUS Status) {
  if (const char* Text = FindEfiStatusText(Status)) {
    Item.Text = Text;
    return;
  }
  UINT32 Count = 8;
  while (Count < 2 * sizeof(EFI_STATUS) && (UINT64(Status) >> (4 * Count)) != 0) ++Count;
  *PutHex(Item.Local, Status, Count) = 0;
  Item.Text = Item.Local;
}

// A line end after '%': CR LF for LF, LF CR and CR LF; a CR alone stays.
VOID PrepareLineEnd(FormatItem& Item) {
  if (Item.Conversion == '\n') {
    Item.Text = "\r\n";
    Item.ConsumeNext = Item.Next == '\r';
  } else {
    Item.ConsumeNext = Item.Next == '\n';
    Item.Text = Item.ConsumeNext ? "\r\n" : "\r";
  }
}

// The format ends inside the item: only the fill of its width remains.
VOID PrepareFormatEnd(FormatItem& Item) {
  Item.Text = "";
  Item.Precision = 0;
}

// The characters of a text item, up to its precision when it has one.
VOID CountItemText(FormatItem& Item) {
  UINT32 CountLimit = (Item.Flags & FmtHasPrecision) != 0 ? Item.Precision : 0xFFFFFFFFu;
  Item.Count = CountText(Item.Text, CountLimit, (Item.Flags & FmtTextUcs2) != 0 ? 2 : 1);
}

// The text of every conversion that is not a number: strings and characters,
// the firmware conversions, line ends and the end of the format, counted
// unless the output stage counts it as it copies it.
VOID PrepareText(FormatItem& Item, ArgumentSource& Arguments) {
  switch (Item.Conversion) {
    case 'c':
      PrepareCharacter(Item, CHAR16(Arguments.Take32() & 0xFFFF));
      break;
    case 's':
    case 'S':
    case 'a':
      PrepareString(Item, Arguments);
      if ((Item.Flags & FmtUncounted) != 0) return;
      break;
    case 'g':
      PrepareGuid(Item, Arguments.TakePointer());
      break;
    case 't':
      PrepareTime(Item, Arguments.TakePointer());
      break;
    case 'r':
      PrepareStatus(Item, Arguments.TakeWord());
      break;
    case '\n':
    case '\r':
      PrepareLineEnd(Item);
      break;
    case 0:
      PrepareFormatEnd(Item);
      break;
    default:
      PrepareCharacter(Item, CHAR16(Item.Conversion));
      break;
  }
  CountItemText(Item);
}

// Takes the arguments of the parsed Item's conversion and prepares its text,
// count and flags: a number's digits, laid out, or any other text.
VOID PrepareItem(FormatItem& Item, ArgumentSource& Arguments) {
  UINT64 Value;
  switch (Item.Conversion) {
    case 'X':
      Item.Flags |= FmtZeroFill;
      [[fallthrough]];
    case 'x':
      Item.Flags |= FmtHex;
      [[fallthrough]];
    case 'd':
      Value = TakeInteger(Item, Arguments);
      break;
    case 'p':
      Value = TakePointerValue(Item, Arguments);
      break;
    default:
      PrepareText(Item, Arguments);
      return;
  }
  LayOutNumber(Item, Value);
}

}  // namespace

}  // namespace rt
