// setjmp and longjmp, in assembly for each architecture: what the calling
// convention preserves is saved in jmp_buf and put back, the floating-point
// registers and control state included (libc/include/setjmp.h lists them).
// The offsets below are the jmp_buf layout; the header's sizes hold them.
#include "libc/include/setjmp.h"

#include "uefi/arch.h"

#if defined(RT_IMAGE_BUILD)

// Saving the floating-point state needs the unit usable, which the start-up
// sets up only in an image that refers to _fltused: every image that jumps
// does (on IA32 the C name has the underscore prefix).
#if defined(RT_ARCH_IA32)
#pragma comment(linker, "/include:__fltused")
#else
#pragma comment(linker, "/include:_fltused")
#endif

#if defined(RT_ARCH_IA32)

static_assert(sizeof(jmp_buf) == 32);

// 0 ebx, 4 esi, 8 edi, 12 ebp, 16 esp after the return, 20 the return
// address, 24 the x87 control word, 28 MXCSR.
__asm__(
    ".text\n"
    ".globl ___rt_setjmp\n"
    "___rt_setjmp:\n"
    "  movl 4(%esp), %eax\n"
    "  movl %ebx, 0(%eax)\n"
    "  movl %esi, 4(%eax)\n"
    "  movl %edi, 8(%eax)\n"
    "  movl %ebp, 12(%eax)\n"
    "  leal 4(%esp), %ecx\n"
    "  movl %ecx, 16(%eax)\n"
    "  movl (%esp), %ecx\n"
    "  movl %ecx, 20(%eax)\n"
    "  fnstcw 24(%eax)\n"
    "  stmxcsr 28(%eax)\n"
    "  xorl %eax, %eax\n"
    "  ret\n"
    ".globl _longjmp\n"
    "_longjmp:\n"
    "  movl 4(%esp), %edx\n"
    "  movl 8(%esp), %eax\n"
    "  testl %eax, %eax\n"
    "  jnz 1f\n"
    "  incl %eax\n"
    "1:movl 0(%edx), %ebx\n"
    "  movl 4(%edx), %esi\n"
    "  movl 8(%edx), %edi\n"
    "  movl 12(%edx), %ebp\n"
    "  fldcw 24(%edx)\n"
    "  ldmxcsr 28(%edx)\n"
    "  movl 16(%edx), %esp\n"
    "  jmp *20(%edx)\n");

#elif defined(RT_ARCH_X64)

static_assert(sizeof(jmp_buf) == 248);

// 0 rbx, 8 rbp, 16 rdi, 24 rsi, 32 rsp after the return, 40 r12 ... 64 r15,
// 72 the return address, 80 xmm6 ... 224 xmm15, 240 MXCSR, 244 the x87
// control word. The buffer is 8-byte aligned: unaligned vector moves.
#define RT_XMM(N, Offset) "  movdqu %xmm" #N ", " #Offset "(%rcx)\n"
#define RT_XMM_BACK(N, Offset) "  movdqu " #Offset "(%rcx), %xmm" #N "\n"
__asm__(
    ".text\n"
    ".globl __rt_setjmp\n"
    "__rt_setjmp:\n"
    "  movq %rbx, 0(%rcx)\n"
    "  movq %rbp, 8(%rcx)\n"
    "  movq %rdi, 16(%rcx)\n"
    "  movq %rsi, 24(%rcx)\n"
    "  leaq 8(%rsp), %rax\n"
    "  movq %rax, 32(%rcx)\n"
    "  movq %r12, 40(%rcx)\n"
    "  movq %r13, 48(%rcx)\n"
    "  movq %r14, 56(%rcx)\n"
    "  movq %r15, 64(%rcx)\n"
    "  movq (%rsp), %rax\n"
    "  movq %rax, 72(%rcx)\n"
    RT_XMM(6, 80) RT_XMM(7, 96) RT_XMM(8, 112) RT_XMM(9, 128) RT_XMM(10, 144)
    RT_XMM(11, 160) RT_XMM(12, 176) RT_XMM(13, 192) RT_XMM(14, 208) RT_XMM(15, 224)
    "  stmxcsr 240(%rcx)\n"
    "  fnstcw 244(%rcx)\n"
    "  xorl %eax, %eax\n"
    "  ret\n"
    ".globl longjmp\n"
    "longjmp:\n"
    "  movl %edx, %eax\n"
    "  testl %eax, %eax\n"
    "  jnz 1f\n"
    "  incl %eax\n"
    "1:movq 0(%rcx), %rbx\n"
    "  movq 8(%rcx), %rbp\n"
    "  movq 16(%rcx), %rdi\n"
    "  movq 24(%rcx), %rsi\n"
    "  movq 40(%rcx), %r12\n"
    "  movq 48(%rcx), %r13\n"
    "  movq 56(%rcx), %r14\n"
    "  movq 64(%rcx), %r15\n"
    RT_XMM_BACK(6, 80) RT_XMM_BACK(7, 96) RT_XMM_BACK(8, 112) RT_XMM_BACK(9, 128)
    RT_XMM_BACK(10, 144) RT_XMM_BACK(11, 160) RT_XMM_BACK(12, 176) RT_XMM_BACK(13, 192)
    RT_XMM_BACK(14, 208) RT_XMM_BACK(15, 224)
    "  ldmxcsr 240(%rcx)\n"
    "  fldcw 244(%rcx)\n"
    "  movq 32(%rcx), %rsp\n"
    "  jmpq *72(%rcx)\n");

#elif defined(RT_ARCH_AA64)

static_assert(sizeof(jmp_buf) == 176);

// 0 x19, 8 x20 ... 72 x28, 80 x29, 88 x30 (the return address), 96 sp, 104 d8
// ... 160 d15, 168 FPCR.
__asm__(
    ".text\n"
    ".arch_extension fp\n"
    ".globl __rt_setjmp\n"
    "__rt_setjmp:\n"
    "  stp x19, x20, [x0, #0]\n"
    "  stp x21, x22, [x0, #16]\n"
    "  stp x23, x24, [x0, #32]\n"
    "  stp x25, x26, [x0, #48]\n"
    "  stp x27, x28, [x0, #64]\n"
    "  stp x29, x30, [x0, #80]\n"
    "  mov x16, sp\n"
    "  str x16, [x0, #96]\n"
    "  stp d8, d9, [x0, #104]\n"
    "  stp d10, d11, [x0, #120]\n"
    "  stp d12, d13, [x0, #136]\n"
    "  stp d14, d15, [x0, #152]\n"
    "  mrs x16, fpcr\n"
    "  str x16, [x0, #168]\n"
    "  mov w0, #0\n"
    "  ret\n"
    ".globl longjmp\n"
    "longjmp:\n"
    "  ldp x19, x20, [x0, #0]\n"
    "  ldp x21, x22, [x0, #16]\n"
    "  ldp x23, x24, [x0, #32]\n"
    "  ldp x25, x26, [x0, #48]\n"
    "  ldp x27, x28, [x0, #64]\n"
    "  ldp x29, x30, [x0, #80]\n"
    "  ldr x16, [x0, #96]\n"
    "  mov sp, x16\n"
    "  ldp d8, d9, [x0, #104]\n"
    "  ldp d10, d11, [x0, #120]\n"
    "  ldp d12, d13, [x0, #136]\n"
    "  ldp d14, d15, [x0, #152]\n"
    "  ldr x16, [x0, #168]\n"
    "  msr fpcr, x16\n"
    "  cmp w1, #0\n"
    "  csinc w0, w1, wzr, ne\n"
    "  ret\n");

#endif

#endif
