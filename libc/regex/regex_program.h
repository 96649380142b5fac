// A compiled regular expression: the instructions that regcomp writes and
// regexec runs, and the character tests both share (libc/regex/regex_program.cpp).
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace rt::regex_internal {

// Jump targets are relative to the instruction that holds them, so that code
// moves and copies as a block while the expression is compiled.
enum class op : uint8_t {
  character,         // a: the character
  character_folded,  // a: the character in lower case, compared with the subject's
  any,               // every character but a newline under REG_NEWLINE
  set,               // a: the bracket expression's index
  split,             // to +a, then to +b
  jump,              // to +a
  mark,              // a: the mark slot that keeps where this iteration began
  loop_back,         // a: the iteration's mark slot; to +b (another iteration), then onwards
  save,              // a: the offset slot (2n: start of group n, 2n+1: its end)
  assertion,         // a: the assertion
  backref,           // a: the group
  match,
};

enum assertion_kind : int32_t {
  LineStart,
  LineEnd,
  WordBoundary,
  NotWordBoundary,
  WordStart,
  WordEnd,
  SubjectStart,
  SubjectEnd,
};

struct instruction {
  op kind;
  int32_t a;
  int32_t b;
};

// Code points (or bytes in "C") below 256 by bitmap, the rest by ranges.
struct char_set {
  uint32_t bits[8];
  uint32_t first_range;
  uint32_t range_count;
  bool negated;
  bool escape;  // "\W" or "\S", which take a newline even under REG_NEWLINE
};

struct char_range {
  uint32_t low;
  uint32_t high;
};

struct program {
  instruction* code;
  size_t length;
  char_set* sets;
  size_t set_count;
  char_range* ranges;
  size_t range_count;
  size_t groups;  // re_nsub
  size_t marks;
  bool utf8;
  bool newline;   // REG_NEWLINE
  bool nosub;     // REG_NOSUB
  bool icase;     // REG_ICASE, for back-references
  bool backrefs;  // needs the backtracking search
};

// A byte that begins no UTF-8 character is a character of its own, apart
// from every code point.
inline constexpr uint32_t StrayByteBase = 0x110000;

// The character at text (before end; end > text) and its length in bytes.
uint32_t decode_character(const unsigned char* text, const unsigned char* end, bool utf8,
                          size_t* length);
// ASCII lower case.
uint32_t fold_case(uint32_t c);
bool set_contains(const program& p, const char_set& set, uint32_t c);
// Whether the assertion holds at offset position of a subject of length
// bytes, under regexec's eflags.
bool assertion_holds(const program& p, int32_t kind, const unsigned char* subject, size_t position,
                     size_t length, int eflags);
// Every block of the regex calls comes from here: rt::malloc and
// rt::realloc, but for a failure that a test has asked for.
void* allocate(size_t size);
void* reallocate(void* block, size_t size);
void release_block(void* block);
// Tests only: the nth allocation from now on fails (0: none does); the
// blocks allocated and not yet released.
void fail_allocation_for_testing(size_t nth);
size_t live_blocks_for_testing();

// Frees every part of p and p itself; null does nothing.
void free_program(program* p);

}  // namespace rt::regex_internal
