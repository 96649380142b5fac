// The trigonometric functions' constants: libc/math/trig.cpp.
// Written by tools/math-tables; do not edit.
#pragma once

#include <stdint.h>

namespace rt {

// The bits of 2/pi after the binary point, 32 to a word, highest first.
inline constexpr uint32_t TwoOverPiBits[] = {
    0xa2f9836eu, 0x4e441529u, 0xfc2757d1u, 0xf534ddc0u, 0xdb629599u, 0x3c439041u,
    0xfe5163abu, 0xdebbc561u, 0xb7246e3au, 0x424dd2e0u, 0x06492eeau, 0x09d1921cu,
    0xfe1deb1cu, 0xb129a73eu, 0xe88235f5u, 0x2ebb4484u, 0xe99c7026u, 0xb45f7e41u,
    0x3991d639u, 0x835339f4u, 0x9c845f8bu, 0xbdf9283bu, 0x1ff897ffu, 0xde05980fu,
    0xef2f118bu, 0x5a0a6d1fu, 0x6d367ecfu, 0x27cb09b7u, 0x4f463f66u, 0x9e5fea2du,
    0x7527bac7u, 0xebe5f17bu, 0x3d0739f7u, 0x8a5292eau, 0x6bfb5fb1u, 0x1f8d5d08u,
    0x56033046u, 0xfc7b6babu, 0xf0cfbc20u, 0x9af4361du,
};

// pi/2 in three parts of 33 bits (exact times an index below 2^20) and
// the rest; pi/2 as high and low parts; 2/pi.
inline constexpr double PiOver2Part1 = 0x1.921fb54400000p+0;
inline constexpr double PiOver2Part2 = 0x1.0b4611a600000p-34;
inline constexpr double PiOver2Part3 = 0x1.3198a2e000000p-69;
inline constexpr double PiOver2Part4 = 0x1.b839a252049c1p-104;
inline constexpr double PiOver2High = 0x1.921fb54442d18p+0;
inline constexpr double PiOver2Low = 0x1.1a62633145c07p-54;
inline constexpr double TwoOverPi = 0x1.45f306dc9c883p-1;

// sin r = r + r^3 (S0 + S1 z + ... + S6 z^6), z = r^2, |r| <= pi/4.
inline constexpr double SinCoefficients[] = {
    -0x1.5555555555555p-3, 0x1.1111111111110p-7, -0x1.a01a01a019937p-13,
    0x1.71de3a54607a5p-19, -0x1.ae64541295cdfp-26, 0x1.61217ee5cca1bp-33,
    -0x1.ab17bdcbd3414p-41,
};
// cos r = 1 - z/2 + z^2 (C0 + C1 z + ... + C6 z^6).
inline constexpr double CosCoefficients[] = {
    0x1.5555555555555p-5, -0x1.6c16c16c16c16p-10, 0x1.a01a01a019d0ap-16,
    -0x1.27e4fb7712ca2p-22, 0x1.1eed8deb82809p-29, -0x1.9394b9eb4d56dp-37,
    0x1.ab78473be59d7p-45,
};

}  // namespace rt
