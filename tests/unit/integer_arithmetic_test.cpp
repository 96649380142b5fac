// abs and div for every width against the host, signs and extremes included
// (the quotient truncates toward zero, the remainder takes the numerator's sign).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>

#include "host_compat.h"
#include "libc/stdlib/integer_arithmetic.h"

namespace {

TEST(IntegerArithmetic, AbsAndDivMatchTheHostForEverySignAndExtreme) {
  // Denominators past 32 bits too: IA32 divides those by shift and subtract.
  const long long Numerators[] = {0,       1,           -1,        7,         -7,
                                  13,      -13,         INT_MAX,   INT_MIN + 1, LLONG_MAX,
                                  LLONG_MIN + 1, LLONG_MIN, 1LL << 32, -(1LL << 40) - 12345, 0x7FFFFFFF00000001LL};
  const long long Denominators[] = {1,          -1,         2,          -2,        3,         -3,
                                    7,          -7,         INT_MAX,    INT_MIN,   1LL << 32, (1LL << 32) + 1,
                                    -(1LL << 33) - 7, (1LL << 62) + 3, LLONG_MAX, LLONG_MIN + 1, LLONG_MIN};
  for (long long N : Numerators) {
    if (N != LLONG_MIN) EXPECT_EQ(rt::llabs(N), ::llabs(N)) << N;
    if (long(N) != LONG_MIN) EXPECT_EQ(rt::labs(long(N)), ::labs(long(N))) << N;
    if (N >= INT_MIN + 1 && N <= INT_MAX) EXPECT_EQ(rt::abs(int(N)), ::abs(int(N))) << N;
    for (long long D : Denominators) {
      if (N == LLONG_MIN && D == -1) continue;  // overflows
      const rt::lldiv_t Ours = rt::lldiv(N, D);
      const ::lldiv_t Host = ::lldiv(N, D);
      EXPECT_EQ(Ours.quot, Host.quot) << N << " / " << D;
      EXPECT_EQ(Ours.rem, Host.rem) << N << " % " << D;
      if (long(D) == 0 || (long(N) == LONG_MIN && long(D) == -1)) continue;  // D truncated to long
      const rt::ldiv_t OursL = rt::ldiv(long(N), long(D));
      const ::ldiv_t HostL = ::ldiv(long(N), long(D));
      EXPECT_EQ(OursL.quot, HostL.quot) << N << " / " << D;
      EXPECT_EQ(OursL.rem, HostL.rem) << N << " % " << D;
      if (N >= INT_MIN + 1 && N <= INT_MAX && D >= INT_MIN && D <= INT_MAX) {
        const rt::div_t OursI = rt::div(int(N), int(D));
        const ::div_t HostI = ::div(int(N), int(D));
        EXPECT_EQ(OursI.quot, HostI.quot) << N << " / " << D;
        EXPECT_EQ(OursI.rem, HostI.rem) << N << " % " << D;
      }
    }
  }
}

}  // namespace
