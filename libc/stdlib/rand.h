// libc/stdlib/rand.cpp: the pseudo-random sequence of rand, reseeded by srand.
#pragma once

#include "base/c_names.h"

namespace rt {

// RAND_MAX, the largest value rand returns: glibc's value, so that a program's
// arithmetic on rand() behaves as it does on Linux.
inline constexpr int RandMax = 2147483647;

RT_C int rand(void);
RT_C void srand(unsigned seed);

}  // namespace rt
