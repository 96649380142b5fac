// The strtol family against the host's C library: value, errno and end for
// tables of edge cases and for generated texts in every base, with digits
// enough to pass each width's range on both sides.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <string>

// The host's numbers, before host_compat.h takes the macros away.
constexpr int HostErange = ERANGE;
constexpr int HostEinval = EINVAL;

#include "host_compat.h"
#include "libc/errno.h"
#include "libc/stdlib/strtol.h"

namespace {

int& HostErrno() { return *__errno_location(); }

// What one call gave: the value, errno (preset to a marker) and the end offset
// (-1 when the end pointer was not written).
template <typename T>
struct Outcome {
  T Value;
  int Error;
  long End;
  bool operator==(const Outcome&) const = default;
};

template <typename T>
std::ostream& operator<<(std::ostream& Out, const Outcome<T>& Result) {
  return Out << "{value " << Result.Value << ", errno " << Result.Error << ", end " << Result.End << "}";
}

constexpr int Marker = 12345;
char* const Unwritten = reinterpret_cast<char*>(1);

template <typename T>
Outcome<T> Ours(T (*Call)(const char*, char**, int), const std::string& Text, int Base) {
  char* End = Unwritten;
  rt::errno = Marker;
  const T Value = Call(Text.c_str(), &End, Base);
  const int Error = rt::errno == Marker ? 0 : rt::errno == rt::ERANGE   ? HostErange
                    : rt::errno == rt::EINVAL ? HostEinval
                                              : -rt::errno;
  return {Value, Error, End == Unwritten ? -1 : long(End - Text.c_str())};
}

template <typename T>
Outcome<T> Host(T (*Call)(const char*, char**, int), const std::string& Text, int Base) {
  char* End = Unwritten;
  HostErrno() = Marker;
  const T Value = Call(Text.c_str(), &End, Base);
  return {Value, HostErrno() == Marker ? 0 : HostErrno(), End == Unwritten ? -1 : long(End - Text.c_str())};
}

void ExpectAllWidthsAgree(const std::string& Text, int Base) {
  EXPECT_EQ(Ours(rt::strtol, Text, Base), Host(::strtol, Text, Base)) << "strtol(\"" << Text << "\", " << Base << ")";
  EXPECT_EQ(Ours(rt::strtoul, Text, Base), Host(::strtoul, Text, Base)) << "strtoul(\"" << Text << "\", " << Base << ")";
  EXPECT_EQ(Ours(rt::strtoll, Text, Base), Host(::strtoll, Text, Base)) << "strtoll(\"" << Text << "\", " << Base << ")";
  EXPECT_EQ(Ours(rt::strtoull, Text, Base), Host(::strtoull, Text, Base))
      << "strtoull(\"" << Text << "\", " << Base << ")";
}

TEST(Strtol, EdgeCasesMatchTheHost) {
  const std::pair<const char*, int> Rows[] = {
      {"", 10}, {"   ", 10}, {"+", 10}, {"-", 0}, {" \t\n\v\f\r42", 10}, {"42abc", 10}, {"-0", 10}, {"+-1", 10},
      {"0x", 0}, {"0x", 16}, {"0xg", 16}, {"0X1f", 0}, {"0x1F", 16}, {"0x1f", 10}, {"-0x10", 0}, {"0b101", 2},
      {"0755", 0}, {"08", 0}, {"0", 0}, {"00x1", 0}, {"zZ", 36}, {"1z", 35}, {"\xB1" "1", 10}, {"12\xE9", 10},
      // The edges of every width, 32- and 64-bit, both signs.
      {"2147483647", 10}, {"2147483648", 10}, {"-2147483648", 10}, {"-2147483649", 10}, {"4294967295", 10},
      {"4294967296", 10}, {"-4294967295", 10}, {"-4294967296", 10}, {"9223372036854775807", 10},
      {"9223372036854775808", 10}, {"-9223372036854775808", 10}, {"-9223372036854775809", 10},
      {"18446744073709551615", 10}, {"18446744073709551616", 10}, {"-18446744073709551615", 10},
      {"-18446744073709551616", 10}, {"0xFFFFFFFFFFFFFFFF", 0}, {"0x10000000000000000", 0},
      {"99999999999999999999999999999999999999x", 10}, {"-99999999999999999999999999999999999999", 10},
  };
  for (const auto& [Text, Base] : Rows) ExpectAllWidthsAgree(Text, Base);
}

// The host leaves no defined end for a bad base; ours is the text's start, as
// for any text with no conversion.
TEST(Strtol, ABaseOutsideZeroAndTwoToThirtySixIsRefusedWithEinval) {
  for (int Base : {-1, 1, 37, 100, -2147483647 - 1}) {
    const Outcome<long> Result = Ours(rt::strtol, "123", Base), HostResult = Host(::strtol, "123", Base);
    EXPECT_EQ(Result, (Outcome<long>{0, HostEinval, 0})) << Base;
    EXPECT_EQ(HostResult.Value, 0);
    EXPECT_EQ(HostResult.Error, HostEinval);
    EXPECT_EQ(Ours(rt::strtoull, "123", Base), (Outcome<unsigned long long>{0, HostEinval, 0})) << Base;
  }
}

TEST(Strtol, AtoiAndItsKinAreStrtolInBaseTen) {
  for (const char* Text : {"  -17x", "0x1A", "077", "+2147483647", "-2147483648", "", "12345678901"}) {
    EXPECT_EQ(rt::atol(Text), ::atol(Text)) << Text;
    EXPECT_EQ(rt::atoll(Text), ::atoll(Text)) << Text;
  }
  EXPECT_EQ(rt::atoi("  -17x"), -17);
  EXPECT_EQ(rt::atoi("2147483647"), 2147483647);
}

TEST(Strtol, GeneratedTextsInEveryBaseMatchTheHost) {
  std::mt19937 Random(11);
  const char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int Base = 0; Base <= 36; Base += Base == 0 ? 2 : 1) {
    for (int Trial = 0; Trial < 400; ++Trial) {
      std::string Text = std::string(Random() % 3, ' ') + (Random() % 3 == 0 ? "-" : Random() % 2 ? "+" : "");
      if (Random() % 4 == 0) Text += Random() % 2 ? "0x" : "0";
      // Up to 70 digits, mostly of the base, a stray one now and then.
      const size_t Count = Random() % 71;
      const int Span = Base == 0 ? 16 : Base;
      for (size_t Index = 0; Index < Count; ++Index) {
        Text += Random() % 50 == 0 ? Digits[Random() % 62] : Digits[Random() % Span + (Random() % 2 ? 26 : 0) * (Span > 10)];
      }
      ExpectAllWidthsAgree(Text, Base);
    }
  }
}

TEST(Strtol, EveryBaseAtTheOverflowEdgesOfEachWidthMatchesTheHost) {
  const unsigned long long Edges[] = {2147483647ull, 2147483648ull, 4294967295ull, 4294967296ull,
                                      9223372036854775807ull, 9223372036854775808ull, 18446744073709551615ull};
  for (int Base = 2; Base <= 36; ++Base) {
    for (unsigned long long Edge : Edges) {
      for (int Step : {-1, 0, 1}) {
        unsigned long long Value = Edge + Step;
        std::string Text;
        do {
          Text.insert(Text.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[Value % Base]);
          Value /= Base;
        } while (Value != 0);
        // Edge + 1 of the largest edge wrapped to 0: write 2^64 by hand as one digit more.
        if (Edge + Step == 0) Text = "1" + std::string(64, '0');
        ExpectAllWidthsAgree(Text, Base);
        ExpectAllWidthsAgree("-" + Text, Base);
      }
    }
  }
}

// Decimal and hexadecimal digits are taken in runs of up to nine and eight, so
// every length from 1 to 22 (across each run's end and each width's range),
// stopped by the bytes just outside the digits' ranges or by the text's end.
TEST(Strtol, DecimalAndHexRunsOfEveryLengthMatchTheHost) {
  std::mt19937 Random(25);
  const std::pair<int, std::string> Kinds[] = {{10, "0123456789"}, {16, "0123456789abcdefABCDEF"}};
  for (const auto& [Base, Digits] : Kinds) {
    for (size_t Length = 1; Length <= 22; ++Length) {
      const std::string Fills[] = {std::string(Length, Digits[Base - 1]), std::string(Length, '0'),
                                   "1" + std::string(Length - 1, '0'), std::string(Length, 'x')};
      for (std::string Run : Fills) {
        for (char& Digit : Run) {
          if (Digit == 'x') Digit = Digits[Random() % Digits.size()];
        }
        for (const char* Stop : {"", "/", ":", "@", "G", "`", "g", " 1"}) {
          for (const char* Sign : {"", "-", "+"}) {
            ExpectAllWidthsAgree(Sign + Run + Stop, Base);
            ExpectAllWidthsAgree(Sign + std::string(Base == 16 ? "0x" : "") + Run + Stop, 0);
          }
        }
      }
    }
  }
}

}  // namespace
