// malloc, calloc, realloc, free, aligned_alloc and posix_memalign on the
// simulated pool: size classes, alignment, reuse, moves that keep contents,
// every refusal with its error pair, the refusal of pointers that are no live
// block, and the release of everything when the run ends.
#include <gtest/gtest.h>

#include <stdint.h>

#include <set>
#include <string>
#include <vector>

#include "heap_fixture.h"
#include "libc/string/strdup.h"

namespace rt {
namespace {

using namespace heap_testing;

void Fill(void* Block, size_t Size, UINT8 Seed) {
  auto* Bytes = static_cast<UINT8*>(Block);
  for (size_t Index = 0; Index < Size; ++Index) Bytes[Index] = UINT8(Seed + Index * 7);
}

// The first Size bytes still hold what Fill wrote.
bool Holds(const void* Block, size_t Size, UINT8 Seed) {
  const auto* Bytes = static_cast<const UINT8*>(Block);
  for (size_t Index = 0; Index < Size; ++Index) {
    if (Bytes[Index] != UINT8(Seed + Index * 7)) return false;
  }
  return true;
}

TEST_P(HeapTest, EverySmallSizeGetsTheSmallestClassThatHoldsIt) {
  size_t Previous = 0;
  for (size_t Size = 0; Size <= SmallBlockLimit; ++Size) {
    void* Block = malloc(Size);
    ASSERT_NE(Block, nullptr) << Size;
    ASSERT_TRUE(Aligned(Block, HeapAlignment)) << Size;
    const size_t Capacity = heap_block_size(Block);
    ASSERT_GE(Capacity, Size == 0 ? 1 : Size);
    // Classes only grow with the size, and waste at most a fifth (or 15 bytes).
    ASSERT_GE(Capacity, Previous) << Size;
    ASSERT_LT(Capacity - std::max<size_t>(Size, 1), std::max<size_t>(16, Capacity / 5)) << Size;
    Previous = Capacity;
    Fill(Block, Size, UINT8(Size));
    free(Block);
  }
  // Carved from chunks only: no pool block of any other size.
  for (size_t Size : PoolSizes()) {
    if (Size != sizeof(RuntimeBlock)) {
      EXPECT_EQ(Size, ChunkSize);
    }
  }
  EXPECT_EQ(Fw.Outstanding().Blocks, 1u + heap_statistics().chunks);
  EXPECT_EQ(errno, UntouchedErrno);
  EXPECT_EQ(last_efi_status, UntouchedStatus);
}

TEST_P(HeapTest, BlocksOfEverySizeAndAlignmentAreAlignedAndApart) {
  struct Live {
    UINT8* Block;
    size_t Size;
  };
  std::vector<Live> Blocks;
  for (size_t Size : {1u, 16u, 17u, 100u, 4096u, 8192u, 8193u, 65536u, 300000u}) {
    for (size_t Alignment : {0u, 32u, 64u, 256u, 4096u, 65536u}) {
      void* Block = Alignment == 0 ? malloc(Size) : aligned_alloc(Alignment, Size);
      ASSERT_NE(Block, nullptr) << Size << " " << Alignment;
      EXPECT_TRUE(Aligned(Block, std::max<size_t>(Alignment, HeapAlignment))) << Size;
      EXPECT_GE(heap_block_size(Block), Size);
      Fill(Block, Size, UINT8(Blocks.size()));
      Blocks.push_back({static_cast<UINT8*>(Block), Size});
    }
  }
  // Nothing written into one block reached another.
  for (size_t Index = 0; Index < Blocks.size(); ++Index) {
    EXPECT_TRUE(Holds(Blocks[Index].Block, Blocks[Index].Size, UINT8(Index))) << Index;
  }
  for (const Live& One : Blocks) free(One.Block);
  EXPECT_EQ(heap_statistics().large_blocks, 0u);
  EXPECT_EQ(heap_statistics().refused_frees, 0u);
  EXPECT_EQ(errno, UntouchedErrno);
}

TEST_P(HeapTest, ALargeBlockIsAPoolBlockOfItsOwnGivenBackByFree) {
  const size_t Before = PoolCalls();
  void* Block = malloc(SmallBlockLimit + 1);
  ASSERT_NE(Block, nullptr);
  ASSERT_EQ(PoolCalls(), Before + 1);
  EXPECT_GT(PoolSizes().back(), SmallBlockLimit + 1);
  EXPECT_LT(PoolSizes().back(), SmallBlockLimit + 128);
  EXPECT_EQ(Fw.Calls("AllocatePool").back().Arg, UINT64(EfiBootServicesData));
  EXPECT_EQ(heap_statistics().large_blocks, 1u);
  const size_t FreesBefore = Fw.CallCount("FreePool");
  free(Block);
  EXPECT_EQ(Fw.CallCount("FreePool"), FreesBefore + 1);
  EXPECT_EQ(heap_statistics().large_blocks, 0u);
}

TEST_P(HeapTest, AFreedBlockIsReusedWithoutAnotherPoolCall) {
  void* First = malloc(40);
  ASSERT_NE(First, nullptr);
  const size_t Calls = PoolCalls();
  free(First);
  EXPECT_EQ(malloc(33), First);  // the same class, the block last freed
  void* Other = malloc(200);      // another class gets another block
  EXPECT_NE(Other, First);
  free(Other);
  free(First);
  // A hundred thousand pairs live on the first chunk.
  for (int Round = 0; Round < 100000; ++Round) {
    void* Block = malloc(16 + Round % 2000);
    ASSERT_NE(Block, nullptr);
    free(Block);
  }
  EXPECT_EQ(PoolCalls(), Calls);
}

TEST_P(HeapTest, AFullChunkGivesItsRestToSmallerClassesAndANewChunkFollows) {
  std::vector<void*> Blocks;
  // Seven of the largest class fill most of a chunk; the eighth needs another.
  for (int Index = 0; Index < 8; ++Index) Blocks.push_back(malloc(SmallBlockLimit));
  const std::vector<const UINT8*> Chunks = PoolBlocksOf(ChunkSize);
  ASSERT_EQ(Chunks.size(), 2u);
  EXPECT_EQ(heap_statistics().chunks, 2u);
  // What the first chunk had left over serves a smaller class.
  auto* Rest = static_cast<const UINT8*>(malloc(7000));
  Blocks.push_back(const_cast<UINT8*>(Rest));
  EXPECT_TRUE(Rest > Chunks[0] && Rest < Chunks[0] + ChunkSize);
  for (void* Block : Blocks) {
    ASSERT_NE(Block, nullptr);
    free(Block);
  }
}

struct ResizeCase {
  const char* What;
  size_t From;
  size_t To;
  bool InPlace;
};

class ReallocTest : public HeapFixture, public ::testing::TestWithParam<ResizeCase> {
 protected:
  void SetUp() override { StartHeap(PoolAlignment::EightPastSixteen); }
  void TearDown() override { StopHeap(); }
};

TEST_P(ReallocTest, KeepsTheContentsAndMovesOnlyWhenItMust) {
  const ResizeCase& Case = GetParam();
  void* Block = malloc(Case.From);
  ASSERT_NE(Block, nullptr);
  Fill(Block, Case.From, 3);
  const size_t FreesBefore = Fw.CallCount("FreePool");
  const bool WasLarge = Case.From > SmallBlockLimit;
  void* Resized = realloc(Block, Case.To);
  ASSERT_NE(Resized, nullptr);
  EXPECT_EQ(Resized == Block, Case.InPlace);
  EXPECT_TRUE(Aligned(Resized, HeapAlignment));
  EXPECT_GE(heap_block_size(Resized), Case.To);
  EXPECT_TRUE(Holds(Resized, std::min(Case.From, Case.To), 3));
  // The whole new size is usable (the sanitizer would see a write past it).
  Fill(Resized, Case.To, 9);
  if (!Case.InPlace) {
    // The old block is given back (a large one's memory is the firmware's again).
    if (!WasLarge) {
      EXPECT_EQ(heap_block_size(Block), 0u);
    }
    EXPECT_EQ(Fw.CallCount("FreePool"), FreesBefore + (WasLarge ? 1 : 0));
  }
  EXPECT_EQ(errno, UntouchedErrno);
  free(Resized);
}

const ResizeCase ResizeCases[] = {
    {"GrowWithinTheClass", 20, 30, true},
    {"GrowPastTheClass", 20, 100, false},
    {"ShrinkALittle", 100, 60, true},
    {"ShrinkToAQuarter", 4000, 900, false},
    {"ShrinkToNothing", 4000, 0, false},
    {"TheSmallestBlockToNothing", 10, 0, true},
    {"SmallToLarge", 100, 20000, false},
    {"LargeGrows", 20000, 40000, false},
    {"LargeShrinksALittle", 20000, 12000, true},
    {"LargeShrinksFar", 40000, 10000, false},
    {"LargeToSmall", 20000, 100, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReallocTest, ::testing::ValuesIn(ResizeCases),
                         [](const ::testing::TestParamInfo<ResizeCase>& Info) {
                           return std::string(Info.param.What);
                         });

TEST_P(HeapTest, ReallocOfNullAllocatesAndAFailedGrowthKeepsTheBlock) {
  void* Block = realloc(nullptr, 50);
  ASSERT_NE(Block, nullptr);
  EXPECT_GE(heap_block_size(Block), 50u);
  Fill(Block, 50, 1);
  Fw.FailAllocation(1, sim::Repeat::FromThenOn);
  EXPECT_EQ(realloc(Block, 100000), nullptr);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(last_efi_status, EFI_OUT_OF_RESOURCES);
  EXPECT_TRUE(Holds(Block, 50, 1));
  EXPECT_EQ(heap_block_size(Block), 64u);
  free(Block);
  EXPECT_EQ(heap_statistics().refused_frees, 0u);
}

TEST_P(HeapTest, AShrinkThatCannotMoveStaysWithTheErrorPairUntouched) {
  void* Large = malloc(20000);  // no chunk yet: the small block would need one
  ASSERT_NE(Large, nullptr);
  Fill(Large, 20000, 5);
  Touch();
  Fw.FailAllocation(1, sim::Repeat::FromThenOn);
  EXPECT_EQ(realloc(Large, 100), Large);
  EXPECT_EQ(errno, UntouchedErrno);
  EXPECT_EQ(last_efi_status, UntouchedStatus);
  EXPECT_TRUE(Holds(Large, 100, 5));
  free(Large);
}

TEST_P(HeapTest, CallocZeroesFreshAndReusedBlocks) {
  for (size_t Size : {24u, 3000u, 50000u}) {
    void* Dirty = malloc(Size);
    ASSERT_NE(Dirty, nullptr);
    std::memset(Dirty, 0xFF, Size);
    free(Dirty);
    // The small ones reuse the dirty block; the pool's own fill is not zero either.
    auto* Zeroed = static_cast<UINT8*>(calloc(Size / 8, 8));
    ASSERT_NE(Zeroed, nullptr);
    for (size_t Index = 0; Index < Size; ++Index) ASSERT_EQ(Zeroed[Index], 0) << Size;
    free(Zeroed);
  }
  void* Empty = calloc(0, 8);
  EXPECT_NE(Empty, nullptr);
  free(Empty);
  EXPECT_EQ(errno, UntouchedErrno);
}

// Requests no block can satisfy: null, ENOMEM, and no pool call at all.
TEST_P(HeapTest, SizesNoBlockCanHaveFailWithoutAskingTheFirmware) {
  const size_t Calls = PoolCalls();
  struct Request {
    const char* What;
    void* (*Call)();
  } Requests[] = {
      {"calloc overflowing", [] { return calloc(SIZE_MAX / 2 + 1, 2); }},
      {"calloc overflowing by one", [] { return calloc(SIZE_MAX / 16 + 1, 16); }},
      {"malloc of SIZE_MAX", [] { return malloc(SIZE_MAX); }},
      {"malloc just below", [] { return malloc(SIZE_MAX - 20); }},
      {"aligned_alloc overflowing", [] { return aligned_alloc(4096, SIZE_MAX - 100); }},
      {"realloc of null to SIZE_MAX", [] { return realloc(nullptr, SIZE_MAX); }},
  };
  for (const Request& One : Requests) {
    Touch();
    EXPECT_EQ(One.Call(), nullptr) << One.What;
    EXPECT_EQ(errno, ENOMEM) << One.What;
    EXPECT_EQ(last_efi_status, UntouchedStatus) << One.What;
  }
  EXPECT_EQ(PoolCalls(), Calls);
}

// Every refusal by the pool: null, ENOMEM, the firmware's status, and a heap
// that works again once the pool gives memory.
TEST_P(HeapTest, EveryPoolRefusalGivesNullWithEnomemAndTheFirmwaresStatus) {
  struct Request {
    const char* What;
    void* (*Call)();
  } Requests[] = {
      {"malloc, first chunk", [] { return malloc(16); }},
      {"malloc, large", [] { return malloc(100000); }},
      {"calloc", [] { return calloc(10, 10); }},
      {"calloc, large", [] { return calloc(1000, 1000); }},
      {"realloc of null", [] { return realloc(nullptr, 30); }},
      {"aligned_alloc", [] { return aligned_alloc(256, 10); }},
      {"aligned_alloc, large", [] { return aligned_alloc(4096, 100000); }},
  };
  for (EFI_STATUS Status : {EFI_OUT_OF_RESOURCES, EFI_INVALID_PARAMETER}) {
    for (const Request& One : Requests) {
      Touch();
      Fw.FailCall("AllocatePool", 1, Status);
      EXPECT_EQ(One.Call(), nullptr) << One.What;
      EXPECT_EQ(errno, ENOMEM) << One.What;
      EXPECT_EQ(last_efi_status, Status) << One.What;
      Fw.ClearCallFailures();
    }
  }
  EXPECT_EQ(heap_statistics().chunks, 0u);
  void* Block = malloc(16);
  EXPECT_NE(Block, nullptr);
  free(Block);
}

TEST_P(HeapTest, AlignmentsThatAreNoPowerOfTwoAreRefused) {
  for (size_t Alignment : {0u, 3u, 24u, 48u, 4095u}) {
    Touch();
    EXPECT_EQ(aligned_alloc(Alignment, 64), nullptr) << Alignment;
    EXPECT_EQ(errno, EINVAL) << Alignment;
    EXPECT_EQ(last_efi_status, UntouchedStatus);
  }
  // posix_memalign also wants a multiple of a pointer's size; it answers
  // instead of setting errno, and writes nothing on failure.
  void* Result = &Result;
  for (size_t Alignment : std::vector<size_t>{0, 2, sizeof(void*) / 2, 3 * sizeof(void*), 100}) {
    Touch();
    EXPECT_EQ(posix_memalign(&Result, Alignment, 64), EINVAL) << Alignment;
    EXPECT_EQ(Result, &Result);
    EXPECT_EQ(errno, UntouchedErrno);
  }
  Fw.FailAllocation(1);
  EXPECT_EQ(posix_memalign(&Result, 64, 64), ENOMEM);
  EXPECT_EQ(Result, &Result);
  ASSERT_EQ(posix_memalign(&Result, 64, 64), 0);
  EXPECT_TRUE(Aligned(Result, 64));
  free(Result);
  // A small alignment is any block's.
  void* Small = aligned_alloc(4, 10);
  EXPECT_TRUE(Aligned(Small, HeapAlignment));
  free(Small);
}

TEST_P(HeapTest, FreeOfNullDoesNothing) {
  const size_t Calls = Fw.CallLog().size();
  free(nullptr);
  EXPECT_EQ(Fw.CallLog().size(), Calls);
  EXPECT_EQ(errno, UntouchedErrno);
  EXPECT_EQ(heap_statistics().refused_frees, 0u);
}

// Pointers that are no live block: free refuses them without writing through
// them, realloc with EINVAL; a double free cannot hand one block out twice.
TEST_P(HeapTest, FreeRefusesWhatIsNoLiveBlockAndWritesNothing) {
  alignas(64) static UINT8 Foreign[256];
  Fill(Foreign, sizeof(Foreign), 77);
  UINT8* Small = static_cast<UINT8*>(malloc(100));
  UINT8* Large = static_cast<UINT8*>(malloc(30000));
  UINT8* Overrun = static_cast<UINT8*>(malloc(100));
  UINT8* Aligned256 = static_cast<UINT8*>(aligned_alloc(256, 40));
  ASSERT_TRUE(Small && Large && Overrun && Aligned256);
  Overrun[-16] ^= 0x40;  // as a neighbour's overrun would leave its header
  struct Bad {
    const char* What;
    void* Pointer;
  } Cases[] = {
      {"static memory", Foreign + 64},
      {"static memory, not aligned", Foreign + 3},
      {"inside a small block", Small + 16},
      {"inside a small block, not aligned", Small + 1},
      {"inside a large block", Large + 4096},
      {"inside an aligned block", Aligned256 + 16},
      {"an overwritten header", Overrun},
  };
  size_t Refused = 0;
  for (const Bad& Case : Cases) {
    Touch();
    free(Case.Pointer);
    EXPECT_EQ(heap_statistics().refused_frees, ++Refused) << Case.What;
    EXPECT_EQ(errno, UntouchedErrno) << Case.What;
    EXPECT_EQ(realloc(Case.Pointer, 10), nullptr) << Case.What;
    EXPECT_EQ(errno, EINVAL) << Case.What;
  }
  EXPECT_TRUE(Holds(Foreign, sizeof(Foreign), 77));
  EXPECT_EQ(Fw.CallCount("FreePool"), 0u);
  // The blocks that were pointed into are untouched and still free normally.
  for (UINT8* Block : {Small, Large, Aligned256}) free(Block);
  EXPECT_EQ(heap_statistics().refused_frees, Refused);

  // Freed twice: the second is refused, and the block is handed out once.
  void* Once = malloc(48);
  free(Once);
  free(Once);
  EXPECT_EQ(heap_statistics().refused_frees, Refused + 1);
  void* First = malloc(48);
  void* Second = malloc(48);
  EXPECT_NE(First, Second);
  free(First);
  free(Second);
  EXPECT_EQ(Fw.FreeFaults(), 0u);
}

TEST_P(HeapTest, StrdupAndStrndupCopyIntoTheHeap) {
  // A heap with no chunk yet: the copies need one.
  Fw.FailAllocation(1, sim::Repeat::FromThenOn);
  EXPECT_EQ(strdup("x"), nullptr);
  EXPECT_EQ(errno, ENOMEM);
  Touch();
  EXPECT_EQ(strndup("xyz", 2), nullptr);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(last_efi_status, EFI_OUT_OF_RESOURCES);
  Fw.ClearAllocationFailures();
  Touch();

  char* Copy = strdup("firmware");
  ASSERT_NE(Copy, nullptr);
  EXPECT_STREQ(Copy, "firmware");
  EXPECT_GE(heap_block_size(Copy), 9u);
  free(Copy);
  // Not terminated within the limit: only the limit is read.
  const char Unterminated[4] = {'a', 'b', 'c', 'd'};
  struct Case {
    const char* Text;
    size_t Limit;
    const char* Expected;
  } Cases[] = {{"firmware", 4, "firm"}, {"firm", 100, "firm"}, {"", 5, ""},
               {"abc", 0, ""},         {Unterminated, 4, "abcd"}};
  for (const Case& One : Cases) {
    char* Part = strndup(One.Text, One.Limit);
    ASSERT_NE(Part, nullptr);
    EXPECT_STREQ(Part, One.Expected);
    free(Part);
  }
  EXPECT_EQ(errno, UntouchedErrno);
}

#if defined(__SANITIZE_ADDRESS__)
// The host builds tell the sanitizer which bytes of a chunk are in use, so
// that an overrun inside a chunk is caught as one between host blocks is.
TEST(HeapPoisoningDeathTest, TheSanitizerSeesWritesPastTheSizeAndAfterFree) {
  auto Run = [](bool AfterFree) {
    sim::Firmware Fw;
    Fw.Attach();
    reset_heap_for_testing();
    auto* Block = static_cast<volatile UINT8*>(malloc(24));
    Block[23] = 1;
    if (AfterFree) {
      free(const_cast<UINT8*>(Block));
      Block[8] = 1;
    } else {
      Block[24] = 1;
    }
  };
  EXPECT_DEATH(Run(false), "use-after-poison");
  EXPECT_DEATH(Run(true), "use-after-poison");
}
#endif

INSTANTIATE_TEST_SUITE_P(Pools, HeapTest,
                         ::testing::Values(PoolAlignment::Host, PoolAlignment::EightPastSixteen),
                         PoolAlignmentName);

}  // namespace
}  // namespace rt

namespace rt {
namespace {

using namespace heap_testing;

// What the run's release gives back, and when.
class HeapReleaseTest : public HeapFixture, public ::testing::Test {
 protected:
  void SetUp() override { StartHeap(PoolAlignment::EightPastSixteen); }
  void TearDown() override { StopHeap(); }
};

TEST_F(HeapReleaseTest, TheEndOfTheRunGivesEveryChunkAndLargeBlockBack) {
  std::vector<void*> Kept;
  for (size_t Size = 1; Size < 200000; Size = Size * 3 + 1) Kept.push_back(malloc(Size));
  for (int Index = 0; Index < 40; ++Index) Kept.push_back(malloc(SmallBlockLimit));
  Kept.push_back(aligned_alloc(1 << 16, 100));
  free(Kept[3]);
  free(Kept.back());
  const heap_counts Held = heap_statistics();
  ASSERT_GT(Held.chunks, 1u);
  ASSERT_GT(Held.large_blocks, 1u);
  ASSERT_EQ(Fw.Outstanding().Blocks, 1 + Held.chunks + Held.large_blocks);
  ASSERT_NE(heap_release_hook, nullptr);
  ReleaseRuntimeBlock();
  EXPECT_EQ(Fw.Outstanding().Blocks, 0u);
  EXPECT_EQ(heap_statistics().chunks, 0u);
  EXPECT_EQ(heap_statistics().large_blocks, 0u);
  EXPECT_EQ(heap_release_hook, nullptr);
  // The next run starts with an empty heap.
  ASSERT_TRUE(CreateRuntimeBlock());
  void* Again = malloc(10);
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(heap_statistics().chunks, 1u);
}

TEST_F(HeapReleaseTest, ARunThatNeverAllocatesCallsNoRelease) {
  ReleaseRuntimeBlock();
  EXPECT_EQ(Fw.CallCount("FreePool"), 1u);  // the runtime block alone
  ASSERT_TRUE(CreateRuntimeBlock());
}

// The streams flush in the exit hook, and their buffers may be heap blocks.
void* BufferOfTheExitHook = nullptr;
size_t RefusedInTheExitHook = 0;
VOID FreeTheBuffer() {
  free(BufferOfTheExitHook);
  RefusedInTheExitHook = heap_statistics().refused_frees;
}

TEST_F(HeapReleaseTest, TheExitHookRunsWhileTheHeapStillHoldsItsBlocks) {
  BufferOfTheExitHook = malloc(4096);
  runtime_block->exit_hook = FreeTheBuffer;
  RefusedInTheExitHook = 99;
  ReleaseRuntimeBlock();
  EXPECT_EQ(RefusedInTheExitHook, 0u);
  EXPECT_EQ(Fw.Outstanding().Blocks, 0u);
  ASSERT_TRUE(CreateRuntimeBlock());
}

TEST_F(HeapReleaseTest, ALargeBlockTheFirmwareWouldNotTakeBackIsOfferedAgainAtTheEnd) {
  void* Large = malloc(50000);
  void* Other = malloc(60000);
  Fw.FailCall("FreePool", 1, EFI_INVALID_PARAMETER);
  free(Large);
  EXPECT_EQ(heap_statistics().large_blocks, 2u);
  // Still listed, but no longer live: a second free is refused.
  free(Large);
  EXPECT_EQ(heap_statistics().refused_frees, 1u);
  free(Other);
  EXPECT_EQ(heap_statistics().large_blocks, 1u);
  ReleaseRuntimeBlock();
  EXPECT_EQ(Fw.Outstanding().Blocks, 0u);
  ASSERT_TRUE(CreateRuntimeBlock());
}

}  // namespace
}  // namespace rt
