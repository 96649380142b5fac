#include "libc/regex/regex_compile.h"

#include "libc/regex/regex.h"
#include "libc/regex/regex_brackets.h"
#include "libc/regex/regex_code.h"
#include "libc/string/string_length.h"

namespace rt::regex_internal {

namespace {

// An open group, or the whole expression (group 0, which has no save code).
struct frame {
  size_t group;
  size_t start;        // the group's opening save
  size_t alternative;  // where its current alternative begins
  ptrdiff_t exits;     // the last alternative's jump to the group's end (chained through a), or -1
  uint32_t closed_before;  // the groups closed when it opened
  uint32_t closed_within;  // those its earlier alternatives closed
  bool empty_alternative;  // one of its alternatives before the last holds nothing
};

struct compiler {
  code_builder out;
  growable<frame> frames;
  const unsigned char* at;
  const unsigned char* end;
  bool extended;
  bool icase;
  size_t groups = 0;
  uint32_t closed = 0;      // groups 1-9 whose end was read, for back-references
  ptrdiff_t atom = -1;      // where the atom a repetition would take begins; -1: none
  bool repeated = false;    // the last item was a repetition
  bool alternative_start = true;
};

void set_atom(compiler& c, size_t start) {
  c.atom = ptrdiff_t(start);
  c.repeated = false;
  c.alternative_start = false;
}

void not_an_atom(compiler& c) {
  c.atom = -1;
  c.repeated = false;
  c.alternative_start = false;
}

void literal(compiler& c, const unsigned char* text) {
  size_t length = 0;
  const uint32_t ch = decode_character(text, c.end, c.out.utf8, &length);
  c.at = text + length;
  const size_t start = c.out.code.length;
  if (c.icase && fold_case(ch) >= 'a' && fold_case(ch) <= 'z') {
    emit(c.out, op::character_folded, int32_t(fold_case(ch)));
  } else {
    emit(c.out, op::character, int32_t(ch));
  }
  set_atom(c, start);
}

void simple_atom(compiler& c, op kind, int32_t a) {
  const size_t start = c.out.code.length;
  emit(c.out, kind, a);
  set_atom(c, start);
}

void anchor(compiler& c, int32_t kind) {
  emit(c.out, op::assertion, kind);
  not_an_atom(c);
}

void open_group(compiler& c) {
  const size_t group = ++c.groups;
  const size_t start = c.out.code.length;
  emit(c.out, op::save, int32_t(2 * group));
  if (!push(c.frames, frame{group, start, start + 1, -1, c.closed, 0, false})) c.out.error = REG_ESPACE;
  c.atom = -1;
  c.repeated = false;
  c.alternative_start = true;
}

// The jumps of a group's alternatives lead to its end. An alternative that
// holds nothing is tried after all the others, as glibc does.
void close_alternatives(compiler& c, const frame& f) {
  const size_t end = c.out.code.length;
  for (ptrdiff_t index = f.exits; index >= 0;) {
    const ptrdiff_t next = c.out.code.data[index].a;
    c.out.code.data[index].a = int32_t(ptrdiff_t(end) - index);
    index = next;
  }
  const size_t first = f.group == 0 ? 0 : f.start + 1;
  if (!f.empty_alternative || end == f.alternative || !insert(c.out, first, 1)) return;
  c.out.code.data[first] = {op::split, 1, int32_t(c.out.code.length - first)};
}

void close_group(compiler& c) {
  const frame f = c.frames.data[--c.frames.length];
  close_alternatives(c, f);
  emit(c.out, op::save, int32_t(2 * f.group + 1));
  c.closed |= f.closed_within;
  if (f.group < 32) c.closed |= uint32_t(1) << f.group;
  set_atom(c, f.start);
}

// '|': the alternative so far is tried first, then what follows. A
// back-reference may name a group of an earlier alternative only once the
// whole group of alternatives is closed.
void alternative(compiler& c) {
  frame& f = c.frames.data[c.frames.length - 1];
  f.closed_within |= c.closed;
  c.closed = f.closed_before;
  c.atom = -1;
  c.repeated = false;
  c.alternative_start = true;
  if (f.alternative == c.out.code.length) {
    f.empty_alternative = true;
    return;
  }
  if (!insert(c.out, f.alternative, 1)) return;
  const size_t jump = c.out.code.length;
  c.out.code.data[f.alternative] = {op::split, 1, int32_t(jump + 1 - f.alternative)};
  emit(c.out, op::jump, int32_t(f.exits));
  f.exits = ptrdiff_t(jump);
  f.alternative = jump + 1;
}

// A basic expression refuses '*' and "\{" after another repetition, but
// takes "\+" and "\?" there.
void repetition(compiler& c, int min, int max, bool stacks = false) {
  if (c.atom < 0 || (!c.extended && c.repeated && !stacks)) {
    c.out.error = REG_BADRPT;
    return;
  }
  repeat_code(c.out, size_t(c.atom), min, max);
  c.repeated = true;
}

bool at_interval_close(const compiler& c) {
  if (c.extended) return *c.at == '}';
  return c.end - c.at >= 2 && c.at[0] == '\\' && c.at[1] == '}';
}

// The length of a comma at c.at: glibc takes "\," for one too.
size_t comma(const compiler& c) {
  if (c.at < c.end && *c.at == ',') return 1;
  return c.end - c.at >= 2 && c.at[0] == '\\' && c.at[1] == ',' ? 2 : 0;
}

// A count of an interval, up to a ',' or its closing
// brace or the pattern's end: *digits says whether it had any, *bad whether
// anything else stood there.
int count(compiler& c, bool* digits, bool* bad) {
  int value = 0;
  *digits = false;
  *bad = false;
  while (c.at < c.end && comma(c) == 0 && !at_interval_close(c)) {
    unsigned char ch = *c.at++;
    // A backslash takes the character after it along: "\}" ends no
    // extended interval, and only "\0" of the escapes is a digit ("\1" to
    // "\9" are back-references), as glibc reads them.
    if (ch == '\\' && c.at < c.end) {
      ch = *c.at++;
      if (ch != '0') ch = 'x';
    }
    if (ch < '0' || ch > '9') {
      *bad = true;
      continue;
    }
    if (value <= RE_DUP_MAX) value = value * 10 + (ch - '0');
    *digits = true;
  }
  return value;
}

// "{m}", "{m,}", "{m,n}" or "{,n}" after its '{' (or "\{"): the bounds, or
// the error as glibc finds it: an unmatched brace where the pattern ends
// first, else bad content.
int interval(compiler& c, int* min, int* max) {
  bool digits = false;
  bool bad = false;
  *min = count(c, &digits, &bad);
  *max = *min;
  if (c.at >= c.end) return REG_EBRACE;
  if (comma(c) != 0) {
    if (bad) return REG_BADBR;
    c.at += comma(c);
    *max = count(c, &digits, &bad);
    if (c.at >= c.end) return REG_EBRACE;
    if (comma(c) != 0) return REG_BADBR;
    if (!digits) *max = -1;
  } else if (!digits) {
    bad = true;
  }
  c.at += c.extended ? 1 : 2;
  if (bad) return REG_BADBR;
  if (*min > RE_DUP_MAX || *max > RE_DUP_MAX) return REG_ESIZE;
  if (*max >= 0 && *max < *min) return REG_BADBR;
  return 0;
}

void counted(compiler& c) {
  if (c.atom < 0 || (!c.extended && c.repeated)) {
    c.out.error = REG_BADRPT;
    return;
  }
  int min = 0;
  int max = 0;
  const int error = interval(c, &min, &max);
  if (error != 0) {
    c.out.error = error;
    return;
  }
  repetition(c, min, max, true);
}

void backref(compiler& c, unsigned group) {
  if (group > c.groups || (c.closed >> group & 1) == 0) {
    c.out.error = REG_ESUBREG;
    return;
  }
  c.out.backrefs = true;
  simple_atom(c, op::backref, int32_t(group));
}

void bracket(compiler& c) {
  const size_t start = c.out.code.length;
  const int error = compile_bracket(c.out, &c.at, c.end, c.icase);
  if (error != 0) {
    c.out.error = error;
    return;
  }
  set_atom(c, start);
}

// "\w" "\W" "\s" "\S" and the word and subject edges; false for others.
bool gnu_escape(compiler& c, unsigned char e) {
  switch (e) {
    case 'w': case 'W': case 's': case 'S': {
      const size_t start = c.out.code.length;
      if (compile_class_escape(c.out, e, c.icase) == 0) set_atom(c, start);
      return true;
    }
    case 'b': anchor(c, WordBoundary); return true;
    case 'B': anchor(c, NotWordBoundary); return true;
    case '<': anchor(c, WordStart); return true;
    case '>': anchor(c, WordEnd); return true;
    case '`': anchor(c, SubjectStart); return true;
    case '\'': anchor(c, SubjectEnd); return true;
    default: return false;
  }
}

// The operators a basic expression writes with a backslash; false for others.
bool basic_escape(compiler& c, unsigned char e) {
  switch (e) {
    case '(': open_group(c); return true;
    case ')':
      if (c.frames.length <= 1) c.out.error = REG_EPAREN;
      else close_group(c);
      return true;
    case '|': alternative(c); return true;
    case '{': counted(c); return true;
    case '+': case '?':
      if (c.atom < 0) return false;
      repetition(c, e == '+' ? 1 : 0, e == '+' ? -1 : 1, true);
      return true;
    default: return false;
  }
}

void escape(compiler& c) {
  if (c.at >= c.end) {
    c.out.error = REG_EESCAPE;
    return;
  }
  const unsigned char* text = c.at++;
  const unsigned char e = *text;
  if (!c.extended && basic_escape(c, e)) return;
  if (e >= '1' && e <= '9') {
    backref(c, unsigned(e - '0'));
  } else if (!gnu_escape(c, e)) {
    literal(c, text);
  }
}

// In a basic expression '$' is an anchor only at the end of the expression,
// a group or an alternative.
bool at_basic_end(const compiler& c) {
  if (c.at == c.end) return true;
  return c.end - c.at >= 2 && c.at[0] == '\\' && (c.at[1] == ')' || c.at[1] == '|');
}

bool basic_operator(compiler& c, unsigned char ch) {
  switch (ch) {
    case '*':
      if (c.atom < 0) return false;
      repetition(c, 0, -1);
      return true;
    case '^':
      if (!c.alternative_start) return false;
      anchor(c, LineStart);
      return true;
    case '$':
      if (!at_basic_end(c)) return false;
      anchor(c, LineEnd);
      return true;
    default: return false;
  }
}

bool extended_operator(compiler& c, unsigned char ch) {
  switch (ch) {
    case '(': open_group(c); return true;
    case ')':
      if (c.frames.length <= 1) return false;
      close_group(c);
      return true;
    case '|': alternative(c); return true;
    case '*': repetition(c, 0, -1); return true;
    case '+': repetition(c, 1, -1); return true;
    case '?': repetition(c, 0, 1); return true;
    case '{': counted(c); return true;
    case '^': anchor(c, LineStart); return true;
    case '$': anchor(c, LineEnd); return true;
    default: return false;
  }
}

void item(compiler& c) {
  const unsigned char* text = c.at++;
  const unsigned char ch = *text;
  if (ch == '\\') return escape(c);
  if (c.extended ? extended_operator(c, ch) : basic_operator(c, ch)) return;
  if (ch == '.') return simple_atom(c, op::any, 0);
  if (ch == '[') return bracket(c);
  literal(c, text);
}

// The program that holds what the compiler built; null without memory.
program* finish(compiler& c) {
  auto* p = static_cast<program*>(allocate(sizeof(program)));
  if (p == nullptr) return nullptr;
  *p = {c.out.code.data, c.out.code.length, c.out.sets.data, c.out.sets.length,
        c.out.ranges.data, c.out.ranges.length, c.groups, c.out.marks, c.out.utf8,
        false, false, c.icase, c.out.backrefs};
  return p;
}

}  // namespace

int compile_program(const char* pattern, int cflags, bool utf8, program** result) {
  compiler c;
  c.out.utf8 = utf8;
  c.at = reinterpret_cast<const unsigned char*>(pattern);
  c.end = c.at + rt::strlen(pattern);
  c.extended = (cflags & REG_EXTENDED) != 0;
  c.icase = (cflags & REG_ICASE) != 0;
  if (!push(c.frames, frame{0, 0, 0, -1, 0, 0, false})) c.out.error = REG_ESPACE;
  while (c.out.error == 0 && c.at < c.end) item(c);
  if (c.out.error == 0 && c.frames.length > 1) c.out.error = REG_EPAREN;
  if (c.out.error == 0) close_alternatives(c, c.frames.data[0]);
  emit(c.out, op::match, 0);
  program* p = c.out.error == 0 ? finish(c) : nullptr;
  release_block(c.frames.data);
  if (p == nullptr) {
    const int error = c.out.error != 0 ? c.out.error : REG_ESPACE;
    release(c.out);
    return error;
  }
  p->newline = (cflags & REG_NEWLINE) != 0;
  p->nosub = (cflags & REG_NOSUB) != 0;
  *result = p;
  return 0;
}

}  // namespace rt::regex_internal
