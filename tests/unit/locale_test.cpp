// setlocale and localeconv: the three names, queries, the locale that ""
// takes from the shell's LC_ALL and LANG under either shell, mixed categories
// and their composite name, and the "C" conventions against the host's.
#include <gtest/gtest.h>
#include <locale.h>

#include <string>

// Keeps the host's number for the category, because after host_compat.h LC_ALL is the library's.
// The last test needs the host's to call the host's setlocale.
constexpr int HostLcAll = LC_ALL;

#include "simfw/simfw.h"

#include "host_compat.h"
#include "libc/locale/locale.h"
#include "shell/shell_context.h"

namespace rt {
namespace {

// The parameter picks the shell: true is the legacy one, false the current one.
class Locale : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    Fw.Attach();
    Fw.AddVolume();
    Fw.SetCurrentDirectory("FS0:\\");
    if (GetParam()) {
      Fw.StartLegacyShell();
    } else {
      Fw.StartCurrentShell();
    }
    // The shell must be running by now, since this call is what finds it.
    ShellConstructor(Fw.ImageHandle(), Fw.SystemTable());
  }
  void TearDown() override {
    // The chosen locale outlives a case, and the first test expects "C" before it has set
    // anything.
    setlocale(LC_ALL, "C");
    ReleaseShell(Fw.ImageHandle());
    EXPECT_EQ(Fw.Problems(), "");
  }
  // Copies the name into a string of its own, so a later setlocale cannot change it, and turns a
  // refusal into "(null)", since a std::string cannot be built from a null pointer.
  std::string Set(int Category, const char* Name) {
    const char* Result = setlocale(Category, Name);
    return Result == nullptr ? "(null)" : Result;
  }
  sim::Firmware Fw;
};

TEST_P(Locale, NamesSelectTheLocaleAndUnknownOnesChangeNothing) {
  EXPECT_EQ(Set(LC_ALL, nullptr), "C");  // as at load
  EXPECT_FALSE(locale_is_utf8());
  EXPECT_EQ(Set(LC_ALL, "C.UTF-8"), "C.UTF-8");
  EXPECT_TRUE(locale_is_utf8());
  EXPECT_EQ(Set(LC_ALL, "en_US.UTF-8"), "(null)");
  EXPECT_EQ(Set(LC_ALL, "c"), "(null)");
  // The two refused names before this left the category as it was.
  EXPECT_EQ(Set(LC_CTYPE, nullptr), "C.UTF-8");
  // "POSIX" is accepted but reported as "C", just as "C.utf8" below comes back as "C.UTF-8".
  EXPECT_EQ(Set(LC_ALL, "POSIX"), "C");
  EXPECT_FALSE(locale_is_utf8());
  EXPECT_EQ(Set(LC_ALL, "C.utf8"), "C.UTF-8");
  EXPECT_EQ(Set(-1, "C"), "(null)");
  EXPECT_EQ(Set(LC_ALL + 1, nullptr), "(null)");
}

TEST_P(Locale, TheEmptyNameTakesCUtf8OnlyWhenTheShellSaysSo) {
  // LC_ALL goes before LANG, so "C" there hides a UTF-8 LANG, while an empty LC_ALL counts as not
  // set. A name the library does not know gives "C" rather than a failure.
  struct Row {
    const char16_t* LcAll;  // null: not set
    const char16_t* Lang;
    const char* Expected;
  } Rows[] = {
      {nullptr, nullptr, "C"},          {nullptr, u"C.UTF-8", "C.UTF-8"}, {u"C.UTF-8", nullptr, "C.UTF-8"},
      {u"C", u"C.UTF-8", "C"},          {u"", u"C.utf8", "C.UTF-8"},      {u"de_DE.UTF-8", nullptr, "C"},
      {nullptr, u"c.utf-8", "C"},
  };
  for (const Row& Case : Rows) {
    // A null entry has to unset the variable, or the value from an earlier row would still be
    // there.
    Case.LcAll != nullptr ? Fw.SetEnv(u"LC_ALL", Case.LcAll) : Fw.UnsetEnv(u"LC_ALL");
    Case.Lang != nullptr ? Fw.SetEnv(u"LANG", Case.Lang) : Fw.UnsetEnv(u"LANG");
    // Goes back to "C" first, so a "C.UTF-8" read below comes from this row's variables.
    setlocale(LC_ALL, "POSIX");
    EXPECT_EQ(Set(LC_ALL, ""), Case.Expected) << Case.Expected;
    setlocale(LC_ALL, "POSIX");
    EXPECT_EQ(Set(LC_CTYPE, ""), Case.Expected) << Case.Expected;
  }
}

TEST_P(Locale, MixedCategoriesHaveACompositeNameThatRestoresThem) {
  EXPECT_EQ(Set(LC_CTYPE, "C.UTF-8"), "C.UTF-8");
  const std::string Mixed = Set(LC_ALL, nullptr);
  EXPECT_EQ(Mixed, "LC_CTYPE=C.UTF-8;LC_NUMERIC=C;LC_TIME=C;LC_COLLATE=C;LC_MONETARY=C;LC_MESSAGES=C");
  EXPECT_EQ(Set(LC_NUMERIC, nullptr), "C");
  EXPECT_EQ(Set(LC_ALL, "C"), "C");
  EXPECT_FALSE(locale_is_utf8());
  // The composite name is given back after a reset to "C", so the UTF-8 category must come from
  // the text itself.
  EXPECT_EQ(Set(LC_ALL, Mixed.c_str()), Mixed);
  EXPECT_TRUE(locale_is_utf8());
  // A damaged composite name changes nothing.
  EXPECT_EQ(Set(LC_ALL, "LC_CTYPE=C;LC_NUMERIC=C"), "(null)");
  EXPECT_EQ(Set(LC_ALL, (Mixed + ";").c_str()), "(null)");
  // A composite name describes all the categories and is refused for a single one, even though it
  // is well formed.
  EXPECT_EQ(Set(LC_CTYPE, Mixed.c_str()), "(null)");
  // After three refusals the mixed state set above is still in place.
  EXPECT_EQ(Set(LC_ALL, nullptr), Mixed);
}

INSTANTIATE_TEST_SUITE_P(BothShells, Locale, ::testing::Bool(),
                         [](const auto& Info) { return Info.param ? "LegacyShell" : "CurrentShell"; });

TEST(Localeconv, TheConventionsAreTheHostsCLocale) {
  ::setlocale(HostLcAll, "C");
  // The host's locale was set to "C" just before, so its conventions do not depend on the
  // environment.
  const ::lconv& Host = *::localeconv();
  const lconv& Ours = *localeconv();
  const std::pair<const char*, const char*> Texts[] = {
      {Ours.decimal_point, Host.decimal_point},   {Ours.thousands_sep, Host.thousands_sep},
      {Ours.grouping, Host.grouping},             {Ours.mon_decimal_point, Host.mon_decimal_point},
      {Ours.mon_thousands_sep, Host.mon_thousands_sep}, {Ours.mon_grouping, Host.mon_grouping},
      {Ours.positive_sign, Host.positive_sign},   {Ours.negative_sign, Host.negative_sign},
      {Ours.currency_symbol, Host.currency_symbol}, {Ours.int_curr_symbol, Host.int_curr_symbol},
  };
  for (const auto& [Mine, Theirs] : Texts) EXPECT_STREQ(Mine, Theirs);
  const std::pair<char, char> Values[] = {
      {Ours.frac_digits, Host.frac_digits},             {Ours.p_cs_precedes, Host.p_cs_precedes},
      {Ours.n_cs_precedes, Host.n_cs_precedes},         {Ours.p_sep_by_space, Host.p_sep_by_space},
      {Ours.n_sep_by_space, Host.n_sep_by_space},       {Ours.p_sign_posn, Host.p_sign_posn},
      {Ours.n_sign_posn, Host.n_sign_posn},             {Ours.int_frac_digits, Host.int_frac_digits},
      {Ours.int_p_cs_precedes, Host.int_p_cs_precedes}, {Ours.int_n_cs_precedes, Host.int_n_cs_precedes},
      {Ours.int_p_sep_by_space, Host.int_p_sep_by_space}, {Ours.int_n_sep_by_space, Host.int_n_sep_by_space},
      {Ours.int_p_sign_posn, Host.int_p_sign_posn},     {Ours.int_n_sign_posn, Host.int_n_sign_posn},
  };
  // Compared as int so that a failure prints numbers; many of these are CHAR_MAX in the "C"
  // locale, meaning not specified, which is no readable character.
  for (const auto& [Mine, Theirs] : Values) EXPECT_EQ(int(Mine), int(Theirs));
}

}  // namespace
}  // namespace rt
