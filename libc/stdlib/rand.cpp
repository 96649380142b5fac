// A 64-bit linear congruential generator (Knuth's MMIX multiplier) whose top
// 31 bits are the result: the low bits of such a generator have short periods,
// the high ones the full 2^64. The state starts as srand(1) leaves it.
#include "libc/stdlib/rand.h"

#include <stdint.h>

namespace rt {
namespace {

constexpr uint64_t Multiplier = 6364136223846793005u;
constexpr uint64_t Increment = 1442695040888963407u;

constinit uint64_t rand_state = 1;

}  // namespace

int rand(void) {
  rand_state = rand_state * Multiplier + Increment;
  return int(rand_state >> 33);
}

void srand(unsigned seed) { rand_state = seed; }

}  // namespace rt
