// A negative wchar_t (signed on some hosts) converts to a value above U+10FFFF,
// which has no encoding. Failures give -1 (size_t(-1) for the string forms) and set EILSEQ; an
// incomplete character within the bytes given is an invalid one.
#include "libc/stdlib/multibyte.h"

#include "libc/include/errno.h"
#include "libc/locale/locale.h"

namespace rt {
namespace {

constexpr char32_t Unicode = 0x10FFFF;
constexpr char32_t WideMax = __WCHAR_MAX__ < Unicode ? char32_t(__WCHAR_MAX__) : Unicode;

// The bytes of the character at text (at most length), its value through
// character: 0 for the terminator, -1 for no valid character.
int decode(const unsigned char* text, size_t length, char32_t& character) {
  if (length == 0) return -1;
  const unsigned char lead = text[0];
  if (!locale_is_utf8() || lead < 0x80) {
    character = lead;
    return lead != 0 ? 1 : 0;
  }
  const int count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (count == 0 || size_t(count) > length) return -1;
  constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t value = lead & (0x7F >> count);
  for (int index = 1; index < count; ++index) {
    if ((text[index] & 0xC0) != 0x80) return -1;
    value = value << 6 | (text[index] & 0x3F);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value < Smallest[count] || surrogate || value > WideMax) return -1;
  character = value;
  return count;
}

// The bytes of character at text (room for 4), or -1 when it has no encoding.
int encode(char32_t character, unsigned char* text) {
  if (!locale_is_utf8() || character < 0x80) {
    if (character > 0xFF) return -1;
    text[0] = static_cast<unsigned char>(character);
    return 1;
  }
  if (character > Unicode || (character >= 0xD800 && character <= 0xDFFF)) return -1;
  const int count = character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
  constexpr unsigned char Leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (int index = count - 1; index > 0; --index, character >>= 6) {
    text[index] = static_cast<unsigned char>(0x80 | (character & 0x3F));
  }
  text[0] = static_cast<unsigned char>(Leads[count] | character);
  return count;
}

}  // namespace

size_t __mb_cur_max(void) { return locale_is_utf8() ? 4 : 1; }

int mblen(const char* text, size_t length) { return mbtowc(nullptr, text, length); }

int mbtowc(wchar_t* __restrict character, const char* __restrict text, size_t length) {
  if (text == nullptr) return 0;  // no shift states
  char32_t value = 0;
  const int count = decode(reinterpret_cast<const unsigned char*>(text), length, value);
  if (count < 0) {
    errno = EILSEQ;
    return -1;
  }
  if (character != nullptr) *character = wchar_t(value);
  return count;
}

int wctomb(char* text, wchar_t character) {
  if (text == nullptr) return 0;  // no shift states
  const int count = encode(char32_t(character), reinterpret_cast<unsigned char*>(text));
  if (count < 0) errno = EILSEQ;
  return count;
}

size_t mbstowcs(wchar_t* __restrict destination, const char* __restrict source, size_t length) {
  const auto* text = reinterpret_cast<const unsigned char*>(source);
  for (size_t stored = 0;; ++stored) {
    if (destination != nullptr && stored == length) return stored;
    char32_t value = 0;
    const int count = decode(text, 4, value);
    if (count < 0) {
      errno = EILSEQ;
      return size_t(-1);
    }
    if (destination != nullptr) destination[stored] = wchar_t(value);
    if (count == 0) return stored;
    text += count;
  }
}

size_t wcstombs(char* __restrict destination, const wchar_t* __restrict source, size_t length) {
  for (size_t stored = 0;; ++source) {
    unsigned char bytes[4];
    const int count = encode(char32_t(*source), bytes);
    if (count < 0) {
      errno = EILSEQ;
      return size_t(-1);
    }
    if (*source == 0) {
      if (destination != nullptr && stored < length) destination[stored] = 0;
      return stored;
    }
    if (destination != nullptr) {
      if (stored + size_t(count) > length) return stored;
      for (int index = 0; index < count; ++index) destination[stored + size_t(index)] = char(bytes[index]);
    }
    stored += size_t(count);
  }
}

}  // namespace rt
