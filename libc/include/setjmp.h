/* <setjmp.h>: non-local jumps (libc/setjmp/setjmp.cpp). A C header, for C17
 * and C++17 alike.
 *
 * setjmp is a macro naming the library's own function, __rt_setjmp: clang's
 * Windows targets, which the kit compiles for, treat a function named setjmp or
 * _setjmp as the Microsoft one, which unwinds frames. jmp_buf keeps every
 * register that the architecture's calling convention preserves: IA32 ebx,
 * esi, edi, ebp, esp, the x87 control word and MXCSR; X64 rbx, rbp, rdi, rsi,
 * rsp, r12 to r15, xmm6 to xmm15, MXCSR and the x87 control word; AArch64 x19
 * to x30, sp, d8 to d15 and FPCR. longjmp(env, 0) makes setjmp return 1.
 */
#ifndef RT_SETJMP_H
#define RT_SETJMP_H

#if defined(__i386__)
typedef unsigned int jmp_buf[8];
#elif defined(__x86_64__)
typedef unsigned long long jmp_buf[31];
#elif defined(__aarch64__)
typedef unsigned long long jmp_buf[22];
#else
#error "setjmp.h: the kit builds for IA32, X64 and AArch64 only"
#endif

#ifdef __cplusplus
extern "C" {
#endif

int __rt_setjmp(jmp_buf env) __attribute__((returns_twice));
__attribute__((noreturn)) void longjmp(jmp_buf env, int val);

#ifdef __cplusplus
}
#endif

#define setjmp(env) __rt_setjmp(env)

#endif
