// What the compiler expects of the runtime for an application's C++
// (entry/cxx_runtime.cpp): its global constructors, run before main, and the
// end of a pure virtual call. The destructors of globals and of function-local
// statics are registered with atexit by the compiler's own code.
#pragma once

#include "uefi/types.h"

namespace rt {

using InitFunction = void (*)();

// Calls each function of the table from First up to Last, in order, skipping
// the null entries that the linker may pad the table with.
VOID RunFunctionTable(const InitFunction* First, const InitFunction* Last);
// The application's constructors, in the order of their objects as the linker
// laid them out (the .CRT$XCU entries between the runtime's two markers); none
// in the host tests.
VOID RunGlobalConstructors();

}  // namespace rt
