// The IA32 helpers that clang's i686-unknown-windows target calls for 64-bit
// arithmetic it does not inline: division and remainder (__aulldiv, __alldiv,
// __aullrem, __allrem, and the __aulldvrm/__alldvrm pairs), multiplication
// (__allmul) and shifts (__allshl, __allshr, __aullshr). Their calling
// convention is their own: the division and multiplication helpers take two
// 64-bit operands on the stack and pop them (ret 16); the shifts take the value
// in edx:eax and the count in cl; results come in edx:eax, the pairs' remainder
// in ebx:ecx; eax, ecx and edx (the pairs: ebx too) are not kept. In assembly,
// calling divide64.cpp's algorithm, so that the compiler cannot turn them into
// calls to themselves. The host's 32-bit tests build them too and call them
// under the same convention.
#include "base/compiler_support/divide64.h"

#if defined(RT_ARCH_IA32)


// The bridges from the assembly to the algorithm (cdecl): the quotient, and
// the remainder into two words on the helper's stack (4-byte aligned only).
extern "C" rt::UINT64 RtDivideUnsigned64(rt::UINT64 Dividend, rt::UINT64 Divisor, rt::UINT32* Remainder) {
  rt::UnsignedQuotient64 Result = rt::DivideUnsigned64(Dividend, Divisor);
  Remainder[0] = rt::UINT32(Result.Remainder);
  Remainder[1] = rt::UINT32(Result.Remainder >> 32);
  return Result.Quotient;
}

extern "C" rt::INT64 RtDivideSigned64(rt::INT64 Dividend, rt::INT64 Divisor, rt::UINT32* Remainder) {
  rt::SignedQuotient64 Result = rt::DivideSigned64(Dividend, Divisor);
  Remainder[0] = rt::UINT32(rt::UINT64(Result.Remainder));
  Remainder[1] = rt::UINT32(rt::UINT64(Result.Remainder) >> 32);
  return Result.Quotient;
}

#define RT_STRINGIFY_(X) #X
#define RT_STRINGIFY(X) RT_STRINGIFY_(X)
#define RT_C_SYMBOL(Name) RT_STRINGIFY(__USER_LABEL_PREFIX__) #Name

// Each division helper makes room for the remainder, pushes its address and
// a copy of the four operand words, and calls the bridge; ENTRY names the
// helper, BRIDGE the bridge, RESULT what it returns ("" the quotient alone;
// the remainder words moved into place otherwise).
#define RT_DIVISION_HELPER(Entry, Bridge, Result)  \
  ".globl " Entry "\n" Entry ":\n"                 \
  "  subl $8, %esp\n"                              \
  "  pushl %esp\n"                                 \
  "  pushl 28(%esp)\n"                             \
  "  pushl 28(%esp)\n"                             \
  "  pushl 28(%esp)\n"                             \
  "  pushl 28(%esp)\n"                             \
  "  call " RT_C_SYMBOL(Bridge) "\n"                \
  Result                                           \
  "  addl $28, %esp\n"                             \
  "  ret $16\n"

#define RT_REMAINDER_ONLY "  movl 20(%esp), %eax\n  movl 24(%esp), %edx\n"
#define RT_REMAINDER_TOO "  movl 20(%esp), %ecx\n  movl 24(%esp), %ebx\n"

__asm__(
    ".text\n"
    RT_DIVISION_HELPER("__aulldiv", RtDivideUnsigned64, "")
    RT_DIVISION_HELPER("__alldiv", RtDivideSigned64, "")
    RT_DIVISION_HELPER("__aullrem", RtDivideUnsigned64, RT_REMAINDER_ONLY)
    RT_DIVISION_HELPER("__allrem", RtDivideSigned64, RT_REMAINDER_ONLY)
    RT_DIVISION_HELPER("__aulldvrm", RtDivideUnsigned64, RT_REMAINDER_TOO)
    RT_DIVISION_HELPER("__alldvrm", RtDivideSigned64, RT_REMAINDER_TOO)

    // a * b mod 2^64: the low product and the two cross products' low words.
    ".globl __allmul\n__allmul:\n"
    "  movl 8(%esp), %eax\n"
    "  imull 12(%esp), %eax\n"
    "  movl 16(%esp), %ecx\n"
    "  imull 4(%esp), %ecx\n"
    "  addl %eax, %ecx\n"
    "  movl 4(%esp), %eax\n"
    "  mull 12(%esp)\n"
    "  addl %ecx, %edx\n"
    "  ret $16\n"

    // Shifts by cl, all eight bits of it: 64 and more shift everything out.
    ".globl __allshl\n__allshl:\n"
    "  cmpb $64, %cl\n"
    "  jae 2f\n"
    "  cmpb $32, %cl\n"
    "  jae 1f\n"
    "  shldl %cl, %eax, %edx\n"
    "  shll %cl, %eax\n"
    "  ret\n"
    "1:movl %eax, %edx\n"
    "  xorl %eax, %eax\n"
    "  shll %cl, %edx\n"
    "  ret\n"
    "2:xorl %eax, %eax\n"
    "  xorl %edx, %edx\n"
    "  ret\n"

    ".globl __aullshr\n__aullshr:\n"
    "  cmpb $64, %cl\n"
    "  jae 2f\n"
    "  cmpb $32, %cl\n"
    "  jae 1f\n"
    "  shrdl %cl, %edx, %eax\n"
    "  shrl %cl, %edx\n"
    "  ret\n"
    "1:movl %edx, %eax\n"
    "  xorl %edx, %edx\n"
    "  shrl %cl, %eax\n"
    "  ret\n"
    "2:xorl %eax, %eax\n"
    "  xorl %edx, %edx\n"
    "  ret\n"

    // The arithmetic shift fills with the sign: 64 and more leave only it.
    ".globl __allshr\n__allshr:\n"
    "  cmpb $64, %cl\n"
    "  jae 2f\n"
    "  cmpb $32, %cl\n"
    "  jae 1f\n"
    "  shrdl %cl, %edx, %eax\n"
    "  sarl %cl, %edx\n"
    "  ret\n"
    "1:movl %edx, %eax\n"
    "  sarl $31, %edx\n"
    "  sarl %cl, %eax\n"
    "  ret\n"
    "2:sarl $31, %edx\n"
    "  movl %edx, %eax\n"
    "  ret\n");

#endif
