// The stack probe that the compiler calls in the prologue of a function whose
// frame is larger than a page (applications are compiled with probes; the
// runtime itself is not): it touches every page of the new frame from the top
// down, so that a frame too large for the stack meets a guard page below it
// in order instead of stepping over it into other memory. Each architecture's
// form has its own convention:
//   IA32  __chkstk (also __alloca_probe): the size in eax; it moves esp down by
//         it itself and keeps every register but eax.
//   X64   __chkstk: the size in rax; it keeps every register, rsp included
//         (the caller subtracts).
//   AArch64 __chkstk: the size in 16-byte units in x15; it may change x16, x17
//         and the flags, and keeps sp (the caller subtracts).
// Written in assembly: nothing here may touch the stack that is not yet probed.
#include "uefi/arch.h"

#if defined(RT_IMAGE_BUILD)

#if defined(RT_ARCH_IA32)

__asm__(
    ".text\n"
    ".globl __chkstk\n"
    ".globl __alloca_probe\n"
    "__chkstk:\n"
    "__alloca_probe:\n"
    "  pushl %ecx\n"
    "  leal 8(%esp), %ecx\n"  // the caller's esp before its call
    "1:cmpl $0x1000, %eax\n"
    "  jb 2f\n"
    "  subl $0x1000, %ecx\n"
    "  testb %al, (%ecx)\n"
    "  subl $0x1000, %eax\n"
    "  jmp 1b\n"
    "2:subl %eax, %ecx\n"
    "  testb %al, (%ecx)\n"
    // The frame's new bottom becomes esp with ecx restored and the return
    // address in eax, never reading or writing below esp (the firmware's
    // interrupts use this stack).
    "  movl 4(%esp), %eax\n"
    "  xchgl %ecx, (%esp)\n"
    "  popl %esp\n"
    "  jmp *%eax\n");

#elif defined(RT_ARCH_X64)

__asm__(
    ".text\n"
    ".globl __chkstk\n"
    "__chkstk:\n"
    "  pushq %rcx\n"
    "  pushq %rax\n"
    "  leaq 24(%rsp), %rcx\n"  // the caller's rsp before its call
    "1:cmpq $0x1000, %rax\n"
    "  jb 2f\n"
    "  subq $0x1000, %rcx\n"
    "  testb %al, (%rcx)\n"
    "  subq $0x1000, %rax\n"
    "  jmp 1b\n"
    "2:subq %rax, %rcx\n"
    "  testb %al, (%rcx)\n"
    "  popq %rax\n"
    "  popq %rcx\n"
    "  ret\n");

#elif defined(RT_ARCH_AA64)

__asm__(
    ".text\n"
    ".globl __chkstk\n"
    "__chkstk:\n"
    "  lsl x16, x15, #4\n"
    "  mov x17, sp\n"
    "1:cmp x16, #0x1000\n"
    "  b.lo 2f\n"
    "  sub x17, x17, #0x1000\n"
    "  ldr xzr, [x17]\n"
    "  sub x16, x16, #0x1000\n"
    "  b 1b\n"
    "2:sub x17, x17, x16\n"
    "  ldr xzr, [x17]\n"
    "  ret\n");

#endif

#endif
