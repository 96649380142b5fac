// The inverse trigonometric functions' table: libc/math/inverse_trig.cpp.
// Written by tools/math-tables; do not edit.
#pragma once

#include <stdint.h>

namespace rt {

// asin s = s + s^3 (A0 + A1 z + ... + A13 z^13), z = s^2, |s| <= 1/2.
inline constexpr double AsinCoefficients[] = {
    0x1.5555555555555p-3, 0x1.3333333333388p-4, 0x1.6db6db6dac1a2p-5,
    0x1.f1c71c7a558f9p-6, 0x1.6e8ba1235a206p-6, 0x1.1c4efcf1d8e6cp-6,
    0x1.c990aaf9c472ep-7, 0x1.7b029ae0bf779p-7, 0x1.3b48f25a51282p-7,
    0x1.3167772f25afep-7, 0x1.8ec67625b124ep-9, 0x1.407b71e22f0f0p-6,
    -0x1.3b670509b8ba5p-6, 0x1.e541e703646cbp-6,
};

// atan(i/16) for i = 0..16, as a high part and the rest.
inline constexpr double AtanTable[] = {
    0x0.0p+0, 0x0.0p+0,
    0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60,
    0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59,
    0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58,
    0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57,
    0x1.362773707ebccp-2, -0x1.963a544b672d8p-57,
    0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56,
    0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56,
    0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56,
    0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56,
    0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58,
    0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55,
    0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56,
    0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57,
    0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56,
    0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56,
    0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55,
};

// pi as a high part and the rest.
inline constexpr double PiHigh = 0x1.921fb54442d18p+1;
inline constexpr double PiLow = 0x1.1a62633145c07p-53;

}  // namespace rt
