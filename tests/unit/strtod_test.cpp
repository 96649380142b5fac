// strtod and strtof against the host's glibc: the special forms and the
// errors, digit strings of every length, inputs at and around the halfway
// points between doubles, and the round trip from the formatter's %.17g and %a.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <iostream>
#include <random>
#include <string>

#include "host_compat.h"

#include "libc/errno.h"
#include "libc/stdio/snprintf.h"
#include "libc/stdlib/strtod.h"

namespace rt {
namespace {

// The host's errno: host_compat.h took away its macro.
int& HostErrno() { return *__errno_location(); }

uint64_t BitsOf(double Value) {
  uint64_t Bits;
  memcpy(&Bits, &Value, sizeof Bits);
  return Bits;
}

uint32_t BitsOf(float Value) {
  uint32_t Bits;
  memcpy(&Bits, &Value, sizeof Bits);
  return Bits;
}

// The same bits, end and errno from Mine as from Theirs (strtod or strtof).
template <typename Float>
::testing::AssertionResult SameRead(const char* Name, const std::string& Text,
                                    Float (*Mine)(const char*, char**), Float (*Theirs)(const char*, char**)) {
  char* MineEnd = nullptr;
  char* TheirEnd = nullptr;
  rt::errno = 0;
  const auto MineBits = BitsOf(Mine(Text.c_str(), &MineEnd));
  const int MineError = rt::errno;
  HostErrno() = 0;
  const auto TheirBits = BitsOf(Theirs(Text.c_str(), &TheirEnd));
  const int TheirError = HostErrno() == 34 ? rt::ERANGE : HostErrno();
  if (MineBits == TheirBits && MineEnd == TheirEnd && MineError == TheirError) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << Name << " \"" << Text << "\": " << std::hex << uint64_t(MineBits)
                                       << " end+" << std::dec << (MineEnd - Text.c_str()) << " errno " << MineError
                                       << ", glibc " << std::hex << uint64_t(TheirBits) << " end+" << std::dec
                                       << (TheirEnd - Text.c_str()) << " errno " << TheirError;
}

::testing::AssertionResult ReadsAsGlibc(const std::string& Text) {
  const ::testing::AssertionResult Double = SameRead<double>("strtod", Text, rt::strtod, ::strtod);
  return Double ? SameRead<float>("strtof", Text, rt::strtof, ::strtof) : Double;
}

TEST(Strtod, FormsAndErrorsAsGlibc) {
  const char* const Texts[] = {
      "0", "-0", "1", "  \t\n+1.5", "-.5", "1.", ".", "-", "+.e1", "", "   ", "1e", "1e+", "1e-2x",
      "1E5", "12e+003", "0x", "0X1P+4", "0x.8p1", "0x.p1", "0x1p", "0x1.fffffffffffff8p1023",
      "0x1.fffffffffffff7ffp1023", "0x1p-1074", "0x1p-1075", "0x1.8p-1075", "0x0.0000000000001p-1022",
      "0x123456789abcdef0123p-40", "-0x1.000000000000080000000000001p0", "0x1p-150", "0x1.fffffep127",
      "inf", "-INF", "infinit", "infinity", "  -inFinity", "nan", "NaN", "nan(123)", "nan(0x10)",
      "-nan(abc)", "nan(12", "nan()", "nan(-1)", "nan(0xfffffffffffff)", "nan(0777)",
      "nan(999999999999999999999)", "nan(0x1FFFFFFFFF324FF9F2y)", "1e-310", "2e-324", "3e-324", "4.9406564584124654e-324",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-400", "1e400", "1e99999999999",
      "1e-99999999999", "2.2250738585072011e-308", "2.2250738585072014e-308",
      "2.2250738585072013e-308", "1.7976931348623157e308", "1.7976931348623158e308",
      "1.7976931348623159e308", "1.17549421e-38", "1.1754942e-38", "3.4028235e38", "3.4028236e38",
      "1.4e-45", "7e-46", "0.000000000000000000000000000000000000000000001e45", "9007199254740993",
      "9007199254740993.0000000000000000000001", "123456789012345678901234567890",
      "0.1e-999999999999999999999999", "00000000000000000000000000000000000001.5",
      // Just below the smallest normal value, rounding up to it: an underflow
      // only below the point halfway to the full-precision value under it.
      "0x1.fffffffffffff6p-1023", "0x1.fffffffffffff8p-1023", "0x1.fffffffffffffp-1023",
      "0x1.fffffe8p-127", "0x1.fffffe7ffp-127", "0x1.ffffffp-127",
      "2.22507385850720119781561552686494999800591865487931719365590E-308",
      "2.22507385850720132133202698717658604214811687193466028492085E-308",
      "1.17549429827359509578809637758238630444681063376226470113941E-38",
      "1.17549433330605670390852315067562588669471391576881324805230E-38"};
  for (const char* Text : Texts) EXPECT_TRUE(ReadsAsGlibc(Text));
  EXPECT_EQ(rt::atof("  2.5e1x"), 25.0);
  // 0xFFFFFFFFFFFFE.C units of the smallest subnormal: up to ...FFF. glibc
  // gives ...FFE, rounding twice (first to the full precision: a tie, to even).
  rt::errno = 0;
  EXPECT_EQ(BitsOf(rt::strtod("0x1.ffffffffffffd8p-1023", nullptr)), 0x000FFFFFFFFFFFFFu);
  EXPECT_EQ(rt::errno, rt::ERANGE);
  EXPECT_EQ(BitsOf(rt::strtof("0x1.fffffdp-127", nullptr)), 0x007FFFFFu) << "0x7FFFFF.4 units: down";
  char* End = nullptr;
  EXPECT_EQ(double(rt::strtold("-0x1.8p1", &End)), -3.0);
  EXPECT_EQ(*End, 0);
}

// Random decimal strings: digits of every length with a point anywhere and an
// exponent that reaches past both ends of the range.
TEST(Strtod, RandomDigitStringsAsGlibc) {
  std::mt19937_64 Random(26);
  uint64_t Cases = 0;
  for (int Round = 0; Round < 300000; ++Round) {
    const int Length = Round % 10 == 0 ? 20 + int(Random() % 800) : 1 + int(Random() % 25);
    std::string Text;
    for (int Index = 0; Index < Length; ++Index) Text += char('0' + Random() % 10);
    if (Random() % 2 != 0) Text.insert(Random() % (Text.size() + 1), ".");
    const int Exponent = int(Random() % 700) - 360 - (Length > 30 ? Length / 2 : 0);
    Text += "e" + std::to_string(Exponent);
    ASSERT_TRUE(ReadsAsGlibc(Text));
    ++Cases;
  }
  std::cout << "strtod/strtof: " << Cases << " random digit strings, 0 differences\n";
}

// The exact halfway points between neighbouring doubles (and floats), written
// out in full by glibc from long double, and a step to either side of each.
TEST(Strtod, HalfwayPointsAsGlibc) {
  std::mt19937_64 Random(2026);
  uint64_t Cases = 0;
  static char Text[1200];
  for (int Round = 0; Round < 20000; ++Round) {
    uint64_t Bits = Random() & ~(uint64_t(1) << 63);
    if (Round % 4 == 0) Bits &= (uint64_t(1) << 52) - 1;  // subnormal
    if (Round % 4 == 1) Bits = (Bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1000 + Random() % 48) << 52);
    double Value;
    memcpy(&Value, &Bits, sizeof Value);
    if (!(Value < 1.7e308)) continue;
    const long double Halfway = ((long double)Value + (long double)nextafter(Value, HUGE_VAL)) / 2;
    const int Length = ::snprintf(Text, sizeof Text, "%.780Le", Halfway);
    // Cut the trailing zeros of the exponent's mantissa so that a digit added
    // or changed lands right after the last significant one.
    std::string Exact(Text, size_t(Length));
    const size_t E = Exact.find('e');
    std::string Digits = Exact.substr(0, E), Tail = Exact.substr(E);
    while (Digits.back() == '0') Digits.pop_back();
    ASSERT_TRUE(ReadsAsGlibc(Digits + Tail));
    ASSERT_TRUE(ReadsAsGlibc(Digits + "000000001" + Tail));
    std::string Below = Digits;
    Below.back() = char(Below.back() - 1);
    ASSERT_TRUE(ReadsAsGlibc(Below + "9999" + Tail));
    Cases += 3;
  }
  std::cout << "strtod/strtof: " << Cases << " halfway and near-halfway inputs, 0 differences\n";
}

// What the formatter writes as %.17g and %a reads back to the same bits.
TEST(Strtod, FormatterRoundTrip) {
  std::mt19937_64 Random(17);
  uint64_t Cases = 0;
  char Text[64];
  for (int Round = 0; Round < 300000; ++Round) {
    const uint64_t Bits = Random();
    if (((Bits >> 52) & 0x7FF) == 0x7FF) continue;
    double Value;
    memcpy(&Value, &Bits, sizeof Value);
    rt::snprintf(Text, sizeof Text, Round % 2 == 0 ? "%.17g" : "%a", Value);
    ASSERT_EQ(BitsOf(rt::strtod(Text, nullptr)), Bits) << Text;
    ++Cases;
  }
  std::cout << "strtod: " << Cases << " round trips of %.17g and %a, 0 differences\n";
}

}  // namespace
}  // namespace rt
