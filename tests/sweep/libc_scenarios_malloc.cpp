// The C-library sweep's scenarios of memory: a program's first allocations
// (small and large blocks, calloc, realloc moving a block, aligned_alloc,
// strdup, free) and a buffer grown by doubling, with blocks left for the end
// of the run to give back. Each call must either succeed or, exactly when the
// pool refused it, give null with ENOMEM and the firmware's status; a refusal
// changes no other block, and nothing is left with the firmware at the end.
#include <optional>

#include "sweep/libc_scenarios.h"

#include "libc/stdlib/malloc.h"
#include "libc/string/strdup.h"

namespace rt::libc_sweep {

namespace {

// One call of a scenario and what it gave.
struct Step {
  std::string What;
  void* Result;
  int Errno;
  EFI_STATUS Last;
  std::optional<EFI_STATUS> Refusal;  // the first pool refusal during the call
  bool ContentsKept = true;           // what the scenario found in the blocks afterwards
};

// A block the scenario leaves for the cleanup or the release, with what it holds.
struct Kept {
  void* Block;
  size_t Size;
  UINT8 Value;
};

// Each run is a process of its own: these belong to the one run.
std::vector<Step> Steps;
std::vector<Kept> Left;

template <typename Call>
void* Record(Run& R, const std::string& What, Call&& Body) {
  const size_t Mark = R.Fw.CallLog().size();
  Before(R);
  void* Result = Body();
  Step Done = {What, Result, errno, last_efi_status, std::nullopt};
  const std::vector<sim::Call>& Log = R.Fw.CallLog();
  for (size_t Index = Mark; Index < Log.size() && !Done.Refusal; ++Index) {
    if (Log[Index].Name == "AllocatePool" && EFI_ERROR(Log[Index].Status)) {
      Done.Refusal = Log[Index].Status;
    }
  }
  Steps.push_back(Done);
  return Result;
}

bool AllAre(const void* Block, size_t Size, UINT8 Value) {
  const auto* Bytes = static_cast<const UINT8*>(Block);
  for (size_t Index = 0; Index < Size; ++Index) {
    if (Bytes[Index] != Value) return false;
  }
  return true;
}

void Keep(void* Block, size_t Size, UINT8 Value) {
  if (Block == nullptr) return;
  std::memset(Block, Value, Size);
  Left.push_back({Block, Size, Value});
}

// realloc of a kept block to NewSize bytes of Value; the old bytes must be
// where the result says, and a failure leaves the block as it was.
void Resize(Run& R, Kept& Old, size_t NewSize, UINT8 Value) {
  void* Result = Record(R, "realloc from " + std::to_string(Old.Size) + " to " +
                              std::to_string(NewSize), [&] { return rt::realloc(Old.Block, NewSize); });
  const void* Holder = Result != nullptr ? Result : Old.Block;
  if (Holder != nullptr) {
    Steps.back().ContentsKept = AllAre(Holder, std::min(Old.Size, NewSize), Old.Value);
  }
  if (Result == nullptr) return;
  Old = {Result, NewSize, Value};
  std::memset(Result, Value, NewSize);
}

void FirstAllocations(Run& R) {
  Kept Small = {Record(R, "malloc 100", [] { return rt::malloc(100); }), 100, 0x11};
  if (Small.Block != nullptr) {
    std::memset(Small.Block, 0x11, 100);
  } else {
    Small.Size = 0;  // realloc of null has no bytes to keep
  }
  void* Zeroed = Record(R, "calloc 8 x 1000", [] { return rt::calloc(8, 1000); });
  if (Zeroed != nullptr) Steps.back().ContentsKept = AllAre(Zeroed, 8000, 0);
  Keep(Zeroed, 8000, 0x33);
  void* Large = Record(R, "malloc 9000", [] { return rt::malloc(9000); });
  if (Large != nullptr) std::memset(Large, 0x22, 9000);
  Resize(R, Small, 20000, 0x44);
  if (Small.Block != nullptr) Left.push_back(Small);
  void* Aligned = Record(R, "aligned_alloc 4096, 5000", [] { return rt::aligned_alloc(4096, 5000); });
  if (Aligned != nullptr && UINTN(Aligned) % 4096 != 0) Steps.back().ContentsKept = false;
  Keep(Aligned, 5000, 0x55);
  void* Copy = Record(R, "strdup", [] { return rt::strdup("firmware"); });
  if (Copy != nullptr) Steps.back().ContentsKept = std::strcmp(static_cast<char*>(Copy), "firmware") == 0;
  Keep(Copy, 9, 0x66);
  rt::free(Large);
  // Enough of the largest class for a second chunk.
  for (int Index = 0; Index < 8; ++Index) {
    Keep(Record(R, "malloc 8192 #" + std::to_string(Index), [] { return rt::malloc(8192); }), 8192,
         UINT8(0x70 + Index));
  }
}

void GrowByDoubling(Run& R) {
  Kept Buffer = {nullptr, 0, 0};
  for (size_t NewSize = 16; NewSize <= 65536; NewSize *= 2) Resize(R, Buffer, NewSize, UINT8(NewSize));
  if (Buffer.Block != nullptr) Left.push_back(Buffer);
}

void CheckSteps(Run&, Marks, const std::vector<Event>& Events, Findings& Found) {
  for (const Event& What : Events) {
    // A refused FreePool leaves its block with the firmware; nothing to see.
    if (What.Name != "AllocatePool" && What.Name != "FreePool") Unclassified(Found, What);
  }
  for (const Step& Done : Steps) {
    if (Done.Refusal) {
      Found.Expect(Done.Result == nullptr, Done.What + ": a block although the pool refused");
      Found.ExpectEq(Done.Errno, ENOMEM, Done.What + ": errno");
      Found.ExpectEq(Done.Last, *Done.Refusal, Done.What + ": last_efi_status");
    } else {
      Found.Expect(Done.Result != nullptr, Done.What + ": null although the pool gave memory");
      Found.ExpectEq(Done.Errno, UntouchedErrno, Done.What + ": errno after success");
      Found.ExpectEq(Done.Last, UntouchedStatus, Done.What + ": last_efi_status after success");
    }
    Found.Expect(Done.ContentsKept, Done.What + ": contents");
  }
  // No refusal reached a block that was already given out.
  for (const Kept& Block : Left) {
    Found.Expect(AllAre(Block.Block, Block.Size, Block.Value),
                 "a block of " + std::to_string(Block.Size) + " bytes changed");
  }
  Found.ExpectEq(heap_statistics().refused_frees, size_t(0), "frees refused by the heap");
}

void StartSteps(Run&) {
  Steps.clear();
  Left.clear();
}

// Half of what is left is freed; the rest the end of the run gives back.
void FreeHalf(Run&) {
  for (size_t Index = 0; Index < Left.size(); Index += 2) rt::free(Left[Index].Block);
}

}  // namespace

const Scenario MallocFirstBlocks = {
    "malloc, calloc, realloc, aligned_alloc, strdup and free",
    StartSteps,
    FirstAllocations,
    CheckSteps,
    FreeHalf,
};

const Scenario ReallocDoubling = {
    "realloc doubling a buffer from 16 bytes to 64 KiB",
    StartSteps,
    GrowByDoubling,
    CheckSteps,
    FreeHalf,
};

}  // namespace rt::libc_sweep
