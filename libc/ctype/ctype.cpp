// One table of class bits for the 128 ASCII codes, built at compile time; any
// other argument (EOF, 128..255, or a value no call should pass) has none.
#include "libc/ctype/ctype.h"

#include <stdint.h>

namespace rt {
namespace {

// Answers the class tests by masking a code's table entry with the bits that a test accepts; has
// does this and also guards the index. isspace and the two case mappings compare ranges instead
// and never read the table. ctype_class_named turns a class name into a pointer to one of these
// same tests.
enum : uint16_t {
  Upper = 1, Lower = 2, Digit = 4, Blank = 16, Control = 32, Punct = 64, Hex = 128, Print = 256,
};

constexpr uint16_t classes_of(int c) {
  uint16_t bits = 0;
  if (c >= 'A' && c <= 'Z') bits |= Upper;
  if (c >= 'a' && c <= 'z') bits |= Lower;
  if (c >= '0' && c <= '9') bits |= Digit | Hex;
  if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) bits |= Hex;
  if (c == ' ' || c == '\t') bits |= Blank;
  if (c < 0x20 || c == 0x7F) bits |= Control;
  if (c >= 0x20 && c < 0x7F) bits |= Print;
  // Must follow the letter and digit steps, since it takes the printable codes they left unmarked;
  // the space is kept out by the strict lower bound.
  if (c > 0x20 && c < 0x7F && (bits & (Upper | Lower | Digit)) == 0) bits |= Punct;
  return bits;
}

struct class_table {
  uint16_t bits[128];
};

constexpr class_table make_table() {
  class_table table = {};
  for (int c = 0; c < 128; ++c) table.bits[c] = classes_of(c);
  return table;
}

constexpr class_table Table = make_table();

// The cast turns a negative c into a huge value, so one comparison keeps EOF and codes from 128 up
// from indexing the table.
inline int has(int c, unsigned bits) { return (unsigned(c) < 128 && (Table.bits[c] & bits) != 0) ? 1 : 0; }

}  // namespace

int isalnum(int c) { return has(c, Upper | Lower | Digit); }
int isalpha(int c) { return has(c, Upper | Lower); }
int isblank(int c) { return has(c, Blank); }
int iscntrl(int c) { return has(c, Control); }
int isdigit(int c) { return has(c, Digit); }
int isgraph(int c) { return has(c, Upper | Lower | Digit | Punct); }
int islower(int c) { return has(c, Lower); }
int isprint(int c) { return has(c, Print); }
int ispunct(int c) { return has(c, Punct); }
int isspace(int c) { return is_space_byte(c) ? 1 : 0; }
int isupper(int c) { return has(c, Upper); }
int isxdigit(int c) { return has(c, Hex); }
// Anything but a capital comes back unchanged, EOF included.
int tolower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }
int toupper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

ctype_test ctype_class_named(const char* name, size_t length) {
  struct named_class {
    const char* name;
    ctype_test test;
  };
  static constexpr named_class Classes[] = {
      {"alnum", isalnum}, {"alpha", isalpha}, {"blank", isblank}, {"cntrl", iscntrl},
      {"digit", isdigit}, {"graph", isgraph}, {"lower", islower}, {"print", isprint},
      {"punct", ispunct}, {"space", isspace}, {"upper", isupper}, {"xdigit", isxdigit},
  };
  for (const named_class& entry : Classes) {
    size_t index = 0;
    while (index < length && entry.name[index] != 0 && entry.name[index] == name[index]) ++index;
    // Both must end together: "alph" with length 4 stops at the last 'a' of "alpha" and is
    // refused, as is length 0.
    if (index == length && entry.name[index] == 0) return entry.test;
  }
  return nullptr;
}

}  // namespace rt
