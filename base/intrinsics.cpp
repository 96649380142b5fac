// What the compiler may emit calls to in a freestanding image, one form per
// architecture (uefi/arch.h). Host builds take these from the host's C library
// instead. Written in assembly so that the compiler cannot turn them back into
// calls to themselves.
#if defined(RT_IMAGE_BUILD)

#include <stddef.h>

#include "uefi/arch.h"

extern "C" {

#if defined(RT_ARCH_IA32) || defined(RT_ARCH_X64)

void* memset(void* Buffer, int Value, size_t Length) {
  void* Cursor = Buffer;
  __asm__ volatile("rep stosb" : "+D"(Cursor), "+c"(Length) : "a"(Value) : "memory");
  return Buffer;
}

void* memcpy(void* Destination, const void* Source, size_t Length) {
  void* To = Destination;
  __asm__ volatile("rep movsb" : "+D"(To), "+S"(Source), "+c"(Length) : : "memory");
  return Destination;
}

#elif defined(RT_ARCH_AA64)

// A byte at a time: the compiler calls these for structure copies and
// clearing, which are short, and bytes need no alignment.
void* memset(void* Buffer, int Value, size_t Length) {
  void* Cursor = Buffer;
  __asm__ volatile(
      "cbz %[length], 2f\n"
      "1: strb %w[value], [%[cursor]], #1\n"
      "subs %[length], %[length], #1\n"
      "b.ne 1b\n"
      "2:"
      : [cursor] "+r"(Cursor), [length] "+r"(Length)
      : [value] "r"(Value)
      : "cc", "memory");
  return Buffer;
}

void* memcpy(void* Destination, const void* Source, size_t Length) {
  void* To = Destination;
  unsigned Byte;
  __asm__ volatile(
      "cbz %[length], 2f\n"
      "1: ldrb %w[byte], [%[from]], #1\n"
      "strb %w[byte], [%[to]], #1\n"
      "subs %[length], %[length], #1\n"
      "b.ne 1b\n"
      "2:"
      : [to] "+r"(To), [from] "+r"(Source), [length] "+r"(Length), [byte] "=&r"(Byte)
      :
      : "cc", "memory");
  return Destination;
}

#endif

}  // extern "C"

#endif
