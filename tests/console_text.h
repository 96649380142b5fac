// What the console must show for 8-bit program text, written out apart from
// the product's own conversion: each line feed as CR LF, each byte of 0x80 and
// above as U+2591, and nothing from a zero byte on.
#pragma once

#include <string>
#include <string_view>

namespace rt {

inline std::u16string ExpectedConsoleText(std::string_view Bytes) {
  std::u16string Text;
  Text.reserve(2 * Bytes.size());
  for (char Byte : Bytes) {
    if (Byte == 0) break;
    if (static_cast<unsigned char>(Byte) >= 0x80) {
      Text += u'\u2591';
    } else {
      if (Byte == '\n') Text += u'\r';
      Text += char16_t(Byte);
    }
  }
  return Text;
}

}  // namespace rt
