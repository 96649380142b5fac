// The allocator on the firmware's own pool, which may align its blocks to 8
// bytes only: blocks of every kind 16-byte aligned (aligned_alloc's to their
// alignment) and apart, contents kept by realloc, calloc zeroed, a freed block
// reused, and the refusals that need no pool.
#include "libc/errno.h"
#include "libc/stdlib/malloc.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"

namespace conformance {

namespace {

constexpr UINTN Sizes[] = {0, 1, 16, 100, 1000, 4096, 8192, 8193, 100000};
constexpr UINTN SizeCount = sizeof(Sizes) / sizeof(Sizes[0]);

// Not a heap block: what free must refuse without writing to it.
alignas(64) constinit UINT8 Foreign[64] = {};

const char* YesNo(bool Value) { return Value ? "yes" : "no"; }

void Fill(void* Block, UINTN Size, UINT8 Value) {
  for (UINTN Index = 0; Index < Size; ++Index) static_cast<UINT8*>(Block)[Index] = Value;
}

bool Holds(const void* Block, UINTN Size, UINT8 Value) {
  for (UINTN Index = 0; Index < Size; ++Index) {
    if (static_cast<const UINT8*>(Block)[Index] != Value) return false;
  }
  return true;
}

// Each size from malloc and from aligned_alloc(4096), all live at once.
void Blocks() {
  void* Live[2 * SizeCount] = {};
  bool Given = true, Aligned = true, Apart = true;
  ClearErrors();
  for (UINTN Index = 0; Index < 2 * SizeCount; ++Index) {
    const UINTN Size = Sizes[Index % SizeCount];
    const bool Page = Index >= SizeCount;
    Live[Index] = Page ? aligned_alloc(4096, Size) : malloc(Size);
    if (Live[Index] == nullptr) {
      Given = false;
      continue;
    }
    Aligned = Aligned && UINTN(Live[Index]) % (Page ? 4096 : HeapAlignment) == 0;
    Fill(Live[Index], Size, UINT8(Index + 1));
  }
  for (UINTN Index = 0; Index < 2 * SizeCount; ++Index) {
    if (Live[Index] == nullptr) continue;
    Apart = Apart && Holds(Live[Index], Sizes[Index % SizeCount], UINT8(Index + 1));
    free(Live[Index]);
  }
  Begin("heap blocks");
  Token("count=%d", int(2 * SizeCount));
  Token("given=%a", YesNo(Given));
  Token("aligned=%a", YesNo(Aligned));
  Token("apart=%a", YesNo(Apart));
  ErrorPair();
  End();
}

// A block grown from small to large and shrunk again; calloc of a dirty
// block's size; the block just freed handed out again.
void Resizing() {
  ClearErrors();
  bool Kept = false, Zeroed = false, Reused = false;
  if (void* Block = malloc(100)) {
    Fill(Block, 100, 0x5A);
    void* Grown = realloc(Block, 50000);
    void* Shrunk = Grown != nullptr ? realloc(Grown, 40) : nullptr;
    Kept = Shrunk != nullptr && Holds(Shrunk, 40, 0x5A);
    free(Shrunk != nullptr ? Shrunk : Grown != nullptr ? Grown : Block);
  }
  if (void* Dirty = malloc(3000)) {
    Fill(Dirty, 3000, 0xFF);
    free(Dirty);
    void* Zero = calloc(3, 1000);
    Zeroed = Zero != nullptr && Holds(Zero, 3000, 0);
    Reused = Zero == Dirty;
    free(Zero);
  }
  Begin("heap resize");
  Token("realloc-kept=%a", YesNo(Kept));
  Token("calloc-zeroed=%a", YesNo(Zeroed));
  Token("reused=%a", YesNo(Reused));
  ErrorPair();
  End();
}

void Refusals() {
  Begin("heap refusals");
  ClearErrors();
  Token("calloc-overflow=%a", calloc(~UINTN(0) / 2 + 1, 2) == nullptr ? "null" : "block");
  ErrorPair();
  ClearErrors();
  Token("aligned-alloc-24=%a", aligned_alloc(24, 8) == nullptr ? "null" : "block");
  ErrorPair();
  const UINTN Refused = heap_statistics().refused_frees;
  Fill(Foreign, sizeof(Foreign), 0x3C);
  ClearErrors();
  free(Foreign + 16);
  Token("foreign-free=%a", heap_statistics().refused_frees == Refused + 1 ? "refused" : "taken");
  Token("foreign-kept=%a", YesNo(Holds(Foreign, sizeof(Foreign), 0x3C)));
  ErrorPair();
  End();
}

}  // namespace

void HeapCalls() {
  Blocks();
  Resizing();
  Refusals();
}

}  // namespace conformance
