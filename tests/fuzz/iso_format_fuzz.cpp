// The ISO C formatter against glibc's snprintf: one conversion built from the
// input (flags, width and precision fixed or by '*', length modifier, any
// conversion character, unknown ones and a format cut short included) with the
// argument of the type it takes, literal text around it, at a random buffer
// size. The outputs and lengths must be the same, and nothing may be stored
// at or past the size.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "libc/stdio/snprintf.h"

namespace {

// The input's bytes in turn, zeros once it is used up.
struct Input {
  const uint8_t* Data;
  size_t Size;
  size_t Used = 0;
  uint8_t Byte() { return Used < Size ? Data[Used++] : 0; }
  uint64_t Word() {
    uint64_t Value = 0;
    for (int Index = 0; Index < 8; ++Index) Value = (Value << 8) | Byte();
    return Value;
  }
};

void Check(bool Condition) {
  if (!Condition) abort();
}

constexpr size_t Room = 2048;
constexpr char CanaryByte = '\x5A';

template <typename... A>
void Compare(size_t Size, const char* Format, A... Arguments) {
  static char Mine[Room + 16], Theirs[Room + 16];
  memset(Mine, CanaryByte, sizeof Mine);
  memset(Theirs, CanaryByte, sizeof Theirs);
  const int MineLength = rt::snprintf(Mine, Size, Format, Arguments...);
  const int TheirLength = ::snprintf(Theirs, Size, Format, Arguments...);
  if (MineLength != TheirLength || memcmp(Mine, Theirs, sizeof Mine) != 0) {
    fprintf(stderr, "format \"%s\" size %zu: %d \"%.*s\", glibc %d \"%.*s\"\n", Format, Size,
            MineLength, int(strnlen(Mine, Size)), Mine, TheirLength, int(strnlen(Theirs, Size)), Theirs);
    abort();
  }
  for (size_t Index = Size; Index < sizeof Mine; ++Index) Check(Mine[Index] == CanaryByte);
}

template <typename T>
void WithStars(size_t Size, const std::string& Format, int Stars, int A, int B, T Value) {
  if (Stars == 0) Compare(Size, Format.c_str(), Value);
  if (Stars == 1) Compare(Size, Format.c_str(), A, Value);
  if (Stars == 2) Compare(Size, Format.c_str(), A, B, Value);
}

std::string Literal(Input& In) {
  std::string Text;
  for (int Count = In.Byte() % 8; Count > 0; --Count) {
    const char Character = char(In.Byte());
    if (Character != 0 && Character != '%') Text += Character;
  }
  return Text;
}

// The conversion's spelling without its conversion character; Stars counts
// the '*' it takes.
std::string Spec(Input& In, int& Stars) {
  std::string Format = "%";
  const uint8_t Flags = In.Byte();
  for (int Bit = 0; Bit < 5; ++Bit) {
    if ((Flags >> Bit & 1) != 0) Format += "-+ #0"[Bit];
  }
  Stars = 0;
  const uint8_t Amounts = In.Byte();
  if (Amounts % 3 == 1) Format += std::to_string(In.Byte() % 64);
  if (Amounts % 3 == 2) Format += "*", ++Stars;
  if (Amounts / 3 % 4 == 1) Format += "." + std::to_string(In.Byte() * (Amounts >= 128 ? 5 : 1));
  if (Amounts / 3 % 4 == 2) Format += ".*", ++Stars;
  if (Amounts / 3 % 4 == 3) Format += ".";
  return Format;
}

}  // namespace

// The address sanitizer's check of glibc's printf arguments trips over the
// formats glibc is compared on here (unknown conversions, '%' with flags).
extern "C" const char* __asan_default_options() { return "check_printf=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  Input In = {Data, Size};
  const size_t BufferSize = size_t(In.Byte()) * 8 % (Room + 1);
  const int A = int(int8_t(In.Byte())), B = int(int8_t(In.Byte()));
  int Stars = 0;
  const std::string Head = Literal(In) + Spec(In, Stars);
  static const char* const Integers[] = {"d", "i", "u", "o", "x", "X"};
  static const char* const Floats[] = {"a", "A", "e", "E", "f", "F", "g", "G"};
  static const char* const Others[] = {"y", "%", "k", "", "hq", "zZ"};
  const uint8_t Kind = In.Byte();
  const uint64_t Value = In.Word();
  double Real;
  memcpy(&Real, &Value, sizeof Real);
  const std::string Tail = Literal(In);
  switch (Kind % 8) {
    case 0: WithStars(BufferSize, Head + Integers[Kind / 8 % 6] + Tail, Stars, A, B, int(Value)); break;
    case 1: WithStars(BufferSize, Head + "hh" + Integers[Kind / 8 % 6] + Tail, Stars, A, B, int(Value)); break;
    case 2: WithStars(BufferSize, Head + "ll" + Integers[Kind / 8 % 6] + Tail, Stars, A, B, (long long)Value); break;
    case 3: WithStars(BufferSize, Head + "z" + Integers[Kind / 8 % 6] + Tail, Stars, A, B, size_t(Value)); break;
    case 4:
    case 5: WithStars(BufferSize, Head + Floats[Kind / 8 % 8] + Tail, Stars, A, B, Real); break;
    case 6: WithStars(BufferSize, Head + "s" + Tail, Stars, A, B, Kind >= 128 ? "fuzz text" : nullptr); break;
    default: {
      // No argument is read by these, or none beyond the one given; a format
      // cut short inside its conversion gets no text after it, which would
      // end the conversion.
      const int Other = Kind / 8 % 6;
      WithStars(BufferSize, Head + Others[Other] + (Other < 3 ? Tail : ""), Stars, A, B, 0);
      break;
    }
  }
  return 0;
}
