// One parser for the four widths: white space, a sign, the base's prefix, then
// digits accumulated as an unsigned magnitude against the width's limit. Out of
// range gives the clamped value and ERANGE, a base other than 0 and 2..36 gives
// 0 and EINVAL, and no digits give 0 with *end at the text's start.
#include "libc/stdlib/strtol.h"

#include <limits.h>
#include <stdint.h>

#include "libc/ctype/ctype.h"
#include "libc/errno.h"

namespace rt {
namespace {

using magnitude = unsigned long long;

// Each byte's value as a digit, 36 for a byte that is no digit in any base.
struct digit_table {
  unsigned char values[256];
};

constexpr digit_table make_digit_table() {
  digit_table table = {};
  for (int byte = 0; byte < 256; ++byte) {
    const int letter = (byte | 0x20) - 'a';
    table.values[byte] = static_cast<unsigned char>(byte >= '0' && byte <= '9' ? byte - '0'
                                                    : letter >= 0 && letter < 26 ? letter + 10
                                                                                 : 36);
  }
  return table;
}

constexpr digit_table Digits = make_digit_table();

inline unsigned digit_value(unsigned char byte) { return Digits.values[byte]; }

// Where the digits start, with the base that a prefix or base 0 settles.
const unsigned char* skip_prefix(const unsigned char* cursor, int& base) {
  const bool hex_prefix = cursor[0] == '0' && (cursor[1] | 0x20) == 'x' && digit_value(cursor[2]) < 16;
  if ((base == 0 || base == 16) && hex_prefix) {
    base = 16;
    return cursor + 2;
  }
  if (base == 0) base = cursor[0] == '0' ? 8 : 10;
  return cursor;
}

// Up to 18 decimal digits from *cursor, in two runs of up to nine that fit
// 32 bits: on a 32-bit target that is one 64-bit multiply where the digit
// loop takes one per digit. Leaves *cursor on the first byte it did not take.
magnitude take_decimal(const unsigned char*& cursor) {
  constexpr uint32_t Scale[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  uint32_t high = 0;
  int count = 0;
  for (unsigned digit; count < 9 && (digit = unsigned(cursor[count]) - '0') < 10; ++count) high = high * 10 + digit;
  cursor += count;
  if (count < 9) return high;
  uint32_t low = 0;
  count = 0;
  for (unsigned digit; count < 9 && (digit = unsigned(cursor[count]) - '0') < 10; ++count) low = low * 10 + digit;
  cursor += count;
  return magnitude(high) * Scale[count] + low;
}

// Likewise up to 16 hexadecimal digits, in two runs of up to eight.
magnitude take_hex(const unsigned char*& cursor) {
  uint32_t high = 0;
  int count = 0;
  for (unsigned digit; count < 8 && (digit = digit_value(cursor[count])) < 16; ++count) high = high << 4 | digit;
  cursor += count;
  if (count < 8) return high;
  uint32_t low = 0;
  count = 0;
  for (unsigned digit; count < 8 && (digit = digit_value(cursor[count])) < 16; ++count) low = low << 4 | digit;
  cursor += count;
  return magnitude(high) << (4 * count) | low;
}

// The value (two's complement for a negative one) clamped to [-limit-1, limit]
// when is_signed, else to [0, limit] before a '-' negates it.
magnitude parse(const char* text, char** end, int base, magnitude limit, bool is_signed) {
  if (base < 0 || base == 1 || base > 36) {
    if (end != nullptr) *end = const_cast<char*>(text);  // no conversion
    errno = EINVAL;
    return 0;
  }
  const auto* cursor = reinterpret_cast<const unsigned char*>(text);
  while (is_space_byte(*cursor)) ++cursor;
  const bool negative = *cursor == '-';
  if (*cursor == '-' || *cursor == '+') ++cursor;
  cursor = skip_prefix(cursor, base);
  const unsigned char* const first = cursor;
  const magnitude ceiling = is_signed && negative ? limit + 1 : limit;
  magnitude value = base == 10 ? take_decimal(cursor) : base == 16 ? take_hex(cursor) : 0;
  bool overflow = false;
  // Up to Safe no digit of any base can carry the value past 64 bits; the
  // width's own limit is checked once, at the end.
  constexpr magnitude Safe = ~magnitude(0) / 36 - 1;
  for (unsigned digit; (digit = digit_value(*cursor)) < unsigned(base); ++cursor) {
    if (value <= Safe) {
      value = value * unsigned(base) + digit;
    } else {
      overflow = overflow || __builtin_mul_overflow(value, magnitude(base), &value) ||
                 __builtin_add_overflow(value, digit, &value);
    }
  }
  overflow = overflow || value > ceiling;
  if (end != nullptr) *end = const_cast<char*>(cursor == first ? text : reinterpret_cast<const char*>(cursor));
  if (overflow) {
    errno = ERANGE;
    return is_signed && negative ? magnitude(0) - ceiling : ceiling;
  }
  return negative ? magnitude(0) - value : value;
}

}  // namespace

long strtol(const char* __restrict text, char** __restrict end, int base) {
  return long(parse(text, end, base, LONG_MAX, true));
}

unsigned long strtoul(const char* __restrict text, char** __restrict end, int base) {
  return (unsigned long)parse(text, end, base, ULONG_MAX, false);
}

long long strtoll(const char* __restrict text, char** __restrict end, int base) {
  return (long long)parse(text, end, base, LLONG_MAX, true);
}

unsigned long long strtoull(const char* __restrict text, char** __restrict end, int base) {
  return parse(text, end, base, ULLONG_MAX, false);
}

int atoi(const char* text) { return int(strtol(text, nullptr, 10)); }
long atol(const char* text) { return strtol(text, nullptr, 10); }
long long atoll(const char* text) { return strtoll(text, nullptr, 10); }

}  // namespace rt
