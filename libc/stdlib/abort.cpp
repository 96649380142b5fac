/*
 * Raises SIGABRT and, should raise return, ends the program itself.
 */
#include "libc/stdlib/abort.h"

#include "libc/signal/signal.h"

namespace rt {

void abort() {
  (void)raise(SIGABRT);
  terminate_by_signal(SIGABRT);
}

}  // namespace rt
