/*
 * Decodes characters, tests them against sets and assertions, and hands out the memory that the
 * compiler and the matchers use. The compiler and the matchers read through the same decoder, so a
 * pattern character and a subject character compare as plain numbers. Allocation goes through
 * reallocate and freeing through release_block, which keeps the live count and the test countdown
 * in step.
 */
#include "libc/regex/regex_program.h"

#include "base/utf8.h"
#include "libc/regex/regex.h"
#include "libc/stdlib/malloc.h"

namespace rt::regex_internal {

namespace {

constinit size_t allocations_until_failure = 0;
constinit size_t live_blocks = 0;

// A countdown of 2 lets one allocation pass and fails the second; it then rests at 0, which means
// off.
bool allocation_fails() {
  if (allocations_until_failure == 0) return false;
  return --allocations_until_failure == 0;
}

bool is_word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

uint32_t decode_character(const unsigned char* text, const unsigned char* end, bool utf8,
                          size_t* length) {
  *length = 1;
  const unsigned char lead = text[0];
  if (!utf8 || lead < 0x80) return lead;
  Utf8State state = 0;
  for (const unsigned char* at = text; at < end; ++at) {
    const UINT32 c = Utf8Decode(&state, *at);
    if (c == Utf8Pending) continue;
    if (c == Utf8Invalid || c == Utf8Broken) break;
    *length = size_t(at - text) + 1;
    return c;
  }
  // Reached for an invalid sequence and for one cut off by end. The length stays 1, so E2 82 at
  // the end gives 0x1100E2 and the next call starts at 82.
  return StrayByteBase + lead;
}

uint32_t fold_case(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool set_contains(const program& p, const char_set& set, uint32_t c) {
  if (c == '\n' && set.negated && p.newline && !set.escape) return false;
  bool member = false;
  if (c < 256) {
    member = (set.bits[c / 32] >> (c % 32) & 1) != 0;
  } else {
    for (uint32_t index = 0; index < set.range_count && !member; ++index) {
      const char_range& range = p.ranges[set.first_range + index];
      member = c >= range.low && c <= range.high;
    }
  }
  // Negation flips the result, so "[^a]" takes a stray byte, which no bitmap covers.
  return member != set.negated;
}

bool assertion_holds(const program& p, int32_t kind, const unsigned char* subject, size_t position,
                     size_t length, int eflags) {
  // Both edges of the subject count as non-word, which also keeps the reads in bounds.
  const bool before_word = position > 0 && is_word_byte(subject[position - 1]);
  const bool after_word = position < length && is_word_byte(subject[position]);
  switch (kind) {
    case LineStart:
      if (position == 0) return (eflags & REG_NOTBOL) == 0;
      return p.newline && subject[position - 1] == '\n';
    case LineEnd:
      if (position == length) return (eflags & REG_NOTEOL) == 0;
      return p.newline && subject[position] == '\n';
    case WordBoundary: return before_word != after_word;
    case NotWordBoundary: return before_word == after_word;
    case WordStart: return !before_word && after_word;
    case WordEnd: return before_word && !after_word;
    case SubjectStart: return position == 0;
    default: return position == length;
  }
}

void* allocate(size_t size) { return reallocate(nullptr, size); }

void* reallocate(void* block, size_t size) {
  void* result = allocation_fails() ? nullptr : rt::realloc(block, size);
  // Growing a block leaves the count alone. After a failure the old block is still live and the
  // caller's to release.
  if (block == nullptr && result != nullptr) ++live_blocks;
  return result;
}

void release_block(void* block) {
  if (block == nullptr) return;
  --live_blocks;
  rt::free(block);
}

void fail_allocation_for_testing(size_t nth) { allocations_until_failure = nth; }

size_t live_blocks_for_testing() { return live_blocks; }

void free_program(program* p) {
  if (p == nullptr) return;
  release_block(p->code);
  release_block(p->sets);
  release_block(p->ranges);
  release_block(p);
}

}  // namespace rt::regex_internal
