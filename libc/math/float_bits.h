// The bit-level view of float and double that the math library works on: one
// traits record per format, so that the exact functions are written once for
// both.
#pragma once

#include <stdint.h>

namespace rt {

template <class T>
struct FloatFormat;

template <>
struct FloatFormat<double> {
  using Bits = uint64_t;
  using SignedBits = int64_t;
  static constexpr int MantissaBits = 52;  // stored bits, without the leading one
  static constexpr int Bias = 1023;
  static constexpr int MaxExponent = 2047;  // the biased exponent of infinities and NaNs
  static constexpr Bits SignBit = 1ull << 63;
  static constexpr Bits MantissaMask = (1ull << MantissaBits) - 1;
};

template <>
struct FloatFormat<float> {
  using Bits = uint32_t;
  using SignedBits = int32_t;
  static constexpr int MantissaBits = 23;
  static constexpr int Bias = 127;
  static constexpr int MaxExponent = 255;
  static constexpr Bits SignBit = 1u << 31;
  static constexpr Bits MantissaMask = (1u << MantissaBits) - 1;
};

template <class T>
using FloatBits = typename FloatFormat<T>::Bits;

#if defined(__i386__) && defined(__SSE2__)
// On IA32 a double's 64 bits pass from a pair of integer registers to the
// SSE registers through memory, where two 32-bit stores read back as one
// 64-bit load cannot be forwarded and stall; as vector lanes they stay in
// registers.
using Lanes32 = uint32_t __attribute__((vector_size(16)));
using LanesDouble = double __attribute__((vector_size(16)));
#endif

template <class T>
constexpr FloatBits<T> to_bits(T x) {
  return __builtin_bit_cast(FloatBits<T>, x);  // one store, two loads: forwarded
}

template <class T>
constexpr T from_bits(FloatBits<T> bits) {
#if defined(__i386__) && defined(__SSE2__)
  if constexpr (sizeof(T) == 8) {
    if (!__builtin_is_constant_evaluated()) return __builtin_bit_cast(LanesDouble, Lanes32{uint32_t(bits), uint32_t(bits >> 32), 0, 0})[0];
  }
#endif
  return __builtin_bit_cast(T, bits);
}

// The biased exponent field: 0 for zeros and subnormals, MaxExponent for
// infinities and NaNs.
template <class T>
constexpr int biased_exponent(T x) {
  return int((to_bits(x) & ~FloatFormat<T>::SignBit) >> FloatFormat<T>::MantissaBits);
}

// The sign bit cleared, in the floating-point registers: on IA32 a trip
// through the integer registers costs a store that a wider load cannot take.
constexpr double abs_value(double x) { return __builtin_fabs(x); }
constexpr float abs_value(float x) { return __builtin_fabsf(x); }

// The magnitude of x with the sign of y, there too, and without a branch.
constexpr double copy_sign(double x, double y) { return __builtin_copysign(x, y); }
constexpr float copy_sign(float x, float y) { return __builtin_copysignf(x, y); }

template <class T>
constexpr bool is_nan(T x) {
  return (to_bits(x) & ~FloatFormat<T>::SignBit) > (FloatBits<T>(FloatFormat<T>::MaxExponent) << FloatFormat<T>::MantissaBits);
}

// A NaN without the quiet bit (the mantissa's highest).
template <class T>
constexpr bool is_signaling(T x) {
  return is_nan(x) && (to_bits(x) & (FloatBits<T>(1) << (FloatFormat<T>::MantissaBits - 1))) == 0;
}

template <class T>
constexpr bool is_finite(T x) {
  return biased_exponent(x) != FloatFormat<T>::MaxExponent;
}

template <class T>
constexpr bool sign_of(T x) {
  return (to_bits(x) & FloatFormat<T>::SignBit) != 0;
}

// A value that the optimizer cannot see through, so that an operation on it
// happens at run time and raises its exceptions.
template <class T>
inline T opaque(T x) {
  volatile T held = x;
  return held;
}

}  // namespace rt
