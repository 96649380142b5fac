#include "libc/stdio/scanf.h"

#include <stddef.h>
#include <stdint.h>

#include "libc/stdio/character_io.h"
#include "libc/stdio/scanf_float.h"

namespace rt {
namespace {

// Where the characters come from: a stream (one character pushed back with
// ungetc) or a string. Count is what has been taken, for %n.
struct ScanInput {
  FILE* Stream;
  const char* Text;
  size_t Count;
  bool Failed;  // the input ended or a read failed

  int Next() {
    int C;
    if (Stream != nullptr) {
      C = fgetc(Stream);
    } else {
      C = *Text == '\0' ? EOF : static_cast<unsigned char>(*Text++);
    }
    if (C == EOF) {
      Failed = true;
      return EOF;
    }
    ++Count;
    return C;
  }
  void Back(int C) {
    if (C == EOF) return;
    --Count;
    if (Stream != nullptr) {
      (void)ungetc(C, Stream);
    } else {
      --Text;
    }
  }
};

bool IsSpace(int C) { return C == ' ' || (C >= '\t' && C <= '\r'); }

void SkipSpace(ScanInput& In) {
  int C = In.Next();
  while (IsSpace(C)) C = In.Next();
  In.Back(C);
}

int DigitValue(int C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'z') return C - 'a' + 10;
  if (C >= 'A' && C <= 'Z') return C - 'A' + 10;
  return 99;
}

// One conversion of the format: suppression, width, length and letter.
struct Spec {
  bool Suppress;
  size_t Width;  // 0: none given
  char Length;   // 'H' hh, 'h', 'l', 'q' ll, 'j', 'z', 't', 'L', or '\0'
  char Conversion;
};

const char* ParseSpec(const char* Format, Spec& S) {
  S = {false, 0, '\0', '\0'};
  if (*Format == '*') {
    S.Suppress = true;
    ++Format;
  }
  while (*Format >= '0' && *Format <= '9') S.Width = S.Width * 10 + size_t(*Format++ - '0');
  const char First = *Format;
  if (First == 'h' || First == 'l' || First == 'j' || First == 'z' || First == 't' ||
      First == 'L' || First == 'q') {
    S.Length = First;
    ++Format;
    if ((First == 'h' || First == 'l') && *Format == First) {
      S.Length = First == 'h' ? 'H' : 'q';
      ++Format;
    }
  }
  S.Conversion = *Format;
  return *Format == '\0' ? Format : Format + 1;
}

// The characters of an integer in Base (0: by its prefix), at most Width;
// false when there was no digit.
bool ScanUnsigned(ScanInput& In, size_t Width, int Base, uint64_t& Value, bool& Negative) {
  size_t Left = Width == 0 ? SIZE_MAX : Width;
  int C = In.Next();
  Negative = false;
  if ((C == '-' || C == '+') && Left > 1) {
    Negative = C == '-';
    --Left;
    C = In.Next();
  } else if (C == '-' || C == '+') {
    In.Back(C);
    return false;
  }
  bool Digits = false;
  if (C == '0' && (Base == 0 || Base == 16) && Left > 1) {
    Digits = true;
    --Left;
    C = In.Next();
    if ((C == 'x' || C == 'X') && Left > 1) {
      Base = 16;
      --Left;
      C = In.Next();
    } else if (Base == 0) {
      Base = 8;
    }
  }
  if (Base == 0) Base = 10;
  Value = 0;
  for (; Left > 0 && DigitValue(C) < Base; --Left, C = In.Next()) {
    Value = Value * uint64_t(Base) + uint64_t(DigitValue(C));
    Digits = true;
  }
  In.Back(C);
  return Digits;
}

void StoreInteger(void* Target, char Length, uint64_t Value) {
  switch (Length) {
    case 'H': *static_cast<unsigned char*>(Target) = static_cast<unsigned char>(Value); break;
    case 'h': *static_cast<unsigned short*>(Target) = static_cast<unsigned short>(Value); break;
    case 'l': *static_cast<unsigned long*>(Target) = static_cast<unsigned long>(Value); break;
    case 'q': case 'L': *static_cast<unsigned long long*>(Target) = Value; break;
    case 'j': *static_cast<uintmax_t*>(Target) = Value; break;
    case 'z': *static_cast<size_t*>(Target) = static_cast<size_t>(Value); break;
    case 't': *static_cast<ptrdiff_t*>(Target) = static_cast<ptrdiff_t>(Value); break;
    default: *static_cast<unsigned int*>(Target) = static_cast<unsigned int>(Value); break;
  }
}

int BaseOf(char Conversion) {
  switch (Conversion) {
    case 'd': case 'u': return 10;
    case 'o': return 8;
    case 'x': case 'X': case 'p': return 16;
    default: return 0;
  }
}

// A scanset from Format (after the '['): Set[c] says whether c is in it.
const char* ParseScanset(const char* Format, bool (&Set)[256]) {
  bool Negate = *Format == '^';
  if (Negate) ++Format;
  for (bool& Member : Set) Member = false;
  const char* Start = Format;
  for (; *Format != '\0' && (*Format != ']' || Format == Start); ++Format) {
    const unsigned char Low = static_cast<unsigned char>(*Format);
    const unsigned char High = static_cast<unsigned char>(Format[1] == '-' ? Format[2] : 0);
    if (Format[1] == '-' && High != ']' && High != 0 && High >= Low) {
      for (unsigned C = Low; C <= High; ++C) Set[C] = true;
      Format += 2;
    } else {
      Set[Low] = true;
    }
  }
  if (Negate) {
    for (bool& Member : Set) Member = !Member;
  }
  return *Format == ']' ? Format + 1 : Format;
}

// Characters of a field into Target (a char or wchar_t array, or nowhere):
// those of the set, or any that is not a space (Set null), or any (Exact).
// The number taken.
size_t ScanChars(ScanInput& In, const Spec& S, const bool* Set, void* Target) {
  const bool Exact = S.Conversion == 'c';
  size_t Left = S.Width != 0 ? S.Width : Exact ? 1 : SIZE_MAX;
  size_t Taken = 0;
  for (; Left > 0; --Left) {
    const int C = In.Next();
    if (C == EOF) break;
    const bool Fits = Exact || (Set != nullptr ? Set[C] : !IsSpace(C));
    if (!Fits) {
      In.Back(C);
      break;
    }
    if (Target != nullptr && S.Length == 'l') {
      static_cast<wchar_t*>(Target)[Taken] = static_cast<wchar_t>(C);
    } else if (Target != nullptr) {
      static_cast<char*>(Target)[Taken] = static_cast<char>(C);
    }
    ++Taken;
  }
  if (Target != nullptr && !Exact && Taken > 0) {
    if (S.Length == 'l') {
      static_cast<wchar_t*>(Target)[Taken] = 0;
    } else {
      static_cast<char*>(Target)[Taken] = '\0';
    }
  }
  return Taken;
}

// The characters of a floating constant, at most Width, into Text (Size
// bytes); the collector of ScanFloat.
struct FloatText {
  ScanInput& In;
  char* Text;
  size_t Size;
  size_t Left;
  size_t Length = 0;
  int C = EOF;

  bool Take() {
    if (Length + 1 >= Size) return false;
    Text[Length++] = static_cast<char>(C);
    --Left;
    C = Left > 0 ? In.Next() : EOF;
    return true;
  }
  bool Is(char Lower) const { return C == Lower || C == Lower - 'a' + 'A'; }
  size_t Digits(bool Hex) {
    size_t Count = 0;
    while (Left > 0 && DigitValue(C) < (Hex ? 16 : 10) && Take()) ++Count;
    return Count;
  }
  // The letters of Word, as many as match; true when all did.
  bool Word(const char* Letters) {
    for (; *Letters != '\0'; ++Letters) {
      if (Left == 0 || !Is(*Letters) || !Take()) return false;
    }
    return true;
  }
};

bool ScanSpecial(FloatText& F) {
  if (F.Is('i')) {
    if (!F.Word("inf")) return false;
    if (F.Left > 0 && F.Is('i')) return F.Word("inity");
    return true;
  }
  // As glibc's scanf, "nan" without a parenthesised payload.
  return F.Word("nan");
}

// Reads the longest beginning of a floating constant; false when it has no
// digit. As glibc's scanf, an exponent without digits ("100ergs") is taken
// and stands for nothing.
bool ScanFloatText(FloatText& F) {
  F.C = F.In.Next();
  if ((F.C == '+' || F.C == '-') && !F.Take()) return false;
  if (F.Is('i') || F.Is('n')) return ScanSpecial(F);
  bool Hex = false;
  size_t Mantissa = 0;
  if (F.C == '0') {
    F.Take();
    ++Mantissa;
    if (F.Left > 0 && F.Is('x')) {
      Hex = true;
      Mantissa = 0;
      F.Take();
    }
  }
  Mantissa += F.Digits(Hex);
  if (F.Left > 0 && F.C == '.' && F.Take()) Mantissa += F.Digits(Hex);
  if (Mantissa == 0) return false;
  if (F.Left > 0 && (Hex ? F.Is('p') : F.Is('e'))) {
    F.Take();
    if (F.Left > 0 && (F.C == '+' || F.C == '-')) F.Take();
    F.Digits(false);
  }
  return true;
}

bool ScanFloat(ScanInput& In, const Spec& S, void* Target) {
  char Text[512];
  FloatText F{In, Text, sizeof Text, S.Width != 0 ? S.Width : SIZE_MAX};
  const bool Whole = ScanFloatText(F);
  In.Back(F.C);
  Text[F.Length] = '\0';
  if (!Whole) return false;
  if (Target != nullptr) store_floating(Target, S.Length, Text);
  return true;
}

// The state of one call: the input, the arguments and the count. A
// directive that fails having taken nothing because the input ended is an
// input failure; Start is where it began taking.
struct Scan {
  ScanInput In;
  va_list* Arguments;
  int Assigned;
  size_t Start;
};

void* TargetOf(Scan& State, const Spec& S) {
  return S.Suppress ? nullptr : va_arg(*State.Arguments, void*);
}

// One conversion; false at a matching or input failure.
bool Convert(Scan& State, const Spec& S, const char*& Format) {
  ScanInput& In = State.In;
  const char C = S.Conversion;
  if (C != '[' && C != 'c' && C != 'n') SkipSpace(In);
  State.Start = In.Count;
  if (C == 'n') {
    if (!S.Suppress) StoreInteger(TargetOf(State, S), S.Length, In.Count);
    return true;
  }
  bool Set[256];
  if (C == '[') Format = ParseScanset(Format, Set);
  bool Stored = false;
  if (C == 's' || C == 'c' || C == '[') {
    Stored = ScanChars(In, S, C == '[' ? Set : nullptr, TargetOf(State, S)) > 0;
  } else if (C == 'e' || C == 'f' || C == 'g' || C == 'a' || C == 'E' || C == 'F' ||
             C == 'G' || C == 'A') {
    Stored = ScanFloat(In, S, TargetOf(State, S));
  } else if (BaseOf(C) != 0 || C == 'i') {
    uint64_t Value = 0;
    bool Negative = false;
    Stored = ScanUnsigned(In, S.Width, BaseOf(C), Value, Negative);
    if (Negative) Value = 0 - Value;
    if (Stored && !S.Suppress) {
      StoreInteger(TargetOf(State, S), C == 'p' ? (sizeof(void*) == 8 ? 'q' : '\0') : S.Length,
                   Value);
    }
  } else {
    return false;
  }
  if (Stored && !S.Suppress) ++State.Assigned;
  return Stored;
}

// Matches a literal character of the format ('%' of "%%" included).
bool MatchLiteral(ScanInput& In, char Wanted) {
  const int C = In.Next();
  if (C == static_cast<unsigned char>(Wanted)) return true;
  In.Back(C);
  return false;
}

int ScanFormat(Scan& State, const char* Format) {
  while (*Format != '\0') {
    if (IsSpace(static_cast<unsigned char>(*Format))) {
      SkipSpace(State.In);
      ++Format;
      continue;
    }
    bool Matched;
    if (*Format != '%' || Format[1] == '%') {
      if (*Format == '%') {
        SkipSpace(State.In);
        ++Format;
      }
      State.Start = State.In.Count;
      Matched = MatchLiteral(State.In, *Format++);
    } else {
      Spec S;
      Format = ParseSpec(Format + 1, S);
      Matched = Convert(State, S, Format);
    }
    if (!Matched) {
      const bool InputFailure = State.In.Failed && State.In.Count == State.Start;
      return State.Assigned == 0 && InputFailure ? EOF : State.Assigned;
    }
  }
  return State.Assigned;
}

int Run(FILE* Stream, const char* Text, const char* Format, va_list Arguments) {
  va_list List;
  va_copy(List, Arguments);
  Scan State = {{Stream, Text, 0, false}, &List, 0, 0};
  const int Result = ScanFormat(State, Format);
  va_end(List);
  return Result;
}

}  // namespace

int vfscanf(FILE* __restrict stream, const char* __restrict format, va_list arg) {
  return Run(stream, nullptr, format, arg);
}

int fscanf(FILE* __restrict stream, const char* __restrict format, ...) {
  va_list Arguments;
  va_start(Arguments, format);
  const int Result = Run(stream, nullptr, format, Arguments);
  va_end(Arguments);
  return Result;
}

int vscanf(const char* __restrict format, va_list arg) { return Run(stdin, nullptr, format, arg); }

int scanf(const char* __restrict format, ...) {
  va_list Arguments;
  va_start(Arguments, format);
  const int Result = Run(stdin, nullptr, format, Arguments);
  va_end(Arguments);
  return Result;
}

int vsscanf(const char* __restrict s, const char* __restrict format, va_list arg) {
  return Run(nullptr, s, format, arg);
}

int sscanf(const char* __restrict s, const char* __restrict format, ...) {
  va_list Arguments;
  va_start(Arguments, format);
  const int Result = Run(nullptr, s, format, Arguments);
  va_end(Arguments);
  return Result;
}

}  // namespace rt
