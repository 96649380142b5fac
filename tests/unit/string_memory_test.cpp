// The memory and string primitives against the host's C library on generated
// cases: random lengths (short, medium and past the `rep movsb` threshold) at
// every alignment of both addresses, inside an arena whose bytes outside the
// destination are canaries. Sources are heap blocks of their exact size, so
// that the address sanitizer sees any read past them. The copies and memcmp
// run in both forms: x86's, and AArch64's strict-alignment one built for the
// host (namespace rt_strict).
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include "host_compat.h"
#include "libc/string/memory_copy.h"
#include "libc/string/memory_search.h"
#include "libc/string/string_length.h"
#include "libc/string/string_search.h"

// The strict-alignment build of libc/string/memory_copy.cpp and memory_search.cpp.
namespace rt_strict {
void* memcpy(void* destination, const void* source, size_t length);
void* memmove(void* destination, const void* source, size_t length);
void* memset(void* destination, int value, size_t length);
int memcmp(const void* first, const void* second, size_t length);
}  // namespace rt_strict

namespace {

struct Form {
  const char* Name;
  void* (*Memcpy)(void*, const void*, size_t);
  void* (*Memmove)(void*, const void*, size_t);
  void* (*Memset)(void*, int, size_t);
  int (*Memcmp)(const void*, const void*, size_t);
};

const Form Forms[] = {
    {"Native", rt::memcpy, rt::memmove, rt::memset, rt::memcmp},
    {"StrictAlignment", rt_strict::memcpy, rt_strict::memmove, rt_strict::memset, rt_strict::memcmp},
};

class CopyForms : public ::testing::TestWithParam<Form> {};

constexpr size_t Slack = 64;
constexpr int Trials = 3000;

size_t PickLength(std::mt19937& Random) {
  const unsigned Kind = Random() % 10;
  if (Kind < 5) return Random() % 65;
  if (Kind < 8) return 65 + Random() % 960;
  return 1025 + Random() % 70000;
}

std::vector<unsigned char> RandomBytes(std::mt19937& Random, size_t Length, unsigned Alphabet = 256) {
  std::vector<unsigned char> Bytes(Length);
  for (unsigned char& Byte : Bytes) Byte = static_cast<unsigned char>(Random() % Alphabet);
  return Bytes;
}

// An arena of Slack + Length + Slack random bytes, twice: ours and the host's.
struct Arenas {
  std::vector<unsigned char> Ours, Host;
  Arenas(std::mt19937& Random, size_t Length) : Ours(RandomBytes(Random, Length + 2 * Slack)), Host(Ours) {}
};

TEST_P(CopyForms, MemcpyAndMemsetMatchTheHostAtEveryAlignmentAndLength) {
  std::mt19937 Random(1);
  for (int Trial = 0; Trial < Trials; ++Trial) {
    const size_t Length = PickLength(Random), Offset = Random() % Slack;
    const std::vector<unsigned char> Source = RandomBytes(Random, Length + Slack);
    // An exact block of the source bytes, at an offset of its own.
    const size_t From = Random() % Slack;
    std::unique_ptr<unsigned char[]> Exact(new unsigned char[Length + 1]);
    std::copy(Source.begin() + From, Source.begin() + From + Length, Exact.get());
    Arenas Copy(Random, Length);
    ASSERT_EQ(GetParam().Memcpy(Copy.Ours.data() + Offset, Exact.get(), Length), Copy.Ours.data() + Offset);
    ::memcpy(Copy.Host.data() + Offset, Exact.get(), Length);
    ASSERT_EQ(Copy.Ours, Copy.Host) << "memcpy of " << Length << " bytes at offset " << Offset;

    const int Value = int(Random() % 512) - 128;  // only the low byte counts
    ASSERT_EQ(GetParam().Memset(Copy.Ours.data() + Offset, Value, Length), Copy.Ours.data() + Offset);
    ::memset(Copy.Host.data() + Offset, Value, Length);
    ASSERT_EQ(Copy.Ours, Copy.Host) << "memset of " << Length << " bytes at offset " << Offset;
  }
}

TEST_P(CopyForms, MemmoveMatchesTheHostForOverlapsInBothDirections) {
  std::mt19937 Random(2);
  for (int Trial = 0; Trial < Trials; ++Trial) {
    const size_t Length = PickLength(Random);
    Arenas Move(Random, 2 * Length);
    // Source and destination anywhere in the arena: overlapping either way,
    // touching, apart, or the same.
    const size_t Span = Move.Ours.size() - Length;
    const size_t From = Random() % (Span + 1);
    const size_t To = Trial % 4 == 0 ? From : (Trial % 4 == 1 ? std::min(Span, From + Random() % 17) : Random() % (Span + 1));
    ASSERT_EQ(GetParam().Memmove(Move.Ours.data() + To, Move.Ours.data() + From, Length), Move.Ours.data() + To);
    ::memmove(Move.Host.data() + To, Move.Host.data() + From, Length);
    ASSERT_EQ(Move.Ours, Move.Host) << "memmove of " << Length << " bytes from " << From << " to " << To;
  }
}

int Sign(int Value) { return (Value > 0) - (Value < 0); }

TEST_P(CopyForms, MemcmpOrdersAsTheHostDoesWhereverTheFirstDifferenceLies) {
  std::mt19937 Random(3);
  for (int Trial = 0; Trial < Trials; ++Trial) {
    const size_t Length = PickLength(Random);
    std::vector<unsigned char> First = RandomBytes(Random, Length + Slack), Second = First;
    const size_t A = Random() % Slack, B = Random() % Slack;
    std::copy(First.begin() + A, First.begin() + A + Length, Second.begin() + B);
    // One byte changed, high bit or not (signed-char comparison would misorder).
    if (Length > 0 && Trial % 5 != 0) Second[B + Random() % Length] = static_cast<unsigned char>(Random());
    const int Ours = GetParam().Memcmp(First.data() + A, Second.data() + B, Length);
    const int Host = ::memcmp(First.data() + A, Second.data() + B, Length);
    ASSERT_EQ(Sign(Ours), Sign(Host)) << Length << " bytes at offsets " << A << ", " << B;
  }
}

INSTANTIATE_TEST_SUITE_P(MemoryPrimitives, CopyForms, ::testing::ValuesIn(Forms),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(MemoryPrimitives, MemchrStrlenAndStrchrFindWhatTheHostFinds) {
  std::mt19937 Random(4);
  for (int Trial = 0; Trial < Trials; ++Trial) {
    const size_t Length = PickLength(Random) % 5000;
    // A small alphabet of bytes with and without the high bit, so that matches
    // fall at every position; the string's own terminator at Length.
    const unsigned char Alphabet[] = {'a', 'b', 0x80, 0xFF, 0x7F, 0x01};
    const size_t Offset = Random() % Slack;
    std::unique_ptr<unsigned char[]> Block(new unsigned char[Offset + Length + 1]);
    unsigned char* Text = Block.get() + Offset;
    for (size_t Index = 0; Index < Length; ++Index) Text[Index] = Alphabet[Random() % 6];
    Text[Length] = 0;
    const auto* String = reinterpret_cast<const char*>(Text);
    ASSERT_EQ(rt::strlen(String), Length);
    const size_t Limit = Random() % (Length + 2);
    ASSERT_EQ(rt::strnlen(String, Limit), ::strnlen(String, Limit));
    for (int Wanted : {int('a'), 0x80, 0xFF - 256, 0x7F + 256, 0x01, 0}) {
      ASSERT_EQ(rt::memchr(Text, Wanted, Limit), ::memchr(Text, Wanted, Limit)) << Limit << " bytes, " << Wanted;
      ASSERT_EQ(rt::strchr(String, Wanted), ::strchr(String, Wanted)) << Length << " bytes, " << Wanted;
      ASSERT_EQ(rt::strrchr(String, Wanted), ::strrchr(String, Wanted)) << Length << " bytes, " << Wanted;
    }
  }
}

TEST(MemoryPrimitives, MemchrWithALengthPastTheTopOfMemoryStopsAtTheMatch) {
  const char Text[] = "abcdef";
  EXPECT_EQ(rt::memchr(Text, 'e', SIZE_MAX), Text + 4);
  EXPECT_EQ(rt::memchr(Text, 'a', 0), nullptr);
}

TEST(MemoryPrimitives, MemccpyStopsAfterTheByteAndLeavesTheRestAlone) {
  struct Row {
    const char* Source;
    int Stop;
    size_t Length;
  } Rows[] = {{"hello, world", ',', 12}, {"hello", 'z', 5}, {"hello", 'o', 3}, {"ab\xE9xy", 0xE9, 5}, {"", 'a', 0}};
  for (const Row& Case : Rows) {
    char Ours[16], Host[16];
    memset(Ours, '#', sizeof(Ours));
    memset(Host, '#', sizeof(Host));
    void* OurEnd = rt::memccpy(Ours, Case.Source, Case.Stop, Case.Length);
    void* HostEnd = ::memccpy(Host, Case.Source, Case.Stop, Case.Length);
    EXPECT_EQ(OurEnd == nullptr ? -1 : static_cast<char*>(OurEnd) - Ours,
              HostEnd == nullptr ? -1 : static_cast<char*>(HostEnd) - Host) << Case.Source;
    EXPECT_EQ(std::string(Ours, sizeof(Ours)), std::string(Host, sizeof(Host))) << Case.Source;
  }
}

}  // namespace
