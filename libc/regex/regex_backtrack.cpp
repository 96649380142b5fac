/*
 * Tries each start in turn and walks the program depth first, following the preferred way and
 * stacking the other as a choice. Registers change in place; each write logs the old value, so
 * taking up a choice first rolls the log back to its length when the choice was made. A path that
 * matches is copied to best only if it is longer than the one kept. The first start with a match
 * ends the search, which makes the match the leftmost.
 */
#include "libc/regex/regex_backtrack.h"

#include "libc/regex/regex_code.h"
#include "libc/string/memory_copy.h"

namespace rt::regex_internal {

namespace {

// A path still to be tried: where to resume in the program and in the subject.
struct choice {
  uint32_t pc;
  uint32_t undo;  // the undo log's length when the choice was made
  size_t position;
};

struct undo_entry {
  uint32_t slot;
  regoff_t old;
};

// The registers are the groups' offsets (2n, 2n+1) and then the marks.
struct search {
  const program& p;
  const subject_view& subject;
  regoff_t* registers;
  regoff_t* best;
  size_t slots;  // the groups' offsets, the whole match's included
  growable<choice> choices;
  growable<undo_entry> log;
  // Counted over all starts together, not afresh for each.
  size_t steps = 0;
  bool found = false;
  bool complete = false;  // a match to the subject's end: none can be longer
  int error = 0;

  void set(size_t slot, size_t value) {
    // On a failed push the write still happens, but run sees the error before its next
    // instruction, and the whole search ends.
    if (!push(log, undo_entry{uint32_t(slot), registers[slot]})) error = REG_ESPACE;
    registers[slot] = regoff_t(value);
  }
  void branch(uint32_t pc, size_t position) {
    if (!push(choices, choice{pc, uint32_t(log.length), position})) error = REG_ESPACE;
  }
  void rollback(size_t length) {
    // Undone newest first, so a slot written twice since the choice ends with its oldest value:
    // after -1, 3, 5 it goes back to 3, then to -1.
    while (log.length > length) {
      const undo_entry& e = log.data[--log.length];
      registers[e.slot] = e.old;
    }
  }
  bool consume(const instruction& in, size_t* position) const;
  bool backref(int32_t group, size_t* position) const;
  void matched(size_t position);
  void run(uint32_t pc, size_t position);
};

bool search::consume(const instruction& in, size_t* position) const {
  if (*position >= subject.length) return false;
  size_t step = 0;
  const uint32_t c = decode_character(subject.text + *position, subject.text + subject.length,
                                      p.utf8, &step);
  if (!accepts(p, in, c)) return false;
  *position += step;
  return true;
}

bool search::backref(int32_t group, size_t* position) const {
  const regoff_t start = registers[2 * group];
  const regoff_t end = registers[2 * group + 1];
  // A group without a start fails the path, and so does one entered again past its old end, whose
  // new start is already saved but whose end is not.
  if (start < 0 || end < start) return false;
  const size_t length = size_t(end - start);
  if (length > subject.length - *position) return false;
  const unsigned char* a = subject.text + start;
  const unsigned char* b = subject.text + *position;
  for (size_t index = 0; index < length; ++index) {
    const bool same = p.icase ? fold_case(a[index]) == fold_case(b[index]) : a[index] == b[index];
    if (!same) return false;
  }
  *position += length;
  return true;
}

void search::matched(size_t position) {
  // An equal length does not replace the kept match, so the earlier path in the expression's order
  // wins the tie.
  if (found && regoff_t(position) <= best[1]) return;
  found = true;
  rt::memcpy(best, registers, slots * sizeof(regoff_t));
  // The end comes from the position, not from a register; the start was put in register 0 by
  // search_from.
  best[1] = regoff_t(position);
  complete = position == subject.length;
}

// One path from pc, until it fails or matches; its alternatives are left on
// the stack of choices.
void search::run(uint32_t pc, size_t position) {
  const size_t marks = slots;
  for (;;) {
    // Each instruction adds at most one choice and one log entry, so this limit also bounds both
    // stacks and keeps their lengths within uint32_t.
    if (++steps > RegexStepBudget) error = REG_ESPACE;
    if (error != 0) return;
    const instruction& in = p.code[pc];
    switch (in.kind) {
      // The choice resumes at b after the path through a has failed or matched; the stack gives
      // back the latest choice first.
      case op::split: branch(pc + in.b, position); pc += in.a; break;
      case op::jump: pc += in.a; break;
      case op::mark: set(marks + in.a, position); ++pc; break;
      case op::save: set(in.a, position); ++pc; break;
      case op::loop_back:
        // Nothing was consumed since the mark was set, so another round could repeat forever; the
        // path leaves the loop instead. Otherwise it goes round again, with leaving as the choice.
        if (registers[marks + in.a] == regoff_t(position)) {
          ++pc;
          break;
        }
        branch(pc + 1, position);
        pc += in.b;
        break;
      case op::assertion:
        if (!assertion_holds(p, in.a, subject.text, position, subject.length, subject.eflags)) return;
        ++pc;
        break;
      case op::backref:
        if (!backref(in.a, &position)) return;
        ++pc;
        break;
      case op::match: matched(position); return;
      default:
        if (!consume(in, &position)) return;
        ++pc;
        break;
    }
  }
}

// Every path from start, the longest match kept.
void search_from(search& s, size_t start) {
  const size_t registers = s.slots + s.p.marks;
  for (size_t slot = 0; slot < registers; ++slot) s.registers[slot] = -1;
  s.registers[0] = regoff_t(start);
  s.log.length = 0;
  // The log must be emptied first, since the choice records its length as the point to roll back
  // to.
  s.branch(0, start);
  while (s.choices.length > 0 && s.error == 0 && !s.complete) {
    const choice next = s.choices.data[--s.choices.length];
    s.rollback(next.undo);
    s.run(next.pc, next.position);
  }
  s.choices.length = 0;
}

int search_all(search& s, size_t count, regmatch_t* pmatch) {
  // The end of the subject is a start too, so an empty match is found there, or in an empty
  // subject.
  for (size_t start = 0; start <= s.subject.length && !s.found && s.error == 0;) {
    search_from(s, start);
    size_t step = 1;
    if (start < s.subject.length) {
      (void)decode_character(s.subject.text + start, s.subject.text + s.subject.length, s.p.utf8,
                             &step);
    }
    // Moves by a whole character, so no start falls inside one: after a two-byte character at 0
    // comes 2.
    start += step;
  }
  // An error outranks a match already found, since a longer one might have been left untried.
  if (s.error != 0) return s.error;
  if (!s.found) return REG_NOMATCH;
  for (size_t group = 0; group < count; ++group) {
    pmatch[group] = {s.best[2 * group], s.best[2 * group + 1]};
    if (pmatch[group].rm_so < 0 || pmatch[group].rm_eo < 0) pmatch[group] = {-1, -1};
  }
  return 0;
}

}  // namespace

int match_with_backtracking(const program& p, const subject_view& subject, size_t count,
                            regmatch_t* pmatch) {
  const size_t slots = 2 * (p.groups + 1);
  // One block holds the working offsets, the marks and then best: two groups and one mark give 6 +
  // 1 + 6 entries, with best at index 7. best starts unset and is read only once found is true.
  auto* registers = static_cast<regoff_t*>(allocate((2 * slots + p.marks) * sizeof(regoff_t)));
  if (registers == nullptr) return REG_ESPACE;
  search s{p, subject, registers, registers + slots + p.marks, slots, {}, {}};
  const int result = search_all(s, count, pmatch);
  release_block(s.choices.data);
  release_block(s.log.data);
  release_block(registers);
  return result;
}

}  // namespace rt::regex_internal
