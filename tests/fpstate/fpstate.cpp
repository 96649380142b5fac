// The floating-point state probe: an EFI application of the test tree that
// prints, on one console line, the floating-point state in which the firmware
// starts an application, before anything of the runtime has touched it. Built
// general-registers-only (make fpstate), so that reading the state is all it
// does to the unit.
//
//   IA32, X64: CR0.EM=0 CR0.MP=1 CR0.TS=0 CR0.NE=1 CR4.OSFXSR=1 CR4.OSXMMEXCPT=1
//              CR4.OSXSAVE=0 FCW=0x027F MXCSR=0x1F80
//   AArch64:   EL=0x1 CPACR_EL1.FPEN=0x3 FPCR=0x00000000
//
// A register that would fault in the state found (the x87 control word while
// CR0.EM or CR0.TS is set, MXCSR without CR4.OSFXSR, FPCR with FP trapped) is
// shown as "-" and not read. Ends with EFI_SUCCESS.
#include "uefi/arch.h"
#include "uefi/uefi.h"

namespace {

using namespace rt;

struct Line {
  CHAR16 Text[160];
  UINTN Length;
};

void Add(Line& Into, const char* Text) {
  for (; *Text != 0 && Into.Length + 3 < sizeof(Into.Text) / sizeof(CHAR16); ++Text) {
    Into.Text[Into.Length++] = CHAR16(*Text);
  }
}

// Value in Digits hexadecimal digits, with its 0x.
void AddHex(Line& Into, UINT64 Value, int Digits) {
  Add(Into, "0x");
  for (int Index = Digits - 1; Index >= 0; --Index) {
    char Digit[2] = {"0123456789ABCDEF"[(Value >> (4 * Index)) & 0xF], 0};
    Add(Into, Digit);
  }
}

void AddField(Line& Into, const char* Name, UINT64 Value, int Digits) {
  if (Into.Length != 0) Add(Into, " ");
  Add(Into, Name);
  Add(Into, "=");
  AddHex(Into, Value, Digits);
}

void AddBit(Line& Into, const char* Name, UINTN Register, unsigned Bit) {
  if (Into.Length != 0) Add(Into, " ");
  Add(Into, Name);
  Add(Into, (Register >> Bit) & 1 ? "=1" : "=0");
}

void AddUnread(Line& Into, const char* Name) {
  Add(Into, " ");
  Add(Into, Name);
  Add(Into, "=-");
}

#if defined(RT_ARCH_IA32) || defined(RT_ARCH_X64)

void Probe(Line& Shown) {
  UINTN Cr0;
  UINTN Cr4;
  __asm__ volatile("mov %%cr0, %0" : "=r"(Cr0));
  __asm__ volatile("mov %%cr4, %0" : "=r"(Cr4));
  AddBit(Shown, "CR0.EM", Cr0, 2);
  AddBit(Shown, "CR0.MP", Cr0, 1);
  AddBit(Shown, "CR0.TS", Cr0, 3);
  AddBit(Shown, "CR0.NE", Cr0, 5);
  AddBit(Shown, "CR4.OSFXSR", Cr4, 9);
  AddBit(Shown, "CR4.OSXMMEXCPT", Cr4, 10);
  AddBit(Shown, "CR4.OSXSAVE", Cr4, 18);
  bool X87 = ((Cr0 >> 2) & 1) == 0 && ((Cr0 >> 3) & 1) == 0;
  if (X87) {
    UINT16 ControlWord = 0;
    __asm__ volatile("fnstcw %0" : "=m"(ControlWord));
    AddField(Shown, "FCW", ControlWord, 4);
  } else {
    AddUnread(Shown, "FCW");
  }
  if (X87 && ((Cr4 >> 9) & 1) != 0) {
    UINT32 Mxcsr = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(Mxcsr));
    AddField(Shown, "MXCSR", Mxcsr, 4);
  } else {
    AddUnread(Shown, "MXCSR");
  }
}

#elif defined(RT_ARCH_AA64)

// CPACR_EL1 is readable at EL1 and above; at EL2 the trap of FP is CPTR_EL2.TFP.
void Probe(Line& Shown) {
  UINT64 Level;
  __asm__ volatile("mrs %0, CurrentEL" : "=r"(Level));
  Level = (Level >> 2) & 3;
  AddField(Shown, "EL", Level, 1);
  bool Enabled = false;
  if (Level == 1) {
    UINT64 Cpacr;
    __asm__ volatile("mrs %0, CPACR_EL1" : "=r"(Cpacr));
    UINT64 Fpen = (Cpacr >> 20) & 3;
    AddField(Shown, "CPACR_EL1.FPEN", Fpen, 1);
    Enabled = Fpen == 3;
  } else if (Level == 2) {
    UINT64 Cptr;
    __asm__ volatile("mrs %0, CPTR_EL2" : "=r"(Cptr));
    AddBit(Shown, "CPTR_EL2.TFP", UINTN(Cptr), 10);
    Enabled = ((Cptr >> 10) & 1) == 0;
  }
  if (Enabled) {
    UINT64 Fpcr;
    __asm__ volatile(".arch_extension fp\n mrs %0, fpcr" : "=r"(Fpcr));
    AddField(Shown, "FPCR", Fpcr, 8);
  } else {
    AddUnread(Shown, "FPCR");
  }
}

#endif

}  // namespace

extern "C" EFI_STATUS EFIAPI FpStateEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  (void)ImageHandle;
  Line Shown = {};
  Probe(Shown);
  Shown.Text[Shown.Length++] = u'\r';
  Shown.Text[Shown.Length++] = u'\n';
  Shown.Text[Shown.Length] = 0;
  (void)SystemTable->ConOut->OutputString(SystemTable->ConOut, Shown.Text);
  return EFI_SUCCESS;
}
