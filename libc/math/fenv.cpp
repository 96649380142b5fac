/*
 * Reads and changes the processor's floating-point flags, rounding mode and trap settings behind
 * the C <fenv.h> calls. Both architecture branches define the same small helpers, and the public
 * functions after them are written once on top. On AArch64 a helper reads, edits and writes back
 * FPCR (control) or FPSR (flags). Elsewhere the state lives in two units, so flags are read as the
 * union of both, and rounding modes and whole environments are written to both.
 */
#include "libc/math/fenv.h"

namespace rt {

namespace {

#if defined(__aarch64__)

uint32_t read_fpcr() {
  uint64_t value;
  __asm__ volatile("mrs %0, fpcr" : "=r"(value));
  return uint32_t(value);
}

void write_fpcr(uint32_t value) {
  __asm__ volatile("msr fpcr, %0" : : "r"(uint64_t(value)));
}

uint32_t read_fpsr() {
  uint64_t value;
  __asm__ volatile("mrs %0, fpsr" : "=r"(value));
  return uint32_t(value);
}

void write_fpsr(uint32_t value) {
  __asm__ volatile("msr fpsr, %0" : : "r"(uint64_t(value)));
}

constexpr uint32_t RoundingField = 0xc00000;
// The five exception flags shifted left by 8 (0x1f00) plus bit 15 for denormal inputs; a set bit
// enables a trap, the reverse of the x87 and MXCSR masks.
constexpr uint32_t TrapEnables = 0x9f00;

uint32_t raised_flags() { return read_fpsr(); }
void clear_flags(int excepts) { write_fpsr(read_fpsr() & ~uint32_t(excepts)); }
void set_flags(int excepts) { write_fpsr(read_fpsr() | uint32_t(excepts)); }
int current_round() { return int(read_fpcr() & RoundingField); }
// The FE_ rounding constants already sit at FPCR's bit positions, so no shift is needed.
void set_round(int round) { write_fpcr((read_fpcr() & ~RoundingField) | uint32_t(round)); }

void store_env(fenv_t* env) {
  env->fpcr = read_fpcr();
  env->fpsr = read_fpsr();
}

void load_env(const fenv_t* env) {
  write_fpcr(env->fpcr);
  write_fpsr(env->fpsr);
}

void load_default_env() {
  write_fpcr(read_fpcr() & ~(RoundingField | TrapEnables));
  write_fpsr(read_fpsr() & ~uint32_t(FE_ALL_EXCEPT));
}

void mask_traps() { write_fpcr(read_fpcr() & ~TrapEnables); }

#else

// MXCSR: the flags in bits 0-5, the trap masks in bits 7-12, the rounding field
// in bits 13-14 (the x87 control word's, three bits higher).
constexpr uint32_t MxcsrMasks = 0x1f80;
constexpr uint32_t MxcsrRounding = 0x6000;
constexpr uint16_t X87Masks = 0x3f;
constexpr uint16_t X87Rounding = 0xc00;

uint32_t read_mxcsr() {
  uint32_t value;
  __asm__ volatile("stmxcsr %0" : "=m"(value));
  return value;
}

void write_mxcsr(uint32_t value) { __asm__ volatile("ldmxcsr %0" : : "m"(value)); }

uint16_t read_x87_status() {
  uint16_t value;
  __asm__ volatile("fnstsw %0" : "=m"(value));
  return value;
}

uint16_t read_x87_control() {
  uint16_t value;
  __asm__ volatile("fnstcw %0" : "=m"(value));
  return value;
}

void write_x87_control(uint16_t value) { __asm__ volatile("fldcw %0" : : "m"(value)); }

// fnstenv masks every x87 exception afterwards: the control word is put back.
void store_x87_env(uint32_t* x87) {
  // The cast to an array of seven words tells the compiler that all 28 bytes are written, not just
  // the first word.
  __asm__ volatile("fnstenv %0" : "=m"(*reinterpret_cast<uint32_t(*)[7]>(x87)));
  write_x87_control(uint16_t(x87[0]));
}

void load_x87_env(const uint32_t* x87) {
  __asm__ volatile("fldenv %0" : : "m"(*reinterpret_cast<const uint32_t(*)[7]>(x87)));
}

// Control and mask bits come along too, so callers must mask the result.
uint32_t raised_flags() { return read_x87_status() | read_mxcsr(); }

// The x87 unit cannot load its status word alone, so the whole environment is stored, edited in
// word 1 and loaded back.
void clear_flags(int excepts) {
  uint32_t x87[7];
  store_x87_env(x87);
  x87[1] &= ~uint32_t(excepts);
  load_x87_env(x87);
  write_mxcsr(read_mxcsr() & ~uint32_t(excepts));
}

// MXCSR alone is enough, because raised_flags merges the two units.
void set_flags(int excepts) { write_mxcsr(read_mxcsr() | uint32_t(excepts)); }

int current_round() { return int((read_mxcsr() & MxcsrRounding) >> 3); }

// FE_UPWARD, 0x800 in the x87 control word, becomes 0x4000 in MXCSR.
void set_round(int round) {
  write_x87_control(uint16_t((read_x87_control() & ~X87Rounding) | round));
  write_mxcsr((read_mxcsr() & ~MxcsrRounding) | (uint32_t(round) << 3));
}

void store_env(fenv_t* env) {
  store_x87_env(env->x87);
  env->mxcsr = read_mxcsr();
}

void load_env(const fenv_t* env) {
  load_x87_env(env->x87);
  write_mxcsr(env->mxcsr);
}

// The precision control of the x87 unit stays as the platform set it.
void load_default_env() {
  uint32_t x87[7];
  store_x87_env(x87);
  x87[0] = (x87[0] & ~uint32_t(X87Rounding)) | X87Masks;
  x87[1] &= ~uint32_t(FE_ALL_EXCEPT);
  load_x87_env(x87);
  write_mxcsr((read_mxcsr() & ~(MxcsrRounding | uint32_t(FE_ALL_EXCEPT))) | MxcsrMasks);
}

void mask_traps() {
  write_x87_control(read_x87_control() | X87Masks);
  write_mxcsr(read_mxcsr() | MxcsrMasks);
}

#endif

// set_round ORs its argument in unmasked, so a stray bit would change other control settings.
constexpr bool valid_round(int round) {
  return round == FE_TONEAREST || round == FE_UPWARD || round == FE_DOWNWARD || round == FE_TOWARDZERO;
}

}  // namespace

int feclearexcept(int excepts) {
  clear_flags(excepts & FE_ALL_EXCEPT);
  return 0;
}

int fegetexceptflag(fexcept_t* flagp, int excepts) {
  *flagp = fexcept_t(raised_flags() & uint32_t(excepts & FE_ALL_EXCEPT));
  return 0;
}

int feraiseexcept(int excepts) {
  set_flags(excepts & FE_ALL_EXCEPT);
  return 0;
}

// Clearing first makes the named flags match the saved ones: one that is clear in *flagp ends up
// clear, and flags outside excepts keep their state.
int fesetexceptflag(const fexcept_t* flagp, int excepts) {
  excepts &= FE_ALL_EXCEPT;
  clear_flags(excepts);
  set_flags(*flagp & excepts);
  return 0;
}

int fetestexcept(int excepts) { return int(raised_flags() & uint32_t(excepts & FE_ALL_EXCEPT)); }

int fegetround(void) { return current_round(); }

int fesetround(int round) {
  if (!valid_round(round)) return 1;
  set_round(round);
  return 0;
}

int fegetenv(fenv_t* envp) {
  store_env(envp);
  return 0;
}

int feholdexcept(fenv_t* envp) {
  // Saved first, since the next two steps change what it records.
  store_env(envp);
  clear_flags(FE_ALL_EXCEPT);
  mask_traps();
  return 0;
}

int fesetenv(const fenv_t* envp) {
  // The default environment is a marker address, compared but not dereferenced.
  if (envp == RT_FE_DFL_ENV)
    load_default_env();
  else
    load_env(envp);
  return 0;
}

int feupdateenv(const fenv_t* envp) {
  // Read before fesetenv overwrites the flags; afterwards they are added to those that envp
  // restored.
  int raised = fetestexcept(FE_ALL_EXCEPT);
  fesetenv(envp);
  feraiseexcept(raised);
  return 0;
}

}  // namespace rt
