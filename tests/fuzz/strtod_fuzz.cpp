// strtod and strtof against glibc on the input as text: the same bits, the
// same end and the same errno. Bytes from 0x80 up stand for the characters of
// numbers, so that most inputs are numbers rather than noise.
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tests/host_compat.h"

#include "libc/errno.h"
#include "libc/stdlib/strtod.h"

namespace {

constexpr char Tokens[] = "0123456789012345678901234567890123456789..eE+-xXpP  infINFnaNaN(_)";

// The host's errno: host_compat.h took away its macro.
int& HostErrno() { return *__errno_location(); }

void Check(bool Condition) {
  if (!Condition) abort();
}

template <typename Float, typename Bits>
Bits BitsOf(Float Value) {
  Bits Result;
  memcpy(&Result, &Value, sizeof Result);
  return Result;
}

// The same bits, end and ERANGE or not from both. glibc rounds a
// hexadecimal subnormal twice (to the full precision, then to the subnormal
// one), so there only the end is compared; the unit tests check such values
// exactly.
template <typename Float, typename Bits>
void Same(const char* Text, Float (*Mine)(const char*, char**), Float (*Theirs)(const char*, char**)) {
  char* MineEnd = nullptr;
  char* TheirEnd = nullptr;
  rt::errno = 0;
  const Bits MineBits = BitsOf<Float, Bits>(Mine(Text, &MineEnd));
  const bool MineRange = rt::errno == rt::ERANGE;
  HostErrno() = 0;
  const Bits TheirBits = BitsOf<Float, Bits>(Theirs(Text, &TheirEnd));
  const bool TheirRange = HostErrno() == 34;
  constexpr Bits Exponent = sizeof(Bits) == 8 ? Bits(0x7FF0000000000000u) : Bits(0x7F800000u);
  const bool HexSubnormal = (strstr(Text, "0x") != nullptr || strstr(Text, "0X") != nullptr) &&
                            ((MineBits & Exponent) == 0 || (TheirBits & Exponent) == 0);
  Check(MineEnd == TheirEnd);
  if (!HexSubnormal) Check(MineBits == TheirBits && MineRange == TheirRange);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string Text;
  for (size_t Index = 0; Index < Size && Index < 2000; ++Index) {
    const uint8_t Byte = Data[Index];
    const char Character = Byte >= 0x80 ? Tokens[Byte % (sizeof(Tokens) - 1)] : char(Byte);
    if (Character == 0) break;
    Text += Character;
  }
  Same<double, uint64_t>(Text.c_str(), rt::strtod, ::strtod);
  Same<float, uint32_t>(Text.c_str(), rt::strtof, ::strtof);
  return 0;
}
