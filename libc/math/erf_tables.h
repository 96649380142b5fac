// The error function's polynomials: libc/math/erf.cpp.
// Written by tools/math-tables; do not edit.
#pragma once

#include <stdint.h>

namespace rt {

// erf x = x (E0 + E1 z + ... + E12 z^12), z = x^2, |x| <= 1; and the
// rest of E0 beyond its double.
inline constexpr double ErfCoefficients[] = {
    0x1.20dd750429b6dp+0, -0x1.812746b0379e6p-2, 0x1.ce2f21a042b30p-4,
    -0x1.b82ce31284e00p-6, 0x1.565bcd0dbaa38p-8, -0x1.c02db3dac435fp-11,
    0x1.f9a321d5b8e1ep-14, -0x1.f4d1e3183f7aep-17, 0x1.b9df224ca4b97p-20,
    -0x1.5f1ecb6f0764cp-23, 0x1.f7b4bf3b13964p-27, -0x1.389d4f2641625p-30,
    0x1.05ffd737fb32ep-34,
};
inline constexpr double ErfE0Low = 0x1.187bfcbbd6b70p-56;

// erfc x = e^(-x^2) (G0 + G1 u + ...), u = 1/x - c, on each piece:
// its lower end, c, G0 and G1 as high and low parts, then G2 to G15.
inline constexpr double ErfcPieces[][20] = {
    {0x1.0000000000000p-1, 0x1.b6db6db6db6dcp+0, 0x1.2692d538fedbcp-1, -0x1.647637725cc08p-56, 0x1.3e953eeae654bp-3, 0x1.dd2d08469fb65p-57, -0x1.c2934e166597cp-5, 0x1.2f56a3be4b0ccp-6, -0x1.7aff6bc8e2735p-8, 0x1.9ed534dfea0d9p-10, -0x1.498b6cd602955p-12, -0x1.239588cfa8a33p-17, 0x1.e6da2dbf41ba2p-15, -0x1.740d95a4bf598p-15, 0x1.aa937d7d899d3p-16, -0x1.aa33180977f33p-17, 0x1.82f62406c3edbp-18, -0x1.42fb3534e1893p-19, 0x1.f5afece75bbdcp-21, -0x1.41c1e381043c5p-22},
    {0x1.6666666666666p-1, 0x1.36db6db6db6dcp+0, 0x1.eca02eb7ebc07p-2, 0x1.89a72afe58decp-56, 0x1.d2b4c7525f8b5p-3, -0x1.7942fb6ce72f7p-58, -0x1.7face30da0ed1p-4, 0x1.1b826d69e34c2p-5, -0x1.52251f33fc3ecp-7, 0x1.69b8861576364p-10, 0x1.43b298cd1b1bcp-10, -0x1.8f749a2145841p-10, 0x1.2b1723e0da782p-10, -0x1.6cb2d070af280p-11, 0x1.7cb1c55e3e7d6p-12, -0x1.4aeb930e92e31p-13, 0x1.93abd164c224bp-15, 0x1.2cde20a71b7eap-19, -0x1.8835ab49c2867p-16, 0x1.96539d7d14de0p-16},
    {0x1.0000000000000p+0, 0x1.aaaaaaaaaaaabp-1, 0x1.839f500817f69p-2, -0x1.a0ad718d31fedp-56, 0x1.443d74d930e9dp-2, -0x1.8bad27fac499fp-59, -0x1.2333da6afd698p-3, 0x1.92290a3e8c7fap-5, -0x1.2f1052e14731fp-8, -0x1.97faeeaadf76fp-7, 0x1.f97ba55efad47p-7, -0x1.90cd94920407bp-7, 0x1.dd0f6b52704c2p-8, -0x1.6a06e824b3d8cp-9, -0x1.e085cb008bd25p-12, 0x1.275d28f87d213p-9, -0x1.787e54762a8e5p-9, 0x1.6d6071d06ce22p-9, -0x1.0ae360ad350cdp-9, 0.0},
    {0x1.8000000000000p+0, 0x1.1c71c71c71c72p-1, 0x1.1d3edb92eaa2ap-2, -0x1.ff56104c812a3p-56, 0x1.a0965a034b104p-2, -0x1.8966205c0632ap-56, -0x1.720068a7fa6e6p-3, 0x1.1c58403f7e618p-5, 0x1.6102e1c213890p-5, -0x1.15205dacf2a5ap-4, 0x1.c6f178349b8eep-5, -0x1.80476b2d76406p-6, -0x1.b124cee5a6e09p-7, 0x1.57dc629e935ecp-5, -0x1.bdd9525800d1ep-5, 0x1.82b46aec1c2b3p-5, -0x1.67c538e5d6ca7p-6, -0x1.3084611e7ef64p-6, 0x1.d167924632d6ep-5, 0.0},
    {0x1.2000000000000p+1, 0x1.75d75d75d75d7p-2, 0x1.8e08519000637p-3, 0x1.5216ef18c1dd9p-57, 0x1.e92a3bbdf9387p-2, -0x1.6cbd999dbdd3fp-56, -0x1.7b69510df5faap-3, -0x1.fbdd57254351ep-6, 0x1.1f182825fb528p-3, -0x1.0f188a26cd5aap-3, 0x1.ce91667e14905p-6, 0x1.e084b86c3394fp-4, -0x1.c7ec23c2917c7p-3, 0x1.9e119f471890dp-3, -0x1.5b03166b97716p-8, -0x1.591363705af90p-2, 0x1.58cf7c792888cp-1, -0x1.6a09f8a5be140p-1, 0x1.216040c448d7fp-3, 0.0},
    {0x1.c000000000000p+1, 0x1.cf3cf3cf3cf3dp-3, 0x1.fe403dbf764acp-4, -0x1.cffcfbd4bddb9p-58, 0x1.0d1dc8d0d7c90p-1, -0x1.94968afd55519p-55, -0x1.38831308fc0f0p-3, -0x1.11b231aa48f9ap-3, 0x1.c74f38edbcb15p-3, -0x1.133f038972fe2p-4, -0x1.e81398697d352p-3, 0x1.b8449ba6c47fdp-2, -0x1.57ebd2025172ap-3, -0x1.5985d35886772p-1, 0x1.96ce72e2e49b9p+0, -0x1.324eae58b59e6p+0, -0x1.10b0cce8cfe8ep+1, 0x1.01190d244e4a4p+3, -0x1.4ab43df8de27ep+3, 0.0},
    {0x1.8000000000000p+2, 0x1.0000000000000p-3, 0x1.1ea8c4009b459p-4, 0x1.e4fa709a9de5ep-59, 0x1.1a5881c7389ebp-1, -0x1.e22a35c230cd9p-55, -0x1.91fcdba3b8f4fp-4, -0x1.cab3279f89084p-3, 0x1.a22609021b7d6p-3, 0x1.547b676f97048p-3, -0x1.fb384afbe384dp-2, 0x1.d30938f24ad6cp-4, 0x1.235c8101f4eacp+0, -0x1.ba64b852c52e6p+0, -0x1.65f2841161928p+0, 0x1.0add495b46777p+3, -0x1.ef36266d229c0p+2, -0x1.6d2984c09c898p+4, 0x1.2afa7332efab7p+6, 0.0},
    {0x1.8000000000000p+3, 0x1.e79e79e79e79ep-5, 0x1.129ff2063843bp-5, -0x1.8d8763d023d98p-59, 0x1.1f57e1d1a6498p-1, -0x1.061108625a857p-58, -0x1.957cad6201f0ap-5, -0x1.11f9a5529898cp-2, 0x1.e537b251ba8b8p-4, 0x1.665d0cec2e63fp-2, -0x1.85ad372509fccp-2, -0x1.4bdef25a1968ep-1, 0x1.7b8a7ca3ca406p+0, 0x1.296890be50ee4p+0, -0x1.9e2071677eaf7p+2, 0.0, 0.0, 0.0, 0.0, 0.0},
};

}  // namespace rt
