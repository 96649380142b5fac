// libc/locale/locale.cpp: the locales "C" (also named "POSIX") and "C.UTF-8",
// chosen per category by setlocale, and the "C" locale's numeric and monetary
// conventions, which C.UTF-8 shares.
#pragma once

#include "base/c_names.h"

namespace rt {

inline constexpr int LC_CTYPE = 0;
inline constexpr int LC_NUMERIC = 1;
inline constexpr int LC_TIME = 2;
inline constexpr int LC_COLLATE = 3;
inline constexpr int LC_MONETARY = 4;
inline constexpr int LC_MESSAGES = 5;
inline constexpr int LC_ALL = 6;

struct lconv {
  char* decimal_point;
  char* thousands_sep;
  char* grouping;
  char* mon_decimal_point;
  char* mon_thousands_sep;
  char* mon_grouping;
  char* positive_sign;
  char* negative_sign;
  char* currency_symbol;
  char frac_digits;
  char p_cs_precedes;
  char n_cs_precedes;
  char p_sep_by_space;
  char n_sep_by_space;
  char p_sign_posn;
  char n_sign_posn;
  char* int_curr_symbol;
  char int_frac_digits;
  char int_p_cs_precedes;
  char int_n_cs_precedes;
  char int_p_sep_by_space;
  char int_n_sep_by_space;
  char int_p_sign_posn;
  char int_n_sign_posn;
};

// The locale's name for category (LC_ALL: one name, or "LC_CTYPE=...;..." per
// category when they differ) after setting it to name; null name only asks.
// "" takes C.UTF-8 when the shell variable LC_ALL, or else LANG, names it, and
// "C" otherwise. An unknown name or category changes nothing and gives null.
RT_C char* setlocale(int category, const char* name);
RT_C struct lconv* localeconv(void);

// Whether LC_CTYPE is C.UTF-8: multibyte text is UTF-8 rather than a byte a
// character.
bool locale_is_utf8();

}  // namespace rt
