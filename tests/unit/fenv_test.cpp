// The floating-point environment on the host's own unit: what rt's calls set
// is what the unit does, and what the unit raised is what they report.
#include <gtest/gtest.h>

#include <cfenv>

#include "host_compat.h"
#include "libc/math/fenv.h"

namespace rt {
namespace {

// Stored as double, so that the 32-bit host's x87 unit rounds to double too.
double divide(double x, double y) {
  // The volatile operands keep the compiler from working out the quotient in advance, so the
  // division runs under the current rounding direction and raises its flags.
  volatile double a = x, b = y;
  volatile double quotient = a / b;
  return quotient;
}

// Rounding direction and flags belong to the thread and not to a test. Both are reset before each
// test, whatever ran earlier, and again after it, so that later code does not round in a leftover
// direction.
class Fenv : public ::testing::Test {
 protected:
  void SetUp() override { fesetenv(RT_FE_DFL_ENV); }
  void TearDown() override { fesetenv(RT_FE_DFL_ENV); }
};

TEST_F(Fenv, RoundingDirectionReachesTheArithmeticAndIsReadBack) {
  const int modes[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
  // One third lies between the neighbours ending in 5 and 6. Only rounding upward picks the larger
  // for 1/3, and only rounding downward picks the one further from zero for -1/3.
  const double thirds[] = {0x1.5555555555555p-2, 0x1.5555555555555p-2, 0x1.5555555555556p-2, 0x1.5555555555555p-2};
  const double minus_thirds[] = {-0x1.5555555555555p-2, -0x1.5555555555556p-2, -0x1.5555555555555p-2,
                                 -0x1.5555555555555p-2};
  for (int i = 0; i < 4; i++) {
    ASSERT_EQ(0, fesetround(modes[i]));
    EXPECT_EQ(modes[i], fegetround());
    EXPECT_EQ(modes[i], ::fegetround()) << "the host sees another direction";
    EXPECT_EQ(thirds[i], divide(1, 3)) << i;
    EXPECT_EQ(minus_thirds[i], divide(-1, 3)) << i;
  }
  EXPECT_NE(0, fesetround(0x123));
  EXPECT_EQ(FE_TOWARDZERO, fegetround()) << "a refused direction changed it";
}

TEST_F(Fenv, FlagsRaisedByArithmeticAreTestedAndCleared) {
  EXPECT_EQ(0, fetestexcept(FE_ALL_EXCEPT));
  (void)divide(1, 0);
  // A finite number divided by zero gives an exact infinity, so neither inexact nor overflow is
  // raised with it.
  EXPECT_EQ(FE_DIVBYZERO, fetestexcept(FE_ALL_EXCEPT));
  (void)divide(0, 0);
  (void)divide(1, 3);
  EXPECT_EQ(FE_DIVBYZERO | FE_INVALID | FE_INEXACT, fetestexcept(FE_ALL_EXCEPT));
  EXPECT_EQ(FE_INVALID, fetestexcept(FE_INVALID | FE_OVERFLOW));
  feclearexcept(FE_INVALID | FE_INEXACT);
  EXPECT_EQ(FE_DIVBYZERO, fetestexcept(FE_ALL_EXCEPT));
  EXPECT_EQ(FE_DIVBYZERO, ::fetestexcept(FE_ALL_EXCEPT));
  (void)divide(0x1p1000, 0x1p-1000);
  (void)divide(0x1p-1000, 0x1p1000);
  // The quotients are 2^2000 and 2^-2000, both outside the range of double, so each also raises
  // inexact. Divide-by-zero is still set from the start of the test.
  EXPECT_EQ(FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT, fetestexcept(FE_ALL_EXCEPT));
}

TEST_F(Fenv, RaisedAndRestoredFlagsAreSeenByTheHost) {
  feraiseexcept(FE_OVERFLOW | FE_UNDERFLOW);
  EXPECT_EQ(FE_OVERFLOW | FE_UNDERFLOW, ::fetestexcept(FE_ALL_EXCEPT));
  fexcept_t saved;
  fegetexceptflag(&saved, FE_OVERFLOW | FE_INVALID);
  feclearexcept(FE_ALL_EXCEPT);
  (void)divide(0, 0);
  // Restoring works both ways: overflow, set when saved, comes back, and invalid, clear when
  // saved, is cleared although 0/0 has just raised it.
  fesetexceptflag(&saved, FE_OVERFLOW | FE_INVALID);
  EXPECT_EQ(FE_OVERFLOW, fetestexcept(FE_ALL_EXCEPT)) << "invalid was not in the saved state";
}

TEST_F(Fenv, HoldAndUpdateKeepTheOldFlagsAndAddTheNewOnes) {
  fesetround(FE_UPWARD);
  (void)divide(1, 0);
  fenv_t held;
  ASSERT_EQ(0, feholdexcept(&held));
  EXPECT_EQ(0, fetestexcept(FE_ALL_EXCEPT));
  fesetround(FE_DOWNWARD);
  (void)divide(0, 0);
  // Brings back the held direction and divide-by-zero flag, then adds the invalid flag raised
  // since the hold. Plain fesetenv would lose that last flag.
  ASSERT_EQ(0, feupdateenv(&held));
  EXPECT_EQ(FE_UPWARD, fegetround());
  EXPECT_EQ(FE_DIVBYZERO | FE_INVALID, fetestexcept(FE_ALL_EXCEPT));
}

TEST_F(Fenv, SetEnvironmentBringsBackDirectionAndFlags) {
  fesetround(FE_TOWARDZERO);
  (void)divide(1, 3);
  fenv_t saved;
  fegetenv(&saved);
  EXPECT_EQ(FE_TOWARDZERO, fegetround()) << "fegetenv changed the environment";
  fesetenv(RT_FE_DFL_ENV);
  EXPECT_EQ(FE_TONEAREST, fegetround());
  EXPECT_EQ(0, fetestexcept(FE_ALL_EXCEPT));
  fesetenv(&saved);
  EXPECT_EQ(FE_TOWARDZERO, fegetround());
  EXPECT_EQ(FE_INEXACT, fetestexcept(FE_ALL_EXCEPT));
  EXPECT_EQ(0x1.5555555555555p-2, divide(1, 3));
}

}  // namespace
}  // namespace rt
