// The allocator against glibc's malloc in one run: malloc/free pairs of 16 to
// 4096 bytes, and a mixed pattern of allocations and frees of 16 to 4096
// bytes over a thousand live blocks, the same pre-drawn sequence for both.
// Underneath ours is a stand-in for the firmware's pool whose AllocatePool and
// FreePool are glibc's malloc and free: each chunk or large block the heap
// takes costs a real allocation, though less than a firmware's pool call,
// which walks its own free lists and may take pages. Prints ours / glibc.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "base/firmware.h"
#include "libc/stdlib/malloc.h"

namespace {

rt::EFI_STATUS EFIAPI StandInAllocatePool(rt::EFI_MEMORY_TYPE, rt::UINTN Size, rt::VOID** Buffer) {
  *Buffer = malloc(Size);
  return *Buffer != nullptr ? rt::EFI_SUCCESS : rt::EFI_OUT_OF_RESOURCES;
}
rt::EFI_STATUS EFIAPI StandInFreePool(rt::VOID* Buffer) {
  free(Buffer);
  return rt::EFI_SUCCESS;
}
rt::EFI_BOOT_SERVICES StandInBootServices = {};

// Our heap on the stand-in pool, empty; each benchmark gives it all back.
void StartOurHeap() {
  StandInBootServices.AllocatePool = StandInAllocatePool;
  StandInBootServices.FreePool = StandInFreePool;
  rt::FirmwareContext.BootServices = &StandInBootServices;
  rt::reset_heap_for_testing();
}

struct Ours {
  static void* Allocate(size_t Size) { return rt::malloc(Size); }
  static void Free(void* Block) { rt::free(Block); }
};
struct Glibc {
  static void* Allocate(size_t Size) { return malloc(Size); }
  static void Free(void* Block) { free(Block); }
};

constexpr int PairSizes[] = {16, 64, 256, 1024, 4096};

template <typename Allocator>
void BM_pair(benchmark::State& State) {
  StartOurHeap();
  const size_t Size = size_t(State.range(0));
  for (auto _ : State) {
    void* Block = Allocator::Allocate(Size);
    benchmark::DoNotOptimize(Block);
    static_cast<char*>(Block)[0] = 1;
    Allocator::Free(Block);
  }
  rt::heap_release();
}

// The mixed pattern: each step frees the block in a slot, or fills the empty
// slot with a block of a size drawn log-uniformly from 16 to 4096 bytes.
constexpr size_t Slots = 1024;
constexpr size_t StepCount = 1 << 16;
struct MixedStep {
  uint16_t Slot;
  uint16_t Size;
};

const std::vector<MixedStep>& MixedSteps() {
  static const std::vector<MixedStep> Drawn = [] {
    std::mt19937 Random(25);
    std::vector<MixedStep> Steps(StepCount);
    for (MixedStep& Step : Steps) {
      Step.Slot = uint16_t(Random() % Slots);
      Step.Size = uint16_t(16 << (Random() % 8));
      Step.Size = uint16_t(Step.Size + Random() % Step.Size);  // up to 4095
    }
    return Steps;
  }();
  return Drawn;
}

template <typename Allocator>
void BM_mixed(benchmark::State& State) {
  StartOurHeap();
  const std::vector<MixedStep>& Pattern = MixedSteps();
  std::vector<void*> Live(Slots, nullptr);
  size_t Index = 0;
  for (auto _ : State) {
    const MixedStep& Step = Pattern[Index];
    Index = (Index + 1) % StepCount;
    void*& Slot = Live[Step.Slot];
    if (Slot != nullptr) {
      Allocator::Free(Slot);
      Slot = nullptr;
    } else {
      Slot = Allocator::Allocate(Step.Size);
      benchmark::DoNotOptimize(Slot);
      static_cast<char*>(Slot)[0] = 1;
    }
  }
  for (void* Block : Live) Allocator::Free(Block);
  rt::heap_release();
}

BENCHMARK_TEMPLATE(BM_pair, Ours)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);
BENCHMARK_TEMPLATE(BM_pair, Glibc)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);
BENCHMARK_TEMPLATE(BM_mixed, Ours);
BENCHMARK_TEMPLATE(BM_mixed, Glibc);

void PrintRatios(const bench::Times& Results) {
  auto Ratio = [&](const std::string& Ours, const std::string& Glibc, const std::string& What) {
    const auto OursTime = Results.find(Ours);
    const auto GlibcTime = Results.find(Glibc);
    if (OursTime == Results.end() || GlibcTime == Results.end()) return;
    printf("malloc: %-28s ours %6.1f ns, glibc %6.1f ns, ours / glibc %.2f\n", What.c_str(),
           OursTime->second, GlibcTime->second, OursTime->second / GlibcTime->second);
  };
  for (int Size : PairSizes) {
    const std::string Arg = "/" + std::to_string(Size);
    Ratio("BM_pair<Ours>" + Arg, "BM_pair<Glibc>" + Arg, "malloc/free pair, " + std::to_string(Size) + " B");
  }
  Ratio("BM_mixed<Ours>", "BM_mixed<Glibc>", "mixed 16-4095 B, per step");
}

void PrintCounts() {
  printf("\nmalloc: instructions (and mispredicted branches) per malloc/free pair, ours and glibc's\n");
  StartOurHeap();
  for (int Size : PairSizes) {
    auto Pair = [Size](auto Allocate, auto Free) {
      return bench::CountsOf([&] {
        void* Block = Allocate(size_t(Size));
        benchmark::DoNotOptimize(Block);
        Free(Block);
      });
    };
    const bench::Counts OursCount = Pair(Ours::Allocate, Ours::Free);
    const bench::Counts GlibcCount = Pair(Glibc::Allocate, Glibc::Free);
    printf("malloc: %4d B  ours %5.1f (%4.2f), glibc %5.1f (%4.2f)\n", Size, OursCount.Instructions,
           OursCount.Mispredicted, GlibcCount.Instructions, GlibcCount.Mispredicted);
  }
  rt::heap_release();
}

const bool SummaryAdded = bench::AddSummary(PrintRatios);
const bool CounterAdded = bench::AddCounter(PrintCounts);

}  // namespace
