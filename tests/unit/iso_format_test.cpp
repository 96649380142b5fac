// The ISO C formatter (snprintf and its family) against the host's glibc:
// tables per conversion and flag, then generated formats, values and double bit
// patterns at a scale that covers the space; the buffer's limits, the length
// past INT_MAX, positions and bad formats; dprintf onto a descriptor.
#include <gtest/gtest.h>

#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <memory>
#include <random>
#include <string>

#include "host_compat.h"

#include "libc/errno.h"
#include "libc/stdio/snprintf.h"

// The address sanitizer's check of glibc's printf arguments trips over the
// formats glibc is compared on here (unknown conversions, '%' with flags).
extern "C" const char* __asan_default_options() { return "check_printf=0"; }

namespace rt {
namespace {

// The longest result here is a "%.1100f" of the largest double: 309 digits, the point and 1100
// decimals, with a sign 1411 characters.
constexpr size_t Room = 4096;

// Runs both formatters on the same arguments and compares the returned lengths and the whole
// buffers. Arguments are taken by value, so arrays arrive as pointers and pass on through the
// variable arguments like those of a direct call.
template <typename... A>
::testing::AssertionResult SameAsGlibc(const char* Format, A... Args) {
  static char Mine[Room], Theirs[Room];
  // The same filling in both buffers makes a byte stored behind the terminator show up as a
  // difference.
  memset(Mine, '#', Room);
  memset(Theirs, '#', Room);
  const int MineLength = rt::snprintf(Mine, Room, Format, Args...);
  const int TheirLength = ::snprintf(Theirs, Room, Format, Args...);
  if (MineLength == TheirLength && memcmp(Mine, Theirs, Room) == 0) return ::testing::AssertionSuccess();
  // A buffer may hold no terminator after a failure, so strnlen bounds what the message reads.
  return ::testing::AssertionFailure() << "format \"" << Format << "\": " << MineLength << " \""
                                       << std::string(Mine, strnlen(Mine, Room)) << "\", glibc "
                                       << TheirLength << " \"" << std::string(Theirs, strnlen(Theirs, Room))
                                       << "\"";
}

TEST(IsoFormat, IntegersAsGlibc) {
  // The casts below narrow these values to the type a format reads: as an int, 4294967295 becomes
  // -1 and 65536 stays as it is.
  const long long Values[] = {0, 1, -1, 7, -42, 255, 65535, 65536, 2147483647, -2147483648LL,
                              4294967295LL, 123456789012LL, INT64_MAX, INT64_MIN};
  // Several formats pit rules against each other: a precision cancels the '0' flag, so "%08.3d"
  // writes 7 as five spaces and "007"; '+' wins over ' ', and '-' over '0'. With the value 0,
  // "%.0d" writes no digit, but "%#.0o" still writes "0".
  const char* const Formats[] = {"%d", "%i", "%5d", "%-5d|", "%05d", "%+d", "% d", "%+ d", "%.0d",
                                 "%.3d", "%8.3d", "%-8.3d|", "%08.3d", "%u", "%o", "%#o", "%#.0o",
                                 "%x", "%X", "%#x", "%#X", "%#08x", "%-#8x|", "%#.5x", "%hhd",
                                 "%hhu", "%hd", "%hu", "%hx", "%+05d", "% 05d", "%0-5d|"};
  for (const long long Value : Values) {
    for (const char* Format : Formats) EXPECT_TRUE(SameAsGlibc(Format, int(Value)));
    for (const char* Format : {"%ld", "%lu", "%lx", "%#lo", "%+12ld", "%-22ld|", "%022ld"}) {
      EXPECT_TRUE(SameAsGlibc(Format, long(Value)));
    }
    // 'q' and an 'L' before an integer conversion are glibc's other spellings of "ll", so these
    // take a long long too.
    for (const char* Format : {"%lld", "%llu", "%llx", "%#llX", "%qd", "%Ld", "%.30lld", "%+lli"}) {
      EXPECT_TRUE(SameAsGlibc(Format, Value));
    }
    EXPECT_TRUE(SameAsGlibc("%jd %jx", intmax_t(Value), uintmax_t(Value)));
    EXPECT_TRUE(SameAsGlibc("%zd %zu", ptrdiff_t(Value), size_t(Value)));
    EXPECT_TRUE(SameAsGlibc("%td %tx", ptrdiff_t(Value), ptrdiff_t(Value)));
  }
}

TEST(IsoFormat, TextCharactersAndPointersAsGlibc) {
  const char* const Texts[] = {"", "a", "hello", "a longer text of forty characters, about"};
  for (const char* Text : Texts) {
    for (const char* Format : {"%s", "%10s|", "%-10s|", "%.3s|", "%.0s|", "%05s|", "%10.2s|"}) {
      EXPECT_TRUE(SameAsGlibc(Format, Text));
    }
  }
  // There is no terminator after the 'c', so the formatter must stop at the third character
  // without looking for a fourth.
  const char Unterminated[3] = {'a', 'b', 'c'};
  EXPECT_TRUE(SameAsGlibc("%.3s|", Unterminated)) << "a precision bounds the reading";
  // glibc writes a null text as "(null)" when the precision is absent or at least 6, and as
  // nothing below that. Hence the pair "%.5s|", which leaves just the bar, and "%.6s|", which
  // leaves all six characters.
  for (const char* Format : {"%s|", "%.5s|", "%.6s|", "%10s|", "%-8.6s|"}) {
    EXPECT_TRUE(SameAsGlibc(Format, static_cast<const char*>(nullptr)));
  }
  // The second value, 0x141, loses its high bits and is written as 0x41, an 'A'.
  for (const char* Format : {"%c", "%5c|", "%-5c|", "%05c|"}) {
    EXPECT_TRUE(SameAsGlibc(Format, 'x'));
    EXPECT_TRUE(SameAsGlibc(Format, 0x141));  // an int, taken as unsigned char
  }
  // The zero byte lands between the brackets and counts in the length of 3. The comparison by
  // memcmp sees the ']' behind it, where a string comparison would stop.
  EXPECT_TRUE(SameAsGlibc("[%c]", 0));
  EXPECT_TRUE(SameAsGlibc("%ls|%5ls|%.2ls|%lc", L"wide", L"ab", L"abc", wint_t(L'z')));
  EXPECT_TRUE(SameAsGlibc("%S|%-4C|", L"wide", wint_t(L'z'))) << "the XSI spellings";
  int Local = 0;
  // The address of Local is the same number for both formatters, so their digits can be compared.
  // A null pointer is text in glibc, "(nil)", and takes another path through width, sign flags and
  // precision.
  for (const char* Format : {"%p", "%20p|", "%-20p|", "%+p", "% p", "%.20p", "%020p"}) {
    EXPECT_TRUE(SameAsGlibc(Format, static_cast<void*>(&Local)));
    EXPECT_TRUE(SameAsGlibc(Format, static_cast<void*>(nullptr)));
  }
  EXPECT_TRUE(SameAsGlibc("100%% %5% %-5%|"));
}

TEST(IsoFormat, FloatTablesAsGlibc) {
  // The ends of the range are here: 5e-324 is the smallest subnormal, 2.2250738585072014e-308 the
  // smallest normal and 1.7976931348623157e308 the largest finite double. 2.5 under "%.0f" is a
  // tie that goes to the even "2". 999999.5 under "%g" rounds up to seven digits, which moves it
  // to the exponent form "1e+06".
  const double Values[] = {0.0, -0.0, 1.0, -1.5, 0.5, 2.5, 0.1, 1e-5, 123456.789, 1e15, 1e16, 1e17,
                           9.9999995, 999999.5, 0.000123456, 5e-324, 2.2250738585072014e-308,
                           1.7976931348623157e308, 1.0 / 3, HUGE_VAL, -HUGE_VAL, NAN, -NAN};
  const char* const Formats[] = {
      "%f", "%.0f", "%.1f", "%.3f", "%.20f", "%#.0f", "%+f", "% f", "%12.3f|", "%-12.3f|",
      "%012.3f", "%F", "%e", "%.0e", "%#.0e", "%.3e", "%E", "%+.10e", "%015.4e", "%g", "%.0g",
      "%.1g", "%.17g", "%#g", "%#.3g", "%G", "%-12g|", "%012g", "%+g", "%a", "%A", "%.0a", "%.1a",
      "%.3a", "%.20a", "%#a", "%#.0a", "%020a", "%-20a|", "%+a", "% A"};
  for (const double Value : Values) {
    for (const char* Format : Formats) EXPECT_TRUE(SameAsGlibc(Format, Value));
    // Widening a double to long double is exact, so the decimal digits stay those of the double.
    EXPECT_TRUE(SameAsGlibc("%Lf %Le %Lg %LG", (long double)Value, (long double)Value, (long double)Value,
                            (long double)Value));
    // The exact decimal expansion of 5e-324 has 1074 places, so 1100 decimals write out the whole
    // of it and then zeros.
    EXPECT_TRUE(SameAsGlibc("%.1100f", Value));
  }
  // long double is double here: %La writes what %a of the double writes (the
  // host's glibc, whose long double is wider, writes another digit choice).
  char Mine[64], Theirs[64];
  rt::snprintf(Mine, sizeof Mine, "%La|%.3LA", (long double)0.1, (long double)-3.0);
  ::snprintf(Theirs, sizeof Theirs, "%a|%.3A", 0.1, -3.0);
  EXPECT_STREQ(Mine, Theirs);
}

// Generated conversions: random flags, widths and precisions (fixed and by
// '*'), length modifiers and values, with literal text around them.
class Generated {
 public:
  // The engine's sequence is fixed by the standard, so a seed gives the same cases on each run and
  // a failing one can be repeated.
  explicit Generated(uint64_t Seed) : Random(Seed) {}

  // Builds one conversion from left to right as the grammar orders it: flags, width, precision,
  // then the length and conversion given. Stars returns how many '*' were written, 0 to 2, and the
  // caller must pass that many ints before the value.
  std::string Spec(const std::string& LengthAndConversion, int& Stars) {
    std::string Format = Literal() + "%";
    // Each flag has one chance in four, independently, so contradicting pairs such as '-' with '0'
    // or '+' with ' ' come up too.
    for (const char Flag : std::string("-+ #0")) {
      if (Random() % 4 == 0) Format += Flag;
    }
    Stars = 0;
    // Half of the formats get no width. A drawn width of 0 reads as one more '0' flag, not as a
    // width.
    switch (Random() % 4) {
      case 0: Format += std::to_string(Random() % 40); break;
      case 1: Format += "*", ++Stars; break;
      default: break;
    }
    // A '.' alone means precision 0. The range up to 399 goes far past the digits a double or an
    // integer holds, so the zeros after them are tested as well.
    switch (Random() % 6) {
      case 0: Format += "."; break;
      case 1: Format += "." + std::to_string(Random() % 40); break;
      case 2: Format += "." + std::to_string(Random() % 400); break;
      case 3: Format += ".*", ++Stars; break;
      default: break;
    }
    return Format + LengthAndConversion + Literal();
  }

  // The range is -30 to 30. A negative width means the '-' flag and its absolute value; a negative
  // precision counts as none given.
  int Star() { return int(Random() % 61) - 30; }

  // The random shift spreads the values over all magnitudes; without it nearly all would use more
  // than 50 bits. The negation is done on the unsigned type, where wrapping is defined.
  uint64_t Integer() {
    const uint64_t Value = Random() >> (Random() % 64);
    return Random() % 2 != 0 ? 0 - Value : Value;
  }

  // The empty piece stands twice, so one draw in three adds nothing. No piece holds a '%', so the
  // format keeps its single conversion.
  std::string Literal() {
    static const char* const Pieces[] = {"", "", "x", "|", " = ", "long literal text "};
    return Pieces[Random() % 6];
  }

  // The tests draw from this engine directly as well. One more or one fewer draw anywhere changes
  // all the cases after it.
  std::mt19937_64 Random;
};

// Passes exactly as many ints as the format has '*'. With two, A is the width and B the precision,
// in the order the format reads them; with one, A serves for whichever it is. T must be the type
// that the length modifier names, because the formatter reads the argument by it.
template <typename T>
::testing::AssertionResult SameWithStars(const std::string& Format, int Stars, int A, int B, T Value) {
  if (Stars == 0) return SameAsGlibc(Format.c_str(), Value);
  if (Stars == 1) return SameAsGlibc(Format.c_str(), A, Value);
  return SameAsGlibc(Format.c_str(), A, B, Value);
}

TEST(IsoFormat, GeneratedIntegerAndTextConversionsAsGlibc) {
  Generated Gen(2026);
  static const char* const Conversions[] = {"d", "i", "u", "o", "x", "X"};
  static const char* const Lengths[] = {"", "hh", "h", "l", "ll", "j", "z", "t"};
  static const char* const Texts[] = {"", "abc", "a text of some length", nullptr};
  uint64_t Cases = 0;
  for (int Round = 0; Round < 500000; ++Round) {
    int Stars = 0;
    // Both amounts are drawn even when the format turns out to have no '*', so these draws do not
    // depend on the format.
    const int A = Gen.Star(), B = Gen.Star();
    const int Length = int(Gen.Random() % 8);
    const int Kind = int(Gen.Random() % 10);
    // Seven rounds in ten are integers; text, characters and pointers get about one in ten each.
    if (Kind < 7) {
      const std::string Format = Gen.Spec(std::string(Lengths[Length]) + Conversions[Gen.Random() % 6], Stars);
      const uint64_t Value = Gen.Integer();
      // The cases are indexes into Lengths: 3 is "l", 7 is "t". A new entry there needs its own
      // type here.
      switch (Length) {
        case 3: ASSERT_TRUE(SameWithStars(Format, Stars, A, B, long(Value))); break;
        case 4: ASSERT_TRUE(SameWithStars(Format, Stars, A, B, (long long)Value)); break;
        case 5: ASSERT_TRUE(SameWithStars(Format, Stars, A, B, intmax_t(Value))); break;
        case 6: ASSERT_TRUE(SameWithStars(Format, Stars, A, B, size_t(Value))); break;
        case 7: ASSERT_TRUE(SameWithStars(Format, Stars, A, B, ptrdiff_t(Value))); break;
        // No modifier, "hh" and "h" all take an int, since narrower arguments are promoted. The
        // formatter does the narrowing: 300 under "%hhd" is 300 - 256 = 44.
        default: ASSERT_TRUE(SameWithStars(Format, Stars, A, B, int(Value))); break;
      }
    } else if (Kind == 7) {
      const std::string Format = Gen.Spec("s", Stars);
      // The null entry meets random widths and precisions here, on both sides of the six
      // characters of "(null)".
      ASSERT_TRUE(SameWithStars(Format, Stars, A, B, Texts[Gen.Random() % 4]));
    } else if (Kind == 8) {
      const std::string Format = Gen.Spec("c", Stars);
      ASSERT_TRUE(SameWithStars(Format, Stars, A, B, int(Gen.Random() % 256)));
    } else {
      const std::string Format = Gen.Spec("p", Stars);
      ASSERT_TRUE(SameWithStars(Format, Stars, A, B, reinterpret_cast<void*>(uintptr_t(Gen.Integer()))));
    }
    ++Cases;
  }
  // A failed ASSERT_TRUE leaves the test at once, so this line is reached after full agreement.
  std::cout << "snprintf: " << Cases << " generated integer, text, character and pointer conversions, 0 differences\n";
}

// Doubles of random bit patterns (every class: zeros, subnormals, normals,
// infinities, NaNs) through generated floating-point conversions.
TEST(IsoFormat, GeneratedDoublesAsGlibc) {
  Generated Gen(1100);
  static const char* const Conversions[] = {"a", "A", "e", "E", "f", "F", "g", "G"};
  uint64_t Cases = 0;
  for (int Round = 0; Round < 500000; ++Round) {
    uint64_t Bits = Gen.Random();
    // The mask keeps the sign and the 52 fraction bits and clears the exponent, which is what
    // makes a double subnormal or zero.
    if (Round % 8 == 0) Bits &= (uint64_t(1) << 63) | ((uint64_t(1) << 52) - 1);  // subnormal
    // Puts the biased exponent between 953 and 1092, so magnitudes run from 2^-70 to just below
    // 2^70. Uniform bits seldom fall in this everyday range, where "%f" and "%g" have digits on
    // both sides of the point.
    if (Round % 8 == 1) Bits = (Bits & ~(uint64_t(0x7FF) << 52)) | (uint64_t(1023 - 70 + Gen.Random() % 140) << 52);
    // A remainder of 2 by 64 is also 2 by 8, so these rounds are not among those changed above.
    if (Round % 64 == 2) Bits |= uint64_t(0x7FF) << 52;  // infinities and NaNs
    double Value;
    memcpy(&Value, &Bits, sizeof Value);
    int Stars = 0;
    const int A = Gen.Star(), B = Gen.Star();
    const char* Conversion = Conversions[Gen.Random() % 8];
    // 'L' is left off 'a' and 'A' because the host's wider long double chooses other hexadecimal
    // digits. The other conversions get it one time in eight.
    const bool Long = Conversion[0] != 'a' && Conversion[0] != 'A' && Gen.Random() % 8 == 0;
    const std::string Format = Gen.Spec(std::string(Long ? "L" : "") + Conversion, Stars);
    if (Long) {
      ASSERT_TRUE(SameWithStars(Format, Stars, A, B, (long double)Value));
    } else {
      ASSERT_TRUE(SameWithStars(Format, Stars, A, B, Value));
    }
    ++Cases;
  }
  std::cout << "snprintf: " << Cases << " generated conversions of random doubles, 0 differences\n";
}

// The values where rounding is hardest: powers of ten, exact decimal ties at
// the last place written, and the precisions around 17 digits.
TEST(IsoFormat, PowersOfTenAndTiesAsGlibc) {
  uint64_t Cases = 0;
  char Text[32];
  // The range covers the decimal exponents of a double. 1e-324 is less than half the smallest
  // subnormal and reads as 0; 1e-323 is already a subnormal.
  for (int Exponent = -324; Exponent <= 308; ++Exponent) {
    ::snprintf(Text, sizeof Text, "1e%d", Exponent);
    // The host's strtod makes the value, so a difference found below lies in the formatting.
    const double Value = ::strtod(Text, nullptr);
    for (int Precision = 0; Precision <= 25; ++Precision) {
      ASSERT_TRUE(SameAsGlibc("%.*e|%.*g", Precision, Value, Precision, Value));
      // A negative exponent adds its size to the decimals, so that the digits are reached: 1e-300
      // with Precision 2 asks for 302 decimals, where 2 would write just zeros.
      ASSERT_TRUE(SameAsGlibc("%.*f", Precision + (Exponent < 0 ? -Exponent : 0), Value));
      Cases += 3;
    }
  }
  std::mt19937_64 Random(5);
  for (int Round = 0; Round < 100000; ++Round) {
    // m / 2^j with m odd has j decimals, the last a 5: a tie one place up.
    const int Places = 1 + int(Random() % 30);
    // The odd number stays below 2^20, so the division by 2^Places is exact and the tie is a real
    // one.
    const double Tie = ldexp(double((Random() % (uint64_t(1) << 20)) | 1), -Places);
    // With m = 5 and 2 places the value is 1.25. One decimal puts it halfway between 1.2 and 1.3,
    // and the even digit wins: "1.2".
    ASSERT_TRUE(SameAsGlibc("%.*f|%.*e", Places - 1, Tie, int(Random() % 20), Tie));
    // An integer ending in 5 has a tie at its last place in %e.
    const double Five = double((Random() % (uint64_t(1) << 49)) * 10 + 5);
    ::snprintf(Text, sizeof Text, "%.0f", Five);
    // 1235 has four digits, so "%.2e" keeps three and must choose between 1.23 and 1.24; the even
    // one gives 1.24e+03. "%g" counts significant digits rather than decimals, hence a precision
    // one higher for the same cut.
    ASSERT_TRUE(SameAsGlibc("%.*e|%.*g", int(strlen(Text)) - 2, Five, int(strlen(Text)) - 1, Five));
    Cases += 4;
  }
  std::cout << "snprintf: " << Cases << " powers of ten and ties, 0 differences\n";
}

TEST(IsoFormat, WidthAndPrecisionFromArguments) {
  for (int Width : {-12, -1, 0, 3, 20}) {
    // Under "%f" the precisions -5 and -1 give the six default decimals, 3.141590, unlike 0, which
    // gives "3".
    for (int Precision : {-5, -1, 0, 2, 9}) {
      EXPECT_TRUE(SameAsGlibc("%*d|", Width, 42));
      EXPECT_TRUE(SameAsGlibc("%*.*d|", Width, Precision, -42));
      EXPECT_TRUE(SameAsGlibc("%-*.*s|", Width, Precision, "precision"));
      EXPECT_TRUE(SameAsGlibc("%*.*f|", Width, Precision, 3.14159));
      // With a negative width the '0' flag must give way: the field is left-justified and filled
      // with spaces.
      EXPECT_TRUE(SameAsGlibc("%0*.*e|", Width, Precision, -3.14159));
    }
  }
}

TEST(IsoFormat, PositionsAsGlibc) {
  EXPECT_TRUE(SameAsGlibc("%2$s %1$s", "world", "hello"));
  // Argument 3 comes first, and argument 2 is the precision of argument 1: "7 1.250 1.25".
  // Argument 1 is read twice, as a double both times.
  EXPECT_TRUE(SameAsGlibc("%3$d %1$.*2$f %1$g", 1.25, 3, 7));
  EXPECT_TRUE(SameAsGlibc("%1$*2$d|%1$-*2$d|", 42, 6));
  EXPECT_TRUE(SameAsGlibc("%2$lld %1$c %3$p %2$llx", 'q', 1LL << 40, static_cast<void*>(nullptr)));
  EXPECT_TRUE(SameAsGlibc("%1$d %d", 1, 2)) << "glibc numbers the unpositioned ones apart";
  EXPECT_TRUE(SameAsGlibc("%d %2$d", 1, 2));
  // The '*' uses up a number of its own: 5 is argument 2, 7 argument 3, "ab" argument 4. So "%3$d"
  // at the end must write 7, not the width.
  EXPECT_TRUE(SameAsGlibc("%lld %*d %s %5$d %1$lld %4$s %3$d", 1LL << 40, 5, 7, "ab", 9))
      << "what was taken in order, of every kind, before the first position";
  // More positions than the formatter keeps: refused, never read past.
  errno = 0;
  char Buffer[16];
  EXPECT_EQ(rt::snprintf(Buffer, sizeof Buffer, "%129$d", 1), -1);
  EXPECT_EQ(errno, rt::EINVAL);
}

TEST(IsoFormat, BadFormatsAsGlibc) {
  EXPECT_TRUE(SameAsGlibc("%y|%5k|%-#3w|%0+ -#5.3w|%'I5w|%hh.w|%1$w"));
  // Five '*' for five ints. If one were not taken, the later amounts would shift and the text
  // written back would differ.
  EXPECT_TRUE(SameAsGlibc("%0*w|%-0*w|%.*w|%0*.*w", -5, -5, -1, 3, -2)) << "the '*' amounts, taken";
  EXPECT_TRUE(SameAsGlibc("tail %"));
  EXPECT_TRUE(SameAsGlibc("%q"));
  EXPECT_TRUE(SameAsGlibc("%5.3l"));
  EXPECT_TRUE(SameAsGlibc("%lc", wint_t(0xE9))) << "no encoding in the C locale";
  EXPECT_TRUE(SameAsGlibc("%ls", L"caf\u00E9"));
  errno = 0;
  char Buffer[16];
  // 4294967296 is 2^32 and would become 0 in 32 bits, so the overflow has to be noticed while the
  // digits are read.
  EXPECT_EQ(rt::snprintf(Buffer, sizeof Buffer, "%4294967296d", 1), -1);
  EXPECT_EQ(errno, rt::EOVERFLOW) << "a width past INT_MAX";
}

TEST(IsoFormat, CountsWhatWasWritten) {
  int Int = -1;
  signed char Char = -1;
  short Short = -1;
  long long Long = -1;
  size_t Size = 0;
  char Buffer[64];
  // The counts grow with the text: "ab" makes 2, "cd" 4, the ten-wide field 14 and the bar 15.
  // Each length modifier stores through a pointer to a type of its own size; a wider store would
  // spill over the neighbouring variables.
  EXPECT_EQ(rt::snprintf(Buffer, sizeof Buffer, "ab%ncd%hhn%10d%hn|%lln%zn", &Int, &Char, 5, &Short, &Long,
                         &Size),
            15);
  EXPECT_EQ(Int, 2);
  EXPECT_EQ(Char, 4);
  EXPECT_EQ(Short, 14);
  EXPECT_EQ(Long, 15);
  EXPECT_EQ(Size, 15u);
  EXPECT_STREQ(Buffer, "abcd         5|");
}

// %s copies a whole text a word at a time as it measures it: every start in a
// word and pair of words, every length across several words, the text in a
// block of its exact size, and buffers that end before, inside and after it.
TEST(IsoFormat, WholeTextsAtEveryAlignmentLengthAndCut) {
  std::mt19937 Random(26);
  for (size_t Offset = 0; Offset < 16; ++Offset) {
    for (size_t Length = 0; Length <= 72; ++Length) {
      // The storage starts aligned, so Offset alone decides where in a word Text begins.
      std::unique_ptr<char[]> Block(new char[Offset + Length + 1]);
      char* const Text = Block.get() + Offset;
      // Values 1 to 255 hold no zero that would end the text early, and include bytes with the
      // high bit set, which a word-wide search for zero must not mistake for the end.
      for (size_t Index = 0; Index < Length; ++Index) Text[Index] = char(1 + Random() % 255);
      Text[Length] = 0;
      for (const char* Format : {"%s", "<%s>", "%-40s|", "%-1s|"}) {
        char Expected[128];
        const int Whole = ::snprintf(Expected, sizeof Expected, Format, Text);
        // For Length 10 the sizes are 0, 1, 5, 10, 11, 19 and 128. Under "%s" 10 loses one
        // character to the terminator and 11 is the first that holds everything.
        for (const size_t Size : {size_t(0), size_t(1), Length / 2, Length, Length + 1, Length + 9, sizeof Expected}) {
          char Buffer[128];
          memset(Buffer, '#', sizeof Buffer);
          ASSERT_EQ(rt::snprintf(Buffer, Size, Format, Text), Whole) << Format << " " << Offset << " " << Length;
          // One byte of the size belongs to the terminator: size 5 keeps 4 characters and a zero
          // at index 4. Size 0 is set apart because Size - 1 would wrap to the largest size_t.
          const size_t Stored = Size == 0 ? 0 : std::min(Size - 1, size_t(Whole));
          ASSERT_EQ(std::string(Buffer, Stored), std::string(Expected, Stored)) << Format << " " << Offset << " " << Length;
          if (Size != 0) ASSERT_EQ(Buffer[Stored], 0);
          for (size_t Index = Size; Index < sizeof Buffer; ++Index) ASSERT_EQ(Buffer[Index], '#') << Size;
        }
      }
    }
  }
}

// Every size of buffer around a result: the whole length returned, nothing
// stored at or past the size, and the text cut and terminated.
TEST(IsoFormat, NeverWritesPastItsSize) {
  const char* const Format = "%s|%08.3f|%-6x|%e";
  char Expected[128];
  const int Length = ::snprintf(Expected, sizeof Expected, Format, "text", 3.25, 255u, 1e-300);
  // The result is 4 + 1 + 8 + 1 + 6 + 1 + 13 = 34 characters long, so the sizes run from 0 to 36,
  // and 35 is the first to hold it with its terminator. The cuts fall inside text, zero padding,
  // space padding and exponent in turn.
  for (size_t Size = 0; Size <= size_t(Length) + 2; ++Size) {
    char Buffer[128];
    memset(Buffer, '#', sizeof Buffer);
    ASSERT_EQ(rt::snprintf(Buffer, Size, Format, "text", 3.25, 255u, 1e-300), Length);
    const size_t Stored = Size == 0 ? 0 : std::min(Size - 1, size_t(Length));
    EXPECT_EQ(std::string(Buffer, Stored), std::string(Expected, Stored));
    if (Size != 0) {
      EXPECT_EQ(Buffer[Stored], 0);
    }
    for (size_t Index = Size; Index < sizeof Buffer; ++Index) ASSERT_EQ(Buffer[Index], '#') << Size;
  }
  // With size 0 there is nowhere to store, so the null buffer is allowed and the call just
  // measures "12345abc".
  EXPECT_EQ(rt::snprintf(nullptr, 0, "%d%s", 12345, "abc"), 8);
  char Whole[32];
  EXPECT_EQ(rt::sprintf(Whole, "%s-%d", "x", -7), 4);
  EXPECT_STREQ(Whole, "x--7");
}

TEST(IsoFormat, LongerThanIntMaxFails) {
  char Buffer[8];
  errno = 0;
  // The first field alone is INT_MAX characters, and the one digit after it takes the length past
  // what an int can return.
  EXPECT_EQ(rt::snprintf(Buffer, sizeof Buffer, "%2147483647d%d", 1, 2), -1);
  EXPECT_EQ(errno, rt::EOVERFLOW);
  // The padding comes before the digit, so the eight bytes hold seven spaces and the zero.
  EXPECT_STREQ(Buffer, "       ") << "what fitted is kept and terminated";
  // One column less: 2147483646 + 1 is exactly INT_MAX.
  EXPECT_EQ(rt::snprintf(Buffer, sizeof Buffer, "%2147483646d%d", 1, 2), INT_MAX) << "INT_MAX itself fits";
  errno = 0;
  // Here the digit and the point before the 2147483647 decimals push the length over, within a
  // single conversion.
  EXPECT_EQ(rt::snprintf(Buffer, sizeof Buffer, "%.2147483647f", 1.0), -1);
  EXPECT_EQ(errno, rt::EOVERFLOW);
}

}  // namespace
}  // namespace rt
