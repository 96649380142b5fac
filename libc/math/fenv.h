// libc/math/fenv.cpp: the floating-point environment (<fenv.h>) of the unit
// that the library's and applications' floating-point code runs on: on IA32 and
// X64 both the x87 unit and SSE (MXCSR), on AArch64 FPCR and FPSR.
#pragma once

#include <stdint.h>

#include "base/c_names.h"

namespace rt {

#if defined(__aarch64__)
// The FPSR flag bits and the FPCR rounding field.
inline constexpr int FE_INVALID = 0x01;
inline constexpr int FE_DIVBYZERO = 0x02;
inline constexpr int FE_OVERFLOW = 0x04;
inline constexpr int FE_UNDERFLOW = 0x08;
inline constexpr int FE_INEXACT = 0x10;
inline constexpr int FE_TONEAREST = 0x000000;
inline constexpr int FE_UPWARD = 0x400000;
inline constexpr int FE_DOWNWARD = 0x800000;
inline constexpr int FE_TOWARDZERO = 0xc00000;
struct fenv_t {
  uint32_t fpcr;
  uint32_t fpsr;
};
#else
// The x87 status word's flag bits (the MXCSR's too) and the x87 control word's
// rounding field.
inline constexpr int FE_INVALID = 0x01;
inline constexpr int FE_DIVBYZERO = 0x04;
inline constexpr int FE_OVERFLOW = 0x08;
inline constexpr int FE_UNDERFLOW = 0x10;
inline constexpr int FE_INEXACT = 0x20;
inline constexpr int FE_TONEAREST = 0x000;
inline constexpr int FE_DOWNWARD = 0x400;
inline constexpr int FE_UPWARD = 0x800;
inline constexpr int FE_TOWARDZERO = 0xc00;
// The x87 environment as fnstenv stores it, then MXCSR.
struct fenv_t {
  uint32_t x87[7];
  uint32_t mxcsr;
};
#endif
inline constexpr int FE_ALL_EXCEPT = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;
using fexcept_t = uint16_t;
// The environment at start-up: round to nearest, no flag raised, no trap.
#define RT_FE_DFL_ENV (reinterpret_cast<const ::rt::fenv_t*>(-1))

RT_C int feclearexcept(int excepts);
RT_C int fegetexceptflag(fexcept_t* flagp, int excepts);
RT_C int feraiseexcept(int excepts);
RT_C int fesetexceptflag(const fexcept_t* flagp, int excepts);
RT_C int fetestexcept(int excepts);
RT_C int fegetround(void);
RT_C int fesetround(int round);
RT_C int fegetenv(fenv_t* envp);
RT_C int feholdexcept(fenv_t* envp);
RT_C int fesetenv(const fenv_t* envp);
RT_C int feupdateenv(const fenv_t* envp);

}  // namespace rt
