// The exact functions of the math library against the host's, which are exact
// too: the same bits for every input, in every rounding direction, and the
// errors that C17 and its Annex F ask for.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <functional>
#include <string>

#include "host_compat.h"
#include "libc/errno.h"
#include "libc/math/fenv.h"
#include "libc/math/fma.h"
#include "libc/math/gamma.h"
#include "libc/math/manipulate.h"
#include "libc/math/min_max.h"
#include "libc/math/remainder.h"
#include "libc/math/rounding.h"
#include "libc/math/sqrt.h"
#include "math/math_inputs.h"

namespace rt {
namespace {

using rt_test::bits_of;

// Index m in in_every_mode picks a mode here and its name from ModeNames, so the two arrays must
// keep the same order and length.
constexpr int HostModes[] = {0x000, 0x400, 0x800, 0xc00};  // the x86 rounding fields
const char* const ModeNames[] = {"to nearest", "downward", "upward", "toward zero"};

// Same bits, or both NaN (a NaN's payload is the unit's business).
::testing::AssertionResult same_bits(double expected, double actual) {
  // Comparing bits tells -0 from 0, which == would call equal. The NaN test comes first because
  // two NaNs may differ in sign or payload and still count as the same answer.
  if ((std::isnan(expected) && std::isnan(actual)) || bits_of(expected) == bits_of(actual))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hexfloat << "expected " << expected << ", got " << actual;
}

// The values pass through memory first: the 32-bit host returns them in x87
// registers, wider than their type.
::testing::AssertionResult same(double expected, double actual) {
  // A volatile object has to be stored and read back at its declared width, which rounds away any
  // extra x87 precision before the bits are compared.
  volatile double e = expected, a = actual;
  return same_bits(e, a);
}

::testing::AssertionResult same(float expected, float actual) {
  // Widening a float to double is exact in any rounding direction, so same_bits can compare floats
  // as doubles without hiding a difference.
  volatile float e = expected, a = actual;
  return same_bits(e, a);
}

// Runs check in each rounding direction, the host's unit set by the host.
void in_every_mode(const std::function<void(const char*)>& check) {
  // An ASSERT that fails inside check returns from that lambda only, so the reset to nearest below
  // still runs and the remaining directions are still tried.
  for (int m = 0; m < 4; m++) {
    ::fesetround(HostModes[m]);
    check(ModeNames[m]);
    ::fesetround(0);
  }
}

// The pointer types matter: where a name is overloaded for float and double, the member's type
// selects which overload goes into the row.
struct Unary {
  const char* name;
  double (*ours)(double);
  double (*host)(double);
  float (*ours_float)(float);
  float (*host_float)(float);
};

TEST(MathExact, OneArgumentFunctionsGiveTheExactResultInEveryDirection) {
  const Unary rows[] = {
      {"ceil", rt::ceil, ::ceil, rt::ceilf, ::ceilf},
      {"floor", rt::floor, ::floor, rt::floorf, ::floorf},
      {"trunc", rt::trunc, ::trunc, rt::truncf, ::truncf},
      {"round", rt::round, ::round, rt::roundf, ::roundf},
      {"rint", rt::rint, ::rint, rt::rintf, ::rintf},
      {"nearbyint", rt::nearbyint, ::nearbyint, rt::nearbyintf, ::nearbyintf},
      {"sqrt", rt::sqrt, ::sqrt, rt::sqrtf, ::sqrtf},
      {"logb", rt::logb, ::logb, rt::logbf, ::logbf},
      {"fabs", rt::fabs, ::fabs, rt::fabsf, ::fabsf},
  };
  // Built once, before the direction changes, so all functions and directions see the same
  // doubles.
  const std::vector<double> inputs = rt_test::spread_doubles(20000, 1);
  in_every_mode([&](const char* mode) {
    for (const Unary& row : rows) {
      for (double x : inputs) {
        ASSERT_TRUE(same(row.host(x), row.ours(x))) << row.name << std::hexfloat << "(" << x << ") " << mode;
        // The narrowing itself follows the current direction, so f can differ from mode to mode:
        // 1e300 becomes infinity to nearest but the largest finite float toward zero. Both sides
        // get the same f, so the comparison still holds.
        float f = float(x);
        ASSERT_TRUE(same(row.host_float(f), row.ours_float(f))) << row.name << "f" << std::hexfloat << "(" << f << ") " << mode;
      }
    }
  });
}

// As Unary, for functions of two arguments; the member types again select the overloads.
struct Binary {
  const char* name;
  double (*ours)(double, double);
  double (*host)(double, double);
  float (*ours_float)(float, float);
  float (*host_float)(float, float);
};

// Pairs of every kind: independent values, and values of nearby size (where
// fmod's and remainder's quotients are small and halves are common).
std::vector<std::pair<double, double>> pairs(size_t n) {
  const std::vector<double> a = rt_test::spread_doubles(n, 2), b = rt_test::spread_doubles(n, 3);
  rt_test::Random random{4};
  std::vector<std::pair<double, double>> result;
  // Each round adds two pairs, so the result has 2n entries: the independent pair at the even
  // index and the related one after it. fma_triples walks the list in steps of two and depends on
  // this layout.
  for (size_t i = 0; i < n; i++) {
    result.push_back({a[i], b[i]});
    // Scaling by a small power of two makes the quotient a power of two as well. With a[i] = 3 and
    // a scale of 2, near is 6 and 3/6 is exactly one half, the tie that remainder must settle to
    // the even quotient 0. Infinities and NaNs pass through unscaled.
    double near = std::isfinite(a[i]) ? std::ldexp(a[i], int(random.next() % 9) - 4) : a[i];
    // The alternative is a multiple of one half from -10 to 10: 7.3 rounds to 7 and gives 3.5. A
    // draw near zero gives a zero divisor, so that case is reached too.
    result.push_back({a[i], random.next() & 1 ? near : std::round(random.uniform(-20, 20)) * 0.5});
  }
  return result;
}

TEST(MathExact, TwoArgumentFunctionsGiveTheExactResultInEveryDirection) {
  const Binary rows[] = {
      {"fmod", rt::fmod, ::fmod, rt::fmodf, ::fmodf},
      {"remainder", rt::remainder, ::remainder, rt::remainderf, ::remainderf},
      {"fdim", rt::fdim, ::fdim, rt::fdimf, ::fdimf},
      {"nextafter", rt::nextafter, ::nextafter, rt::nextafterf, ::nextafterf},
      {"copysign", rt::copysign, ::copysign, rt::copysignf, ::copysignf},
      {"fmin", rt::fmin, ::fmin, rt::fminf, ::fminf},
      {"fmax", rt::fmax, ::fmax, rt::fmaxf, ::fmaxf},
  };
  const auto inputs = pairs(20000);
  in_every_mode([&](const char* mode) {
    for (const Binary& row : rows) {
      for (auto [x, y] : inputs) {
        // C does not fix which zero fmin and fmax return for zeros of opposite sign, so the host
        // is no reference there. The test is made on the floats because the same pair is used at
        // both widths: 1e-60 is a non-zero double but rounds to zero as a float to nearest. The
        // order of the zeros is checked separately in FminAndFmaxOrderTheZerosAndPassOverNans.
        bool zeros_either_way = std::string(row.name) == "fmin" || std::string(row.name) == "fmax";
        if (zeros_either_way && float(x) == 0 && float(y) == 0) continue;
        ASSERT_TRUE(same(row.host(x, y), row.ours(x, y))) << row.name << std::hexfloat << "(" << x << ", " << y << ") " << mode;
        float fx = float(x), fy = float(y);
        float expected = row.host_float(fx, fy);
        // An exact zero remainder has the sign of x; the host's remainderf
        // gives -0 rounding downward.
        if (std::string(row.name) == "remainder" && expected == 0) expected = std::copysign(0.0f, fx);
        ASSERT_TRUE(same(expected, row.ours_float(fx, fy)))
            << row.name << "f" << std::hexfloat << "(" << fx << ", " << fy << ") " << mode;
      }
    }
  });
}

// Both argument orders are tried for the zeros, since an implementation that just returns one
// operand when they compare equal would pass in one order and fail in the other. A single NaN
// yields the other operand; only two NaNs yield NaN.
TEST(MathExact, FminAndFmaxOrderTheZerosAndPassOverNans) {
  EXPECT_TRUE(same(-0.0, rt::fmin(0.0, -0.0)));
  EXPECT_TRUE(same(-0.0, rt::fmin(-0.0, 0.0)));
  EXPECT_TRUE(same(0.0, rt::fmax(-0.0, 0.0)));
  EXPECT_TRUE(same(0.0, rt::fmax(0.0, -0.0)));
  EXPECT_TRUE(same(2.0, rt::fmin(std::nan(""), 2.0)));
  EXPECT_TRUE(same(2.0, rt::fmax(2.0, std::nan(""))));
  EXPECT_TRUE(std::isnan(rt::fmin(std::nan(""), std::nan(""))));
}

TEST(MathExact, RemquoGivesTheRemainderAndTheQuotientsLowBitsWithItsSign) {
  in_every_mode([&](const char* mode) {
    for (auto [x, y] : pairs(20000)) {
      int host_q = 0, our_q = 0;
      double expected = ::remquo(x, y, &host_q), actual = rt::remquo(x, y, &our_q);
      ASSERT_TRUE(same(expected, actual)) << std::hexfloat << "remquo(" << x << ", " << y << ") " << mode;
      // Without a numeric remainder there is no quotient to compare, and C leaves the stored value
      // unspecified.
      if (std::isnan(expected)) continue;
      // C promises only that the quotient's magnitude agrees modulo a power of two of at least 8,
      // so the two sides may keep different numbers of higher bits. Taking the magnitude first
      // matters, as -3 & 7 is 5, not 3.
      ASSERT_EQ(std::abs(host_q) & 7, std::abs(our_q) & 7) << std::hexfloat << x << ", " << y;
      // When the low three bits are zero the sign cannot be compared: a quotient of -8 may be
      // stored as -8 by one side and as 0, which has no sign, by the other.
      if ((host_q & 7) != 0) ASSERT_EQ(host_q < 0, our_q < 0) << std::hexfloat << x << ", " << y;
    }
  });
}

// Products close to the addend, cancelling or not, with results in every
// range: normal, subnormal, overflowing.
std::vector<std::array<double, 3>> fma_triples(size_t n) {
  const auto inputs = pairs(n);
  rt_test::Random random{5};
  std::vector<std::array<double, 3>> triples;
  for (size_t i = 0; i + 1 < inputs.size(); i += 2) {
    auto [x, y] = inputs[i];
    double z = inputs[i + 1].first;
    triples.push_back({x, y, z});
    double p = x * y;
    // With z = -p only the rounding error of the product remains. For x = y = 1 + 2^-27 the exact
    // product is 1 + 2^-26 + 2^-54, p drops the last term to nearest, and a true fma returns 2^-54
    // where a separate multiply and add return 0. The other choice scales -p by a power of two, so
    // the addend overlaps the product only in part or not at all.
    triples.push_back({x, y, random.next() & 1 ? -p : std::ldexp(-p, int(random.next() % 200) - 100)});
    // The product is scaled by 2^-1100 and the addend by 2^-1090, which carries many results into
    // the subnormal range or below it, where fewer bits are left to round to.
    triples.push_back({std::ldexp(x, -600), std::ldexp(y, -500), std::ldexp(z, -1090)});
  }
  // (1 + k 2^-27)(1 + 2k 2^-27) + z with the sum on a midpoint between two
  // doubles, or just either side of one: the roundings that a sum of parts
  // gets wrong.
  for (int k = 1; k < 200; k++) {
    // The factors multiply out to 1 + 3k 2^-27 + 2k^2 2^-54, and square is that last term, which
    // is exact in a double. Taking it away in z and adding 2^-53 leaves 1 + 3k 2^-27 + 2^-53, half
    // way between two doubles, as their spacing from 1 to 2 is 2^-52. For k = 2, square is 2^-51
    // and z is -3 * 2^-53.
    double square = double(2 * k * k) * 0x1p-54;
    // For k = 1 the bracket below is zero and z is off itself, so 2^-110 puts the sum barely above
    // the midpoint and -2^-110 barely below it. An intermediate result rounded too early loses
    // that and takes the wrong neighbour.
    for (double off : {0.0, 0x1p-110, -0x1p-110, 0x1p-60})
      triples.push_back({1 + k * 0x1p-27, 1 + 2 * k * 0x1p-27, (0x1p-53 - square) + off});
  }
  return triples;
}

TEST(MathExact, FmaRoundsOnceInEveryDirection) {
  const auto triples = fma_triples(20000);
  in_every_mode([&](const char* mode) {
    for (auto [x, y, z] : triples) {
      ASSERT_TRUE(same(::fma(x, y, z), rt::fma(x, y, z))) << std::hexfloat << "fma(" << x << ", " << y << ", " << z << ") " << mode;
      float fx = float(x), fy = float(y), fz = float(z);
      ASSERT_TRUE(same(::fmaf(fx, fy, fz), rt::fmaf(fx, fy, fz)))
          << std::hexfloat << "fmaf(" << fx << ", " << fy << ", " << fz << ") " << mode;
      // The path of a processor without the instructions, wherever the
      // operands are finite and non-zero.
      if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && x != 0 && y != 0 && z != 0) {
        ASSERT_TRUE(same(::fma(x, y, z), rt::fma_without_unit(x, y, z)))
            << std::hexfloat << "software fma(" << x << ", " << y << ", " << z << ") " << mode;
      }
      // The floats need their own test, since narrowing can turn a finite double into infinity or
      // a non-zero one into zero, which fmaf_without_unit is not called with here.
      if (std::isfinite(fx) && std::isfinite(fy) && std::isfinite(fz) && fx != 0 && fy != 0 && fz != 0) {
        ASSERT_TRUE(same(::fmaf(fx, fy, fz), rt::fmaf_without_unit(fx, fy, fz)))
            << std::hexfloat << "software fmaf(" << fx << ", " << fy << ", " << fz << ") " << mode;
      }
    }
  });
}

TEST(MathExact, IntegerResultsMatchWhereTheyFit) {
  in_every_mode([&](const char* mode) {
    for (double x : rt_test::spread_doubles(20000, 6)) {
      // Written as a negated comparison so that NaN is skipped as well, being less than nothing.
      // The bound keeps the results inside long long in any direction.
      if (!(std::fabs(x) < 0x1p62)) continue;
      ASSERT_EQ(::llrint(x), rt::llrint(x)) << std::hexfloat << x << " " << mode;
      ASSERT_EQ(::llround(x), rt::llround(x)) << std::hexfloat << x;
      // Below 2^30 the results also fit a 32-bit long, even when float(x) rounds up to 2^30
      // itself.
      if (std::fabs(x) < 0x1p30) {
        ASSERT_EQ(::lrint(x), rt::lrint(x)) << std::hexfloat << x << " " << mode;
        ASSERT_EQ(::lround(x), rt::lround(x)) << std::hexfloat << x;
        ASSERT_EQ(::lrintf(float(x)), rt::lrintf(float(x))) << std::hexfloat << x << " " << mode;
      }
      // Zero is left out because ilogb answers it with a special value, which
      // ErrorsSetErrnoAndRaiseTheirException checks against its macro.
      if (x != 0 && std::isfinite(x)) ASSERT_EQ(::ilogb(x), rt::ilogb(x)) << std::hexfloat << x;
    }
  });
  // The two ends of the range: -2^63 is the lowest long long and must convert without error, and
  // the next line takes the largest double below 2^63, which is 2^63 - 1024.
  EXPECT_EQ(-0x7fffffffffffffffll - 1, rt::llround(-0x1p63));
  EXPECT_EQ(0x7ffffffffffffc00ll, rt::llrint(0x1.fffffffffffffp62));
}

TEST(MathExact, PartsAndScalingMatchTheHost) {
  rt_test::Random random{7};
  for (double x : rt_test::spread_doubles(20000, 8)) {
    int host_e = 0, our_e = 0;
    ASSERT_TRUE(same(::frexp(x, &host_e), rt::frexp(x, &our_e))) << std::hexfloat << x;
    ASSERT_EQ(host_e, our_e) << std::hexfloat << x;
    double host_i = 0, our_i = 0;
    ASSERT_TRUE(same(::modf(x, &host_i), rt::modf(x, &our_i))) << std::hexfloat << x;
    ASSERT_TRUE(same(host_i, our_i)) << std::hexfloat << x;
    // From -2200 to 2199, enough to cross the whole range of double: the smallest subnormal,
    // 2^-1074, can be scaled past overflow and the largest value down to zero. Divided by 8 it
    // spans about -275 to 274, which does nearly the same for ldexpf.
    int n = int(random.next() % 4400) - 2200;
    in_every_mode([&](const char* mode) {
      ASSERT_TRUE(same(::scalbn(x, n), rt::scalbn(x, n))) << std::hexfloat << x << " " << n << " " << mode;
      ASSERT_TRUE(same(::ldexpf(float(x), n / 8), rt::ldexpf(float(x), n / 8))) << std::hexfloat << x << " " << n << " " << mode;
    });
    // Both targets are lost if toward is narrowed to double. 2^-16400 would become zero, and x +
    // 2^-60 x would become x, so no step would be taken; for x = 1 the right answer is 1 + 2^-52.
    long double toward = (random.next() & 1) ? 0x1p-16400L : (long double)x + 0x1p-60L * (long double)x;
    ASSERT_TRUE(same(::nexttoward(x, toward), rt::nexttoward(x, toward))) << std::hexfloat << x;
  }
}

// The tag is read with C's number prefixes: "012" is octal and gives 0xa, "12" is decimal and
// gives 0xc. A tag with a character that does not belong, such as "12z", leaves the payload empty
// rather than keeping the digits before it.
TEST(MathExact, NanCarriesItsTagAsPayload) {
  EXPECT_EQ(0x7ff8000000000000ull, bits_of(rt::nan("")));
  EXPECT_EQ(0x7ff8000000000012ull, bits_of(rt::nan("0x12")));
  EXPECT_EQ(0x7ff800000000000aull, bits_of(rt::nan("012")));
  EXPECT_EQ(0x7ff800000000000cull, bits_of(rt::nan("12")));
  EXPECT_EQ(0x7ff8000000000000ull, bits_of(rt::nan("12z")));
  EXPECT_EQ(0x7fc00005u, bits_of(rt::nanf("5")));
}

// rint raises inexact for a fraction; nearbyint never does.
TEST(MathExact, NearbyintLeavesInexactAloneWhereRintRaisesIt) {
  ::feclearexcept(FE_ALL_EXCEPT);
  // Exception flags stay set until cleared, so the order counts: the calls that must not raise
  // inexact come first, then rint of a whole number, and last the rint that must raise it.
  EXPECT_EQ(2.0, rt::nearbyint(1.5));
  EXPECT_EQ(2.0f, rt::nearbyintf(2.25f));
  EXPECT_EQ(0, ::fetestexcept(FE_INEXACT));
  EXPECT_EQ(2.0, rt::rint(2.0));
  EXPECT_EQ(0, ::fetestexcept(FE_INEXACT));
  EXPECT_EQ(2.0, rt::rint(1.5));
  EXPECT_NE(0, ::fetestexcept(FE_INEXACT));
}

// run is a std::function rather than a plain pointer because some of the rows' lambdas capture
// inf.
struct ErrorRow {
  const char* call;
  std::function<double()> run;
  int expected_errno;  // 0: errno untouched
  int raised;          // the exceptions raised, of invalid, divide-by-zero, overflow
};

TEST(MathExact, ErrorsSetErrnoAndRaiseTheirException) {
  const double inf = INFINITY;
  const ErrorRow rows[] = {
      {"sqrt(-1)", [] { return rt::sqrt(-1.0); }, EDOM, FE_INVALID},
      {"sqrt(-0)", [] { return rt::sqrt(-0.0); }, 0, 0},
      {"sqrtf(-inf)", [&] { return rt::sqrtf(-float(inf)); }, EDOM, FE_INVALID},
      {"fmod(1, 0)", [] { return rt::fmod(1.0, 0.0); }, EDOM, FE_INVALID},
      {"fmod(inf, 1)", [&] { return rt::fmod(inf, 1.0); }, EDOM, FE_INVALID},
      {"fmod(1, inf)", [&] { return rt::fmod(1.0, inf); }, 0, 0},
      {"remainder(1, 0)", [] { return rt::remainder(1.0, 0.0); }, EDOM, FE_INVALID},
      {"ldexp(1, 5000)", [] { return rt::ldexp(1.0, 5000); }, ERANGE, FE_OVERFLOW},
      {"ldexp(1, -5000)", [] { return rt::ldexp(1.0, -5000); }, ERANGE, 0},
      {"scalbn(inf, -5000)", [&] { return rt::scalbn(inf, -5000); }, 0, 0},
      {"logb(0)", [] { return rt::logb(0.0); }, ERANGE, FE_DIVBYZERO},
      {"ilogb(0)", [] { return double(rt::ilogb(0.0)); }, EDOM, FE_INVALID},
      {"lround(1e300)", [] { return double(rt::llround(1e300)); }, EDOM, FE_INVALID},
      {"lrint(nan)", [] { return double(rt::lrint(NAN)); }, EDOM, FE_INVALID},
      {"nextafter(max, inf)", [&] { return rt::nextafter(0x1.fffffffffffffp1023, inf); }, ERANGE, FE_OVERFLOW},
      {"nextafter(min, 0)", [] { return rt::nextafter(0x1p-1074, 0.0); }, ERANGE, 0},
      {"fdim(max, -max)", [] { return rt::fdim(0x1p1023, -0x1p1023); }, ERANGE, FE_OVERFLOW},
      {"fma(max, 2, 0.5)", [] { return rt::fma(0x1p1023, 2.0, 0.5); }, ERANGE, FE_OVERFLOW},
      {"fma(inf, 0, 1)", [&] { return rt::fma(inf, 0.0, 1.0); }, EDOM, FE_INVALID},
      {"fma(inf, 1, -inf)", [&] { return rt::fma(inf, 1.0, -inf); }, EDOM, FE_INVALID},
      {"tgamma(-1)", [] { return rt::tgamma(-1.0); }, EDOM, FE_INVALID},
      {"tgamma(-0)", [] { return rt::tgamma(-0.0); }, ERANGE, FE_DIVBYZERO},
      {"tgamma(200)", [] { return rt::tgamma(200.0); }, ERANGE, FE_OVERFLOW},
      {"lgamma(-2)", [] { return rt::lgamma(-2.0); }, ERANGE, FE_DIVBYZERO},
      {"lgamma(1e306)", [] { return rt::lgamma(1e306); }, ERANGE, FE_OVERFLOW},
      {"fma(nan, 0, inf)", [&] { return rt::fma(NAN, 0.0, inf); }, 0, 0},
  };
  for (const ErrorRow& row : rows) {
    // Both errno and the flags keep their values until reset, so each row clears them just before
    // its call; otherwise one row's error would show up in the next.
    rt::errno = 0;
    ::feclearexcept(FE_ALL_EXCEPT);
    (void)row.run();
    EXPECT_EQ(row.expected_errno, rt::errno) << row.call;
    // Underflow and inexact are outside the mask, so a result that is too small, as in ldexp(1,
    // -5000), is expected to set ERANGE with raised at 0.
    EXPECT_EQ(row.raised, ::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)) << row.call;
  }
  // The rows above discard the values returned, so ilogb's special results for zero and NaN are
  // checked here.
  EXPECT_EQ(FP_ILOGB0, rt::ilogb(0.0));
  EXPECT_EQ(FP_ILOGBNAN, rt::ilogb(NAN));
}

}  // namespace
}  // namespace rt
