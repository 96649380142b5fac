// Random traces of malloc, calloc, realloc, aligned_alloc and free, checked
// against a model of what each live block holds: every block aligned, no two
// blocks' capacities overlapping, every byte as last written, calloc's zeroed,
// a move keeping the old contents; with the pool refusing now and then, every
// refusal null with ENOMEM and the model unchanged. Under the sanitizer, which
// also sees the heap's own poisoning of unused bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "heap_fixture.h"

namespace rt {
namespace {

using namespace heap_testing;

struct TraceCase {
  const char* What;
  unsigned Seed;
  bool PoolRefuses;  // now and then an allocation fails
};

struct LiveBlock {
  UINT8* Block;
  size_t Size;
  UINT8 Value;  // every byte of the block
  size_t Alignment;
};

class HeapTraceTest : public HeapFixture, public ::testing::TestWithParam<TraceCase> {
 protected:
  void SetUp() override {
    StartHeap(PoolAlignment::EightPastSixteen);
    Random.seed(GetParam().Seed);
  }
  void TearDown() override { StopHeap(); }

  size_t RandomSize() {
    const unsigned Kind = Random() % 100;
    if (Kind < 65) return Random() % 257;
    if (Kind < 90) return 257 + Random() % (SmallBlockLimit - 256);
    if (Kind < 97) {
      // Either side of a class boundary.
      const size_t Base = size_t(16) << (Random() % 10);
      return Base - 1 + Random() % 3;
    }
    return SmallBlockLimit + 1 + Random() % 60000;
  }

  bool Check(const LiveBlock& Live) const {
    for (size_t Index = 0; Index < Live.Size; ++Index) {
      if (Live.Block[Index] != Live.Value) return false;
    }
    return true;
  }

  // Records a new block after checking it against every other.
  void Add(LiveBlock Live) {
    ASSERT_TRUE(Aligned(Live.Block, std::max(Live.Alignment, HeapAlignment)));
    const size_t Capacity = heap_block_size(Live.Block);
    ASSERT_GE(Capacity, Live.Size);
    const uintptr_t Start = uintptr_t(Live.Block), End = Start + Capacity;
    auto Next = Extents.lower_bound(Start);
    ASSERT_TRUE(Next == Extents.end() || Next->first >= End) << "overlaps the next block";
    ASSERT_TRUE(Next == Extents.begin() || std::prev(Next)->second <= Start)
        << "overlaps the block before";
    Extents[Start] = End;
    Live.Value = UINT8(Random());
    std::memset(Live.Block, Live.Value, Live.Size);
    Blocks.push_back(Live);
  }

  LiveBlock Take(size_t Index) {
    LiveBlock Live = Blocks[Index];
    Blocks[Index] = Blocks.back();
    Blocks.pop_back();
    Extents.erase(uintptr_t(Live.Block));
    return Live;
  }

  // A failed call: null, ENOMEM, and the model as it was.
  void Refused(const char* What) {
    ASSERT_TRUE(GetParam().PoolRefuses) << What << " failed with no refusal armed";
    ASSERT_EQ(errno, ENOMEM) << What;
    ASSERT_EQ(last_efi_status, EFI_OUT_OF_RESOURCES) << What;
    ASSERT_GT(Fw.FailedAllocations(), FailedBefore) << What << " failed, the pool did not";
  }

  void Allocate() {
    const size_t Size = RandomSize();
    const unsigned Kind = Random() % 10;
    size_t Alignment = 0;
    UINT8* Block;
    if (Kind < 7) {
      Block = static_cast<UINT8*>(malloc(Size));
    } else if (Kind < 9) {
      Block = static_cast<UINT8*>(calloc(1, Size));
      for (size_t Index = 0; Block != nullptr && Index < Size; ++Index) {
        ASSERT_EQ(Block[Index], 0) << "calloc left byte " << Index << " of " << Size;
      }
    } else {
      Alignment = size_t(32) << (Random() % 8);
      Block = static_cast<UINT8*>(aligned_alloc(Alignment, Size));
    }
    if (Block == nullptr) return Refused("an allocation");
    Add({Block, Size, 0, Alignment});
  }

  void Resize() {
    const size_t Index = Random() % Blocks.size();
    const size_t Size = RandomSize();
    LiveBlock Old = Blocks[Index];
    auto* Block = static_cast<UINT8*>(realloc(Old.Block, Size));
    if (Block == nullptr) {
      ASSERT_TRUE(Check(Old)) << "a failed realloc changed the block";
      return Refused("realloc");
    }
    Take(Index);
    const LiveBlock Moved = {Block, std::min(Old.Size, Size), Old.Value, 0};
    ASSERT_TRUE(Check(Moved)) << "realloc from " << Old.Size << " to " << Size;
    Add({Block, Size, 0, 0});
  }

  void Free() {
    const LiveBlock Live = Take(Random() % Blocks.size());
    ASSERT_TRUE(Check(Live)) << "a block of " << Live.Size << " changed";
    free(Live.Block);
  }

  void Step() {
    if (GetParam().PoolRefuses && Random() % 50 == 0) Fw.FailAllocation(1 + Random() % 3);
    FailedBefore = Fw.FailedAllocations();
    const unsigned Kind = Random() % 100;
    if (Blocks.empty() || (Kind < 45 && Blocks.size() < 3000)) {
      Allocate();
    } else if (Kind < 65) {
      Resize();
    } else {
      Free();
    }
  }

  std::mt19937 Random;
  size_t FailedBefore = 0;
  std::vector<LiveBlock> Blocks;
  std::map<uintptr_t, uintptr_t> Extents;  // start to end of each block's capacity
};

TEST_P(HeapTraceTest, EveryBlockKeepsItsContentsAndItsOwnPlace) {
  for (int Index = 0; Index < 30000; ++Index) {
    Touch();
    ASSERT_NO_FATAL_FAILURE(Step()) << "step " << Index;
  }
  Fw.ClearAllocationFailures();
  for (const LiveBlock& Live : Blocks) ASSERT_TRUE(Check(Live));
  EXPECT_EQ(heap_statistics().refused_frees, 0u);
  // All but a hundred are freed; those are left for the end of the run to give back.
  while (Blocks.size() > 100) Free();
}

const TraceCase TraceCases[] = {
    {"Seed1", 1, false},
    {"Seed2", 2, false},
    {"Seed3WithRefusals", 3, true},
    {"Seed4WithRefusals", 4, true},
};

INSTANTIATE_TEST_SUITE_P(Traces, HeapTraceTest, ::testing::ValuesIn(TraceCases),
                         [](const ::testing::TestParamInfo<TraceCase>& Info) {
                           return std::string(Info.param.What);
                         });

}  // namespace
}  // namespace rt
