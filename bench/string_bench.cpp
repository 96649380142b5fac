// The C library's memory and string primitives, qsort and strtol against the
// host's glibc, side by side in one run. Each primitive is called through a
// pointer, ours and glibc's alike, so that neither is inlined or folded; the
// summary gives glibc's time over ours (above 1: ours is faster) and marks each
// size that misses its goal (at least glibc's speed up to 64 bytes, at least
// half of it above; qsort no slower; strtol in half of glibc's time).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"

#include "tests/host_compat.h"
#include "libc/stdlib/qsort.h"
#include "libc/stdlib/strtol.h"
#include "libc/string/memory_copy.h"
#include "libc/string/memory_search.h"
#include "libc/string/string_length.h"
#include "libc/string/string_search.h"

namespace {

constexpr size_t Sizes[] = {8, 16, 32, 64, 128, 256, 1024, 4096, 16384, 65536};
constexpr size_t Largest = 65536;
const char* const PeerNames[] = {"rt", "glibc"};

// Two buffers, 64-byte aligned, with room for memmove's shifted copy.
alignas(64) unsigned char First[Largest + 128];
alignas(64) unsigned char Second[Largest + 128];
alignas(64) unsigned char Third[Largest + 128];

struct Primitive {
  const char* Name;
  // Runs the primitive once on Size bytes for peer Which; the result is kept.
  void (*Call)(int Which, size_t Size);
};

template <typename Function>
Function Pick(int Which, Function Ours, Function Host) {
  // A volatile choice, so that the call stays an indirect one for both.
  Function volatile Chosen = Which == 0 ? Ours : Host;
  return Chosen;
}

void CallMemcpy(int Which, size_t Size) {
  auto* Call = Pick<void* (*)(void*, const void*, size_t)>(Which, rt::memcpy, ::memcpy);
  benchmark::DoNotOptimize(Call(Second, First, Size));
}
void CallMemmove(int Which, size_t Size) {  // overlapping: the destination 32 bytes up
  auto* Call = Pick<void* (*)(void*, const void*, size_t)>(Which, rt::memmove, ::memmove);
  benchmark::DoNotOptimize(Call(Second + 32, Second, Size));
}
void CallMemset(int Which, size_t Size) {
  auto* Call = Pick<void* (*)(void*, int, size_t)>(Which, rt::memset, ::memset);
  benchmark::DoNotOptimize(Call(Second, 0x5A, Size));
}
void CallMemcmp(int Which, size_t Size) {  // equal buffers: every byte compared
  auto* Call = Pick<int (*)(const void*, const void*, size_t)>(Which, rt::memcmp, ::memcmp);
  benchmark::DoNotOptimize(Call(First, Third, Size));
}
void CallMemchr(int Which, size_t Size) {  // a byte that is not there
  auto* Call = Pick<const void* (*)(const void*, int, size_t)>(
      Which, [](const void* M, int V, size_t L) -> const void* { return rt::memchr(M, V, L); },
      [](const void* M, int V, size_t L) -> const void* { return ::memchr(M, V, L); });
  benchmark::DoNotOptimize(Call(First, 0x01, Size));
}
void CallStrlen(int Which, size_t Size) {
  auto* Call = Pick<size_t (*)(const char*)>(Which, rt::strlen, ::strlen);
  benchmark::DoNotOptimize(Call(reinterpret_cast<const char*>(First) + Largest - Size));
}
void CallStrchr(int Which, size_t Size) {  // a character that is not there: to the end
  auto* Call = Pick<const char* (*)(const char*, int)>(
      Which, [](const char* S, int C) -> const char* { return rt::strchr(S, C); },
      [](const char* S, int C) -> const char* { return ::strchr(S, C); });
  benchmark::DoNotOptimize(Call(reinterpret_cast<const char*>(First) + Largest - Size, 0x01));
}

const Primitive Primitives[] = {
    {"memcpy", CallMemcpy}, {"memmove", CallMemmove}, {"memset", CallMemset}, {"memcmp", CallMemcmp},
    {"memchr", CallMemchr}, {"strlen", CallStrlen},   {"strchr", CallStrchr},
};

void SetUpBuffers() {
  // Text without 0x01 and without zeros but a terminator at Largest; strlen and
  // strchr start Size bytes before it. Third is First's copy, for memcmp.
  for (size_t Index = 0; Index < sizeof(First); ++Index) First[Index] = static_cast<unsigned char>('A' + Index % 26);
  First[Largest] = 0;
  memcpy(Third, First, sizeof(Third));
}

void RunPrimitive(benchmark::State& State, const Primitive* Entry, int Which, size_t Size) {
  for (auto _ : State) Entry->Call(Which, Size);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Size));
}

std::string PrimitiveName(const Primitive& Entry, size_t Size, int Which) {
  return std::string("string/") + Entry.Name + "/" + std::to_string(Size) + "/" + PeerNames[Which];
}

// qsort of 10^5 random ints (the same ones for both peers, copied in each time).
std::vector<int> Unsorted, Work;

int CompareInts(const void* A, const void* B) {
  const int X = *static_cast<const int*>(A), Y = *static_cast<const int*>(B);
  return (X > Y) - (X < Y);
}

void RunQsort(benchmark::State& State, int Which) {
  auto* Call = Pick<void (*)(void*, size_t, size_t, int (*)(const void*, const void*))>(Which, rt::qsort, ::qsort);
  for (auto _ : State) {
    Work = Unsorted;
    Call(Work.data(), Work.size(), sizeof(int), CompareInts);
    benchmark::DoNotOptimize(Work.data());
  }
}

// strtol of 1000 texts: decimal of 1 to 19 digits with either sign, and hex.
std::vector<std::string> Numbers;

void RunStrtol(benchmark::State& State, int Which) {
  auto* Call = Pick<long long (*)(const char*, char**, int)>(Which, rt::strtoll, ::strtoll);
  for (auto _ : State) {
    long long Sum = 0;
    for (const std::string& Text : Numbers) Sum += Call(Text.c_str(), nullptr, 0);
    benchmark::DoNotOptimize(Sum);
  }
}

void SetUpSortAndNumbers() {
  std::mt19937 Random(9);
  for (int Index = 0; Index < 100000; ++Index) Unsorted.push_back(int(Random()));
  for (int Index = 0; Index < 1000; ++Index) {
    const unsigned long long Value = (unsigned long long)Random() << 32 | Random();
    char Text[32];
    const int Digits = 1 + Index % 19;
    if (Index % 4 == 3) {
      std::snprintf(Text, sizeof(Text), "0x%llx", Value >> (Index % 60));
    } else {
      std::snprintf(Text, sizeof(Text), "%s%.*llu", Index % 2 ? "-" : "", Digits, Value % 1000000000000000000ull);
      Text[Digits + (Index % 2)] = 0;
    }
    Numbers.push_back(Text);
  }
}

const bool Registered = [] {
  SetUpBuffers();
  SetUpSortAndNumbers();
  for (const Primitive& Entry : Primitives) {
    for (size_t Size : Sizes) {
      for (int Which = 0; Which < 2; ++Which) {
        benchmark::RegisterBenchmark(PrimitiveName(Entry, Size, Which).c_str(), RunPrimitive, &Entry, Which, Size)
            ->Unit(benchmark::kNanosecond);
      }
    }
  }
  for (int Which = 0; Which < 2; ++Which) {
    benchmark::RegisterBenchmark((std::string("stdlib/qsort 100000 ints/") + PeerNames[Which]).c_str(), RunQsort,
                                 Which)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("stdlib/strtoll 1000 texts/") + PeerNames[Which]).c_str(), RunStrtol,
                                 Which)->Unit(benchmark::kNanosecond);
  }
  return true;
}();

double TimeOf(const bench::Times& Results, const std::string& Name) {
  auto Found = Results.find(Name);
  return Found == Results.end() ? 0 : Found->second;
}

void PrintPrimitives(const bench::Times& Results) {
  printf("\nMemory and string primitives: glibc's time / ours per size (* misses the goal: >= 1.00 up to 64 B, "
         ">= 0.50 above)\n%-8s", "");
  for (size_t Size : Sizes) printf(" %7zu", Size);
  printf("\n");
  int Misses = 0;
  for (const Primitive& Entry : Primitives) {
    printf("%-8s", Entry.Name);
    for (size_t Size : Sizes) {
      const double Ours = TimeOf(Results, PrimitiveName(Entry, Size, 0));
      const double Host = TimeOf(Results, PrimitiveName(Entry, Size, 1));
      if (Ours == 0 || Host == 0) {
        printf(" %7s", "-");
        continue;
      }
      const double Ratio = Host / Ours;
      const bool Miss = Ratio < (Size <= 64 ? 1.0 : 0.5);
      Misses += Miss;
      printf(" %6.2f%s", Ratio, Miss ? "*" : " ");
    }
    printf("\n");
  }
  printf("%d of %zu sizes miss their goal\n", Misses, sizeof(Primitives) / sizeof(Primitives[0]) * std::size(Sizes));
}

void PrintStdlib(const bench::Times& Results) {
  const double SortOurs = TimeOf(Results, "stdlib/qsort 100000 ints/rt");
  const double SortHost = TimeOf(Results, "stdlib/qsort 100000 ints/glibc");
  const double ParseOurs = TimeOf(Results, "stdlib/strtoll 1000 texts/rt");
  const double ParseHost = TimeOf(Results, "stdlib/strtoll 1000 texts/glibc");
  if (SortOurs > 0 && SortHost > 0) {
    printf("qsort of 10^5 ints: ours %.2f ms, glibc %.2f ms, ratio %.2f (goal <= 1.00)%s\n", SortOurs / 1e6,
           SortHost / 1e6, SortOurs / SortHost, SortOurs > SortHost ? "  MISSED" : "");
  }
  if (ParseOurs > 0 && ParseHost > 0) {
    printf("strtoll per text: ours %.1f ns, glibc %.1f ns, ratio %.2f (goal <= 0.50)%s\n", ParseOurs / 1000,
           ParseHost / 1000, ParseOurs / ParseHost, 2 * ParseOurs > ParseHost ? "  MISSED" : "");
  }
}

const bool SummariesAdded = bench::AddSummary(PrintPrimitives) && bench::AddSummary(PrintStdlib);

}  // namespace
