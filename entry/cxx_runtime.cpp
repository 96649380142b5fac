#include "entry/cxx_runtime.h"

#include "base/base.h"
#include "libc/descriptors.h"
#include "libc/stdlib/abort.h"

namespace rt {

#if defined(RT_IMAGE_BUILD)
namespace {

// The linker sorts the .CRT$XC sections by the text after '$', so the
// compiler's .CRT$XCU entries lie between these two.
__attribute__((section(".CRT$XCA"), used)) constinit const InitFunction ConstructorsStart = nullptr;
__attribute__((section(".CRT$XCZ"), used)) constinit const InitFunction ConstructorsEnd = nullptr;

}  // namespace
#endif

VOID RunFunctionTable(const InitFunction* First, const InitFunction* Last) {
  for (const InitFunction* Entry = First; Entry < Last; ++Entry) {
    if (*Entry != nullptr) (*Entry)();
  }
}

VOID RunGlobalConstructors() {
#if defined(RT_IMAGE_BUILD)
  const InitFunction* First = &ConstructorsStart + 1;
  const InitFunction* Last = &ConstructorsEnd;
  // The two markers are separate objects to the compiler, which must not
  // reason about the distance between them.
  __asm__("" : "+r"(First), "+r"(Last));
  RunFunctionTable(First, Last);
#endif
}

}  // namespace rt

#if defined(RT_IMAGE_BUILD)
// The compiler's target for the slot of a pure virtual function: a call
// through it is a fault of the program, which ends here.
extern "C" int _purecall() {
  constexpr char Message[] = "pure virtual function called\n";
  (void)rt::write(2, Message, sizeof(Message) - 1);
  rt::abort();
}
#endif
