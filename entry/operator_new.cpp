// The global new and delete of an application, every form, on the pool
// through entry/cxx_allocation. Not in the host tests, whose C++ library
// has its own.
#include "entry/operator_new.h"

#include "entry/cxx_allocation.h"

#if defined(RT_IMAGE_BUILD)

namespace {

constexpr size_t Plain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

size_t AlignmentOf(std::align_val_t Alignment) { return static_cast<size_t>(Alignment); }

}  // namespace

constinit const std::nothrow_t std::nothrow{};

void* operator new(size_t Size) { return rt::CxxAllocateOrEnd(Size, Plain); }
void* operator new[](size_t Size) { return rt::CxxAllocateOrEnd(Size, Plain); }
void* operator new(size_t Size, std::align_val_t Alignment) {
  return rt::CxxAllocateOrEnd(Size, AlignmentOf(Alignment));
}
void* operator new[](size_t Size, std::align_val_t Alignment) {
  return rt::CxxAllocateOrEnd(Size, AlignmentOf(Alignment));
}
void* operator new(size_t Size, const std::nothrow_t&) noexcept { return rt::CxxAllocate(Size, Plain); }
void* operator new[](size_t Size, const std::nothrow_t&) noexcept {
  return rt::CxxAllocate(Size, Plain);
}
void* operator new(size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept {
  return rt::CxxAllocate(Size, AlignmentOf(Alignment));
}
void* operator new[](size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept {
  return rt::CxxAllocate(Size, AlignmentOf(Alignment));
}

void operator delete(void* Block) noexcept { rt::CxxFree(Block, Plain); }
void operator delete[](void* Block) noexcept { rt::CxxFree(Block, Plain); }
void operator delete(void* Block, size_t) noexcept { rt::CxxFree(Block, Plain); }
void operator delete[](void* Block, size_t) noexcept { rt::CxxFree(Block, Plain); }
void operator delete(void* Block, std::align_val_t Alignment) noexcept {
  rt::CxxFree(Block, AlignmentOf(Alignment));
}
void operator delete[](void* Block, std::align_val_t Alignment) noexcept {
  rt::CxxFree(Block, AlignmentOf(Alignment));
}
void operator delete(void* Block, size_t, std::align_val_t Alignment) noexcept {
  rt::CxxFree(Block, AlignmentOf(Alignment));
}
void operator delete[](void* Block, size_t, std::align_val_t Alignment) noexcept {
  rt::CxxFree(Block, AlignmentOf(Alignment));
}
void operator delete(void* Block, const std::nothrow_t&) noexcept { rt::CxxFree(Block, Plain); }
void operator delete[](void* Block, const std::nothrow_t&) noexcept { rt::CxxFree(Block, Plain); }
void operator delete(void* Block, std::align_val_t Alignment, const std::nothrow_t&) noexcept {
  rt::CxxFree(Block, AlignmentOf(Alignment));
}
void operator delete[](void* Block, std::align_val_t Alignment, const std::nothrow_t&) noexcept {
  rt::CxxFree(Block, AlignmentOf(Alignment));
}

#endif
