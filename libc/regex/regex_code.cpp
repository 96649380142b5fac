#include "libc/regex/regex_code.h"

#include "libc/regex/regex.h"
#include "libc/string/memory_copy.h"

namespace rt::regex_internal {

namespace {

// Whether count more instructions fit the program's limit and memory.
bool room(code_builder& out, size_t count) {
  if (out.error != 0) return false;
  if (count > RegexProgramLimit - out.code.length) {
    out.error = REG_ESIZE;
    return false;
  }
  void* data = out.code.data;
  if (!reserve_bytes(&data, &out.code.capacity, out.code.length + count, sizeof(instruction))) {
    out.error = REG_ESPACE;
    return false;
  }
  out.code.data = static_cast<instruction*>(data);
  return true;
}

// atom..end repeated without limit: a split before it that leaves the loop,
// and a jump back that takes another iteration only after one that moved.
void star(code_builder& out, size_t atom) {
  if (!insert(out, atom, 2)) return;
  const int32_t mark = int32_t(out.marks++);
  out.code.data[atom + 1] = {op::mark, mark, 0};
  const size_t back = out.code.length;
  emit(out, op::loop_back, mark, int32_t(ptrdiff_t(atom) - ptrdiff_t(back)));
  out.code.data[atom] = {op::split, 1, int32_t(out.code.length - atom)};
}

void plus(code_builder& out, size_t atom) {
  if (!insert(out, atom, 1)) return;
  const int32_t mark = int32_t(out.marks++);
  out.code.data[atom] = {op::mark, mark, 0};
  const size_t back = out.code.length;
  emit(out, op::loop_back, mark, int32_t(ptrdiff_t(atom) - ptrdiff_t(back)));
}

}  // namespace

bool reserve_bytes(void** data, size_t* capacity, size_t needed, size_t size) {
  if (needed <= *capacity) return true;
  size_t grown = *capacity < 8 ? 8 : *capacity * 2;
  if (grown < needed) grown = needed;
  if (grown > size_t(-1) / 2 / size) return false;
  void* moved = reallocate(*data, grown * size);
  if (moved == nullptr) return false;
  *data = moved;
  *capacity = grown;
  return true;
}

void emit(code_builder& out, op kind, int32_t a, int32_t b) {
  if (!room(out, 1)) return;
  out.code.data[out.code.length++] = {kind, a, b};
}

bool insert(code_builder& out, size_t index, size_t count) {
  if (!room(out, count)) return false;
  instruction* at = out.code.data + index;
  rt::memmove(at + count, at, (out.code.length - index) * sizeof(instruction));
  out.code.length += count;
  return true;
}

// The body is written once more for every further iteration; those beyond
// min are each skipped by a split to the end, so that more are tried first.
void repeat_code(code_builder& out, size_t atom, int min, int max) {
  const size_t body = out.code.length - atom;
  const size_t copies = size_t(max < 0 ? (min > 0 ? min : 1) : max);
  if (max == 0) {
    out.code.length = atom;
    return;
  }
  if (body != 0 && copies > (RegexProgramLimit - out.code.length) / body) {
    out.error = REG_ESIZE;
    return;
  }
  if (!room(out, body * (copies - 1))) return;
  for (size_t copy = 1; copy < copies; ++copy) {
    rt::memcpy(out.code.data + out.code.length, out.code.data + atom, body * sizeof(instruction));
    out.code.length += body;
  }
  if (max < 0) {
    const size_t last = atom + body * (copies - 1);
    return min == 0 ? star(out, last) : plus(out, last);
  }
  for (size_t copy = size_t(max); copy-- > size_t(min);) {
    const size_t at = atom + body * copy;
    if (!insert(out, at, 1)) return;
    out.code.data[at] = {op::split, 1, int32_t(out.code.length - at)};
  }
}

void release(code_builder& out) {
  release_block(out.code.data);
  release_block(out.sets.data);
  release_block(out.ranges.data);
  out = {};
}

}  // namespace rt::regex_internal
