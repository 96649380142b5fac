// The program's end (libc/stdlib/exit.cpp): the atexit and at_quick_exit
// handlers, exit, _Exit and quick_exit, and the status that an exit value
// gives the image.
#pragma once

#include "base/c_names.h"
#include "uefi/types.h"

namespace rt {

using exit_handler = void (*)();

// 0, or nonzero when the handler cannot be kept (a null handler, or no pool
// memory for more than the first 32).
RT_C int atexit(void (*handler)());
RT_C int at_quick_exit(void (*handler)());
// The atexit handlers, then the library's exit work; the image ends with
// exit_status(status).
RT_C void exit [[noreturn]] (int status);
// The library's exit work without any handler.
RT_C void _Exit [[noreturn]] (int status);
// The at_quick_exit handlers, then as _Exit.
RT_C void quick_exit [[noreturn]] (int status);

// EFI_SUCCESS for 0; any other value as an error status whose code is the
// value's 32 bits, so that the shell's %lasterror% shows each value apart.
EFI_STATUS exit_status(int status);
// Calls the handlers, last registered first, each once; a handler registered
// while they run is called too, before those registered earlier.
VOID run_exit_handlers();
VOID run_quick_exit_handlers();

// How the image ends once the library's part is done: the image entry sets it,
// since it knows what else the image must release; null in the host tests.
using image_end_function = VOID (*)(EFI_STATUS status);
extern constinit image_end_function image_end;
// Ends the program with status through image_end: the library's exit work,
// then whatever the image must release, then the firmware's Exit.
[[noreturn]] VOID end_program(EFI_STATUS status);

// Tests only: both lists empty, their pool blocks freed.
VOID reset_exit_handlers_for_testing();

}  // namespace rt
