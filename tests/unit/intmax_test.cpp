// The greatest-width integer calls of <inttypes.h> against the host's.
#include <gtest/gtest.h>
#include <errno.h>
#include <inttypes.h>

#include "host_compat.h"
#include "libc/errno.h"
#include "libc/inttypes/intmax.h"

namespace {

// ERANGE and EINVAL have the same numbers in the host's and the library's numbering.
int& HostErrno() { return *__errno_location(); }

// Both calls get the same inputs and must return the same numbers. The quotient is cut toward
// zero, so -7 / 3 gives quot -2 and rem -1.
TEST(Intmax, AbsAndDivisionAsTheHost) {
  // The lowest value here is INTMAX_MIN + 1, since the absolute value of INTMAX_MIN does not fit
  // in intmax_t.
  const intmax_t Values[] = {0, 1, -1, 7, -7, 1000000007, INTMAX_MAX, INTMAX_MIN + 1, -(INTMAX_C(1) << 40)};
  for (intmax_t Value : Values) {
    EXPECT_EQ(rt::imaxabs(Value), ::imaxabs(Value)) << Value;
    for (intmax_t Divisor : {INTMAX_C(1), INTMAX_C(-1), INTMAX_C(3), INTMAX_C(-10), INTMAX_C(1) << 33}) {
      if (Value == INTMAX_MIN && Divisor == -1) continue;
      const rt::imaxdiv_t Ours = rt::imaxdiv(Value, Divisor);
      const ::imaxdiv_t Host = ::imaxdiv(Value, Divisor);
      EXPECT_EQ(Ours.quot, Host.quot) << Value << " / " << Divisor;
      EXPECT_EQ(Ours.rem, Host.rem) << Value << " % " << Divisor;
    }
  }
}

TEST(Intmax, ConversionsAsTheHostWithTheirRangeErrors) {
  const char* Texts[] = {"0",  "-42", "  +17xyz", "0x7fffffffffffffff", "9223372036854775808",
                         "-9223372036854775809", "18446744073709551615", "18446744073709551616",
                         "-1", "zz", ""};
  for (const char* Text : Texts) {
    // Base 0 reads the base from the prefix, so "0x7f..." is hexadecimal there, while base 10
    // stops after its "0". In base 36 "zz" is a number, 35 * 36 + 35 = 1295.
    for (int Base : {0, 10, 16, 36}) {
      char* OurEnd = nullptr;
      char* HostEnd = nullptr;
      // A successful conversion leaves errno as it was, so an ERANGE from the last text would
      // otherwise show up here.
      rt::errno = 0;
      HostErrno() = 0;
      EXPECT_EQ(rt::strtoimax(Text, &OurEnd, Base), ::strtoimax(Text, &HostEnd, Base)) << Text;
      // Both ends point into the same Text, so comparing the pointers compares how far each call
      // read.
      EXPECT_EQ(OurEnd, HostEnd) << Text;
      EXPECT_EQ(rt::errno, HostErrno()) << Text;
      rt::errno = 0;
      HostErrno() = 0;
      EXPECT_EQ(rt::strtoumax(Text, &OurEnd, Base), ::strtoumax(Text, &HostEnd, Base)) << Text;
      EXPECT_EQ(OurEnd, HostEnd) << Text;
      EXPECT_EQ(rt::errno, HostErrno()) << Text;
    }
  }
}

}  // namespace
