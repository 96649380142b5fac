// The format engine: the main loop over the format, the parser of a '%' item
// and the output stage that every item ends in. The conversions that prepare an
// item's text are in print/format_convert.h.
#include "print/format.h"

#include "print/format_convert.h"
#include "print/format_item.h"

namespace rt {

namespace {

// Stores the low Count bytes of Word at At, Count at most a word's size, in
// pieces of a word, 4, 2 and 1 bytes, so that the end of a text needs no loop.
// Little-endian: the low bytes are the first.
inline UINT8* StoreLowBytes(UINT8* At, UINTN Word, UINTN Count) {
  if (Count == sizeof(UINTN)) {
    __builtin_memcpy(At, &Word, sizeof(UINTN));
    return At + sizeof(UINTN);
  }
  if constexpr (sizeof(UINTN) == 8) {
    if ((Count & 4) != 0) {
      const UINT32 Piece = UINT32(Word);
      __builtin_memcpy(At, &Piece, 4);
      At += 4;
      Word >>= 32;
    }
  }
  if ((Count & 2) != 0) {
    const UINT16 Piece = UINT16(Word);
    __builtin_memcpy(At, &Piece, 2);
    At += 2;
    Word >>= 16;
  }
  if ((Count & 1) != 0) *At++ = UINT8(Word);
  return At;
}

// Count characters from Characters on into Width-byte slots from At, never at
// or past Limit. Returns the position after the last one stored. The text is
// read without assuming its alignment, so that a UCS-2 text at an odd address
// (inside a device path, say) is read as safely as any other.
template <UINTN Width, typename TextChar>
UINT8* CopyChars(UINT8* At, const UINT8* Limit, const TextChar* Characters, UINT32 Count) {
  UINTN Room = UINTN(Limit - At) / Width;
  UINTN Left = Count < Room ? Count : Room;
  const auto* From = reinterpret_cast<const UINT8*>(Characters);
  if constexpr (sizeof(TextChar) == Width) {
    // The same width in and out: a word at a time while whole words remain.
    for (; Left * Width >= sizeof(UINTN); Left -= sizeof(UINTN) / Width) {
      __builtin_memcpy(At, From, sizeof(UINTN));
      At += sizeof(UINTN);
      From += sizeof(UINTN);
    }
  }
  for (; Left > 0; --Left) {
    TextChar Character;
    __builtin_memcpy(&Character, From, sizeof(TextChar));  // at any alignment
    At[0] = UINT8(Character);
    if constexpr (Width == 2) At[1] = UINT8(UINT16(Character) >> 8);
    From += sizeof(TextChar);
    At += Width;
  }
  return At;
}

// The characters of a terminated text of Width-byte characters (1 or 2) at
// Text, aligned to its characters, copied to At up to the terminator or Limit,
// whichever comes first; the output has the text's width. The text is read a
// word at a time at the words' own alignment, as CountText reads it, and each
// word that holds no terminator is stored as it stands, so that measuring and
// copying are one pass. Returns the position after the last character stored.
// One function for both widths, out of line: it is the engine's longest copy.
__attribute__((noinline)) UINT8* CopyTerminated(UINT8* At, const UINT8* Limit, const UINT8* Text,
                                                UINTN Width) {
  constexpr UINTN Word = sizeof(UINTN);
  const UINTN Ones = ~UINTN(0) / (Width == 1 ? 0xFF : 0xFFFF);
  const UINTN Highs = Ones << (8 * Width - 1);
  auto Terminators = [&](UINTN Value) { return (Value - Ones) & ~Value & Highs; };
  const UINTN Skip = UINTN(Text) % Word;  // bytes before Text in its word
  const UINT8* Source = Text - Skip;
  // The first word with the bytes before Text taken as not 0; then the word
  // that ends the text or the room.
  UINTN Value = ReadAlignedWord(Source) | ((UINTN(1) << (8 * Skip)) - 1);
  UINTN Begin = Skip;  // the first byte of the text in Value
  for (;;) {
    // The text's bytes of Value, up to the terminator or the word's end, as far
    // as the room goes.
    const UINTN Marks = Terminators(Value);
    const UINTN End = Marks != 0 ? FirstMarked<UINT8>(Marks) & ~(Width - 1) : Word;
    const UINTN Room = UINTN(Limit - At);
    const UINTN Piece = End - Begin < Room ? End - Begin : Room;
    At = StoreLowBytes(At, Value >> (8 * Begin), Piece);
    if (Marks != 0 || Piece == Room) return At;
    // Whole words while they hold no terminator and fit: each is read only
    // because the one before it held none. (Two words to a test was slower.)
    Source += Word;
    Begin = 0;
    for (UINTN Words = (Room - Piece) / Word;; --Words) {
      Value = ReadAlignedWord(Source);
      if (Words == 0 || Terminators(Value) != 0) break;
      __builtin_memcpy(At, &Value, Word);
      At += Word;
      Source += Word;
    }
  }
}

// The writer, the one place that knows the buffer's limit, so that cutting and
// measuring live together. Stores end at Limit, the slot kept for the
// terminator; when measuring nothing is stored and only the length grows (it
// saturates rather than wrap, so a caller never sizes a buffer from a short
// count). Fills go through FillCharsOf, single characters through Put; runs of
// text are copied by Copy, which checks the limit once per run. The width of
// the output is chosen once per fill or run, so that one engine serves both
// widths.
struct FormatWriter {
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

  template <typename TextChar>
  void Copy(const TextChar* Characters, UINT32 Count) {
    if (Measuring) {
      Grow(Count);
      return;
    }
    Position = Wide ? CopyChars<2, TextChar>(Position, Limit, Characters, Count)
                    : CopyChars<1, TextChar>(Position, Limit, Characters, Count);
  }

  // A terminated text in the output's own width, aligned to its characters,
  // copied as it is measured; only when storing.
  VOID CopyTerminatedText(const VOID* Text) {
    Position = CopyTerminated(Position, Limit, static_cast<const UINT8*>(Text), Wide ? 2 : 1);
  }
};

// Zero, '%' and the line ends; everything else is a plain character. One
// comparison decides for letters and digits.
inline bool StartsItem(UINT32 Character) {
  return Character <= '%' &&
         (Character == 0 || Character == '%' || Character == '\n' || Character == '\r');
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
__attribute__((always_inline)) inline const FormatChar* ParseItem(FormatItem& Item,
                                                                  const FormatChar* Cursor,
                                                                  UINT32 Options,
                                                                  ArgumentSource& Arguments) {
  Item.Flags = Options & FmtCallerBits;
  Item.FieldWidth = 0;
  Item.Precision = 1;
  UINT32 Character;
  for (;;) {
    Character = *++Cursor;
    UINT32 Value = 0;
    // Letters and digits first, by comparison: most items are a conversion
    // letter after a width, and a jump table per character costs more.
    if (Character >= 'A') {
      if ((Character | 0x20) != 'l') break;
      Item.Flags |= FmtValue64;
      continue;
    }
    if (Character - '0' <= 9) {
      // A zero that starts a number is the flag; the number is read all the same.
      if (Character == '0' && (Item.Flags & FmtHasPrecision) == 0) Item.Flags |= FmtZeroFill;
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
      Item.Flags |= FlagOfCharacter[Character - ' '];
      continue;
    } else {
      break;
    }
    if ((Item.Flags & FmtHasPrecision) != 0) {
      Item.Precision = Value;
    } else {
      Item.FieldWidth = Value;
      Item.Flags |= FmtHasWidth;
    }
  }
  Item.Conversion = Character;
  Item.Next = Character != 0 ? UINT32(Cursor[1]) : 0;
  return Cursor;
}

// Has PrepareItem build the text of a parsed item and emits it: width fill,
// then the prefix and zeros of a number or the spaces of a string's precision,
// then the text, then the fill of a left-aligned field.
__attribute__((noinline)) VOID EmitItem(FormatWriter& Out, FormatItem& Item,
                                        ArgumentSource& Arguments) {
  Item.Prefix = 0;
  Item.ConsumeNext = false;
  Item.OneCharacter[1] = 0;
  PrepareItem(Item, Arguments);
  const UINT32 Flags = Item.Flags;

  if ((Flags & FmtUncounted) != 0) {
    Out.CopyTerminatedText(Item.Text);
    return;
  }

  // The output stage, the same for every item: the fill of a right-aligned
  // field, a number's prefix, then a number's zeros or a string's spaces up to
  // the precision, the text, and the fill of a left-aligned field.
  const UINT32 Count = Item.Count;
  const UINT32 Precision = Item.Precision < Count ? Count : Item.Precision;
  const UINT32 Padding = Item.FieldWidth > Precision ? Item.FieldWidth - Precision : 0;
  if ((Flags & FmtAlignLeft) == 0) Out.Fill(' ', Padding);
  const UINT32 PrefixCount = Item.Prefix != 0 ? 1 : 0;
  if (PrefixCount != 0) Out.Put(UINT8(Item.Prefix));
  Out.Fill((Flags & FmtDigits) != 0 ? '0' : ' ', Precision - Count);
  if ((Flags & FmtTextUcs2) != 0) {
    Out.Copy(static_cast<const UINT16*>(Item.Text), Count);
  } else {
    Out.Copy(static_cast<const UINT8*>(Item.Text), Count - PrefixCount);
  }
  if ((Flags & FmtAlignLeft) != 0) Out.Fill(' ', Padding);
}

// The characters that start an item, marked in a word of 8-bit format text
// as ZeroChars marks zeros.
inline UINTN ItemStarts(UINTN Word) {
  return ZeroChars<UINT8>(Word) | CharsEqual<UINT8>(Word, '%') | CharsEqual<UINT8>(Word, '\n') |
         CharsEqual<UINT8>(Word, '\r');
}

// The characters of a run of plain text from Text on, whose first character
// is plain, up to the first that starts an item. Runs between items are mostly
// short, so one character at a time at first; a longer run of 8-bit text then a
// word at a time, as CountText reads it (in UCS-2 a word holds too few
// characters to gain).
template <typename FormatChar>
UINT32 RunLength(const FormatChar* Text) {
  UINT32 Count = 1;
  if constexpr (sizeof(FormatChar) != 1) {
    while (!StartsItem(Text[Count])) ++Count;
    return Count;
  }
  for (; Count < 4; ++Count) {
    if (StartsItem(Text[Count])) return Count;
  }
  const UINTN Skip = UINTN(Text + Count) % sizeof(UINTN);
  const FormatChar* const Start = Text + Count - Skip;
  UINTN Marks = ItemStarts(ReadAlignedWord(Start) | ((UINTN(1) << (8 * Skip)) - 1));
  UINTN End = sizeof(UINTN);
  while (Marks == 0) {
    Marks = ItemStarts(ReadAlignedWord(Start + End));
    End += sizeof(UINTN);
  }
  return UINT32(UINTN(Start - Text) + End - sizeof(UINTN) + FirstMarked<UINT8>(Marks));
}

// A run of plain characters from Cursor on, each an item of its own (one UCS-2
// character with no width), copied as it stands up to the limit. Returns the
// first format character that starts an item.
template <typename FormatChar>
const FormatChar* PlainRun(FormatWriter& Out, const FormatChar* Cursor) {
  const UINT32 Count = RunLength(Cursor);
  if (Count == 1) {
    Out.Put(UINT16(*Cursor));  // a separator between items: no copy to set up
  } else {
    Out.Copy(Cursor, Count);
  }
  return Cursor + Count;
}

// The engine for one format width; the output width is chosen per fill, run
// and item, so that the two widths of output share one engine.
template <typename FormatChar>
UINT32 RunEngine(UINT8* Buffer, UINTN Size, UINT32 Options, const FormatChar* Format,
                 ArgumentSource& Arguments) {
  // Output characters are 1 << WidthShift bytes wide.
  const UINTN WidthShift = (Options & FmtOutUcs2) != 0 ? 1 : 0;
  if (Buffer == nullptr) Options |= FmtMeasureOnly;  // so that every item knows
  FormatWriter Out = {Buffer, nullptr, 0, (Options & FmtMeasureOnly) != 0, WidthShift != 0};
  if (!Out.Measuring) {
    if (Size == 0) return 0;
    Out.Limit = Buffer + ((Size - 1) << WidthShift);
  }

  const FormatChar* Cursor = Format;
  FormatItem Item;
  for (;;) {
    UINT32 Character = *Cursor;
    if (Character == 0 || Out.Full()) break;
    if (!StartsItem(Character)) {
      Cursor = PlainRun(Out, Cursor);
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
    Cursor = ParseItem(Item, Cursor, Options, Arguments);
    EmitItem(Out, Item, Arguments);
    if (*Cursor == 0) break;  // the format ended inside the item
    Cursor += Item.ConsumeNext ? 2 : 1;
  }

  if (Out.Measuring) return Out.Measured;
  // The terminator goes into the slot kept for it at Limit, or before.
  Out.Position[0] = 0;
  if (Out.Wide) Out.Position[1] = 0;
  return UINT32(UINTN(Out.Position - Buffer) >> WidthShift);
}

}  // namespace

CHAR8* ValueToDigits(CHAR8* Buffer, UINT64 Value, UINT32 Radix) {
  *Buffer = 0;
  return Digits<1>(Buffer, Value, Radix);
}

UINT32 FormatEngine(VOID* Buffer, UINTN Size, UINT32 Options, const VOID* Format, va_list* VarArgs,
                    const UINTN* ArgArray) {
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
