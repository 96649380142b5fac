// setenv, unsetenv and putenv: the program's own settings of the shell's
// variables, which getenv and system see (libc/stdlib/environment.cpp). The
// shell's variables themselves are never changed, so nothing a program sets
// outlives it.
#pragma once

#include "base/c_names.h"
#include "uefi/types.h"

namespace rt {

// Gives the variable name the value (copied) for the rest of the run; with
// overwrite 0 a variable that getenv finds keeps its value. 0, or -1 with
// errno: EINVAL for a null or empty name, one with '=', not UTF-8 or longer
// than 255 UTF-16 units (no shell variable can have it); ENOMEM.
RT_C int setenv(const char* name, const char* value, int overwrite);
// The variable has no value for the rest of the run, whatever the shell
// holds. 0, or -1 with errno EINVAL (names as for setenv) or ENOMEM.
RT_C int unsetenv(const char* name);
// string is "NAME=value" and becomes the variable itself: the library keeps
// the pointer, not a copy, so a later change to the string's value is what
// getenv gives and what system hands on (a change of the name part makes it
// another variable). 0, or -1 with errno EINVAL (no '=', or a name as setenv
// refuses it) or ENOMEM.
RT_C int putenv(char* string);

// The program's own setting for name (compared ignoring ASCII case, as the
// shell compares its names): true with *value the value, or null when the
// program unset it; false when the program never set it.
bool program_setting(const char* name, const char** value);

// Each setting in the order made: string "NAME=value", or "NAME" alone for an
// unset name. Stops at the first visit that answers false and returns false.
using setting_visit = bool (*)(const char* string, void* context);
bool visit_program_settings(setting_visit visit, void* context);

// Tests only: forgets every setting and frees what the library copied.
VOID reset_program_settings_for_testing();

}  // namespace rt
