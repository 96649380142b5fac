// Fuzz target for regcomp and regexec: the first byte chooses the flags, the
// rest up to a NUL byte is the pattern and what follows the subject. Every
// pattern must compile or fail with glibc's error code; a compiled one must
// give offsets that lie in the subject, each group inside the whole match or
// unset, and leave nothing allocated after regfree. Where glibc's whole match
// is known to follow the same rules (see tests/unit/regex_differential_test.cpp
// for what is left out), the answer and the whole match must be glibc's.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tests/regex_oracle.h"

#include "libc/regex/regex_program.h"
#include "libc/stdlib/malloc.h"
#include "base/firmware.h"

namespace rt {
namespace {

[[noreturn]] void Fail(const char* What, const std::string& Pattern) {
  ::fprintf(::stderr, "regex_fuzz: %s (pattern \"%s\")\n", What, Pattern.c_str());
  abort();
}

// The pool as the heap sees it: the host's own.
EFI_STATUS EFIAPI HostAllocatePool(EFI_MEMORY_TYPE, UINTN Size, VOID** Buffer) {
  *Buffer = ::malloc(Size);
  return *Buffer != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS EFIAPI HostFreePool(VOID* Buffer) {
  ::free(Buffer);
  return EFI_SUCCESS;
}

// Whether glibc's whole match follows our rules for this pattern: no
// back-reference, no '^' but the first character and no '$' but the last
// (glibc lets a newline inside the match satisfy them), no "\B", no escaped
// letter under REG_ICASE, no collating symbol or equivalence class; and
// nothing that costs glibc itself too much: no count of three digits, no
// repetitions stacked.
bool Comparable(const std::string& P, int Cflags) {
  for (size_t Index = 0; Index < P.size(); ++Index) {
    const char C = P[Index];
    if ((C == '^' && Index > 0) || (C == '$' && Index + 1 < P.size())) return false;
    // Repetitions stacked on each other ("a{99}{99}" too) take glibc gigabytes.
    if (Index > 0 && strchr("*+?{}", C) != nullptr && strchr("*+?}", P[Index - 1]) != nullptr) return false;
    // Which error glibc gives for a broken "[." or "[=" inside a bracket
    // depends on what follows it in ways we do not follow (the unit tests
    // hold the well-formed ones against glibc).
    if (C == '[' && Index + 1 < P.size() && (P[Index + 1] == '.' || P[Index + 1] == '=')) return false;
    if (C >= '0' && C <= '9' && Index >= 2 && P[Index - 1] >= '0' && P[Index - 1] <= '9' &&
        P[Index - 2] >= '0' && P[Index - 2] <= '9') {
      return false;
    }
    if (C != '\\' || Index + 1 >= P.size()) continue;
    const char Next = P[++Index];
    if (Next >= '1' && Next <= '9') return false;
    if (Next == 'B') return false;
    if ((Cflags & REG_ICASE) != 0 && ((Next >= 'a' && Next <= 'z') || (Next >= 'A' && Next <= 'Z'))) {
      return false;
    }
  }
  return true;
}

void CheckOffsets(const regmatch_t* M, size_t Count, size_t Length, const std::string& Pattern) {
  if (M[0].rm_so < 0 || M[0].rm_so > M[0].rm_eo || size_t(M[0].rm_eo) > Length) {
    Fail("whole match outside the subject", Pattern);
  }
  for (size_t Group = 1; Group < Count; ++Group) {
    if (M[Group].rm_so == -1 && M[Group].rm_eo == -1) continue;
    if (M[Group].rm_so < M[0].rm_so || M[Group].rm_so > M[Group].rm_eo || M[Group].rm_eo > M[0].rm_eo) {
      Fail("group outside the whole match", Pattern);
    }
  }
}

int FuzzOne(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 200) return 0;
  const int Cflags = Data[0] & 0xF;
  const int Eflags = (Data[0] >> 4) & 3;
  const std::string Rest(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const size_t Split = Rest.find('\0');
  const std::string Pattern = Rest.substr(0, Split);
  const std::string Subject =
      Split == std::string::npos ? "" : std::string(Rest.c_str() + Split + 1);
  if (Pattern.size() > 64) return 0;

  static EFI_BOOT_SERVICES Services = {};
  Services.AllocatePool = HostAllocatePool;
  Services.FreePool = HostFreePool;
  rt::FirmwareContext.BootServices = &Services;

  rt::regex_t R;
  const int Compiled = rt::regcomp(&R, Pattern.c_str(), Cflags);
  const bool Compare = Comparable(Pattern, Cflags);
  if (Compare) {
    const int Host = regex_oracle::HostRun(Pattern, Subject, Cflags, Eflags, 1).Compile;
    if (Host != Compiled) {
      ::fprintf(::stderr, "regex_fuzz: flags %d: glibc %d, ours %d\n", Cflags, Host, Compiled);
      Fail("error code differs from glibc's", Pattern);
    }
  }
  if (Compiled == 0) {
    regmatch_t M[10];
    const int Result = rt::regexec(&R, Subject.c_str(), 10, M, Eflags);
    if (Result != 0 && Result != rt::REG_NOMATCH && Result != rt::REG_ESPACE) {
      Fail("regexec's answer", Pattern);
    }
    const bool Offsets = Result == 0 && (Cflags & rt::REG_NOSUB) == 0;
    if (Offsets) CheckOffsets(M, 10, Subject.size(), Pattern);
    if (Compare) {
      const regex_oracle::Outcome Host = regex_oracle::HostRun(Pattern, Subject, Cflags, Eflags, 1);
      if (Host.Exec != Result) Fail("answer differs from glibc's", Pattern);
      if (Offsets && (Host.Offsets[0].first != M[0].rm_so || Host.Offsets[0].second != M[0].rm_eo)) {
        Fail("whole match differs from glibc's", Pattern);
      }
    }
    rt::regfree(&R);
  }
  if (rt::regex_internal::live_blocks_for_testing() != 0) Fail("blocks left allocated", Pattern);
  rt::heap_release();
  rt::FirmwareContext.BootServices = nullptr;
  return 0;
}

}  // namespace
}  // namespace rt

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return rt::FuzzOne(Data, Size); }
