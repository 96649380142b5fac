/* <fenv.h>: the floating-point environment, C17 7.6. The values are those of
 * the unit itself: the x87 status and control words (and MXCSR beside them) on
 * IA32 and X64, FPSR and FPCR on AArch64. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__aarch64__)
#define FE_INVALID 0x01
#define FE_DIVBYZERO 0x02
#define FE_OVERFLOW 0x04
#define FE_UNDERFLOW 0x08
#define FE_INEXACT 0x10
#define FE_TONEAREST 0x000000
#define FE_UPWARD 0x400000
#define FE_DOWNWARD 0x800000
#define FE_TOWARDZERO 0xc00000
typedef struct {
  unsigned int __fpcr;
  unsigned int __fpsr;
} fenv_t;
#else
#define FE_INVALID 0x01
#define FE_DIVBYZERO 0x04
#define FE_OVERFLOW 0x08
#define FE_UNDERFLOW 0x10
#define FE_INEXACT 0x20
#define FE_TONEAREST 0x000
#define FE_DOWNWARD 0x400
#define FE_UPWARD 0x800
#define FE_TOWARDZERO 0xc00
/* The x87 environment as fnstenv stores it, then MXCSR. */
typedef struct {
  unsigned int __x87[7];
  unsigned int __mxcsr;
} fenv_t;
#endif
#define FE_ALL_EXCEPT (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT)

typedef unsigned short fexcept_t;

/* Round to nearest, no flag raised, every trap masked. */
#define FE_DFL_ENV ((const fenv_t*)-1)

int feclearexcept(int excepts);
int fegetexceptflag(fexcept_t* flagp, int excepts);
int feraiseexcept(int excepts);
int fesetexceptflag(const fexcept_t* flagp, int excepts);
int fetestexcept(int excepts);
int fegetround(void);
int fesetround(int round);
int fegetenv(fenv_t* envp);
int feholdexcept(fenv_t* envp);
int fesetenv(const fenv_t* envp);
int feupdateenv(const fenv_t* envp);

#ifdef __cplusplus
}
#endif
