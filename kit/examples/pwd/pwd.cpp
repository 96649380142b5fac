// pwd: prints the shell's current directory, as the legacy shell's environment
// or the current shell's protocol names it.
#include <rt/base/base.h>
#include <rt/entry/main.h>
#include <rt/print/console_print.h>
#include <rt/shell/shell_context.h>

namespace rt {

namespace {

// One print holds at most ConsoleLineSize - 1 characters; a longer directory is
// shown whole in consecutive prints, each cut to exactly what it shows. A line
// end (CR LF, two of those characters) goes with the text when both fit.
VOID PrintWhole(const CHAR16* Text, bool EndLine) {
  constexpr UINTN PieceLength = ConsoleLineSize - 1;
  UINTN Length = StrLen16(Text);
  if (Length + (EndLine ? 2 : 0) <= PieceLength) {
    (void)ConsolePrint(EndLine ? u"%s\n" : u"%s", Text);
    return;
  }
  for (UINTN Done = 0; Done < Length; Done += PieceLength) {
    UINT32 Piece = UINT32(Length - Done < PieceLength ? Length - Done : PieceLength);
    (void)ConsolePrint(u"%.*s", Piece, Text + Done);
  }
  if (EndLine) (void)ConsolePrint(u"\n");
}

}  // namespace

int main(UINTN, CHAR16**) {
  // The legacy environment's answer, as a legacy shell gives it; under a current
  // shell the shell protocol's, for the current mapping.
  // The current shell draws its next prompt from the start of the row the
  // cursor is on, so the directory ends its line there, as the shell's own cd
  // does (CR LF); a legacy shell gets the text alone.
  const CHAR16* Directory;
  bool EndLine = false;
  if (ShellContext.LegacyEnvironment != nullptr) {
    Directory = ShellContext.LegacyEnvironment->CurDir(nullptr);
  } else if (ShellContext.ShellProtocol != nullptr) {
    Directory = ShellContext.ShellProtocol->GetCurDir(nullptr);
    EndLine = true;
  } else {
    (void)ConsolePrint(u"pwd: the current directory cannot be determined without a shell\n");
    return 1;
  }
  // Null until a mapping is chosen (fs0:), as at the shell's first prompt.
  if (Directory == nullptr) {
    (void)ConsolePrint(u"pwd: the shell has no current directory\n");
    return 1;
  }
  PrintWhole(Directory, EndLine);
  return 0;
}

}  // namespace rt
