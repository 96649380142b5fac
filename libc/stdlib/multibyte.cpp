// A negative wchar_t (signed on some hosts) converts to a value above U+10FFFF,
// which has no encoding. Failures give -1 (size_t(-1) for the string forms)
// and set EILSEQ.
#include "libc/stdlib/multibyte.h"

#include "libc/errno.h"
#include "libc/locale/locale.h"

namespace rt {
namespace {

constexpr char32_t Unicode = 0x10FFFF;
constexpr char32_t WideMax = __WCHAR_MAX__ < Unicode ? char32_t(__WCHAR_MAX__) : Unicode;

// What a lead byte starts (RFC 3629's table): the length, and the range of
// the second byte, which rules out overlong forms, surrogates and values past
// U+10FFFF; count 0 for a byte that starts nothing.
struct lead_rule {
  int count;
  unsigned char low, high;
};

constexpr lead_rule rule_of(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// The bytes of the character at text (at most length), its value through
// character: 0 for the terminator, -1 for an invalid sequence, -2 for a valid
// start cut short by length.
int decode(const unsigned char* text, size_t length, char32_t& character) {
  if (length == 0) return -2;
  const unsigned char lead = text[0];
  if (!locale_is_utf8() || lead < 0x80) {
    character = lead;
    return lead != 0 ? 1 : 0;
  }
  const lead_rule rule = rule_of(lead);
  if (rule.count == 0) return -1;
  char32_t value = lead & (0x7F >> rule.count);
  for (int index = 1; index < rule.count; ++index) {
    if (size_t(index) == length) return -2;
    if ((text[index] & 0xC0) != 0x80) return -1;
    value = value << 6 | (text[index] & 0x3F);
  }
  // The second byte's range only once the character is whole, so that a
  // start cut short is incomplete rather than invalid, as glibc sees it.
  if (text[1] < rule.low || text[1] > rule.high || value > WideMax) return -1;
  character = value;
  return rule.count;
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
    // A character cut short by length is no character, but no bad sequence
    // either: errno stays, as glibc leaves it.
    if (count == -1) errno = EILSEQ;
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
