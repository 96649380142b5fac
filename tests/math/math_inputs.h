// Inputs for the math library's tests: deterministic, spread over every
// exponent and both signs, with the values where faults hide (zeros,
// subnormals, the largest values, infinities, NaNs, integers and halves).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace rt_test {

inline double double_of(uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

inline uint64_t bits_of(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

inline uint32_t bits_of(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// xorshift64*: the same sequence on every host.
struct Random {
  uint64_t state;
  uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  }
  // Uniform in [low, high).
  double uniform(double low, double high) { return low + (high - low) * double(next() >> 11) * 0x1p-53; }
};

inline std::vector<double> special_doubles() {
  const double inf = std::numeric_limits<double>::infinity();
  return {0.0, -0.0, 0x1p-1074, -0x1p-1074, 0x1p-1022, -0x1p-1022, 0x0.fffffffffffffp-1022,
          0x1.fffffffffffffp1023, -0x1.fffffffffffffp1023, inf, -inf, std::nan(""), 1.0, -1.0,
          0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0x1.fffffffffffffp-2, 0x1p52, 0x1p52 + 1, 0x1p52 - 0.5,
          0x1p53, 0x1p63, -0x1p63, 0x1p31, -0x1p31, 2147483647.5, -2147483648.5, 3.0, 10.0, 0.1};
}

// Special values, then random bit patterns (every exponent equally often)
// and random values of moderate size, n of them in all.
inline std::vector<double> spread_doubles(size_t n, uint64_t seed) {
  std::vector<double> inputs = special_doubles();
  Random random{seed};
  while (inputs.size() < n) {
    uint64_t r = random.next();
    switch (r & 3) {
      case 0:
      case 1:
        inputs.push_back(double_of(random.next()));
        break;
      case 2:
        inputs.push_back(random.uniform(-100, 100));
        break;
      default:
        inputs.push_back(std::ldexp(std::round(random.uniform(-64, 64)) * 0.5, int(r >> 58) - 20));
    }
  }
  return inputs;
}

}  // namespace rt_test
