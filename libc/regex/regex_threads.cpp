#include "libc/regex/regex_threads.h"

#include "libc/string/memory_copy.h"
#include "libc/string/memory_search.h"

namespace rt::regex_internal {

namespace {

// What both passes share: the closure's stack and the generation mark of
// every instruction reached at the current position.
struct walker {
  const program& p;
  const subject_view& subject;
  uint32_t* seen;
  uint32_t generation = 0;

  void next_generation() {
    if (++generation != 0) return;
    rt::memset(seen, 0, p.length * sizeof(uint32_t));
    generation = 1;
  }
  bool first_visit(uint32_t pc) {
    if (seen[pc] == generation) return false;
    seen[pc] = generation;
    return true;
  }
  bool holds(int32_t kind, size_t position) const {
    return assertion_holds(p, kind, subject.text, position, subject.length, subject.eflags);
  }
};

// The first pass: each thread knows only where it started.
struct scan : walker {
  uint32_t* stack;
  uint32_t* pcs[2];
  size_t* starts[2];
  size_t count[2] = {0, 0};
  bool found = false;
  size_t best_start = 0;
  size_t best_end = 0;

  void record(size_t start, size_t position) {
    if (found && (start > best_start || (start == best_start && position <= best_end))) return;
    found = true;
    best_start = start;
    best_end = position;
  }
  void add(int list, uint32_t pc, size_t start, size_t position);
};

// Every instruction reachable from pc without consuming a character: the
// consuming ones join the list, a match is recorded.
void scan::add(int list, uint32_t first, size_t start, size_t position) {
  size_t depth = 0;
  stack[depth++] = first;
  while (depth > 0) {
    const uint32_t pc = stack[--depth];
    if (!first_visit(pc)) continue;
    const instruction& in = p.code[pc];
    switch (in.kind) {
      case op::split: stack[depth++] = pc + in.b; stack[depth++] = pc + in.a; break;
      case op::jump: stack[depth++] = pc + in.a; break;
      case op::mark: case op::save: stack[depth++] = pc + 1; break;
      case op::loop_back:
        stack[depth++] = pc + 1;
        if (seen[pc + in.b] != generation) stack[depth++] = pc + in.b;
        break;
      case op::assertion:
        if (holds(in.a, position)) stack[depth++] = pc + 1;
        break;
      case op::match: record(start, position); break;
      default:
        pcs[list][count[list]] = pc;
        starts[list][count[list]++] = start;
        break;
    }
  }
}

// The leftmost-longest match: threads are kept in the order of their starts,
// so the first to reach an instruction is the one that started first.
// With no thread alive, a program that begins with an ASCII character can
// start only where that character stands: the position of the next one, or
// the subject's length when there is none.
size_t next_start(const scan& s, size_t position) {
  const instruction& first = s.p.code[0];
  if (first.kind != op::character || first.a >= 0x80) return position;
  const void* found = rt::memchr(s.subject.text + position, first.a, s.subject.length - position);
  return found == nullptr ? s.subject.length : size_t(static_cast<const unsigned char*>(found) - s.subject.text);
}

void run_scan(scan& s) {
  int current = 0;
  size_t position = 0;
  s.next_generation();
  for (;;) {
    if (!s.found && s.count[current] == 0 && position < s.subject.length) {
      const size_t start = next_start(s, position);
      if (start == s.subject.length) return;
      if (start != position) s.next_generation();
      position = start;
    }
    if (!s.found) s.add(current, 0, position, position);
    if (position == s.subject.length || (s.found && s.count[current] == 0)) return;
    size_t step = 0;
    const uint32_t c = decode_character(s.subject.text + position,
                                        s.subject.text + s.subject.length, s.p.utf8, &step);
    const int next = 1 - current;
    s.count[next] = 0;
    s.next_generation();
    for (size_t index = 0; index < s.count[current]; ++index) {
      const uint32_t pc = s.pcs[current][index];
      if (s.found && s.starts[current][index] > s.best_start) break;
      if (accepts(s.p, s.p.code[pc], c)) s.add(next, pc + 1, s.starts[current][index], position + step);
    }
    current = next;
    position += step;
  }
}

// The second pass: each thread carries the offsets of the groups asked for
// (slots of them), written by save instructions on the way and put back by
// the closure's stack as it unwinds.
struct follow : walker {
  struct entry {
    uint32_t pc;
    int32_t slot;  // -1: reach pc; otherwise put old back into the slot
    regoff_t old;
  };
  entry* stack;
  regoff_t* work;
  uint32_t* pcs[2];
  regoff_t* offsets[2];
  size_t count[2] = {0, 0};
  size_t slots = 0;
  size_t end = 0;
  bool done = false;

  void keep(int list, uint32_t pc) {
    pcs[list][count[list]] = pc;
    rt::memcpy(offsets[list] + count[list]++ * slots, work, slots * sizeof(regoff_t));
  }
  void save(size_t& depth, const instruction& in, uint32_t pc, size_t position) {
    if (size_t(in.a) < slots) {
      stack[depth++] = {0, in.a, work[in.a]};
      work[in.a] = regoff_t(position);
    }
    stack[depth++] = {pc + 1, -1, 0};
  }
  void add(int list, uint32_t pc, size_t position);
};

// As scan::add, in the expression's order: the first thread to reach the
// match at the end is the path whose offsets are reported.
void follow::add(int list, uint32_t first, size_t position) {
  size_t depth = 0;
  stack[depth++] = {first, -1, 0};
  while (depth > 0 && !done) {
    const entry e = stack[--depth];
    if (e.slot >= 0) {
      work[e.slot] = e.old;
      continue;
    }
    const uint32_t pc = e.pc;
    if (!first_visit(pc)) continue;
    const instruction& in = p.code[pc];
    switch (in.kind) {
      case op::split: stack[depth++] = {pc + in.b, -1, 0}; stack[depth++] = {pc + in.a, -1, 0}; break;
      case op::jump: stack[depth++] = {pc + in.a, -1, 0}; break;
      case op::mark: stack[depth++] = {pc + 1, -1, 0}; break;
      case op::save: save(depth, in, pc, position); break;
      case op::loop_back:
        stack[depth++] = {pc + 1, -1, 0};
        if (seen[pc + in.b] != generation) stack[depth++] = {pc + in.b, -1, 0};
        break;
      case op::assertion:
        if (holds(in.a, position)) stack[depth++] = {pc + 1, -1, 0};
        break;
      case op::match: done = position == end; break;
      default: keep(list, pc); break;
    }
  }
}

void run_follow(follow& f, size_t start) {
  int current = 0;
  size_t position = start;
  f.next_generation();
  f.add(current, 0, position);
  while (!f.done && position < f.end) {
    size_t step = 0;
    const uint32_t c = decode_character(f.subject.text + position,
                                        f.subject.text + f.subject.length, f.p.utf8, &step);
    const int next = 1 - current;
    f.count[next] = 0;
    f.next_generation();
    for (size_t index = 0; index < f.count[current] && !f.done; ++index) {
      const uint32_t pc = f.pcs[current][index];
      if (!accepts(f.p, f.p.code[pc], c)) continue;
      rt::memcpy(f.work, f.offsets[current] + index * f.slots, f.slots * sizeof(regoff_t));
      f.add(next, pc + 1, position + step);
    }
    current = next;
    position += step;
  }
}

// One block for a pass's arrays, carved in order, each part aligned to 16.
constexpr size_t part(size_t bytes) { return (bytes + 15) / 16 * 16; }

struct carver {
  unsigned char* next;
  template <typename T>
  T* take(size_t count) {
    T* taken = reinterpret_cast<T*>(next);
    next += part(count * sizeof(T));
    return taken;
  }
};

bool scan_match(const program& p, const subject_view& subject, size_t* start, size_t* end,
                int* error) {
  const size_t n = p.length;
  const size_t bytes = part(n * 4) * 3 + part(n * sizeof(size_t)) * 2 + part((2 * n + 2) * 4);
  void* block = allocate(bytes);
  if (block == nullptr) {
    *error = REG_ESPACE;
    return false;
  }
  carver parts{static_cast<unsigned char*>(block)};
  scan s{{p, subject, parts.take<uint32_t>(n)}, parts.take<uint32_t>(2 * n + 2),
         {parts.take<uint32_t>(n), parts.take<uint32_t>(n)},
         {parts.take<size_t>(n), parts.take<size_t>(n)}};
  rt::memset(s.seen, 0, n * sizeof(uint32_t));
  run_scan(s);
  release_block(block);
  *start = s.best_start;
  *end = s.best_end;
  return s.found;
}

// The offsets of the first count groups on the first path from start to end.
int follow_match(const program& p, const subject_view& subject, size_t start, size_t end,
                 size_t count, regoff_t* result) {
  const size_t n = p.length;
  const size_t slots = 2 * count;
  // The program is at most RegexProgramLimit long and count at most its groups.
  if (slots > size_t(-1) / 4 / sizeof(regoff_t) / (n + 1)) return REG_ESPACE;
  const size_t bytes = part(n * 4) * 3 + part((3 * n + 3) * sizeof(follow::entry)) +
                       part(slots * sizeof(regoff_t)) + part(n * slots * sizeof(regoff_t)) * 2;
  void* block = allocate(bytes);
  if (block == nullptr) return REG_ESPACE;
  carver parts{static_cast<unsigned char*>(block)};
  follow f{{p, subject, parts.take<uint32_t>(n)}, parts.take<follow::entry>(3 * n + 3),
           parts.take<regoff_t>(slots), {parts.take<uint32_t>(n), parts.take<uint32_t>(n)},
           {parts.take<regoff_t>(n * slots), parts.take<regoff_t>(n * slots)}};
  f.slots = slots;
  f.end = end;
  rt::memset(f.seen, 0, n * sizeof(uint32_t));
  for (size_t slot = 0; slot < slots; ++slot) f.work[slot] = -1;
  f.work[0] = regoff_t(start);
  run_follow(f, start);
  rt::memcpy(result, f.work, slots * sizeof(regoff_t));
  release_block(block);
  result[1] = regoff_t(end);
  return f.done ? 0 : REG_ESPACE;
}

}  // namespace

bool accepts(const program& p, const instruction& in, uint32_t c) {
  switch (in.kind) {
    case op::character: return c == uint32_t(in.a);
    case op::character_folded: return fold_case(c) == uint32_t(in.a);
    case op::any: return c != '\n' || !p.newline;
    case op::set: return set_contains(p, p.sets[in.a], c);
    default: return false;
  }
}

}  // namespace rt::regex_internal

namespace rt::regex_internal {

int match_with_threads(const program& p, const subject_view& subject, size_t count,
                       regmatch_t* pmatch) {
  size_t start = 0;
  size_t end = 0;
  int error = REG_NOMATCH;
  if (!scan_match(p, subject, &start, &end, &error)) return error;
  if (count == 0) return 0;
  pmatch[0] = {regoff_t(start), regoff_t(end)};
  if (count == 1) return 0;
  const size_t bytes = 2 * count * sizeof(regoff_t);
  auto* offsets = static_cast<regoff_t*>(allocate(bytes));
  if (offsets == nullptr) return REG_ESPACE;
  error = follow_match(p, subject, start, end, count, offsets);
  for (size_t group = 0; group < count && error == 0; ++group) {
    pmatch[group] = {offsets[2 * group], offsets[2 * group + 1]};
    if (pmatch[group].rm_eo < 0) pmatch[group] = {-1, -1};
  }
  release_block(offsets);
  return error;
}

}  // namespace rt::regex_internal
