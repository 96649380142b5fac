// The console pseudo-files against the simulated consoles, and the conversion
// of program text to console text.
#include "libc/console_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_compat.h"
#include "libc/runtime_block.h"
#include "simfw/simfw.h"

namespace rt {
namespace {

// Bits a caller would pass to create a file. The reopening test asks with these after a plain read
// open, to show that the mode makes no difference to which object comes back.
constexpr UINT64 ReadWriteCreate = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;

// Gives every test a new simulated firmware and a new runtime block. The console objects live
// inside that block, so a test starts with them closed, which shows as a null Device, and nothing
// carries over from the test before.
class Console : public ::testing::Test {
 protected:
  sim::Firmware Fw;

  void SetUp() override {
    Fw.Attach();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the block
    // that Object reads from.
    ASSERT_TRUE(CreateRuntimeBlock());
    // Setting up the block leaves calls of its own in the log. They are dropped here so that the
    // checks for an empty log and the call counts see what the test itself caused.
    Fw.ClearCallLog();
  }

  void TearDown() override {
    // The block is pool memory itself, so it has to go before the count of outstanding blocks; in
    // the other order every test would report it as left behind.
    ReleaseRuntimeBlock();
    EXPECT_EQ(Fw.Outstanding().Blocks, 0u) << Fw.DumpCallLog();
    EXPECT_EQ(Fw.OpenFileHandles(), 0u);
    EXPECT_EQ(Fw.Problems(), "");
  }

  // Goes through runtime_block on each use, so the reference is good only between SetUp and
  // TearDown, and Index must be below ConsoleFileCount.
  static ConsoleFile& Object(UINTN Index) { return runtime_block->console_files[Index]; }
  // A handle is the address of the FileProtocol member inside the object. Comparing a handle with
  // this therefore tells which object an open gave.
  static EFI_FILE_PROTOCOL* HandleOf(UINTN Index) { return &Object(Index).FileProtocol; }

  // For opens that must succeed. The status is checked with EXPECT because gtest's fatal
  // assertions work only in functions that return void; tests of a refused open call ConsoleOpen
  // directly instead.
  static EFI_FILE_PROTOCOL* Open(const CHAR16* Name, UINT64 Mode = EFI_FILE_MODE_READ) {
    EFI_FILE_PROTOCOL* Handle = nullptr;
    EFI_STATUS Status = ConsoleOpen(nullptr, &Handle, const_cast<CHAR16*>(Name), Mode, 0);
    EXPECT_EQ(Status, EFI_SUCCESS) << sim::Narrow(Name);
    return Handle;
  }

  // Size is in bytes, going in and coming out. Text must end in a zero unit, because the write
  // shows the string up to its terminator whatever Size says. The call goes through the handle's
  // own Write pointer, which still works after a Close.
  static EFI_STATUS Write(EFI_FILE_PROTOCOL* Handle, const CHAR16* Text, UINTN* Size) {
    return Handle->Write(Handle, Size, const_cast<CHAR16*>(Text));
  }
};

// --- opening -------------------------------------------------------------------

TEST_F(Console, EachNameHasOneObjectWhateverTheMode) {
  for (UINTN Index = 0; Index < ConsoleFileCount; ++Index) {
    SCOPED_TRACE(sim::Narrow(ConsoleNames[Index]));
    EFI_FILE_PROTOCOL* First = Open(ConsoleNames[Index], EFI_FILE_MODE_READ);
    EXPECT_EQ(First, HandleOf(Index));
    // The first open may ask the console for its mode, so its calls are cleared away before the
    // second open is checked for making none.
    Fw.ClearCallLog();
    EXPECT_EQ(Open(ConsoleNames[Index], ReadWriteCreate), First);
    EXPECT_TRUE(Fw.CallLog().empty()) << "an open object is only handed out again";
  }
}

TEST_F(Console, OpenSetsTheObjectUpFromTheSystemTable) {
  // Set before the open, since the open copies the mode number and the dimensions into the object.
  // A mode other than the 80-column one shows that the values come from the console and are not
  // defaults.
  Fw.ConOut().Mode.Mode = 2;  // 100 x 31
  EFI_FILE_PROTOCOL* Out = Open(u"stdout:");
  const ConsoleFile& Stdout = Object(ConsoleStdoutIndex);
  EXPECT_EQ(Stdout.Signature, ConsoleFileSignature);
  EXPECT_EQ(Stdout.Device, &Fw.ConOut().Protocol);
  EXPECT_EQ(Stdout.ModeNumber, 2u);
  EXPECT_EQ(Stdout.Columns, 100u);
  EXPECT_EQ(Stdout.Rows, 31u);
  ASSERT_EQ(Fw.CallCount("ConOut.QueryMode"), 1u);
  // The query names the console's current mode, 2, and not mode 0.
  EXPECT_EQ(Fw.Calls("ConOut.QueryMode")[0].Arg, 2u);
  // The operations are the console's own, in the file protocol's order.
  EXPECT_EQ(Out->Revision, EFI_FILE_PROTOCOL_REVISION);
  EXPECT_EQ(Out->Open, &ConsoleOpen);
  EXPECT_EQ(Out->Close, &ConsoleClose);
  EXPECT_EQ(Out->Delete, &ConsoleDelete);
  EXPECT_EQ(Out->Read, &ConsoleRead);
  EXPECT_EQ(Out->Write, &ConsoleWrite);
  EXPECT_EQ(Out->GetPosition, &ConsoleGetPosition);
  EXPECT_EQ(Out->SetPosition, &ConsoleSetPosition);
  EXPECT_EQ(Out->GetInfo, &ConsoleGetInfo);
  EXPECT_EQ(Out->SetInfo, &ConsoleSetInfo);
  EXPECT_EQ(Out->Flush, &ConsoleFlush);

  (void)Open(u"stderr:");
  EXPECT_EQ(Object(ConsoleStderrIndex).Device, &Fw.StdErr().Protocol);
  (void)Open(u"stdin:");
  EXPECT_EQ(Object(ConsoleStdinIndex).Device, &Fw.ConIn().Protocol);
  EXPECT_EQ(Object(ConsoleStdinIndex).Signature, ConsoleFileSignature);
  EXPECT_EQ(Fw.CallCount("StdErr.QueryMode"), 1u);
  EXPECT_EQ(Fw.CallCount("ConOut.QueryMode"), 1u) << "standard input asks no mode";
}

TEST_F(Console, StandardErrorFallsBackToConOut) {
  // Has to come before the open, because that is when the object picks its device.
  Fw.RemoveStdErr();
  EFI_FILE_PROTOCOL* Err = Open(u"stderr:");
  EXPECT_EQ(Object(ConsoleStderrIndex).Device, &Fw.ConOut().Protocol);
  // Two characters of two bytes each, without the terminator.
  UINTN Size = 4;
  EXPECT_EQ(Write(Err, u"e!", &Size), EFI_SUCCESS);
  EXPECT_EQ(Fw.ConOut().NarrowText(), "e!");
}

TEST_F(Console, OtherNamesAreNoConsoleNames) {
  // Near misses: the match is exact in case, needs the colon and allows nothing after it. The
  // empty string is a name without a match, unlike the null name below, which is a bad parameter.
  for (const CHAR16* Name : {u"STDOUT:", u"stdout", u"stdin", u"", u"stdout:x", u"Stderr:"}) {
    SCOPED_TRACE(sim::Narrow(Name));
    EFI_FILE_PROTOCOL* Handle = nullptr;
    EXPECT_EQ(ConsoleOpen(nullptr, &Handle, const_cast<CHAR16*>(Name), EFI_FILE_MODE_READ, 0),
              EFI_NO_MAPPING);
    EXPECT_EQ(Handle, nullptr);
  }
  EFI_FILE_PROTOCOL* Handle = nullptr;
  EXPECT_EQ(ConsoleOpen(nullptr, &Handle, nullptr, EFI_FILE_MODE_READ, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ConsoleOpen(nullptr, nullptr, const_cast<CHAR16*>(u"stdout:"), 0, 0),
            EFI_INVALID_PARAMETER);
  // The last call had a valid name but nowhere to put the handle. It must be refused before the
  // object is set up, or stdout would be left open with nobody holding it.
  EXPECT_EQ(Object(ConsoleStdoutIndex).Device, nullptr);
}

TEST_F(Console, AModeThatCannotBeQueriedLeavesTheObjectClosed) {
  Fw.ConOut().QueryModeStatus = EFI_DEVICE_ERROR;
  EFI_FILE_PROTOCOL* Handle = nullptr;
  // The device error is not passed on: an open whose mode query fails reports an invalid
  // parameter.
  EXPECT_EQ(ConsoleOpen(nullptr, &Handle, const_cast<CHAR16*>(u"stdout:"), 0, 0),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Handle, nullptr);
  EXPECT_EQ(Object(ConsoleStdoutIndex).Device, nullptr);
  // Once the console answers, the next open sets the object up.
  Fw.ConOut().QueryModeStatus = EFI_SUCCESS;
  EXPECT_EQ(Open(u"stdout:"), HandleOf(ConsoleStdoutIndex));
  EXPECT_EQ(Object(ConsoleStdoutIndex).Columns, 80u);
}

// A system table without the console behind a name: the open fails and the
// object stays closed, instead of reaching through a null console.
TEST_F(Console, AMissingConsoleFailsTheOpen) {
  Fw.RemoveConOut();
  // Standard error falls back to ConOut, so both must be missing before its open can fail.
  Fw.RemoveStdErr();
  Fw.RemoveConIn();
  for (UINTN Index = 0; Index < ConsoleFileCount; ++Index) {
    SCOPED_TRACE(sim::Narrow(ConsoleNames[Index]));
    EFI_FILE_PROTOCOL* Handle = nullptr;
    EXPECT_EQ(ConsoleOpen(nullptr, &Handle, const_cast<CHAR16*>(ConsoleNames[Index]), 0, 0),
              EFI_NOT_FOUND);
    EXPECT_EQ(Handle, nullptr);
    EXPECT_EQ(Object(Index).Device, nullptr);
  }
  // The missing console is noticed before any console function is called.
  EXPECT_TRUE(Fw.CallLog().empty()) << Fw.DumpCallLog();
}

TEST_F(Console, WithoutConOutStandardErrorStillOpensOnStdErr) {
  Fw.RemoveConOut();
  EFI_FILE_PROTOCOL* Handle = nullptr;
  EXPECT_EQ(ConsoleOpen(nullptr, &Handle, const_cast<CHAR16*>(u"stdout:"), 0, 0), EFI_NOT_FOUND);
  EFI_FILE_PROTOCOL* Err = Open(u"stderr:");
  EXPECT_EQ(Object(ConsoleStderrIndex).Device, &Fw.StdErr().Protocol);
  UINTN Size = 2;
  EXPECT_EQ(Write(Err, u"x", &Size), EFI_SUCCESS);
}

// --- closed objects and handles without a signature ------------------------------

TEST_F(Console, AClosedObjectRefusesWorkUntilItIsOpenedAgain) {
  EFI_FILE_PROTOCOL* In = Open(u"stdin:");
  EFI_FILE_PROTOCOL* Out = Open(u"stdout:");
  ASSERT_EQ(In->Close(In), EFI_SUCCESS);
  ASSERT_EQ(Out->Close(Out), EFI_SUCCESS);
  // The null Device is what marks an object as closed. The open that follows further down fills it
  // in again.
  EXPECT_EQ(Object(ConsoleStdoutIndex).Device, nullptr);

  // A key is waiting, so the read below would have something to give if the closed object let it
  // through. The key must still be queued afterwards.
  Fw.ConIn().Type(u"a");
  CHAR16 Buffer[4] = {};
  UINTN Size = sizeof(Buffer);
  UINT64 Position = 7;
  EXPECT_EQ(In->Read(In, &Size, Buffer), EFI_DEVICE_ERROR);
  Size = 4;
  EXPECT_EQ(Write(Out, u"x", &Size), EFI_DEVICE_ERROR);
  EXPECT_EQ(Out->GetPosition(Out, &Position), EFI_DEVICE_ERROR);
  EXPECT_EQ(Out->SetPosition(Out, 0), EFI_DEVICE_ERROR);
  // A closed object is refused before the wrong kind of object is.
  Size = 4;
  EXPECT_EQ(Write(In, u"x", &Size), EFI_DEVICE_ERROR);
  EXPECT_EQ(Out->Read(Out, &Size, Buffer), EFI_DEVICE_ERROR);
  EXPECT_EQ(Fw.ConIn().Keys.size(), 1u);
  EXPECT_TRUE(Fw.ConOut().Outputs.empty());

  // Reopening gives the same address, so the handle kept from before the Close is usable again,
  // and the write below goes through it.
  EXPECT_EQ(Open(u"stdout:"), Out);
  Size = 4;
  EXPECT_EQ(Write(Out, u"x", &Size), EFI_SUCCESS);
  EXPECT_EQ(Fw.ConOut().NarrowText(), "x");
}

TEST_F(Console, AHandleWithoutTheSignatureIsRefused) {
  // All zero except for the device set next. With a null Device the object would count as closed
  // and give a device error, so the device makes the missing signature the one reason to refuse.
  // Its function pointers are null, which is why the operations are called by name.
  ConsoleFile Stray = {};
  Stray.Device = &Fw.ConOut().Protocol;
  EFI_FILE_PROTOCOL* Handle = &Stray.FileProtocol;
  CHAR16 Buffer[4] = {};
  UINTN Size = sizeof(Buffer);
  UINT64 Position = 0;
  UINT8 Info[ConsoleFileInfoSize] = {};
  UINTN InfoSize = sizeof(Info);
  EXPECT_EQ(ConsoleClose(Handle), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ConsoleRead(Handle, &Size, Buffer), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ConsoleWrite(Handle, &Size, Buffer), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ConsoleGetPosition(Handle, &Position), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ConsoleSetPosition(Handle, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ConsoleGetInfo(Handle, &EFI_FILE_INFO_ID, &InfoSize, Info), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Stray.Device, &Fw.ConOut().Protocol) << "Close left it alone";
  EXPECT_TRUE(Fw.CallLog().empty()) << Fw.DumpCallLog();
}

TEST_F(Console, EachObjectRefusesTheOtherDirection) {
  EFI_FILE_PROTOCOL* In = Open(u"stdin:");
  Fw.ConIn().Type(u"a");
  CHAR16 Buffer[4] = {};
  for (UINTN Index : {ConsoleStdoutIndex, ConsoleStderrIndex}) {
    EFI_FILE_PROTOCOL* Out = Open(ConsoleNames[Index]);
    UINTN Size = sizeof(Buffer);
    EXPECT_EQ(Out->Read(Out, &Size, Buffer), EFI_UNSUPPORTED);
  }
  UINTN Size = 4;
  EXPECT_EQ(Write(In, u"x", &Size), EFI_UNSUPPORTED);
  EXPECT_EQ(In->SetPosition(In, 0), EFI_UNSUPPORTED);
  // Neither the refused reads on the output objects nor the refused write took the key.
  EXPECT_EQ(Fw.ConIn().Keys.size(), 1u);
  EXPECT_EQ(Fw.CallCount("ConOut.OutputString") + Fw.CallCount("StdErr.OutputString") +
                Fw.CallCount("ConOut.SetCursorPosition"),
            0u);
}

TEST_F(Console, DeleteAndSetInfoAreUnsupportedAndFlushSucceeds) {
  for (UINTN Index = 0; Index < ConsoleFileCount; ++Index) {
    EFI_FILE_PROTOCOL* Handle = Open(ConsoleNames[Index]);
    EXPECT_EQ(Handle->Delete(Handle), EFI_UNSUPPORTED);
    UINT8 Info[ConsoleFileInfoSize] = {};
    EXPECT_EQ(Handle->SetInfo(Handle, &EFI_FILE_INFO_ID, sizeof(Info), Info), EFI_UNSUPPORTED);
    EXPECT_EQ(Handle->Flush(Handle), EFI_SUCCESS);
    EXPECT_NE(Object(Index).Device, nullptr) << "Delete closes nothing";
  }
}

// --- keys ----------------------------------------------------------------------

struct Key {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
};

// One read: the keys queued, the buffer size in bytes, and what must come of it. Stored has no
// terminator because the read adds none. KeysLeft tells a key that was taken but not stored from
// one that was never taken.
struct ReadCase {
  const char* Why;
  std::vector<Key> Keys;
  UINTN BufferSize;
  EFI_STATUS Status;
  std::u16string Stored;
  size_t KeysLeft;
};

class ConsoleKeys : public Console, public ::testing::WithParamInterface<ReadCase> {};

// A key with a character and no scan code.
constexpr Key K(CHAR16 Unit) { return {SCAN_NULL, Unit}; }
// A key with a scan code and no character, such as an arrow or Escape.
constexpr Key Scan(UINT16 Code) { return {Code, 0}; }

TEST_P(ConsoleKeys, TakesKeysWithinTheBuffer) {
  const ReadCase& Row = GetParam();
  SCOPED_TRACE(Row.Why);
  EFI_FILE_PROTOCOL* In = Open(u"stdin:");
  Fw.ConIn().KeysNeedWait = true;
  for (const Key& Each : Row.Keys) Fw.ConIn().Press(Each.ScanCode, Each.UnicodeChar);

  constexpr UINT8 Canary = 0xC5;
  // Eight canary bytes on either side of the buffer, which itself starts out filled with canaries
  // too.
  std::vector<UINT8> Memory(Row.BufferSize + 16, Canary);
  UINTN Size = Row.BufferSize;
  EXPECT_EQ(In->Read(In, &Size, Memory.data() + 8), Row.Status);
  size_t Written = Row.Stored.size() * sizeof(CHAR16);
  // When the buffer is too small, Size comes back as the 2 bytes that one character needs.
  // Otherwise it is the bytes stored, even on failure: the failing wait after "ab" gives a device
  // error and a Size of 4.
  EXPECT_EQ(Size, Row.Status == EFI_BUFFER_TOO_SMALL ? 2u : Written);
  std::u16string Got(Row.Stored.size(), u'\0');
  // Copied bytewise because the buffer is plain bytes, not CHAR16 objects.
  std::memcpy(Got.data(), Memory.data() + 8, Written);
  EXPECT_EQ(Got, Row.Stored);
  // The unused rest of the buffer counts as well. For "ab\r" in 100 bytes, only bytes 8 to 13 may
  // differ from the canary, so a stored terminator would fail here.
  for (size_t Index = 0; Index < Memory.size(); ++Index) {
    if (Index >= 8 && Index < 8 + Written) continue;
    ASSERT_EQ(Memory[Index], Canary) << "byte " << Index << " written";
  }
  EXPECT_EQ(Fw.ConIn().Keys.size(), Row.KeysLeft);
  // Keys become readable only after a wait, on the key event alone.
  for (const sim::Call& Wait : Fw.Calls("WaitForEvent")) {
    EXPECT_EQ(Wait.Arg, 1u);
    EXPECT_EQ(Wait.Target, Fw.ConIn().Protocol.WaitForKey);
  }
}

// By these rows the first key needs 2 bytes, and a further one is taken only while more than 2
// remain. A size of 4 has 2 left after one key and stops; 5 has 3 left, takes a second key and
// stops at 1; 7 goes through 5 and 3 to 1 and holds three. Control characters are stored and end
// the read, while a scan key without a character ends it and is used up unstored.
const ReadCase ReadCases[] = {
    {"Enter ends the read and is stored",
     {K('a'), K('b'), K('\r'), K('z')},
     100,
     EFI_SUCCESS,
     u"ab\r",
     1},
    {"backspace is a control character too", {K('a'), K(8), K('z')}, 100, EFI_SUCCESS, u"a\b", 1},
    {"so is tab", {K(9), K('z')}, 100, EFI_SUCCESS, u"\t", 1},
    {"a size of 2 holds one key", {K('a'), K('b')}, 2, EFI_SUCCESS, u"a", 1},
    {"so does 3", {K('a'), K('b')}, 3, EFI_SUCCESS, u"a", 1},
    {"4 still holds one", {K('a'), K('b')}, 4, EFI_SUCCESS, u"a", 1},
    {"5 holds two", {K('a'), K('b'), K('c')}, 5, EFI_SUCCESS, u"ab", 1},
    {"a full buffer ends the read", {K('a'), K('b'), K('c'), K('d')}, 7, EFI_SUCCESS, u"abc", 1},
    {"an arrow ends the read unstored", {K('a'), Scan(SCAN_UP), K('b')}, 100, EFI_SUCCESS, u"a", 1},
    {"an arrow alone gives nothing", {Scan(SCAN_LEFT), K('b')}, 100, EFI_SUCCESS, u"", 1},
    {"a scan key that carries a printable character is skipped",
     {K('a'), {SCAN_RIGHT, 'x'}, K('b'), K('\r')},
     100,
     EFI_SUCCESS,
     u"ab\r",
     0},
    {"Escape ends it with a size of 2", {Scan(SCAN_ESC), K('b')}, 2, EFI_SUCCESS, u"", 1},
    // Below one character no key is taken and nothing is stored.
    {"a size of 1 takes no key", {K('a')}, 1, EFI_BUFFER_TOO_SMALL, u"", 1},
    {"nor does 0", {K('a')}, 0, EFI_BUFFER_TOO_SMALL, u"", 1},
    // The simulation answers a wait with no key queued with a device error.
    {"a failing wait gives what was stored so far",
     {K('a'), K('b')},
     100,
     EFI_DEVICE_ERROR,
     u"ab",
     0},
};

INSTANTIATE_TEST_SUITE_P(Keys, ConsoleKeys, ::testing::ValuesIn(ReadCases));

TEST_F(Console, AFailingKeyReadEndsTheReadWithItsStatus) {
  EFI_FILE_PROTOCOL* In = Open(u"stdin:");
  Fw.ConIn().Type(u"abc");
  // The second key read fails. By then 'a' is stored, so Size ends at 2 bytes, and 'b' and 'c'
  // stay queued.
  Fw.FailCall("ConIn.ReadKeyStroke", 2, EFI_NOT_READY);
  CHAR16 Buffer[8] = {};
  UINTN Size = sizeof(Buffer);
  EXPECT_EQ(In->Read(In, &Size, Buffer), EFI_NOT_READY);
  EXPECT_EQ(Size, 2u);
  EXPECT_EQ(Buffer[0], u'a');
  EXPECT_EQ(Fw.ConIn().Keys.size(), 2u);
}

// --- output --------------------------------------------------------------------

TEST_F(Console, WriteShowsTheWholeStringAndCountsTheGivenSize) {
  EFI_FILE_PROTOCOL* Out = Open(u"stdout:");
  EFI_FILE_PROTOCOL* Err = Open(u"stderr:");
  UINTN Size = 2;  // less than the string: the string is shown all the same
  EXPECT_EQ(Write(Out, u"hello", &Size), EFI_SUCCESS);
  EXPECT_EQ(Size, 2u);
  // Two characters and the terminator, 6 bytes: a caller may count the terminator, and the size is
  // taken as given.
  Size = 6;
  EXPECT_EQ(Write(Out, u"\r\n", &Size), EFI_SUCCESS);
  EXPECT_EQ(Fw.ConOut().NarrowText(), "hello\r\n");
  // The sum of the sizes given, 2 + 6, and not of the characters shown, which would be 7.
  EXPECT_EQ(Object(ConsoleStdoutIndex).WriteCount, 8u);
  ASSERT_EQ(Fw.CallCount("ConOut.OutputString"), 2u);
  EXPECT_EQ(Fw.Calls("ConOut.OutputString")[0].Target, &Fw.ConOut().Protocol);

  Size = 10;
  EXPECT_EQ(Write(Err, u"oops", &Size), EFI_SUCCESS);
  EXPECT_EQ(Fw.StdErr().NarrowText(), "oops");
  // Each object keeps a count of its own: stdout's 8 bytes are not in it.
  EXPECT_EQ(Object(ConsoleStderrIndex).WriteCount, 10u);
  EXPECT_EQ(Fw.ConOut().NarrowText(), "hello\r\n");
}

// An error shows nothing and counts nothing; a warning (a character the
// console has no glyph for) showed the text, so it counts as written.
TEST_F(Console, AnErrorGivesASizeOfZeroAWarningCountsTheText) {
  EFI_FILE_PROTOCOL* Out = Open(u"stdout:");
  UINTN Size = 8;
  ASSERT_EQ(Write(Out, u"ok", &Size), EFI_SUCCESS);
  // The rows build on one another. The count stands at 8 from the write above; the error leaves it
  // there and the warning brings it to 16. The shown text grows in the same way from "ok" to
  // "okbad".
  struct Row {
    EFI_STATUS Answer;
    UINTN SizeAfter;
    UINT64 CountAfter;
    const char* Shown;
  } Rows[] = {
      {EFI_DEVICE_ERROR, 0, 8, "ok"},
      {EFI_WARN_UNKNOWN_GLYPH, 8, 16, "okbad"},
  };
  for (const Row& Case : Rows) {
    SCOPED_TRACE(sim::StatusName(Case.Answer));
    Fw.ConOut().OutputStatuses.push_back(Case.Answer);
    // Set again for each row, because the write overwrites it: after the error it holds 0.
    Size = 8;
    EXPECT_EQ(Write(Out, u"bad", &Size), Case.Answer);
    EXPECT_EQ(Size, Case.SizeAfter);
    EXPECT_EQ(Object(ConsoleStdoutIndex).WriteCount, Case.CountAfter);
    EXPECT_EQ(Fw.ConOut().NarrowText(), Case.Shown);
  }
  // Outputs also holds the refused attempt, so it has three entries although only two texts were
  // shown.
  EXPECT_EQ(Fw.ConOut().Outputs.size(), 3u);
}

// --- positions -----------------------------------------------------------------

TEST_F(Console, PositionsAreTheCursorColumnLowAndRowHigh) {
  EFI_FILE_PROTOCOL* Out = Open(u"stdout:");
  // The low 32 bits, 3, are the column and the high 32 bits, 5, the row. SetCursorPosition takes
  // them in that order.
  ASSERT_EQ(Out->SetPosition(Out, 0x0000000500000003ull), EFI_SUCCESS);
  ASSERT_EQ(Fw.CallCount("ConOut.SetCursorPosition"), 1u);
  EXPECT_EQ(Fw.Calls("ConOut.SetCursorPosition")[0].Arg, 3u);
  EXPECT_EQ(Fw.Calls("ConOut.SetCursorPosition")[0].Arg2, 5u);
  UINT64 Position = 0;
  ASSERT_EQ(Out->GetPosition(Out, &Position), EFI_SUCCESS);
  EXPECT_EQ(Position, 0x0000000500000003ull);

  // The cursor moves without SetPosition being called, as it does when text is printed.
  // GetPosition must read the console's present mode data and not a remembered value.
  Fw.ConOut().Mode.CursorColumn = 79;
  Fw.ConOut().Mode.CursorRow = 24;
  ASSERT_EQ(Out->GetPosition(Out, &Position), EFI_SUCCESS);
  EXPECT_EQ(Position, (24ull << 32) | 79u);

  // The console's own answer is passed on.
  Fw.FailCall("ConOut.SetCursorPosition", 1, EFI_UNSUPPORTED);
  EXPECT_EQ(Out->SetPosition(Out, 0x0000000100000001ull), EFI_UNSUPPORTED);

  EFI_FILE_PROTOCOL* In = Open(u"stdin:");
  // A value other than 0, to show that standard input stores a position and does not merely leave
  // the variable alone.
  Position = 99;
  EXPECT_EQ(In->GetPosition(In, &Position), EFI_SUCCESS);
  EXPECT_EQ(Position, 0u);
}

// --- file information ------------------------------------------------------------

TEST_F(Console, InformationIsTheSameEightyEightBytesForEveryObject) {
  // Each of the three fields set below is 8 bytes, little-endian, and its value fits in the first
  // byte. All the rest, the times, the attributes and the name, is zero.
  UINT8 Expected[ConsoleFileInfoSize] = {};
  Expected[0] = 88;  // Size
  Expected[8] = 1;   // FileSize
  Expected[16] = 1;  // PhysicalSize
  for (UINTN Index = 0; Index < ConsoleFileCount; ++Index) {
    SCOPED_TRACE(sim::Narrow(ConsoleNames[Index]));
    EFI_FILE_PROTOCOL* Handle = Open(ConsoleNames[Index]);
    // One byte in front makes the buffer start at an odd offset, and 16 behind it catch a write
    // past the 88.
    UINT8 Memory[1 + ConsoleFileInfoSize + 16];
    std::memset(Memory, 0xAF, sizeof(Memory));
    UINT8* Buffer = Memory + 1;  // the caller's buffer need not be aligned

    // The fields ahead of the name take 80 bytes: three of 8, three times of 16 and the attributes
    // of 8. That is still too little, since the record is asked for whole.
    UINTN Size = 80;
    EXPECT_EQ(Handle->GetInfo(Handle, &EFI_FILE_INFO_ID, &Size, Buffer), EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(Size, 88u);
    EXPECT_EQ(Buffer[0], 0xAF) << "nothing stored";

    Size = 88 + 16;
    const EFI_GUID* Types[] = {&EFI_FILE_INFO_ID, nullptr};
    // Objects with an odd index are asked with a null information type, which must give the same
    // record as the file information type.
    ASSERT_EQ(Handle->GetInfo(Handle, Types[Index % 2], &Size, Buffer), EFI_SUCCESS);
    EXPECT_EQ(Size, 88u);
    EXPECT_EQ(std::memcmp(Buffer, Expected, sizeof(Expected)), 0);
    for (size_t Byte = 88; Byte < 88 + 16; ++Byte) EXPECT_EQ(Buffer[Byte], 0xAF);
    EXPECT_EQ(Memory[0], 0xAF);

    // Large enough, so that the null buffer is the only thing left to refuse.
    Size = 88;
    EXPECT_EQ(Handle->GetInfo(Handle, &EFI_FILE_INFO_ID, &Size, nullptr), EFI_INVALID_PARAMETER);
  }
}

// --- program text ----------------------------------------------------------------

TEST(NarrowToConsoleText, ConvertsWithinTheCountAndAlwaysTerminates) {
  // Source is a std::string so that a row can hold a zero byte. Count is the number of bytes that
  // may be read, and Consumed the number that were, without a zero byte that ended the text.
  struct Case {
    const char* Why;
    std::string Source;
    UINTN Count;
    std::u16string Expected;
    UINTN Consumed;
  };
  // Where a text holds a zero byte its length is given explicitly; a string built from the pointer
  // alone would stop at "ab" and never present the bytes behind the zero.
  const Case Cases[] = {
      {"line feeds gain a carriage return, high bytes a shade", std::string("a\nb\xE9", 4), 4,
       u"a\r\nb\u2591", 4},
      {"a zero byte ends the text uncounted", std::string("ab\0cd", 5), 5, u"ab", 2},
      {"a count of 0 stores only the terminator", "abc", 0, u"", 0},
      {"the count limits the bytes read", "abcdef", 3, u"abc", 3},
      {"0x80 and 0xFF are both high", std::string("\x80\x7F\xFF", 3), 3, u"\u2591\x7F\u2591", 3},
      {"carriage returns and tabs pass as they are", "\r\t", 2, u"\r\t", 2},
      {"a text of line feeds fills the whole room", "\n\n\n", 3, u"\r\n\r\n\r\n", 3},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Why);
    // Exactly the 2 * Count + 1 units promised, between canaries.
    std::vector<CHAR16> Memory(2 * Row.Count + 1 + 2, u'\xC5C5');
    // The output starts one unit in, behind the front canary. For three line feeds the memory is 9
    // units: a canary, six units of "\r\n" pairs, the terminator and a canary, so one unit too
    // many would show.
    UINTN Consumed = NarrowToConsoleText(Row.Source.data(), Memory.data() + 1, Row.Count);
    EXPECT_EQ(Consumed, Row.Consumed);
    // Built from the pointer alone, so it ends at the first zero unit and checks the terminator's
    // place along with the text.
    EXPECT_EQ(std::u16string(Memory.data() + 1), Row.Expected);
    EXPECT_EQ(Memory.front(), u'\xC5C5');
    EXPECT_EQ(Memory.back(), u'\xC5C5');
  }
}

}  // namespace
}  // namespace rt
