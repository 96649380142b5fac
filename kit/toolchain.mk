# The compiler, the linker and their flags for every image on the runtime: the
# runtime's own library, pwd.efi and each application that kit.mk builds. The
# project's Makefile and kit.mk both include this file, so an application is
# compiled and linked exactly as pwd.efi is.

CLANG    ?= clang
LLD_LINK ?= lld-link
LLVM_NM  ?= llvm-nm

RT_ARCHS := ia32 x64 aa64

# C++20 without the host's headers (only the compiler's own <stddef.h>,
# <stdint.h> and <stdarg.h>), exceptions, RTTI or stack probes; wchar_t of 32
# bits, wide enough for every character of a UTF-8 locale. No
# floating-point or vector register is ever used: IA32 and X64 firmware need not
# have set up SSE. AArch64 firmware does enable FP and SIMD, but the rule holds
# there too: the code has no floating point, and vector copies would buy nothing
# (measured: the AArch64 image is no larger for the rule). Each function and
# object in a section of its own, so that the link keeps only what is reached.
RT_CXXFLAGS := -std=c++20 -ffreestanding -nostdlibinc -fno-exceptions -fno-rtti \
  -fno-stack-protector -mno-stack-arg-probe -mgeneral-regs-only -fno-asynchronous-unwind-tables \
  -ffunction-sections -fdata-sections -fno-short-wchar -Oz -Wall -Wextra -Werror -DRT_IMAGE_BUILD
# The runtime's entry, no library of the toolchain, relocatable, no section both
# writable and executable, and the same bytes for the same objects (/Brepro: the
# time stamp is a hash of the image). The table of an application's global
# constructors (.CRT) is read-only data like the rest.
RT_LDFLAGS := /subsystem:efi_application /entry:ImageEntry /nodefaultlib /opt:ref \
  /dynamicbase /nxcompat /merge:.rdata=.text /merge:.CRT=.text /Brepro

# Per architecture: the clang target, its own flags, the linker's machine, and
# the names that the objects give rt::main(UINTN Argc, CHAR16** Argv) and a C
# program's main. X64
# firmware may take interrupts on the running stack, so nothing lives below it.
# AArch64: no access relies on the firmware having turned alignment checking
# off, and every static stays a symbol of its own (no merged globals), so that
# the link map names what the image holds.
RT_TARGET_ia32  := i686-unknown-windows
RT_TARGET_x64   := x86_64-unknown-windows
RT_TARGET_aa64  := aarch64-unknown-windows
RT_EXTRA_x64    := -mno-red-zone
RT_EXTRA_aa64   := -mstrict-align -mno-global-merge
RT_MACHINE_ia32 := x86
RT_MACHINE_x64  := x64
RT_MACHINE_aa64 := arm64
RT_MAIN_ia32    := ?main@rt@@YAHIPAPA_S@Z
RT_MAIN_x64     := ?main@rt@@YAH_KPEAPEA_S@Z
RT_MAIN_aa64    := ?main@rt@@YAH_KPEAPEA_S@Z
RT_C_MAIN_ia32  := _main
RT_C_MAIN_x64   := main
RT_C_MAIN_aa64  := main

# What application code is compiled with in place of the runtime's
# -mgeneral-regs-only (and the library's floating-point parts, libc/math/ and
# every *_float.cpp, with it): the floating-point unit each architecture's
# firmware leaves usable, and stack probes. Measured on the firmware
# (tests/fpstate): OVMF starts applications with SSE enabled (CR4.OSFXSR),
# U-Boot on x86 with it off, which the start-up then turns on
# (base/compiler_support/float_setup.cpp); AAVMF and U-Boot leave FP and SIMD
# enabled. So: SSE2 for float and double on IA32 (not x87, whose results would
# differ from every other machine's) and X64, FP/SIMD on AArch64. Frames larger
# than a page call __chkstk, which touches each page in order, so that a guard
# page below the stack is met rather than stepped over.
RT_APP_FLAGS_ia32 := -msse2 -mfpmath=sse -mstack-arg-probe
RT_APP_FLAGS_x64  := -msse2 -mstack-arg-probe
RT_APP_FLAGS_aa64 := -mstack-arg-probe
# clang uses SSE registers for plain copies and stores too, not only for
# floating point, so every x86 application links the set-up (its _fltused): an
# application without it would fault on U-Boot at its first such copy. One that
# asks for general registers only (RT_GENERAL_REGS_ONLY := 1 in kit.mk, as
# pwd.efi does) holds no SSE instruction and needs no set-up.
RT_APP_LDFLAGS_ia32 := /include:__fltused
RT_APP_LDFLAGS_x64  := /include:_fltused
RT_APP_LDFLAGS_aa64 :=

# The compile command for architecture $(1), and its floating-point form.
rt_compile = $(CLANG) --target=$(RT_TARGET_$(1)) $(RT_EXTRA_$(1)) $(RT_CXXFLAGS)
rt_compile_float = $(filter-out -mgeneral-regs-only,$(call rt_compile,$(1))) $(RT_APP_FLAGS_$(1))

# Applications: the floating-point form, warnings not made errors (the
# application's own CFLAGS or CXXFLAGS may add -Werror), and no Windows. The
# clang targets are Windows ones for their object format and calling
# conventions only: what they predefine of Windows and of Microsoft's compiler
# (clang -dM -E) is undefined, so that portable code takes no Windows path.
# C++: function-local statics without the thread-safe guards, whose support
# calls a single-threaded image has no use for.
RT_WINDOWS_MACROS := _WIN32 _WIN64 _MSC_VER _MSC_FULL_VER _MSC_BUILD _MSC_EXTENSIONS \
  _INTEGRAL_MAX_BITS _M_IX86 _M_IX86_FP _M_X64 _M_AMD64 _M_ARM64 _NATIVE_WCHAR_T_DEFINED \
  _WCHAR_T_DEFINED _CPPRTTI _CPPUNWIND
RT_APP_FLAGS := $(RT_WINDOWS_MACROS:%=-U%)
rt_app_compile_cxx = $(filter-out -Werror,$(call rt_compile_float,$(1))) $(RT_APP_FLAGS) \
  -fno-threadsafe-statics
rt_app_compile_c = $(filter-out -Werror -std=% -fno-exceptions -fno-rtti,$(call rt_compile_float,$(1))) \
  -std=c17 $(RT_APP_FLAGS)
