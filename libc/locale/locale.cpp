// Each category holds one of the two locales. The composite name that
// setlocale(LC_ALL, NULL) gives for mixed categories is accepted back by
// setlocale(LC_ALL, ...), so that a program can save and restore its locale.
#include "libc/locale/locale.h"

#include <limits.h>

#include "base/base.h"
#include "libc/console_utf8.h"
#include "libc/string/memory_copy.h"
#include "libc/string/string_compare.h"
#include "libc/string/string_copy.h"
#include "libc/string/string_length.h"
#include "libc/string/string_search.h"
#include "shell/shell_files.h"

namespace rt {
namespace {

constexpr int Categories = LC_ALL;
constexpr const char* LocaleNames[] = {"C", "C.UTF-8"};
constexpr unsigned char Utf8Locale = 1;
constexpr const char* CategoryNames[Categories] = {"LC_CTYPE",    "LC_NUMERIC",  "LC_TIME",
                                                   "LC_COLLATE",  "LC_MONETARY", "LC_MESSAGES"};

// Per category, an index of LocaleNames; all "C" at load, as ISO C starts.
constinit unsigned char current_locale[Categories] = {};
// Room for every category as "LC_MESSAGES=C.UTF-8;".
constinit char composite_name[Categories * 24] = {};

constinit char Empty[] = "";
constinit char Point[] = ".";
constinit lconv CConventions = {
    Point, Empty, Empty, Empty, Empty, Empty, Empty, Empty, Empty,
    CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX,
    Empty, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX,
};

// The index of the locale of this name (length bytes), or -1.
int locale_named(const char* name, size_t length) {
  auto is = [&](const char* known) { return strncmp(name, known, length) == 0 && known[length] == 0; };
  if (is("C") || is("POSIX")) return 0;
  if (is("C.UTF-8") || is("C.utf8")) return Utf8Locale;
  return -1;
}

bool names_utf8(const CHAR16* value) {
  return value != nullptr && (StrCompare16(value, u"C.UTF-8") == 0 || StrCompare16(value, u"C.utf8") == 0);
}

// The locale that "" names: the shell's LC_ALL, or else LANG, when it is set.
int locale_from_shell() {
  const CHAR16* value = GetShellVariable(u"LC_ALL");
  if (value == nullptr || value[0] == 0) value = GetShellVariable(u"LANG");
  return names_utf8(value) ? Utf8Locale : 0;
}

// "LC_CTYPE=C.UTF-8;LC_NUMERIC=C;..." with every category in order.
bool parse_composite(const char* name, unsigned char* chosen) {
  for (int category = 0; category < Categories; ++category) {
    const size_t key = strlen(CategoryNames[category]);
    if (strncmp(name, CategoryNames[category], key) != 0 || name[key] != '=') return false;
    name += key + 1;
    const size_t length = strcspn(name, ";");
    const int locale = locale_named(name, length);
    if (locale < 0) return false;
    chosen[category] = static_cast<unsigned char>(locale);
    name += length;
    if (*name == ';' && category + 1 < Categories) ++name;
  }
  return *name == 0;
}

char* name_of(int category) {
  if (category != LC_ALL) return const_cast<char*>(LocaleNames[current_locale[category]]);
  bool uniform = true;
  for (int index = 1; index < Categories; ++index) uniform = uniform && current_locale[index] == current_locale[0];
  if (uniform) return const_cast<char*>(LocaleNames[current_locale[0]]);
  char* cursor = composite_name;
  for (int index = 0; index < Categories; ++index) {
    if (index > 0) *cursor++ = ';';
    cursor = strcpy(cursor, CategoryNames[index]) + strlen(CategoryNames[index]);
    *cursor++ = '=';
    cursor = strcpy(cursor, LocaleNames[current_locale[index]]) + strlen(LocaleNames[current_locale[index]]);
  }
  return composite_name;
}

bool choose(int category, const char* name, unsigned char* chosen) {
  const int locale = name[0] == 0 ? locale_from_shell() : locale_named(name, strlen(name));
  if (locale < 0) return category == LC_ALL && parse_composite(name, chosen);
  if (category != LC_ALL) {
    chosen[category] = static_cast<unsigned char>(locale);
    return true;
  }
  for (int index = 0; index < Categories; ++index) chosen[index] = static_cast<unsigned char>(locale);
  return true;
}

}  // namespace

char* setlocale(int category, const char* name) {
  if (category < 0 || category > LC_ALL) return nullptr;
  if (name == nullptr) return name_of(category);
  unsigned char chosen[Categories];
  memcpy(chosen, current_locale, sizeof(chosen));
  if (!choose(category, name, chosen)) return nullptr;
  memcpy(current_locale, chosen, sizeof(chosen));
  choose_utf8_text(locale_is_utf8());
  return name_of(category);
}

lconv* localeconv(void) { return &CConventions; }

bool locale_is_utf8() { return current_locale[LC_CTYPE] == Utf8Locale; }

}  // namespace rt
