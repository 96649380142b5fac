// The entry of a C program, int main(void) or int main(int argc, char *argv[]),
// in the kit's library only: the link takes this rt::main when the
// application defines none of its own, and then needs the application's main.
#include "entry/arguments.h"
#include "entry/image_entry.h"
#include "entry/main.h"
#include "libc/standard_input.h"
#include "libc/stdlib/exit.h"

#if defined(RT_IMAGE_BUILD)

#define RT_SYMBOL_TEXT(prefix, name) RT_SYMBOL_JOIN(prefix, name)
#define RT_SYMBOL_JOIN(prefix, name) #prefix #name

// The application's main under its C name; the two forms take their
// arguments alike, so one call serves both.
extern "C" int RtApplicationMain(int Argc, rt::CHAR8** Argv) __asm__(
    RT_SYMBOL_TEXT(__USER_LABEL_PREFIX__, main));

namespace rt {

namespace {

// The image's end for a C program: its arguments go back to the pool too.
[[noreturn]] VOID EndCProgram(EFI_STATUS Status) {
  ReleaseArguments();
  EndImage(Status);
}

}  // namespace

int main(UINTN Argc, CHAR16** Argv) {
  image_end = EndCProgram;
  // A C program's standard input is the shell's redirection, pipe or keyboard.
  take_standard_input();
  CHAR8** Arguments = CreateArguments(Argc, Argv);
  if (Arguments == nullptr) {
    static constinit CHAR8* NoArguments[] = {nullptr};
    Argc = 0;
    Arguments = NoArguments;
  }
  exit(RtApplicationMain(int(Argc), Arguments));
}

}  // namespace rt

#endif
