// Signals that the program raises itself (libc/signal/signal.cpp): no signal
// arrives asynchronously, so raise calls the handler and returns.
#pragma once

#include "base/c_names.h"
#include "uefi/types.h"

namespace rt {

using signal_handler = void (*)(int);

inline constexpr int SIGINT = 2;
inline constexpr int SIGILL = 4;
inline constexpr int SIGABRT = 6;
inline constexpr int SIGFPE = 8;
inline constexpr int SIGSEGV = 11;
inline constexpr int SIGTERM = 15;

// SIG_DFL, SIG_IGN and SIG_ERR, as <signal.h> spells them.
inline constexpr UINTN SignalDefault = 0;
inline constexpr UINTN SignalIgnore = 1;
inline constexpr UINTN SignalError = ~UINTN(0);

// The handler before this one; SIG_ERR with errno EINVAL for a number other
// than the six above, or for SIG_ERR as the handler.
RT_C signal_handler signal(int number, signal_handler handler);
// Runs the action of the signal: ignored, the handler, or the default action.
// The handler stays in place; the signal raised again while its handler runs
// is held and delivered once the handler returns. 0; nonzero for a number
// other than the six.
RT_C int raise(int number);

// The default action of every signal: a line naming it on standard error,
// then the library's exit work; the image ends with EFI_ABORTED.
[[noreturn]] VOID terminate_by_signal(int number);

// Tests only: every signal back to SIG_DFL, nothing held.
VOID reset_signals_for_testing();

}  // namespace rt
