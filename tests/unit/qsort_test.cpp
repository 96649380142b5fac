// qsort leaves every array sorted and a permutation of itself, for element
// sizes that take each swap path and for orders that hurt quicksorts; its
// comparisons stay within a small multiple of n log2 n even on a "median of
// three killer" and on inputs that an adversary builds against it. bsearch finds what is there and nothing else; rand and srand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "host_compat.h"
#include "libc/stdlib/bsearch.h"
#include "libc/stdlib/qsort.h"
#include "libc/stdlib/rand.h"

namespace {

// An element of Size bytes whose key is its first four bytes and whose other
// bytes repeat the element's original index, so that a torn swap shows.
struct Elements {
  size_t Size;
  std::vector<unsigned char> Bytes;
  Elements(size_t ElementSize, const std::vector<uint32_t>& Keys) : Size(ElementSize), Bytes(Keys.size() * Size) {
    for (size_t Index = 0; Index < Keys.size(); ++Index) {
      unsigned char* At = Bytes.data() + Index * Size;
      std::memset(At, int(Index % 251), Size);
      std::memcpy(At, &Keys[Index], std::min<size_t>(4, Size));
    }
  }
  uint32_t Key(size_t Index) const {
    uint32_t Value = 0;
    std::memcpy(&Value, Bytes.data() + Index * Size, std::min<size_t>(4, Size));
    return Value;
  }
};

size_t Comparisons = 0;

int CompareKeys(const void* First, const void* Second) {
  ++Comparisons;
  uint32_t A, B;
  std::memcpy(&A, First, 4);
  std::memcpy(&B, Second, 4);
  return (A > B) - (A < B);
}

std::vector<uint32_t> Keys(int Order, size_t Count, std::mt19937& Random) {
  std::vector<uint32_t> Result(Count);
  for (size_t Index = 0; Index < Count; ++Index) {
    switch (Order) {
      case 0: Result[Index] = uint32_t(Random()); break;        // random
      case 1: Result[Index] = uint32_t(Index); break;           // sorted
      case 2: Result[Index] = uint32_t(Count - Index); break;   // reversed
      case 3: Result[Index] = uint32_t(Random() % 3); break;    // few distinct
      case 4: Result[Index] = 7; break;                         // all equal
      default: Result[Index] = uint32_t(Index % 2 ? Index : Count - Index); break;  // organ pipe
    }
  }
  return Result;
}

TEST(Qsort, SortsEveryOrderAndElementSizeIntoAPermutation) {
  std::mt19937 Random(5);
  for (size_t Size : {4u, 8u, 12u, 16u, 5u, 7u}) {
    for (int Order = 0; Order < 6; ++Order) {
      for (size_t Count : {0u, 1u, 2u, 3u, 16u, 17u, 100u, 1000u, 5000u}) {
        const std::vector<uint32_t> Original = Keys(Order, Count, Random);
        Elements Sorted(Size, Original);
        const Elements Before = Sorted;
        rt::qsort(Sorted.Bytes.data(), Count, Size, CompareKeys);
        std::vector<uint32_t> Expected = Original;
        std::sort(Expected.begin(), Expected.end());
        // Each element whole: its tag bytes still match some original element of its key.
        std::vector<std::vector<unsigned char>> Got, Had;
        for (size_t Index = 0; Index < Count; ++Index) {
          ASSERT_EQ(Sorted.Key(Index), Expected[Index]) << "size " << Size << ", order " << Order << ", n " << Count;
          Got.emplace_back(Sorted.Bytes.begin() + Index * Size, Sorted.Bytes.begin() + (Index + 1) * Size);
          Had.emplace_back(Before.Bytes.begin() + Index * Size, Before.Bytes.begin() + (Index + 1) * Size);
        }
        std::sort(Got.begin(), Got.end());
        std::sort(Had.begin(), Had.end());
        ASSERT_EQ(Got, Had) << "not a permutation: size " << Size << ", order " << Order << ", n " << Count;
      }
    }
  }
}

// The "median of three killer" (Musser's sequence): for n = 4k, a median of
// the first, middle and last elements picks the second smallest every time,
// so that a plain median-of-three quicksort takes quadratic time.
std::vector<uint32_t> MedianOfThreeKiller(size_t Count) {
  std::vector<uint32_t> Result(Count);
  const size_t Half = Count / 2;
  for (size_t Index = 1; Index <= Half; ++Index) {
    if (Index % 2 == 1) {
      Result[Index - 1] = uint32_t(Index);
      Result[Index] = uint32_t(Half + Index);
    }
    Result[Half + Index - 1] = uint32_t(2 * Index);
  }
  return Result;
}

// An adversary against any quicksort (McIlroy's "A Killer Adversary for
// Quicksort"): keys are decided only as the comparisons ask, so that the
// pivot is always among the smallest; recorded, the keys make a fixed input.
struct Adversary {
  std::vector<uint32_t> Value;
  uint32_t Gas, NextSolid = 0;
  size_t Candidate = 0;
  explicit Adversary(size_t Count) : Value(Count, uint32_t(Count)), Gas(uint32_t(Count)) {}
};
Adversary* Active = nullptr;

int AdversaryCompare(const void* First, const void* Second) {
  Adversary& A = *Active;
  const size_t X = *static_cast<const uint32_t*>(First), Y = *static_cast<const uint32_t*>(Second);
  if (A.Value[X] == A.Gas && A.Value[Y] == A.Gas) A.Value[X == A.Candidate ? X : Y] = A.NextSolid++;
  if (A.Value[X] == A.Gas) A.Candidate = X;
  else if (A.Value[Y] == A.Gas) A.Candidate = Y;
  return (A.Value[X] > A.Value[Y]) - (A.Value[X] < A.Value[Y]);
}

std::vector<uint32_t> AdversarialInput(size_t Count) {
  Adversary A(Count);
  Active = &A;
  std::vector<uint32_t> Indices(Count);
  std::iota(Indices.begin(), Indices.end(), 0);
  rt::qsort(Indices.data(), Count, sizeof(uint32_t), AdversaryCompare);
  Active = nullptr;
  return A.Value;
}

TEST(Qsort, ComparisonsStayNearNLogNOnInputsBuiltToDefeatQuicksort) {
  for (size_t Count : {4096u, 65536u}) {
    // Up to 2 log2 n levels of bad splits, then heapsort: about 4 n log2 n at
    // worst, where a quadratic sort would take n * n / 4 and more.
    const double Bound = 5.0 * double(Count) * std::log2(double(Count));
    for (const std::vector<uint32_t>& Input : {MedianOfThreeKiller(Count), AdversarialInput(Count)}) {
      std::vector<uint32_t> Data = Input;
      Comparisons = 0;
      rt::qsort(Data.data(), Count, sizeof(uint32_t), CompareKeys);
      EXPECT_TRUE(std::is_sorted(Data.begin(), Data.end()));
      EXPECT_LT(double(Comparisons), Bound) << Count << " elements";
    }
  }
}

TEST(Bsearch, FindsEachPresentKeyAndNoAbsentOne) {
  for (size_t Count : {0u, 1u, 2u, 7u, 64u, 1000u}) {
    std::vector<uint32_t> Data(Count);
    for (size_t Index = 0; Index < Count; ++Index) Data[Index] = uint32_t(2 * Index + 1);  // odd keys only
    for (uint32_t Key = 0; Key <= 2 * Count + 1; ++Key) {
      auto* Found = static_cast<uint32_t*>(rt::bsearch(&Key, Data.data(), Count, sizeof(uint32_t), CompareKeys));
      if (Key % 2 == 1 && Key < 2 * Count) {
        ASSERT_NE(Found, nullptr) << Key << " in " << Count;
        EXPECT_EQ(*Found, Key);
      } else {
        EXPECT_EQ(Found, nullptr) << Key << " in " << Count;
      }
    }
  }
}

TEST(Rand, StartsAsSrandOneLeavesItAndStaysInRange) {
  std::vector<int> First;
  for (int Index = 0; Index < 1000; ++Index) First.push_back(rt::rand());
  rt::srand(1);
  std::vector<int> Again;
  for (int Index = 0; Index < 1000; ++Index) Again.push_back(rt::rand());
  EXPECT_EQ(First, Again);
  rt::srand(2);
  EXPECT_NE(rt::rand(), First[0]);
  // Every value in range, and the low bit (a weak LCG's alternates) balanced.
  int Odd = 0;
  for (int Index = 0; Index < 100000; ++Index) {
    const int Value = rt::rand();
    ASSERT_GE(Value, 0);
    ASSERT_LE(Value, rt::RandMax);
    Odd += Value & 1;
  }
  EXPECT_NEAR(Odd, 50000, 1500);
  rt::srand(1);
}

}  // namespace
