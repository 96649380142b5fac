// The architecture the code is built for, named once. Whatever differs between
// the architectures (the memory primitives, the 64-by-32 division, the width of
// UINTN and of a status) keys off RT_ARCH_* and RT_WORD_BYTES here, never off
// the compiler's own macros. The host test builds are IA32 (-m32) and X64.
#pragma once

#if defined(__i386__)
#define RT_ARCH_IA32 1
#define RT_ARCH_NAME "IA32"
#define RT_WORD_BYTES 4
#elif defined(__x86_64__)
#define RT_ARCH_X64 1
#define RT_ARCH_NAME "X64"
#define RT_WORD_BYTES 8
#elif defined(__aarch64__)
#define RT_ARCH_AA64 1
#define RT_ARCH_NAME "AArch64"
#define RT_WORD_BYTES 8
#else
#error "pwd.efi builds for IA32, X64 and AArch64 only"
#endif

static_assert(sizeof(void*) == RT_WORD_BYTES,
              "a pointer and a UINTN have the word width of " RT_ARCH_NAME " firmware");
