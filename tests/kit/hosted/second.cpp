// The second unit of the C++ test program, and its main: the first argument
// chooses what it does.
#include <new>
#include <stdint.h>
#include <stdlib.h>

#include "tracer.h"

Tracer second_global("second");

namespace {

int local_static_uses() {
  static Tracer local("local static");
  static int uses = 0;
  return ++uses;
}

struct Base {
  virtual ~Base() = default;
  virtual const char* name() const { return "base"; }
};
struct Derived : Base {
  const char* name() const override { return "derived"; }
};

// Its constructor calls the pure function while the object is still only an
// Abstract: a fault of the program, which ends it.
struct Abstract {
  Abstract() { call(); }
  void call() { run(); }
  virtual void run() = 0;
  virtual ~Abstract() = default;
};
struct Concrete : Abstract {
  void run() override {}
};

struct alignas(64) Wide {
  char bytes[64];
};

bool same(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

void at_exit_in_main() { say("atexit in main\n"); }

void show_allocation() {
  int* numbers = new int[1000];
  numbers[999] = 7;
  Base* object = new Derived;
  say(object->name());
  say("\n");
  delete object;
  delete[] numbers;
  Wide* wide = new Wide;
  say(reinterpret_cast<uintptr_t>(wide) % 64 == 0 ? "aligned new\n" : "misaligned new\n");
  delete wide;
  volatile size_t huge = SIZE_MAX - 64;
  char* none = new (std::nothrow) char[huge];
  say(none == nullptr ? "nothrow new without room: null\n" : "nothrow new gave memory\n");
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* mode = argc > 1 ? argv[1] : "";
  say("main\n");
  if (atexit(at_exit_in_main) != 0) say("atexit refused\n");
  say_number(local_static_uses());
  say_number(local_static_uses());
  say(" uses\n");
  show_allocation();
  if (same(mode, "pure")) Concrete concrete;
  if (same(mode, "exit")) exit(9);
  say("main returns\n");
  return 0;
}
