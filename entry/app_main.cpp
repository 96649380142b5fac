// The application: print the shell's current directory.
#include "base/base.h"
#include "entry/shell_entry.h"
#include "print/console_print.h"
#include "shell/shell_context.h"

namespace rt {

namespace {

// One print holds at most ConsoleLineSize - 1 characters; a longer directory is
// shown whole in consecutive prints, each cut to exactly what it shows.
VOID PrintWhole(const CHAR16* Text) {
  constexpr UINTN PieceLength = ConsoleLineSize - 1;
  UINTN Length = Text == nullptr ? 0 : StrLen16(Text);
  if (Length <= PieceLength) {
    (void)ConsolePrint(u"%s", Text);  // a null answer shows as the engine's missing string
    return;
  }
  for (UINTN Done = 0; Done < Length; Done += PieceLength) {
    UINT32 Piece = UINT32(Length - Done < PieceLength ? Length - Done : PieceLength);
    (void)ConsolePrint(u"%.*s", Piece, Text + Done);
  }
}

}  // namespace

int main(UINTN, CHAR16**) {
  // The legacy environment's answer, as a legacy shell gives it; under a current
  // shell the shell protocol's, for the current mapping.
  if (ShellContext.LegacyEnvironment != nullptr) {
    PrintWhole(ShellContext.LegacyEnvironment->CurDir(nullptr));
    return 0;
  }
  if (ShellContext.ShellProtocol != nullptr) {
    PrintWhole(ShellContext.ShellProtocol->GetCurDir(nullptr));
    return 0;
  }
  (void)ConsolePrint(u"pwd: the current directory cannot be determined without a shell\n");
  return 1;
}

}  // namespace rt
