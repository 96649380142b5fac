// The console pseudo-files, and what the console shows for characters of each
// kind.
#include "base/base.h"
#include "base/firmware.h"
#include "libc/open.h"
#include "libc/streams.h"
#include "libc/descriptors.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"

namespace conformance {

void ConsoleCalls() {
  struct Case {
    const char* Label;
    const char* Name;
    int Flags;
  };
  const Case ConsoleCases[] = {Case{"stdout:", "stdout:", O_WRONLY}, Case{"stderr:", "stderr:", O_WRONLY},
        Case{"stdin:", "stdin:", O_RDONLY}, Case{"stdout:-rdonly", "stdout:", O_RDONLY},
        Case{"stdout:-creat-trunc", "stdout:", O_WRONLY | O_CREAT | O_TRUNC}};
  for (const Case& Each : ConsoleCases) {
    Begin("open %a", Each.Label);
    ClearErrors();
    int Fd = open(Each.Name, Each.Flags, 0644);
    Token("fd=%d", Fd);
    ErrorPair();
    End();
    if (Fd < 0) continue;
    if (Each.Name[3] == 'o') {
      WriteCheck(Fd, "console-line", "console: written through a descriptor\n", 38);
      WriteCheck(Fd, "console-8bit", "console: byte \xE9 shown as a shade\n", 34);
      WriteCheck(Fd, "console-nul", "console: cut\n\0hidden\n", 21);
      WriteCheck(Fd, "console-empty", "", 0);
      WriteCheck(Fd, "console-lone-cr", "console: carriage\r return\n", 26);
      ReadCheck(Fd, "from-output-console", 4);
      Seek(Fd, "console-end", 0, SEEK_END);
    } else if (Each.Name[3] == 'e') {
      WriteCheck(Fd, "stderr-line", "on stderr: a line\n", 18);
    } else {
      WriteCheck(Fd, "to-stdin", "x", 1);
    }
    SizeCheck(Fd, Each.Label, false);
    Begin("close %a", Each.Label);
    ClearErrors();
    Outcome("result", close(Fd));
    ErrorPair();
    End();
  }
  // Names of the consoles are exact.
  const char* NearNames[] = {"STDOUT:", "stdout"};
  for (const char* Name : NearNames) {
    Begin("open console-like \"%a\"", Name);
    ClearErrors();
    int Fd = open(Name, O_RDONLY);
    Token("fd=%d", Fd);
    ErrorPair();
    if (Fd >= 0) (void)close(Fd);
    End();
  }
  // A long text goes out whole, in pieces.
  char Long[700];
  for (UINTN Index = 0; Index < sizeof(Long); ++Index) Long[Index] = char('a' + Index % 26);
  Long[0] = '<';
  Long[sizeof(Long) - 2] = '>';
  Long[sizeof(Long) - 1] = '\n';
  WriteCheck(1, "long-700", Long, sizeof(Long));
}

namespace {

// Characters of each kind on the console that the shell gives the application
// (its output not redirected), each line reported on StdErr: what OutputString
// and TestString answer, and what the console pseudo-file's Write makes of it.
struct GlyphCase {
  const char* Label;
  CHAR16 Text[4];
};

constexpr GlyphCase GlyphCases[] = {
    {"ascii", {u'A', 0}},
    {"latin-e-acute", {0x00E9, 0}},
    {"latin-a-ring", {0x00C5, 0}},
    {"latin-c-caron", {0x010D, 0}},
    {"greek-alpha", {0x03B1, 0}},
    {"cyrillic-zhe", {0x0416, 0}},
    {"cjk-middle", {0x4E2D, 0}},
    {"box-horizontal", {0x2500, 0}},
    {"box-double-corner", {0x2554, 0}},
    {"shade-light", {0x2591, 0}},
    {"block-full", {0x2588, 0}},
    {"replacement", {0xFFFD, 0}},
    {"surrogate-high", {0xD800, 0}},
    {"surrogate-low", {0xDC00, 0}},
    {"surrogate-pair", {0xD83D, 0xDE00, 0}},
    {"control-01", {0x0001, 0}},
    {"mixed", {u'a', 0x03B1, u'b', 0}},
};

// The characters of the first plane that TestString accepts, as ranges, a
// dozen to a line.
void GlyphSet(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Out) {
  constexpr UINT32 RangesPerLine = 12;
  UINT32 Ranges = 0;
  UINT32 Start = 0;
  for (UINT32 Unit = 1; Unit <= 0x10000; ++Unit) {
    CHAR16 One[2] = {CHAR16(Unit), 0};
    bool Known = Unit < 0x10000 && !EFI_ERROR(Out->TestString(Out, One));
    if (Known && Start == 0) Start = Unit;
    if (Known || Start == 0) continue;
    if (Ranges % RangesPerLine == 0) Begin("glyph-set");
    Token(Start == Unit - 1 ? "0x%X" : "0x%X-0x%X", Start, Unit - 1);
    if (++Ranges % RangesPerLine == 0) End();
    Start = 0;
  }
  if (Ranges % RangesPerLine != 0) End();
}

}  // namespace

void GlyphCalls() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Out = FirmwareContext.SystemTable->ConOut;
  EFI_FILE_PROTOCOL* File = descriptor_file(1);
  CHAR16 LineEnd[] = u"\r\n";
  for (const GlyphCase& Each : GlyphCases) {
    CHAR16 Text[4];
    CopyMem(Text, Each.Text, sizeof(Text));
    Begin("glyph %a", Each.Label);
    StatusToken("output", Out->OutputString(Out, Text));
    StatusToken("test", Out->TestString(Out, Text));
    (void)Out->OutputString(Out, LineEnd);
    UINTN Size = StrSize16(Text);
    StatusToken("file", File->Write(File, &Size, Text));
    Token("size=%d", UINT32(Size));
    (void)Out->OutputString(Out, LineEnd);
    End();
  }
  GlyphSet(Out);
  // What a program's bytes become: bytes of 0x80 and above a shade, control
  // bytes as they are.
  struct Case {
    const char* Label;
    const char* Text;
    UINT32 Count;
  };
  const Case Writes[] = {Case{"plain", "write: plain\n", 13}, Case{"high-byte", "write: \xE9\n", 9},
                         Case{"control", "write: \x01\n", 9}};
  for (const Case& Each : Writes) {
    Begin("glyph-write %a", Each.Label);
    ClearErrors();
    Outcome("result", write(1, Each.Text, Each.Count));
    ErrorPair();
    End();
  }
}

}  // namespace conformance
