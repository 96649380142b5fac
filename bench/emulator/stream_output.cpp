// Stream output on the firmware, for make bench: the same bytes written to a
// file three ways (one large write, fwrite in pieces, fputs of short lines),
// each way's time the median of its rounds in the processor's cycle counter,
// close or fclose included, reported side by side with its ratio to the one
// write. Every way's file is read back once and must hold exactly the bytes.
#include "entry/main.h"
#include "libc/descriptors.h"
#include "libc/open.h"
#include "libc/stdio/block_io.h"
#include "libc/stdio/character_io.h"
#include "libc/stdio/fopen.h"
#include "libc/stdio/fprintf.h"
#include "libc/stdio/stream_buffer.h"
#include "libc/stdio/stream_state.h"
#include "libc/stdlib/malloc.h"
#include "libc/streams.h"
#include "libc/string/memory_copy.h"

namespace rt {
namespace {

constexpr size_t LineLength = 64;  // with its '\n'
constexpr size_t Lines = 64;       // different lines, in turn
constexpr size_t FileSize = 4u << 20;
constexpr int Rounds = 5;
constexpr const char* FileName = "STREAM.BIN";

UINT64 Cycles() {
#if defined(__x86_64__) || defined(__i386__)
  UINT32 Low, High;
  __asm__ volatile("rdtsc" : "=a"(Low), "=d"(High));
  return (UINT64(High) << 32) | Low;
#else
  UINT64 Count;
  __asm__ volatile("isb\n\tmrs %0, cntvct_el0" : "=r"(Count));
  return Count;
#endif
}

// The lines, each terminated for fputs, and the whole file as they follow
// one another.
struct Texts {
  char Line[Lines][LineLength + 1];
  char* File;
};

void BuildTexts(Texts& T) {
  for (size_t Index = 0; Index < Lines; ++Index) {
    char* Line = T.Line[Index];
    Line[0] = char('0' + Index / 10);
    Line[1] = char('0' + Index % 10);
    for (size_t Column = 2; Column < LineLength - 1; ++Column) {
      Line[Column] = Column % 8 == 7 ? ' ' : char('a' + (Index + Column) % 26);
    }
    Line[LineLength - 1] = '\n';
    Line[LineLength] = 0;
  }
  for (size_t At = 0; At < FileSize; At += LineLength) {
    __builtin_memcpy(T.File + At, T.Line[(At / LineLength) % Lines], LineLength);
  }
}

// The file by write() in pieces of Size bytes (one piece: the one write).
template <size_t Size>
bool ByWrites(const Texts& T) {
  const int File = open(FileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (File < 0) return false;
  bool Whole = true;
  for (size_t At = 0; At < FileSize; At += Size) {
    if (write(File, T.File + At, Size) != ssize_t(Size)) Whole = false;
  }
  return close(File) == 0 && Whole;
}

// Static: the stream's buffer one of the image's (setvbuf), the same memory
// every round, in place of the one each fopen takes from the firmware's pool.
char StaticBuffer[FileStreamBufferSize];
template <size_t Piece, bool Static = false>
bool ByFwrite(const Texts& T) {
  FILE* Stream = fopen(FileName, "wb");
  if (Stream == nullptr) return false;
  if (Static) setvbuf(Stream, StaticBuffer, _IOFBF, sizeof StaticBuffer);
  bool Whole = true;
  for (size_t At = 0; At < FileSize; At += Piece) {
    if (fwrite(T.File + At, 1, Piece, Stream) != Piece) Whole = false;
  }
  return fclose(Stream) == 0 && Whole;
}

bool ByFputs(const Texts& T) {
  FILE* Stream = fopen(FileName, "wb");
  if (Stream == nullptr) return false;
  bool Whole = true;
  for (size_t Index = 0; Index < FileSize / LineLength; ++Index) {
    if (fputs(T.Line[Index % Lines], Stream) < 0) Whole = false;
  }
  return fclose(Stream) == 0 && Whole;
}

// The file as the last way left it, against the bytes it should hold.
bool FileHolds(const Texts& T, char* Scratch) {
  const int File = open(FileName, O_RDONLY);
  if (File < 0) return false;
  size_t Total = 0;
  ssize_t Count;
  while ((Count = read(File, Scratch + Total, FileSize + 1 - Total)) > 0) Total += size_t(Count);
  close(File);
  return Count == 0 && Total == FileSize && __builtin_memcmp(Scratch, T.File, FileSize) == 0;
}

struct Way {
  const char* Name;
  bool (*Run)(const Texts& T);
  bool Goal;  // else shown for what it tells of the others
  UINT64 Times[Rounds];
};

UINT64 Median(UINT64* Times) {
  for (int Index = 1; Index < Rounds; ++Index) {
    for (int Back = Index; Back > 0 && Times[Back - 1] > Times[Back]; --Back) {
      const UINT64 Swap = Times[Back];
      Times[Back] = Times[Back - 1];
      Times[Back - 1] = Swap;
    }
  }
  return Times[Rounds / 2];
}

// The rounds, the ways taken in turn within each; false when a way failed or
// wrote other bytes.
bool RunRounds(Way* Ways, int Count, const Texts& T, char* Scratch) {
  for (int Round = 0; Round < Rounds; ++Round) {
    for (int Index = 0; Index < Count; ++Index) {
      const UINT64 Start = Cycles();
      const bool Done = Ways[Index].Run(T);
      Ways[Index].Times[Round] = Cycles() - Start;
      if (!Done || (Round == 0 && !FileHolds(T, Scratch))) {
        printf("stream output: %s failed or wrote other bytes\n", Ways[Index].Name);
        return false;
      }
    }
  }
  return true;
}

// What one copy of the bytes in memory costs: a stream copies them once more
// than the one write does. Through a pointer, so that the compiler's own
// inline copy does not stand in for the library's memcpy.
UINT64 CopyTime(char* To, const char* From) {
  UINT64 Times[Rounds];
  void* (*volatile Copy)(void*, const void*, size_t) = memcpy;
  for (UINT64& Time : Times) {
    const UINT64 Start = Cycles();
    Copy(To, From, FileSize);
    Time = Cycles() - Start;
  }
  return Median(Times);
}

void Report(Way* Ways, int Count, UINT64 Copy) {
  printf("Stream output of %u KiB to a file: cycle counter, median of %d rounds; goal: within 1.10 of one write\n",
         unsigned(FileSize >> 10), Rounds);
  const UINT64 Base = Median(Ways[0].Times);
  for (int Index = 0; Index < Count; ++Index) {
    const UINT64 Time = Median(Ways[Index].Times);
    const unsigned Hundredths = unsigned((Time * 100 + Base / 2) / Base);
    const char* Mark = Ways[Index].Goal ? (Hundredths > 110 ? "  MISS" : "") : "  (no goal)";
    printf("%-22s %12llu  %u.%02u%s\n", Ways[Index].Name, static_cast<unsigned long long>(Time),
           Hundredths / 100, Hundredths % 100, Mark);
  }
  printf("%-22s %12llu        (no goal: memcpy of the bytes)\n", "one copy in memory",
         static_cast<unsigned long long>(Copy));
}

}  // namespace

int main(UINTN, CHAR16**) {
  Texts* T = static_cast<Texts*>(malloc(sizeof(Texts)));
  char* File = static_cast<char*>(malloc(FileSize));
  char* Scratch = static_cast<char*>(malloc(FileSize + 1));
  if (T == nullptr || File == nullptr || Scratch == nullptr) {
    printf("stream output: no memory for the texts\n");
    return 1;
  }
  T->File = File;
  BuildTexts(*T);
  // The goal's three ways; the firmware's part of a stream's time (the same
  // writes as a file stream's buffer hands over); and a stream's costs apart:
  // fwrite of whole buffers, which go straight to the firmware (fopen's pool
  // buffer taken but never filled), and 4 KiB pieces into a buffer of the
  // image's.
  Way Ways[] = {{"one write", ByWrites<FileSize>, true, {}},
                {"fwrite 4 KiB pieces", ByFwrite<4096>, true, {}},
                {"fputs 64-byte lines", ByFputs, true, {}},
                {"write 256 KiB pieces", ByWrites<FileStreamBufferSize>, false, {}},
                {"fwrite 256 KiB pieces", ByFwrite<FileStreamBufferSize>, false, {}},
                {"fwrite 4 KiB, setvbuf", ByFwrite<4096, true>, false, {}}};
  constexpr int Count = sizeof(Ways) / sizeof(Ways[0]);
  if (!RunRounds(Ways, Count, *T, Scratch)) return 1;
  (void)remove(FileName);
  Report(Ways, Count, CopyTime(Scratch, File));
  return 0;
}

}  // namespace rt
