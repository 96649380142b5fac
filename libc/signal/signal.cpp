/*
 * Keeps one action per signal in a static table and runs it synchronously inside raise. signal
 * swaps the handler in a row; raise reads that row, then ignores the signal, calls the handler or
 * ends the program through terminate_by_signal. The running and held flags turn a nested raise
 * into another turn of the outer loop instead of recursion.
 */
#include "libc/signal/signal.h"

#include "base/base.h"
#include "libc/descriptors.h"
#include "libc/errno.h"
#include "libc/error_pair.h"
#include "libc/stdlib/exit.h"
#include "libc/string/strsignal.h"
#include "uefi/status.h"

namespace rt {

namespace {

struct signal_state {
  int number;
  signal_handler handler;
  bool running;  // its handler is running
  bool held;     // raised again meanwhile
};

constexpr signal_state InitialStates[] = {
    {SIGINT, nullptr, false, false},
    {SIGILL, nullptr, false, false},
    {SIGABRT, nullptr, false, false},
    {SIGFPE, nullptr, false, false},
    {SIGSEGV, nullptr, false, false},
    {SIGTERM, nullptr, false, false},
};
constexpr UINTN SignalCount = sizeof(InitialStates) / sizeof(InitialStates[0]);

// A row added to InitialStates must be added here too: an element left out starts with number 0,
// and state_of would not find its signal.
constinit signal_state states[SignalCount] = {
    InitialStates[0], InitialStates[1], InitialStates[2],
    InitialStates[3], InitialStates[4], InitialStates[5]};

signal_state* state_of(int number) {
  for (signal_state& state : states) {
    if (state.number == number) return &state;
  }
  return nullptr;
}

// SIG_IGN and SIG_ERR are numbers rather than functions, so handlers are compared as integers.
UINTN handler_value(signal_handler handler) { return reinterpret_cast<UINTN>(handler); }

}  // namespace

signal_handler signal(int number, signal_handler handler) {
  signal_state* state = state_of(number);
  if (state == nullptr || handler_value(handler) == SignalError) {
    (void)fail_with_errno(EINVAL);
    return reinterpret_cast<signal_handler>(SignalError);
  }
  signal_handler previous = state->handler;
  state->handler = handler;
  return previous;
}

int raise(int number) {
  signal_state* state = state_of(number);
  if (state == nullptr) return -1;
  if (state->running) {
    // A flag, not a count: two raises during one run of the handler give one further run.
    state->held = true;
    return 0;
  }
  // The action is looked up again for a signal held while the handler ran:
  // the handler may have changed it.
  do {
    state->held = false;
    signal_handler handler = state->handler;
    if (handler_value(handler) == SignalIgnore) return 0;
    // Does not return, so the null default is never called as a handler.
    if (handler_value(handler) == SignalDefault) terminate_by_signal(number);
    state->running = true;
    handler(number);
    state->running = false;
  } while (state->held);
  return 0;
}

// The default action's line is the signal's text, as strsignal gives it.
VOID terminate_by_signal(int number) {
  const char* text = strsignal(number);
  (void)write(2, text, StrLen8(text));
  (void)write(2, "\n", 1);
  end_program(EFI_ABORTED);
}

VOID reset_signals_for_testing() {
  for (UINTN index = 0; index < SignalCount; ++index) states[index] = InitialStates[index];
}

}  // namespace rt
