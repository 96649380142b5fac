#include "libc/regex/regex_brackets.h"

#include "libc/ctype/ctype.h"
#include "libc/regex/regex.h"

namespace rt::regex_internal {

namespace {

enum class element_kind { character, equivalence, character_class };

struct reader {
  code_builder& out;
  char_set set;
  const unsigned char* at;
  const unsigned char* end;
  bool icase;
};

uint32_t upper_case(uint32_t c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

void add_bit(char_set& set, uint32_t c) { set.bits[c / 32] |= uint32_t(1) << (c % 32); }

void add_range(reader& r, uint32_t low, uint32_t high) {
  for (uint32_t c = low; c <= high && c < 256; ++c) add_bit(r.set, c);
  if (high < 256) return;
  if (!push(r.out.ranges, char_range{low < 256 ? 256 : low, high})) {
    r.out.error = REG_ESPACE;
    return;
  }
  ++r.set.range_count;
}

// Under REG_ICASE glibc compares a character's upper case with a range's
// (upper-cased) ends, so a lower-case letter inside the range belongs only
// when its upper case does ("[z-{]" takes '_' and 'z' but not 'u'): the range
// leaves the lower-case letters as they were, and emit_set's folding gives
// each the case of its upper-case letter.
void add_range_of_upper_case(reader& r, uint32_t low, uint32_t high) {
  const uint32_t lower_before = r.set.bits['a' / 32];
  add_range(r, low, high);
  constexpr uint32_t LowerLetters = ((1u << 26) - 1) << ('a' % 32);
  r.set.bits['a' / 32] = (r.set.bits['a' / 32] & ~LowerLetters) | (lower_before & LowerLetters);
}

// The characters of the C locale's class (ASCII only: every byte beyond it,
// and under C.UTF-8 every character beyond it, is of no class).
void add_class(char_set& set, int (*test)(int)) {
  for (uint32_t c = 0; c < 128; ++c) {
    if (test(int(c)) != 0) add_bit(set, c);
  }
}

// Under C.UTF-8, glibc takes no character beyond ASCII as a collating
// element: not in "[.c.]" or "[=c=]", nor as the end of a range.
bool beyond_ascii(const reader& r, uint32_t c) { return r.out.utf8 && c >= 0x80; }

// "[:name:]", "[.c.]" or "[=c=]" at r.at (its '[' and delimiter read): the
// class into the set, or the single character into *c.
int bracketed(reader& r, unsigned char delimiter, uint32_t* c) {
  const unsigned char* name = r.at;
  const unsigned char* close = name;
  while (close + 1 < r.end && !(close[0] == delimiter && close[1] == ']')) ++close;
  const size_t length = size_t(close - name);
  // glibc reads a name of 32 bytes or more as a bracket left open.
  if (close + 1 >= r.end || length >= 32) return REG_EBRACK;
  r.at = close + 2;
  if (delimiter == ':') {
    const ctype_test test = ctype_class_named(reinterpret_cast<const char*>(name), length);
    if (test == nullptr) return REG_ECTYPE;
    add_class(r.set, test);
    return 0;
  }
  size_t used = 0;
  if (length == 0) return REG_ECOLLATE;
  *c = decode_character(name, close, r.out.utf8, &used);
  return used == length && !beyond_ascii(r, *c) ? 0 : REG_ECOLLATE;
}

int element(reader& r, element_kind* kind, uint32_t* c) {
  if (r.at + 1 < r.end && r.at[0] == '[' && (r.at[1] == ':' || r.at[1] == '.' || r.at[1] == '=')) {
    const unsigned char delimiter = r.at[1];
    r.at += 2;
    *kind = delimiter == ':' ? element_kind::character_class
            : delimiter == '=' ? element_kind::equivalence
                               : element_kind::character;
    return bracketed(r, delimiter, c);
  }
  size_t length = 0;
  *c = decode_character(r.at, r.end, r.out.utf8, &length);
  r.at += length;
  *kind = element_kind::character;
  return 0;
}

// A '-' here begins a range (one before the closing ']' is a character).
bool range_follows(const reader& r) { return r.end - r.at >= 2 && r.at[0] == '-' && r.at[1] != ']'; }

// After a range or a class a '-' may only come before the closing ']'.
bool dash_misplaced(const reader& r) { return r.at < r.end && r.at[0] == '-' && (r.end - r.at < 2 || r.at[1] != ']'); }

// One element, or a range, of the expression.
int term(reader& r) {
  element_kind kind;
  uint32_t low = 0;
  int error = element(r, &kind, &low);
  if (error != 0 || kind == element_kind::character_class) {
    return error == 0 && dash_misplaced(r) ? REG_ERANGE : error;
  }
  if (!range_follows(r)) {
    add_range(r, low, low);
    return 0;
  }
  if (kind != element_kind::character) return REG_ERANGE;
  ++r.at;
  uint32_t high = 0;
  if (r.at >= r.end) return REG_EBRACK;
  // A class or an equivalence class cannot end a range, whatever it names.
  const bool named = r.end - r.at >= 2 && r.at[0] == '[' && (r.at[1] == ':' || r.at[1] == '=');
  error = element(r, &kind, &high);
  if (error == REG_EBRACK || (error != 0 && !named)) return error;
  if (named) return REG_ERANGE;
  if (beyond_ascii(r, low) || beyond_ascii(r, high)) return REG_ECOLLATE;
  // Under REG_ICASE the ends are taken in upper case, as glibc takes them.
  if (r.icase) {
    low = upper_case(low);
    high = upper_case(high);
  }
  if (kind != element_kind::character || high < low) return REG_ERANGE;
  if (r.icase) {
    add_range_of_upper_case(r, low, high);
  } else {
    add_range(r, low, high);
  }
  return dash_misplaced(r) ? REG_ERANGE : 0;
}

// Both cases of every ASCII letter the set holds.
void fold_set(char_set& set) {
  for (uint32_t c = 'a'; c <= 'z'; ++c) {
    const uint32_t upper = c - ('a' - 'A');
    const bool either = (set.bits[c / 32] >> (c % 32) & 1) != 0 ||
                        (set.bits[upper / 32] >> (upper % 32) & 1) != 0;
    if (!either) continue;
    add_bit(set, c);
    add_bit(set, upper);
  }
}

int emit_set(code_builder& out, char_set& set, bool icase) {
  if (icase) fold_set(set);
  if (out.error == 0 && !push(out.sets, set)) out.error = REG_ESPACE;
  if (out.error != 0) return out.error;
  emit(out, op::set, int32_t(out.sets.length - 1));
  return out.error;
}

}  // namespace

int compile_bracket(code_builder& out, const unsigned char** at, const unsigned char* end,
                    bool icase) {
  // A '[' (or "[^") that ends the pattern is no bracket expression at all.
  if (*at == end || (**at == '^' && *at + 1 == end)) return REG_BADPAT;
  reader r{out, {}, *at, end, icase};
  r.set.first_range = uint32_t(out.ranges.length);
  if (r.at < r.end && *r.at == '^') {
    r.set.negated = true;
    ++r.at;
  }
  for (bool first = true;; first = false) {
    if (r.at >= r.end) return REG_EBRACK;
    if (*r.at == ']' && !first) break;
    const int error = term(r);
    if (error != 0) return error;
    if (out.error != 0) return out.error;
  }
  *at = r.at + 1;
  return emit_set(out, r.set, icase);
}

int compile_class_escape(code_builder& out, unsigned char escape, bool icase) {
  char_set set = {};
  set.first_range = uint32_t(out.ranges.length);
  if (escape == 'w' || escape == 'W') {
    add_class(set, isalnum);
    add_bit(set, '_');
  } else {
    add_class(set, isspace);
  }
  set.negated = escape == 'W' || escape == 'S';
  set.escape = true;
  return emit_set(out, set, icase);
}

}  // namespace rt::regex_internal
