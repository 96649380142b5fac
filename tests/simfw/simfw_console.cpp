// The simulated consoles: two text outputs and the keyboard.
#include <cstdio>

#include "simfw/simfw_internal.h"

namespace sim {

// Forgets the accumulated text and the per-call records only. The cursor, the current mode and any
// statuses still queued in OutputStatuses stay as they are.
void TextOutput::Clear() {
  Text.clear();
  Outputs.clear();
}

// Queues one keystroke per UTF-16 unit behind the keys already waiting, so a character outside the
// BMP arrives as two keys, one for each surrogate.
void TextInput::Type(std::u16string_view Text) {
  for (char16_t Unit : Text) Keys.push_back({SCAN_NULL, Unit});
}

// Uses the same queue as Type, so mixed calls are read back in the order in which they were made.
void TextInput::Press(UINT16 ScanCode, CHAR16 UnicodeChar) {
  Keys.push_back({ScanCode, UnicodeChar});
}

namespace {

// The output behind This, or null (recorded as a fault).
TextOutput* OutputOf(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This) {
  // An output is recognised by the address of its protocol member alone; a caller that passes a
  // copy of the protocol structure gets null.
  FirmwareState& S = St();
  TextOutput* Output = nullptr;
  if (This == &S.ConOut.Protocol) Output = &S.ConOut;
  if (This == &S.StdErr.Protocol) Output = &S.StdErr;
  // The mode count follows whatever modes the test has given.
  if (Output != nullptr) Output->Mode.MaxMode = INT32(Output->Modes.size());
  return Output;
}

// Call names carry the console's name: "ConOut.OutputString".
Call OutputCall(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, const char* Member) {
  // The lookup happens before the call is logged, so that a call on an unknown interface still
  // gets an entry, named for example "TextOutput.Reset". Only the entry is returned, which is why
  // each member looks its output up again.
  TextOutput* Output = OutputOf(This);
  std::string Name = (Output != nullptr ? Output->Name : std::string("TextOutput")) + "." + Member;
  Call Entry;
  Entry.Name = Name;
  Entry.Target = This;
  return Entry;
}

// The fault is recorded here; OutputOf only returns null. Members return through this function as
// soon as that lookup fails.
EFI_STATUS UnknownOutput(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This) {
  char Text[96];
  std::snprintf(Text, sizeof Text, "text output call on unknown interface %p",
                static_cast<void*>(This));
  St().Fault(Text);
  return EFI_INVALID_PARAMETER;
}

// Looks up the current mode in Modes, where each pair is columns first, then rows. If the mode
// number has no entry, it returns false and leaves both results unset, so callers must test the
// result before using them.
bool CurrentSize(const TextOutput& Output, UINTN* Columns, UINTN* Rows) {
  if (Output.Mode.Mode < 0 || size_t(Output.Mode.Mode) >= Output.Modes.size()) return false;
  *Columns = Output.Modes[Output.Mode.Mode].first;
  *Rows = Output.Modes[Output.Mode.Mode].second;
  return true;
}

// Moves the cursor as a terminal would: CR to column 0, LF down a row (the
// screen scrolls at the bottom), backspace left, others right with wrapping.
void Advance(TextOutput& Output, std::u16string_view Text) {
  UINTN Columns, Rows;
  // Without a valid mode there is no size to wrap at, so the cursor stays where it is.
  if (!CurrentSize(Output, &Columns, &Rows)) return;
  // These refer to the Mode structure that Protocol.Mode points to, so a client sees the new
  // position at once.
  INT32& Column = Output.Mode.CursorColumn;
  INT32& Row = Output.Mode.CursorRow;
  for (char16_t Unit : Text) {
    if (Unit == u'\r') {
      Column = 0;
    } else if (Unit == u'\n') {
      // On the last row the row number stays put, which stands for scrolling: with 25 rows, a line
      // feed on row 24 leaves it at 24. The column is kept too; only a carriage return sets it to
      // 0.
      if (UINTN(Row) + 1 < Rows) ++Row;
    } else if (Unit == u'\b') {
      if (Column > 0) --Column;
    } else {
      // The column is raised first and then tested, so wrapping happens right after the last
      // column is filled. With 80 columns, a character at column 79 gives 80, which becomes column
      // 0 of the next row.
      if (UINTN(++Column) >= Columns) {
        Column = 0;
        if (UINTN(Row) + 1 < Rows) ++Row;
      }
    }
  }
}

EFI_STATUS EFIAPI OutReset(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, BOOLEAN) {
  Call Entry = OutputCall(This, "Reset");
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    TextOutput* Output = OutputOf(This);
    if (Output == nullptr) return UnknownOutput(This);
    Output->Mode.CursorColumn = 0;
    Output->Mode.CursorRow = 0;
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI OutOutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, CHAR16* String) {
  Call Entry = OutputCall(This, "OutputString");
  // The text is taken before the body tests String for null, so TextOf is handed a null pointer
  // too when the caller passes one.
  Entry.Text = TextOf(String);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    TextOutput* Output = OutputOf(This);
    if (Output == nullptr) return UnknownOutput(This);
    if (String == nullptr) return EFI_INVALID_PARAMETER;
    EFI_STATUS Status = EFI_SUCCESS;
    // A test can queue statuses for coming calls. Each call that reaches this point uses up one,
    // and an empty queue means success. Calls refused above leave the queue alone.
    if (!Output->OutputStatuses.empty()) {
      Status = Output->OutputStatuses.front();
      Output->OutputStatuses.pop_front();
    }
    // The attempt is recorded even if it fails, while Text grows and the cursor moves only when
    // the status is no error. With one EFI_DEVICE_ERROR queued, two calls give two records in
    // Outputs, but only the second string in Text. A warning status is no error for EFI_ERROR, so
    // its text counts as shown.
    Output->Outputs.push_back({Entry.Text, Status});
    if (!EFI_ERROR(Status)) {
      Output->Text += Entry.Text;
      Advance(*Output, Entry.Text);
    }
    return Status;
  });
}

// The characters that the firmware's text console has a glyph for, as its
// TestString answers them (the conformance report's "glyph-set" lines).
bool HasGlyph(char16_t Unit) {
  // Both ends are inclusive, and a single character is a range with equal ends. For example,
  // 0x2551 lies within 0x2550 to 0x256C and passes, while 0x00E9 falls between 0x7F and 0x2190 and
  // fails.
  static constexpr struct {
    char16_t First, Last;
  } Ranges[] = {{0x08, 0x0A}, {0x0D, 0x0D}, {0x20, 0x7F}, {0x2190, 0x2193}, {0x2500, 0x2500},
                {0x2502, 0x2502}, {0x250C, 0x250C}, {0x2510, 0x2510}, {0x2514, 0x2514},
                {0x2518, 0x2518}, {0x251C, 0x251C}, {0x2524, 0x2524}, {0x252C, 0x252C},
                {0x2534, 0x2534}, {0x253C, 0x253C}, {0x2550, 0x256C}, {0x2588, 0x2588},
                {0x2591, 0x2591}, {0x25B2, 0x25B2}, {0x25BA, 0x25BA}, {0x25BC, 0x25BC},
                {0x25C4, 0x25C4}};
  for (const auto& Range : Ranges) {
    if (Unit >= Range.First && Unit <= Range.Last) return true;
  }
  return false;
}

EFI_STATUS EFIAPI OutTestString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, CHAR16* String) {
  Call Entry = OutputCall(This, "TestString");
  Entry.Text = TextOf(String);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    TextOutput* Output = OutputOf(This);
    if (Output == nullptr) return UnknownOutput(This);
    if (String == nullptr) return EFI_INVALID_PARAMETER;
    for (char16_t Unit : Entry.Text) {
      // One unit without a glyph rejects the whole string. TestAcceptsEverything lifts only this
      // check, not the one for null, and an empty string passes.
      if (!HasGlyph(Unit) && !Output->TestAcceptsEverything) return EFI_UNSUPPORTED;
    }
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI OutQueryMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN ModeNumber,
                               UINTN* Columns, UINTN* Rows) {
  Call Entry = OutputCall(This, "QueryMode");
  Entry.Arg = ModeNumber;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    TextOutput* Output = OutputOf(This);
    if (Output == nullptr) return UnknownOutput(This);
    // A status set by the test wins over the argument checks below, and the caller's Columns and
    // Rows are then left untouched.
    if (Output->QueryModeStatus != EFI_SUCCESS) return Output->QueryModeStatus;
    if (Columns == nullptr || Rows == nullptr) return EFI_INVALID_PARAMETER;
    // Valid numbers run from 0 to one less than the number of modes, which is MaxMode - 1.
    if (ModeNumber >= Output->Modes.size()) return EFI_UNSUPPORTED;
    *Columns = Output->Modes[ModeNumber].first;
    *Rows = Output->Modes[ModeNumber].second;
    Entry.Out = *Columns;
    Entry.Out2 = *Rows;
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI OutSetMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN ModeNumber) {
  Call Entry = OutputCall(This, "SetMode");
  Entry.Arg = ModeNumber;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    TextOutput* Output = OutputOf(This);
    if (Output == nullptr) return UnknownOutput(This);
    if (ModeNumber >= Output->Modes.size()) return EFI_UNSUPPORTED;
    // The range check above keeps this a valid index into Modes, which CurrentSize relies on
    // later. Changing the mode also sends the cursor home, but the recorded text is kept.
    Output->Mode.Mode = INT32(ModeNumber);
    Output->Mode.CursorColumn = 0;
    Output->Mode.CursorRow = 0;
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI OutSetAttribute(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN Attribute) {
  Call Entry = OutputCall(This, "SetAttribute");
  Entry.Arg = Attribute;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    TextOutput* Output = OutputOf(This);
    if (Output == nullptr) return UnknownOutput(This);
    Output->Mode.Attribute = INT32(Attribute);
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI OutClearScreen(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This) {
  Call Entry = OutputCall(This, "ClearScreen");
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    TextOutput* Output = OutputOf(This);
    if (Output == nullptr) return UnknownOutput(This);
    // Clearing moves only the cursor. Text and Outputs keep what was written before, so a test can
    // still examine it; TextOutput::Clear is what drops them.
    Output->Mode.CursorColumn = 0;
    Output->Mode.CursorRow = 0;
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI OutSetCursorPosition(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN Column,
                                       UINTN Row) {
  Call Entry = OutputCall(This, "SetCursorPosition");
  Entry.Arg = Column;
  Entry.Arg2 = Row;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    TextOutput* Output = OutputOf(This);
    if (Output == nullptr) return UnknownOutput(This);
    UINTN Columns, Rows;
    if (!CurrentSize(*Output, &Columns, &Rows)) return EFI_UNSUPPORTED;
    // Positions count from 0: an 80 by 25 mode accepts column 79, row 24 and refuses column 80. A
    // refused call leaves the cursor where it was.
    if (Column >= Columns || Row >= Rows) return EFI_UNSUPPORTED;
    Output->Mode.CursorColumn = INT32(Column);
    Output->Mode.CursorRow = INT32(Row);
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI OutEnableCursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, BOOLEAN Visible) {
  Call Entry = OutputCall(This, "EnableCursor");
  Entry.Arg = Visible;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    TextOutput* Output = OutputOf(This);
    if (Output == nullptr) return UnknownOutput(This);
    Output->Mode.CursorVisible = Visible;
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI InReset(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, BOOLEAN) {
  Call Entry = NewCall("ConIn.Reset", This);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    if (This != &S.ConIn.Protocol) return EFI_INVALID_PARAMETER;
    // A reset drops the keys typed ahead, as a keyboard controller's would.
    S.ConIn.Keys.clear();
    // The signal has to go together with the keys. Otherwise, with KeysNeedWait set, a key queued
    // after the reset could be read on the strength of the old signal, without a new wait.
    S.KeySignalled = false;
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI InReadKeyStroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, EFI_INPUT_KEY* Key) {
  Call Entry = NewCall("ConIn.ReadKeyStroke", This);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    if (This != &S.ConIn.Protocol) {
      S.Fault("ReadKeyStroke on an unknown interface");
      return EFI_INVALID_PARAMETER;
    }
    if (Key == nullptr) return EFI_INVALID_PARAMETER;
    // Counts polls that find no key as well, but not calls refused for a bad interface or a null
    // Key.
    ++S.ConIn.ReadCount;
    if (S.ConIn.Keys.empty()) return EFI_NOT_READY;
    // With KeysNeedWait set, a queued key is held back until the key event has been signalled, and
    // it stays in the queue meanwhile.
    if (S.ConIn.KeysNeedWait && !S.KeySignalled) return EFI_NOT_READY;
    *Key = S.ConIn.Keys.front();
    S.ConIn.Keys.pop_front();
    // One signal pays for one key, so with KeysNeedWait two queued keys need two signals.
    S.KeySignalled = false;
    // Packs both halves of the key into one number for the log: scan code 1 with no character
    // gives 0x10000, and a plain "A" gives 0x41.
    Entry.Out = (UINT64(Key->ScanCode) << 16) | Key->UnicodeChar;
    return EFI_SUCCESS;
  });
}

void InitOutput(TextOutput& Output, const char* Name) {
  Output.Name = Name;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& P = Output.Protocol;
  P.Reset = OutReset;
  P.OutputString = OutOutputString;
  P.TestString = OutTestString;
  P.QueryMode = OutQueryMode;
  P.SetMode = OutSetMode;
  P.SetAttribute = OutSetAttribute;
  P.ClearScreen = OutClearScreen;
  P.SetCursorPosition = OutSetCursorPosition;
  P.EnableCursor = OutEnableCursor;
  // The protocol points into its own TextOutput, so the object must not be moved or copied
  // elsewhere once this is set.
  P.Mode = &Output.Mode;
  // Gives clients a correct count before their first call; after that, OutputOf refreshes it.
  Output.Mode.MaxMode = INT32(Output.Modes.size());
  Output.Mode.Mode = 0;
  Output.Mode.Attribute = 0x07;
  Output.Mode.CursorVisible = TRUE;
}

}  // namespace

// The consoles hold addresses inside S, so S must stay in place afterwards. The members compare
// against St(), so they recognise these interfaces only while S is the state that St() returns.
void InitConsoles(FirmwareState& S) {
  InitOutput(S.ConOut, "ConOut");
  InitOutput(S.StdErr, "StdErr");
  S.ConIn.Protocol.Reset = InReset;
  S.ConIn.Protocol.ReadKeyStroke = InReadKeyStroke;
  S.ConIn.Protocol.WaitForKey = &S.KeyEvent;
}

}  // namespace sim
