// The program as regcomp builds it: growing arrays of instructions, bracket
// expressions and ranges, and the repetitions that wrap code already written
// (libc/regex/regex_code.cpp). Every failure is kept in error, the first one
// wins, and every later call does nothing.
#pragma once

#include <stddef.h>

#include "libc/regex/regex_program.h"

namespace rt::regex_internal {

template <typename T>
struct growable {
  T* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
};

// Room for needed elements of size bytes at *data; false without memory.
bool reserve_bytes(void** data, size_t* capacity, size_t needed, size_t size);

template <typename T>
bool push(growable<T>& array, const T& value) {
  void* data = array.data;
  if (!reserve_bytes(&data, &array.capacity, array.length + 1, sizeof(T))) return false;
  array.data = static_cast<T*>(data);
  array.data[array.length++] = value;
  return true;
}

struct code_builder {
  growable<instruction> code;
  growable<char_set> sets;
  growable<char_range> ranges;
  size_t marks = 0;
  bool utf8 = false;
  bool backrefs = false;
  int error = 0;
};

void emit(code_builder& out, op kind, int32_t a, int32_t b = 0);
// count instructions made room for at index; false (and the error set) when
// there is no room.
bool insert(code_builder& out, size_t index, size_t count);
// The code from atom to the end repeated from min to max times (-1: no limit).
void repeat_code(code_builder& out, size_t atom, int min, int max);
// Frees what the builder holds.
void release(code_builder& out);

}  // namespace rt::regex_internal
