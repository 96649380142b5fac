// The host's regcomp and regexec beside the system's, for the regex tests and
// the fuzz target: one pattern, subject and set of flags through both, with
// everything they answer. Included after every other host header (it brings
// in host_compat.h), and with the host's locale and the system's set alike.
#pragma once

#include <locale.h>
#include <regex.h>

#include <string>
#include <utility>
#include <vector>

namespace regex_oracle {

// regcomp's answer, then (when it compiled) re_nsub, regexec's answer and the
// offsets of every pmatch entry asked for.
struct Outcome {
  int Compile = 0;
  size_t Groups = 0;
  int Exec = 0;
  std::vector<std::pair<long, long>> Offsets;
  bool operator==(const Outcome&) const = default;
};

inline std::string Describe(const Outcome& O) {
  std::string Text = "compile " + std::to_string(O.Compile);
  if (O.Compile != 0) return Text;
  Text += ", nsub " + std::to_string(O.Groups) + ", exec " + std::to_string(O.Exec);
  for (const auto& [Start, End] : O.Offsets) {
    Text += " (" + std::to_string(Start) + "," + std::to_string(End) + ")";
  }
  return Text;
}

// The flags' values are glibc's on both sides; the host's own names, before
// host_compat.h takes them away.
static_assert(REG_EXTENDED == 1 && REG_ICASE == 2 && REG_NEWLINE == 4 && REG_NOSUB == 8);
static_assert(REG_NOTBOL == 1 && REG_NOTEOL == 2);
static_assert(REG_NOMATCH == 1 && REG_ERPAREN == 16 && REG_ESPACE == 12);

inline Outcome HostRun(const std::string& Pattern, const std::string& Subject, int Cflags,
                       int Eflags, size_t Count) {
  Outcome O;
  regex_t Compiled;
  O.Compile = regcomp(&Compiled, Pattern.c_str(), Cflags);
  if (O.Compile != 0) return O;
  O.Groups = Compiled.re_nsub;
  std::vector<regmatch_t> Match(Count + 1, regmatch_t{-7, -7});
  O.Exec = regexec(&Compiled, Subject.c_str(), Count, Match.data(), Eflags);
  if (O.Exec == 0 && (Cflags & REG_NOSUB) == 0) {
    for (size_t Index = 0; Index < Count; ++Index) O.Offsets.push_back({Match[Index].rm_so, Match[Index].rm_eo});
  }
  regfree(&Compiled);
  return O;
}

// The host's locale for every category.
inline bool HostLocale(const char* Name) { return setlocale(LC_ALL, Name) != nullptr; }

inline std::string HostErrorText(int Code) {
  char Text[128];
  regerror(Code, nullptr, Text, sizeof Text);
  return Text;
}

}  // namespace regex_oracle

#include "host_compat.h"

#include "libc/regex/regex.h"

namespace regex_oracle {

inline Outcome RtRun(const std::string& Pattern, const std::string& Subject, int Cflags,
                     int Eflags, size_t Count) {
  Outcome O;
  rt::regex_t Compiled;
  O.Compile = rt::regcomp(&Compiled, Pattern.c_str(), Cflags);
  if (O.Compile != 0) return O;
  O.Groups = Compiled.re_nsub;
  std::vector<rt::regmatch_t> Match(Count + 1, rt::regmatch_t{-7, -7});
  O.Exec = rt::regexec(&Compiled, Subject.c_str(), Count, Match.data(), Eflags);
  if (O.Exec == 0 && (Cflags & rt::REG_NOSUB) == 0) {
    for (size_t Index = 0; Index < Count; ++Index) O.Offsets.push_back({Match[Index].rm_so, Match[Index].rm_eo});
  }
  rt::regfree(&Compiled);
  return O;
}

}  // namespace regex_oracle
