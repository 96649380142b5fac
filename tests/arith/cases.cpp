#include "cases.h"

#include <float.h>
#include <setjmp.h>
#include <stdint.h>

namespace {

// --- lines ------------------------------------------------------------------------

void (*EmitLine)(const char*);

struct Line {
  char Text[200];
  unsigned Length;
};

void Add(Line& Into, const char* Text) {
  while (*Text != 0 && Into.Length + 1 < sizeof(Into.Text)) Into.Text[Into.Length++] = *Text++;
}

void AddHex(Line& Into, uint64_t Value) {
  char Digits[20] = {' ', '0', 'x'};
  for (int Index = 0; Index < 16; ++Index) {
    unsigned Nibble = unsigned(Value >> (60 - 4 * Index)) & 0xF;
    Digits[3 + Index] = char(Nibble < 10 ? '0' + Nibble : 'a' + Nibble - 10);
  }
  Add(Into, Digits);
}

uint64_t BitsOf(double Value) {
  if (Value != Value) return 0x7FF8000000000000;  // NaN: which one differs by machine
  uint64_t Bits;
  __builtin_memcpy(&Bits, &Value, sizeof(Bits));
  return Bits;
}

uint64_t BitsOf(float Value) {
  if (Value != Value) return 0x7FC00000;
  uint32_t Bits;
  __builtin_memcpy(&Bits, &Value, sizeof(Bits));
  return Bits;
}

void Emit(const char* Name, uint64_t First, uint64_t Second, uint64_t Result) {
  Line Shown = {};
  Add(Shown, Name);
  AddHex(Shown, First);
  AddHex(Shown, Second);
  Add(Shown, " =");
  AddHex(Shown, Result);
  Shown.Text[Shown.Length] = 0;
  EmitLine(Shown.Text);
}

// The operands pass through memory the compiler cannot see into, so that
// every operation is computed at run time, by the helpers where it calls them.
template <typename T>
T Opaque(T Value) {
  volatile T Copy = Value;
  return Copy;
}

// --- 64-bit integers ---------------------------------------------------------------

constexpr uint64_t Max = UINT64_MAX;
constexpr uint64_t Top = uint64_t(1) << 63;

const uint64_t UnsignedPairs[][2] = {
    {0, 1}, {1, 1}, {Max, 1}, {Max, Max}, {Max, 2}, {Max, 3}, {Top, 3}, {Top, Top + 1},
    {Top + 1, Top}, {Max, Top}, {0x123456789ABCDEF0, 0x12345}, {0x123456789ABCDEF0, 0xFFFFFFFF},
    {0x123456789ABCDEF0, 0x100000000}, {0x123456789ABCDEF0, 0x1FFFFFFFF}, {0xFFFFFFFF, 0x100000000},
    {0x100000000, 0xFFFFFFFF}, {Max, 0x80000000}, {Max, 0x8000000000000001}, {7, 10},
    {0xFEDCBA9876543210, 0x0000000100000001}, {0xFFFFFFFF00000000, 0xFFFFFFFF00000001},
};

const int64_t SignedPairs[][2] = {
    {0, 1}, {1, -1}, {-1, 1}, {-1, -1}, {7, 2}, {-7, 2}, {7, -2}, {-7, -2}, {INT64_MIN, 1},
    {INT64_MIN, 2}, {INT64_MIN, -2}, {INT64_MIN, INT64_MAX}, {INT64_MAX, INT64_MIN},
    {INT64_MAX, -1}, {INT64_MIN + 1, -1}, {-0x123456789ABCDEF, 0x12345},
    {0x123456789ABCDEF, -0x1FFFFFFFF}, {INT64_MIN, 0x100000000}, {-5, INT64_MIN},
};

// Each operation alone in a function of its own, so that the compiler calls
// its helper (it computes a remainder beside a quotient by multiplying back).
__attribute__((noinline)) uint64_t Quotient(uint64_t A, uint64_t B) { return A / B; }
__attribute__((noinline)) uint64_t Remainder(uint64_t A, uint64_t B) { return A % B; }
__attribute__((noinline)) int64_t Quotient(int64_t A, int64_t B) { return A / B; }
__attribute__((noinline)) int64_t Remainder(int64_t A, int64_t B) { return A % B; }

void IntegerTables() {
  for (const auto& Pair : UnsignedPairs) {
    uint64_t A = Opaque(Pair[0]), B = Opaque(Pair[1]);
    Emit("udiv", A, B, Quotient(A, B));
    Emit("urem", A, B, Remainder(A, B));
    Emit("umul", A, B, A * B);
  }
  for (const auto& Pair : SignedPairs) {
    int64_t A = Opaque(Pair[0]), B = Opaque(Pair[1]);
    Emit("sdiv", uint64_t(A), uint64_t(B), uint64_t(Quotient(A, B)));
    Emit("srem", uint64_t(A), uint64_t(B), uint64_t(Remainder(A, B)));
  }
  const uint64_t Value = 0x8123456789ABCDEF;
  const unsigned Counts[] = {0, 1, 31, 32, 33, 63};
  for (unsigned Count : Counts) {
    unsigned C = Opaque(Count);
    Emit("shl", Value, C, Opaque(Value) << C);
    Emit("shr", Value, C, Opaque(Value) >> C);
    Emit("sar", Value, C, uint64_t(int64_t(Opaque(Value)) >> C));
  }
}

// Generated pairs of every magnitude, from a fixed seed; their results are
// folded into one checksum line per operation.
uint64_t Next(uint64_t& State) {
  State = State * 6364136223846793005u + 1442695040888963407u;
  return State;
}

void IntegerSweep() {
  uint64_t State = 0x2545F4914F6CDD1D;
  uint64_t Sums[5] = {};
  for (int Index = 0; Index < 4000; ++Index) {
    uint64_t A = Next(State) >> (Next(State) >> 58);
    uint64_t B = Next(State) >> (Next(State) >> 58);
    if (B == 0) B = 1;
    A = Opaque(A);
    B = Opaque(B);
    int64_t SignedA = int64_t(A), SignedB = int64_t(B);
    if (SignedB == -1) SignedB = 3;
    Sums[0] = Sums[0] * 31 + A / B;
    Sums[1] = Sums[1] * 31 + A % B;
    Sums[2] = Sums[2] * 31 + uint64_t(SignedA / SignedB);
    Sums[3] = Sums[3] * 31 + uint64_t(SignedA % SignedB);
    Sums[4] = Sums[4] * 31 + (A * B ^ (A << (B & 63)) ^ (A >> (B & 63)));
  }
  const char* Names[] = {"sweep udiv", "sweep urem", "sweep sdiv", "sweep srem", "sweep mul,shift"};
  for (int Index = 0; Index < 5; ++Index) Emit(Names[Index], 4000, 0, Sums[Index]);
}

// --- conversions -------------------------------------------------------------------

const uint64_t ConvertedIntegers[] = {
    0, 1, 2, 0x1FFFFFFFFFFFFF, 0x20000000000001, 0x20000000000003, 0xFFFFFFFF, 0x100000001,
    Top, Top + 1, Top + 0x400, Top + 0x401, Top + 0xC00, Max, Max - 0x3FF, Max - 0x400,
    0x7FFFFFFFFFFFFC00, 0x7FFFFFFFFFFFFDFF, 0x8000008000000000, 0xFFFFFF7FFFFFFFFF, 0x123456789ABCDEF,
};

const double ConvertedDoubles[] = {
    0.0, -0.0, 0.5, 1.0, 1.5, 2.5, 4294967295.0, 4294967296.5, 9007199254740993.0,
    9223372036854774784.0, 9223372036854775808.0, 18446744073709549568.0, 1e19, 123456789.987,
};

void Conversions() {
  for (uint64_t Value : ConvertedIntegers) {
    uint64_t V = Opaque(Value);
    Emit("u64->double", V, 0, BitsOf(double(V)));
    Emit("u64->float", V, 0, BitsOf(float(V)));
    Emit("s64->double", V, 0, BitsOf(double(int64_t(V))));
    Emit("s64->float", V, 0, BitsOf(float(int64_t(V))));
    Emit("u32->double", uint32_t(V), 0, BitsOf(double(uint32_t(V))));
    Emit("u32->float", uint32_t(V), 0, BitsOf(float(uint32_t(V))));
  }
  for (double Value : ConvertedDoubles) {
    double V = Opaque(Value);
    float F = Opaque(float(Value));
    Emit("double->u64", BitsOf(V), 0, uint64_t(V));
    if (F < 18446744073709551616.0f) Emit("float->u64", BitsOf(F), 0, uint64_t(F));
    if (V < 9223372036854775808.0) {
      Emit("double->s64", BitsOf(-V), 0, uint64_t(int64_t(-V)));
      Emit("float->s64", BitsOf(-F), 0, uint64_t(int64_t(-F)));
    }
    if (V < 4294967296.0) Emit("double->u32", BitsOf(V), 0, uint32_t(V));
    Emit("double->float", BitsOf(V), 0, BitsOf(float(V)));
  }
}

// --- floating-point arithmetic -----------------------------------------------------

const double DoublePairs[][2] = {
    {1.0, 3.0}, {2.0, 3.0}, {0.1, 0.2}, {1e308, 10.0}, {DBL_MAX, DBL_MAX}, {DBL_MIN, 3.0},
    {5e-324, 0.5}, {1.5e-323, 0.5}, {1.0, 0.0}, {0.0, 0.0}, {-0.0, 0.0}, {1e308, 1e-308},
    {1.0000000000000002, 0.9999999999999999}, {-2.5, 1e-17}, {123456789.0, -987654321.0},
};

const float FloatPairs[][2] = {
    {1.0f, 3.0f}, {0.1f, 0.2f}, {FLT_MAX, 2.0f}, {FLT_MIN, 3.0f}, {1e-45f, 0.5f},
    {16777216.0f, 1.0f}, {-0.0f, -0.0f}, {3.4e38f, 1e-38f},
};

// The four operations on each pair, named with the type's letter.
template <typename T, unsigned Count>
void Operations(const char* const (&Names)[4], const T (&Pairs)[Count][2]) {
  for (const auto& Pair : Pairs) {
    T A = Opaque(Pair[0]), B = Opaque(Pair[1]);
    const T Results[4] = {A + B, A - B, A * B, A / B};
    for (int Index = 0; Index < 4; ++Index) Emit(Names[Index], BitsOf(A), BitsOf(B), BitsOf(Results[Index]));
  }
}

void FloatingPoint() {
  Operations({"dadd", "dsub", "dmul", "ddiv"}, DoublePairs);
  Operations({"fadd", "fsub", "fmul", "fdiv"}, FloatPairs);
  for (const auto& Pair : FloatPairs) {
    float A = Opaque(Pair[0]), B = Opaque(Pair[1]);
    Emit("float*double", BitsOf(A), BitsOf(B), BitsOf(double(A) * double(B) / 3.0));
  }
  // A sum long enough that rounding accumulates: x87 extended precision or a
  // flush of subnormals would change it.
  double Sum = 0;
  for (int Index = 1; Index <= 1000; ++Index) Sum += Opaque(1.0) / Index + Opaque(1e-310) * Index;
  Emit("harmonic", 1000, 0, BitsOf(Sum));
}

// --- __int128, where the machine has it ---------------------------------------------

#if defined(__SIZEOF_INT128__)

using U128 = unsigned __int128;
using S128 = __int128;

__attribute__((noinline)) U128 Quotient(U128 A, U128 B) { return A / B; }
__attribute__((noinline)) U128 Remainder(U128 A, U128 B) { return A % B; }
__attribute__((noinline)) S128 Quotient(S128 A, S128 B) { return A / B; }
__attribute__((noinline)) S128 Remainder(S128 A, S128 B) { return A % B; }

void Emit128(const char* Name, U128 First, U128 Second, U128 Result) {
  Line Shown = {};
  Add(Shown, Name);
  const U128 Values[] = {First, Second, Result};
  for (int Index = 0; Index < 3; ++Index) {
    if (Index == 2) Add(Shown, " =");
    AddHex(Shown, uint64_t(Values[Index] >> 64));
    AddHex(Shown, uint64_t(Values[Index]));
  }
  Shown.Text[Shown.Length] = 0;
  EmitLine(Shown.Text);
}

constexpr U128 Max128 = ~U128(0);
const U128 Values128[] = {
    1, 3, 10, Max128, Max128 - 1, U128(1) << 127, (U128(1) << 127) + 1, U128(UINT64_MAX),
    U128(UINT64_MAX) + 1, (U128(0x0123456789ABCDEF) << 64) | 0xFEDCBA9876543210,
    (U128(1) << 100) + (U128(1) << 46) + 1, (U128(1) << 77) + (U128(1) << 53),
    (U128(1) << 90) - (U128(1) << 37) - 1, U128(0xFFFFFFFF) << 64,
};

void Int128() {
  for (U128 A : Values128) {
    for (U128 B : Values128) {
      Emit128("u128 div", A, B, Quotient(Opaque(A), Opaque(B)));
      Emit128("u128 rem", A, B, Remainder(Opaque(A), Opaque(B)));
      if (S128(B) == -1) continue;
      Emit128("s128 div", A, B, U128(Quotient(S128(Opaque(A)), S128(Opaque(B)))));
      Emit128("s128 rem", A, B, U128(Remainder(S128(Opaque(A)), S128(Opaque(B)))));
    }
    U128 V = Opaque(A);
    Emit128("u128->double", V, 0, BitsOf(double(V)));
    Emit128("u128->float", V, 0, BitsOf(float(V)));
    Emit128("s128->double", V, 0, BitsOf(double(S128(V))));
    Emit128("s128->float", V, 0, BitsOf(float(S128(V))));
  }
  const double Doubles[] = {0.5, 1e19, 1.8446744073709552e19, 1e30, 3.4e38, 1.7e38, 123456789.75};
  for (double Value : Doubles) {
    double V = Opaque(Value);
    float F = Opaque(float(Value));
    Emit128("double->u128", BitsOf(V), 0, U128(V));
    Emit128("float->u128", BitsOf(F), 0, U128(F));
    if (V < 1.7e38) {
      Emit128("double->s128", BitsOf(-V), 0, U128(S128(-V)));
      Emit128("float->s128", BitsOf(-F), 0, U128(S128(-F)));
    }
  }
}

#else

void Int128() {}

#endif

// --- large frames ------------------------------------------------------------------

// A frame of several pages, which the stack probe walks down before the
// function touches its bottom, and blocks from alloca of sizes that the caller
// knows only at run time (small ones included: the probe then moves the stack
// by less than its own two words).
__attribute__((noinline)) uint64_t LargeFrame(unsigned Seed) {
  volatile uint8_t Block[5 * 4096 + 123];
  for (unsigned Index = 0; Index < sizeof(Block); ++Index) Block[Index] = uint8_t(Seed + Index);
  uint64_t Sum = 0;
  for (unsigned Index = 0; Index < sizeof(Block); Index += 97) Sum = Sum * 3 + Block[Index];
  return Sum;
}

__attribute__((noinline)) uint64_t Allocated(unsigned Size) {
  auto* Block = static_cast<volatile uint8_t*>(__builtin_alloca(Size));
  for (unsigned Index = 0; Index < Size; ++Index) Block[Index] = uint8_t(Index * 7);
  uint64_t Sum = Size;
  for (unsigned Index = 0; Index < Size; ++Index) Sum = Sum * 5 + Block[Index];
  return Sum;
}

void Frames() {
  Emit("large frame", 5 * 4096 + 123, 0, LargeFrame(Opaque(11u)));
  const unsigned Sizes[] = {4, 8, 100, 4096, 3 * 4096 + 5};
  for (unsigned Size : Sizes) {
    Emit("alloca", Size, 0, Allocated(Opaque(Size)));
  }
}

// --- setjmp and longjmp ------------------------------------------------------------

jmp_buf Target;

// What the jump must undo, changed just before it: every register that the
// calling convention preserves (the clobbers make this function save them in
// its prologue, and the jump skips the epilogue that would put them back), and
// on the firmware the rounding mode and the x87 control word.
__attribute__((noinline)) void ClobberAndJump(int Value) {
#if defined(RT_IMAGE_BUILD) && defined(__x86_64__)
  uint32_t TowardZero = 0x7F80;
  uint16_t Extended = 0x0C7F;
  __asm__ volatile(
      "ldmxcsr %0\n fldcw %1\n"
      "pcmpeqd %%xmm6, %%xmm6\n pcmpeqd %%xmm7, %%xmm7\n pcmpeqd %%xmm8, %%xmm8\n"
      "pcmpeqd %%xmm9, %%xmm9\n pcmpeqd %%xmm10, %%xmm10\n pcmpeqd %%xmm11, %%xmm11\n"
      "pcmpeqd %%xmm12, %%xmm12\n pcmpeqd %%xmm13, %%xmm13\n pcmpeqd %%xmm14, %%xmm14\n"
      "pcmpeqd %%xmm15, %%xmm15\n"
      "movq $-1, %%rbx\n movq $-1, %%rsi\n movq $-1, %%rdi\n movq $-1, %%r12\n"
      "movq $-1, %%r13\n movq $-1, %%r14\n movq $-1, %%r15\n"
      :
      : "m"(TowardZero), "m"(Extended)
      : "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15",
        "rbx", "rsi", "rdi", "r12", "r13", "r14", "r15", "memory");
#elif defined(RT_IMAGE_BUILD) && defined(__i386__)
  uint32_t TowardZero = 0x7F80;
  uint16_t Extended = 0x0C7F;
  __asm__ volatile(
      "ldmxcsr %0\n fldcw %1\n movl $-1, %%ebx\n movl $-1, %%esi\n movl $-1, %%edi\n"
      :
      : "m"(TowardZero), "m"(Extended)
      : "ebx", "esi", "edi", "memory");
#elif defined(RT_IMAGE_BUILD) && defined(__aarch64__)
  uint64_t TowardZero = uint64_t(3) << 22;
  __asm__ volatile(
      "msr fpcr, %0\n"
      "movi d8, #0xffffffffffffffff\n movi d9, #0xffffffffffffffff\n"
      "movi d10, #0xffffffffffffffff\n movi d11, #0xffffffffffffffff\n"
      "movi d12, #0xffffffffffffffff\n movi d13, #0xffffffffffffffff\n"
      "movi d14, #0xffffffffffffffff\n movi d15, #0xffffffffffffffff\n"
      "mov x19, #-1\n mov x20, #-1\n mov x21, #-1\n mov x22, #-1\n mov x23, #-1\n"
      "mov x24, #-1\n mov x25, #-1\n mov x26, #-1\n mov x27, #-1\n mov x28, #-1\n"
      :
      : "r"(TowardZero)
      : "d8", "d9", "d10", "d11", "d12", "d13", "d14", "d15", "x19", "x20", "x21", "x22",
        "x23", "x24", "x25", "x26", "x27", "x28", "memory");
#endif
  longjmp(Target, Value);
}

// The x87 control word, or FPCR: what the jump puts back beside the registers.
uint64_t ControlRegister() {
#if defined(__i386__) || defined(__x86_64__)
  uint16_t ControlWord = 0;
  __asm__ volatile("fnstcw %0" : "=m"(ControlWord));
  return ControlWord;
#else
  uint64_t Fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(Fpcr));
  return Fpcr;
#endif
}

__attribute__((noinline)) void Descend(int Levels, int Value) {
  volatile char Frame[48];
  Frame[0] = char(Levels);
  if (Levels < 0) return;
  if (Levels == 0) ClobberAndJump(Value);
  Descend(Levels - 1, Value + Frame[0] * 0);
}

// Values computed before setjmp and used after the jump, more than fit in the
// registers that calls do not preserve, so that the compiler keeps them in the
// ones that they do, across the call to setjmp and the descent.
__attribute__((noinline)) void JumpAcross(int Value) {
  double A = Opaque(1.25), B = Opaque(-3.5), C = Opaque(1e10), D = Opaque(0.1);
  double E = Opaque(7.0), F = Opaque(-0.0625), G = Opaque(3e-5), H = Opaque(2.0);
  float I = Opaque(0.3f), J = Opaque(-8.5f);
  uint64_t K = Opaque(uint64_t(0x0123456789ABCDEF)), L = Opaque(uint64_t(42));
  uint64_t Control = ControlRegister();
  int Returned = setjmp(Target);
  if (Returned == 0) {
    Descend(4, Value);
    EmitLine("setjmp: the jump came back to no one");
    return;
  }
  double Kept = ((A * B + C) * D - E * F) / G + H + double(I * J);
  Emit("setjmp returned", uint64_t(Value), 0, uint64_t(Returned));
  Emit("setjmp kept floats", 0, 0, BitsOf(Kept));
  Emit("setjmp kept integers", 0, 0, K * 3 + L);
  // Round to nearest again, as it was at setjmp: 1/10 rounds up there, down
  // toward zero.
  Emit("setjmp rounding", 0, 0, BitsOf(Opaque(1.0) / Opaque(10.0)));
  Emit("setjmp control register kept", 0, 0, ControlRegister() == Control ? 1 : 0);
}

}  // namespace

void RunArithmeticCases(void (*Emit)(const char* Line)) {
  EmitLine = Emit;
  IntegerTables();
  IntegerSweep();
  Conversions();
  FloatingPoint();
  Int128();
  Frames();
  JumpAcross(42);
  JumpAcross(0);
  EmitLine("done");
}
