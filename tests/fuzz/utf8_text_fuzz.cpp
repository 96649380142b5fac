// Fuzz target for the text of C.UTF-8: any bytes, as console text, show the
// same however they are cut between two calls, stay inside the room the
// conversion promises, and hold no surrogate; as a name they are taken exactly
// when the host's iconv takes them as UTF-8 into UCS-2, and then as the same
// characters, which the console shows too.
#include <errno.h>
#include <iconv.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/host_compat.h"

#include "libc/console_utf8.h"

namespace {

using namespace rt;

void Check(bool Condition, const char* What) {
  if (Condition) return;
  fprintf(::stderr, "utf8_text_fuzz: %s\n", What);
  abort();
}

// Console text of Bytes in one call after State, into exactly the room promised.
std::u16string Convert(Utf8State* State, const std::string& Bytes) {
  std::vector<CHAR16> Room(2 * Bytes.size() + 2, 0x4242);
  const UINTN Consumed = utf8_to_console_text(State, Bytes.data(), Room.data(), Bytes.size());
  Check(Consumed <= Bytes.size(), "consumed more than given");
  std::u16string Shown;
  for (size_t Index = 0; Room[Index] != 0; ++Index) Shown.push_back(char16_t(Room[Index]));
  return Shown;
}

// A Unicode tag character (U+E0000 to U+E007F) in the UTF-8 text: glibc's
// iconv drops these silently where the target cannot hold them, where every
// other character above U+FFFF is refused, as the library refuses them all.
bool HoldsTagCharacter(const std::string& Text) {
  for (size_t At = 0; At + 3 < Text.size(); ++At) {
    const auto Byte = [&](size_t Offset) { return uint8_t(Text[At + Offset]); };
    if (Byte(0) == 0xF3 && Byte(1) == 0xA0 && (Byte(2) == 0x80 || Byte(2) == 0x81) &&
        (Byte(3) & 0xC0) == 0x80) {
      return true;
    }
  }
  return false;
}

// The host's UCS-2 of the text, or false where it refuses it (a tag character
// included, which UCS-2 cannot hold either).
bool HostUcs2(const std::string& Text, std::u16string* Wide) {
  Wide->clear();
  if (HoldsTagCharacter(Text)) return false;
  iconv_t Converter = iconv_open("UCS-2LE", "UTF-8");
  Check(Converter != reinterpret_cast<iconv_t>(-1), "no iconv from UTF-8 to UCS-2");
  std::vector<char> Out(2 * Text.size() + 2);
  char* In = const_cast<char*>(Text.data());
  size_t InLeft = Text.size();
  char* OutAt = Out.data();
  size_t OutLeft = Out.size();
  const bool Taken = iconv(Converter, &In, &InLeft, &OutAt, &OutLeft) != size_t(-1) && InLeft == 0;
  iconv_close(Converter);
  for (char* At = Out.data(); At < OutAt; At += 2) {
    Wide->push_back(char16_t(uint8_t(At[0]) | uint8_t(At[1]) << 8));
  }
  return Taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0 || Size > 4096) return 0;
  const size_t Cut = Data[0] % Size;
  std::string Text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  Text = Text.substr(0, Text.find('\0'));

  Utf8State Whole = 0;
  const std::u16string Shown = Convert(&Whole, Text);
  Utf8State Split = 0;
  std::u16string Pieces = Convert(&Split, Text.substr(0, Cut < Text.size() ? Cut : Text.size()));
  Pieces += Convert(&Split, Text.substr(Cut < Text.size() ? Cut : Text.size()));
  Check(Pieces == Shown && Split == Whole, "a cut between two calls changed the text");
  for (char16_t Unit : Shown) Check(Unit < 0xD800 || Unit > 0xDFFF, "a surrogate on the console");

  CHAR16 Name[4097];
  const int Result = widen_utf8_name(Text.c_str(), Name, 4097);
  std::u16string Host;
  const bool HostTakes = HostUcs2(Text, &Host);
  Check((Result == 0) == HostTakes, "the name is taken where the host refuses it, or refused where it takes it");
  if (Result == 0) {
    Check(std::u16string(reinterpret_cast<const char16_t*>(Name)) == Host, "the name differs from the host's");
    std::u16string WithReturns;
    for (char16_t Unit : Host) {
      if (Unit == u'\n') WithReturns += u'\r';
      WithReturns += Unit;
    }
    Check(Shown == WithReturns && Whole == 0, "the console shows other characters than the name holds");
  }
  return 0;
}
