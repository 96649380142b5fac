#include "entry/arguments.h"

#include "base/firmware.h"
#include "base/utf8.h"

namespace rt {

namespace {

const CHAR16* ArgumentText(CHAR16** Argv, UINTN Index) {
  return Argv[Index] != nullptr ? Argv[Index] : u"";
}

constinit CHAR8** CurrentArguments = nullptr;

}  // namespace

CHAR8** CreateArguments(UINTN Argc, CHAR16** Argv) {
  UINTN Size = (Argc + 1) * sizeof(CHAR8*);
  for (UINTN Index = 0; Index < Argc; ++Index) Size += Utf8SizeOf16(ArgumentText(Argv, Index));
  auto** Arguments = static_cast<CHAR8**>(PoolAllocate(Size));
  if (Arguments == nullptr) return nullptr;
  auto* Text = reinterpret_cast<CHAR8*>(Arguments + Argc + 1);
  for (UINTN Index = 0; Index < Argc; ++Index) {
    Arguments[Index] = Text;
    Text = NarrowToUtf8(Text, ArgumentText(Argv, Index));
  }
  Arguments[Argc] = nullptr;
  CurrentArguments = Arguments;
  return Arguments;
}

VOID ReleaseArguments() {
  if (CurrentArguments == nullptr) return;
  (void)PoolFree(CurrentArguments);
  CurrentArguments = nullptr;
}

}  // namespace rt
