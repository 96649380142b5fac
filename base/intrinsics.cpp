// What the compiler may emit calls to in a freestanding image. Host builds take
// these from the host's C library instead.
#if defined(RT_IMAGE_BUILD)

#include <stddef.h>

extern "C" {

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

}  // extern "C"

#endif
