// Base primitives: string lengths, comparisons and copies by character width,
// memory fill and copy, unaligned reads and 64-by-32 division. None of them
// checks its arguments.
#pragma once

#include "uefi/types.h"

namespace rt {

// Characters before the terminator.
UINTN StrLen8(const CHAR8* String);
UINTN StrLen16(const CHAR16* String);
// Bytes including the terminator.
UINTN StrSize16(const CHAR16* String);

// Exact, case-sensitive comparison: 0 when equal, else the difference of the
// first differing units.
INTN StrCompare16(const CHAR16* First, const CHAR16* Second);

// Each byte becomes one UCS-2 unit of the same value, terminator included.
CHAR16* WidenString(CHAR16* Destination, const CHAR8* Source);

// Copies up to Length bytes, stopping after the terminator, and zero-fills the
// rest of Length (strncpy semantics).
CHAR8* CopyBounded8(CHAR8* Destination, const CHAR8* Source, UINTN Length);

VOID* SetMem(VOID* Buffer, UINTN Length, UINT8 Value);
VOID* ZeroMem(VOID* Buffer, UINTN Length);
VOID* CopyMem(VOID* Destination, const VOID* Source, UINTN Length);

// The word at Address, a multiple of the word's size, so that it never reaches
// into another page: reading text a word at a time this way, past its
// terminator the word holds bytes that are never used, which the address
// sanitizer of the host tests cannot tell from an overrun.
__attribute__((no_sanitize("address"))) inline UINTN ReadAlignedWord(const VOID* Address) {
  UINTN Word;
  __builtin_memcpy(&Word, __builtin_assume_aligned(Address, sizeof(UINTN)), sizeof(Word));
  return Word;
}

UINT16 ReadUnaligned16(const VOID* Address);
UINT32 ReadUnaligned32(const VOID* Address);
UINT64 ReadUnaligned64(const VOID* Address);

// Dividend / Divisor; the remainder goes through Remainder when it is not null.
// Never emits a 64-bit division helper call on IA32; the 64-bit machines divide
// natively (uefi/arch.h chooses). Inline, so that a divisor known at compile
// time becomes a multiplication there.
inline UINT64 DivU64x32Remainder(UINT64 Dividend, UINT32 Divisor, UINT32* Remainder) {
#if defined(RT_ARCH_IA32)
  // Two 64-by-32 hardware divisions; the first remainder is below the divisor,
  // so the second cannot overflow.
  UINT32 High = UINT32(Dividend >> 32);
  UINT32 Low = UINT32(Dividend);
  UINT32 QuotientHigh = High / Divisor;
  UINT32 Rest = High % Divisor;
  UINT32 QuotientLow;
  __asm__("divl %[divisor]" : "=a"(QuotientLow), "+d"(Rest) : "0"(Low), [divisor] "rm"(Divisor));
  if (Remainder != nullptr) *Remainder = Rest;
  return (UINT64(QuotientHigh) << 32) | QuotientLow;
#else
  // A 64-bit machine divides 64 by 64 bits in one instruction, or multiplies.
  if (Remainder != nullptr) *Remainder = UINT32(Dividend % Divisor);
  return Dividend / Divisor;
#endif
}

}  // namespace rt
