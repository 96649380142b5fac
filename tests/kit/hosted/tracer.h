// What the C++ test program's objects report of their lives.
#pragma once

extern "C" {
#include "say.h"
}

struct Tracer {
  explicit Tracer(const char* name) : name_(name) {
    say("construct ");
    say(name_);
    say("\n");
  }
  ~Tracer() {
    say("destroy ");
    say(name_);
    say("\n");
  }
  const char* name_;
};
