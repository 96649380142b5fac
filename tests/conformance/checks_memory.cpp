// The memory and string primitives as the firmware runs them, each against a
// byte-at-a-time reference: every length up to 80 and some around the long-copy
// threshold, at every pair of offsets within a word; one line per primitive
// with the number of cases and of wrong answers (and the first wrong one).
#include "libc/string/memory_copy.h"
#include "libc/string/memory_search.h"
#include "libc/string/string_length.h"
#include "libc/string/string_search.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"

namespace conformance {
namespace {

constexpr UINTN Lengths[] = {255, 256, 257, 511, 512, 513, 1000, 4100};
constexpr UINTN Offsets = 8;
constexpr UINTN Room = 4100 + 2 * Offsets + 16;

// Volatile, so that the compiler cannot make the reference loops into calls of
// the very primitives they check.
volatile UINT8 Reference[Room];
UINT8 Work[Room];
UINT8 Pattern[Room];

struct Tally {
  UINTN Cases = 0, Wrong = 0, Length = 0, From = 0, To = 0;
  void Count(bool Right, UINTN L, UINTN F, UINTN T) {
    ++Cases;
    if (Right || Wrong++ != 0) return;
    Length = L;
    From = F;
    To = T;
  }
};

void Report(const char* Name, const Tally& Result) {
  Begin("memory %a", Name);
  Token("cases=%d", INT32(Result.Cases));
  Token("wrong=%d", INT32(Result.Wrong));
  if (Result.Wrong != 0) Token("first=len:%d,from:%d,to:%d", INT32(Result.Length), INT32(Result.From), INT32(Result.To));
  End();
}

void Reset() {
  for (UINTN Index = 0; Index < Room; ++Index) {
    Pattern[Index] = UINT8(Index * 7 + 1);
    Work[Index] = UINT8(Index * 13 + 5);
    Reference[Index] = Work[Index];
  }
}

bool Same() {
  for (UINTN Index = 0; Index < Room; ++Index) {
    if (Work[Index] != Reference[Index]) return false;
  }
  return true;
}

// Calls Check(Length, From, To) for every length and offset pair.
template <typename Check>
void ForEachCase(Check&& Run) {
  for (UINTN Length = 0; Length <= 80 + sizeof(Lengths) / sizeof(Lengths[0]); ++Length) {
    const UINTN Bytes = Length <= 80 ? Length : Lengths[Length - 81];
    for (UINTN From = 0; From < Offsets; ++From) {
      for (UINTN To = 0; To < Offsets; ++To) Run(Bytes, From, To);
    }
  }
}

void CheckCopies() {
  Tally Copy, Move, Fill, Compare;
  ForEachCase([&](UINTN Length, UINTN From, UINTN To) {
    Reset();
    for (UINTN Index = 0; Index < Length; ++Index) Reference[To + Index] = Pattern[From + Index];
    Copy.Count(memcpy(Work + To, Pattern + From, Length) == Work + To && Same(), Length, From, To);
    // Within one buffer, overlapping either way.
    Reset();
    for (UINTN Index = 0; Index < Length; ++Index) Reference[To + Index] = Work[From + Index];
    Move.Count(memmove(Work + To, Work + From, Length) == Work + To && Same(), Length, From, To);
    Reset();
    for (UINTN Index = 0; Index < Length; ++Index) Reference[To + Index] = UINT8(0xA5 + From);
    Fill.Count(memset(Work + To, int(0xA5 + From), Length) == Work + To && Same(), Length, From, To);
    // Equal, then the last byte's high bit flipped: ordered as unsigned bytes.
    Reset();
    for (UINTN Index = 0; Index < Length; ++Index) Work[To + Index] = Pattern[From + Index];
    bool Right = memcmp(Work + To, Pattern + From, Length) == 0;
    if (Length > 0) {
      Work[To + Length - 1] = UINT8(Pattern[From + Length - 1] ^ 0x80);
      const int Order = memcmp(Work + To, Pattern + From, Length);
      Right = Right && (Work[To + Length - 1] > Pattern[From + Length - 1] ? Order > 0 : Order < 0);
    }
    Compare.Count(Right, Length, From, To);
  });
  Report("memcpy", Copy);
  Report("memmove", Move);
  Report("memset", Fill);
  Report("memcmp", Compare);
}

// A text of Length bytes at From, 'a' to 'z', its terminator, and Wanted (a
// byte with the high bit) at To within it, when To < Length.
void CheckScans() {
  Tally Length8, Chr, Mem;
  ForEachCase([&](UINTN Length, UINTN From, UINTN To) {
    for (UINTN Index = 0; Index < Length; ++Index) Work[From + Index] = UINT8('a' + Index % 26);
    Work[From + Length] = 0;
    const UINTN Place = (To * 11) % (Length + 1);  // Length: no such byte
    if (Place < Length) Work[From + Place] = 0xE9;
    const char* Text = reinterpret_cast<const char*>(Work + From);
    Length8.Count(strlen(Text) == Length, Length, From, To);
    Chr.Count(strchr(Text, 0xE9) == (Place < Length ? Text + Place : nullptr) && strchr(Text, 0) == Text + Length,
              Length, From, To);
    const void* Found = memchr(Work + From, 0xE9 - 256, Length);
    Mem.Count(Found == (Place < Length ? Work + From + Place : nullptr), Length, From, To);
  });
  Report("strlen", Length8);
  Report("strchr", Chr);
  Report("memchr", Mem);
}

}  // namespace

void MemoryCalls() {
  CheckCopies();
  CheckScans();
}

}  // namespace conformance
