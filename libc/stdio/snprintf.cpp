#include "libc/stdio/snprintf.h"

#include <limits.h>
#include <stdint.h>

#include "libc/descriptors.h"
#include "libc/stdio/format_sink.h"

namespace rt {

namespace {

bool StopStoring(FormatSink&) { return false; }

// Into memory: End keeps one character for the terminator.
int FormatInto(char* Buffer, size_t Size, const char* Format, va_list* Arguments) {
  char Ignored;
  if (Size == 0) Buffer = &Ignored;
  // No output longer than INT_MAX succeeds, so the room stops there, and
  // before the top of the address space (sprintf gives no size).
  size_t Room = Size == 0 ? 0 : Size - 1;
  const size_t Left = size_t(UINTPTR_MAX - uintptr_t(Buffer));
  if (Room > Left) Room = Left;
  if (Room > size_t(INT_MAX)) Room = size_t(INT_MAX);
  FormatSink Sink = {Buffer, Buffer + Room, StopStoring};
  const int Length = FormatToSink(Sink, Format, Arguments);
  if (Size != 0) *Sink.Position = 0;
  return Length;
}

// Onto a descriptor through a buffer on the stack.
struct DescriptorSink {
  FormatSink Sink;
  int Descriptor;
  bool Failed;
  char Buffer[256];
};

bool WriteOut(DescriptorSink& Out) {
  const char* From = Out.Buffer;
  while (From < Out.Sink.Position) {
    const INT32 Written = write(Out.Descriptor, From, UINT32(Out.Sink.Position - From));
    if (Written <= 0) {
      Out.Failed = true;
      return false;
    }
    From += Written;
  }
  Out.Sink.Position = Out.Buffer;
  return true;
}

bool Drain(FormatSink& Sink) {
  // Sink is the first member of its DescriptorSink.
  return WriteOut(*reinterpret_cast<DescriptorSink*>(&Sink));
}

}  // namespace

int vsnprintf(char* __restrict s, size_t n, const char* __restrict format, va_list arg) {
  return FormatInto(s, n, format, ListOf(arg));
}

int snprintf(char* __restrict s, size_t n, const char* __restrict format, ...) {
  va_list Arguments;
  va_start(Arguments, format);
  const int Length = FormatInto(s, n, format, &Arguments);
  va_end(Arguments);
  return Length;
}

int vsprintf(char* __restrict s, const char* __restrict format, va_list arg) {
  return FormatInto(s, SIZE_MAX, format, ListOf(arg));
}

int sprintf(char* __restrict s, const char* __restrict format, ...) {
  va_list Arguments;
  va_start(Arguments, format);
  const int Length = FormatInto(s, SIZE_MAX, format, &Arguments);
  va_end(Arguments);
  return Length;
}

int vdprintf(int fildes, const char* __restrict format, va_list ap) {
  DescriptorSink Out;
  Out.Sink = {Out.Buffer, Out.Buffer + sizeof(Out.Buffer), Drain};
  Out.Descriptor = fildes;
  Out.Failed = false;
  const int Length = FormatToSink(Out.Sink, format, ListOf(ap));
  if (!WriteOut(Out) || Out.Failed) return -1;
  return Length;
}

int dprintf(int fildes, const char* __restrict format, ...) {
  va_list Arguments;
  va_start(Arguments, format);
  const int Length = vdprintf(fildes, format, Arguments);
  va_end(Arguments);
  return Length;
}

}  // namespace rt
