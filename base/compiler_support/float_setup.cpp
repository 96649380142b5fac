#include "base/compiler_support/float_setup.h"

#include "uefi/arch.h"

#if defined(RT_IMAGE_BUILD)

namespace rt {

namespace {

#if defined(RT_ARCH_IA32) || defined(RT_ARCH_X64)

constexpr UINTN Cr0Emulation = UINTN(1) << 2;
constexpr UINTN Cr0MonitorCoprocessor = UINTN(1) << 1;
constexpr UINTN Cr4OsFxsr = UINTN(1) << 9;
constexpr UINTN Cr4OsXmmExceptions = UINTN(1) << 10;
// CPUID leaf 1, EDX: FXSAVE/FXRSTOR, SSE and SSE2.
constexpr UINT32 CpuidFxsrSseSse2 = (1u << 24) | (1u << 25) | (1u << 26);
// Round to nearest, every exception masked, no flush to zero.
constexpr UINT32 MxcsrDefault = 0x1F80;
// The x87 unit: every exception masked, round to nearest, double-extended
// precision, on both machines. With SSE2 for float and double, clang's IA32
// code still converts 64-bit integers to floating point through the x87 unit
// (fild, then a correction for unsigned values, then a store), which rounds
// once, as C requires, only at double-extended precision: at the double
// precision that OVMF's IA32 firmware leaves (0x027F) a uint64_t becomes a
// float rounded twice, 0xFFFFFF7FFFFFFFFF giving 2^64 for 0x1.fffffep63.
// Nothing else of the code uses the unit's precision (long double is double
// on these targets).
constexpr UINT16 X87Default = 0x037F;

// U-Boot on x86 starts applications with CR4.OSFXSR clear, where every SSE
// instruction faults, and (on X64) CR0.MP clear: SSE is turned on here if the
// processor has it.
bool EnableSse() {
  UINTN Cr4;
  __asm__ volatile("mov %%cr4, %0" : "=r"(Cr4));
  if ((Cr4 & Cr4OsFxsr) != 0) return true;
  UINT32 Eax = 1, Ebx, Ecx = 0, Edx;
  __asm__ volatile("cpuid" : "+a"(Eax), "=b"(Ebx), "+c"(Ecx), "=d"(Edx));
  if ((Edx & CpuidFxsrSseSse2) != CpuidFxsrSseSse2) return false;
  UINTN Cr0;
  __asm__ volatile("mov %%cr0, %0" : "=r"(Cr0));
  Cr0 = (Cr0 & ~Cr0Emulation) | Cr0MonitorCoprocessor;
  Cr4 |= Cr4OsFxsr | Cr4OsXmmExceptions;
  __asm__ volatile("mov %0, %%cr0\n mov %1, %%cr4" : : "r"(Cr0), "r"(Cr4) : "memory");
  return true;
}

bool SetUpUnit() {
  if (!EnableSse()) return false;
  UINT32 Mxcsr = MxcsrDefault;
  UINT16 ControlWord = X87Default;
  __asm__ volatile("ldmxcsr %0\n fldcw %1" : : "m"(Mxcsr), "m"(ControlWord));
  return true;
}

#elif defined(RT_ARCH_AA64)

// Both AArch64 firmware families start applications at EL1 with FP and SIMD
// enabled (CPACR_EL1.FPEN = 3) and FPCR 0; FPCR is set anyway: round to
// nearest, no trap, no flush to zero, no default NaN.
bool SetUpUnit() {
  __asm__ volatile(".arch_extension fp\n msr fpcr, xzr" : : : "memory");
  return true;
}

#endif

}  // namespace

EFI_STATUS SetUpFloatingPoint(EFI_SYSTEM_TABLE* SystemTable) {
  if (SetUpUnit()) return EFI_SUCCESS;
  (void)SystemTable->StdErr->OutputString(
      SystemTable->StdErr, const_cast<CHAR16*>(u"The processor has no SSE2, which this application needs.\r\n"));
  return EFI_UNSUPPORTED;
}

}  // namespace rt

// The name that every object using floating point refers to; its value is the
// set-up, which the entry runs.
extern "C" __attribute__((section(RT_FLOAT_SETUP_SECTION("m")), used))
const rt::FloatSetUp _fltused = rt::SetUpFloatingPoint;

#endif
