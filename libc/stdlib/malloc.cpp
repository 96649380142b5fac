#include "libc/stdlib/malloc.h"

#include "base/base.h"
#include "base/firmware.h"
#include "libc/error_pair.h"
#include "libc/runtime_block.h"

// The host test builds tell AddressSanitizer which bytes of a chunk are no
// block's (headers aside), so that an overrun into a neighbour or a use after
// free is reported as it would be between separate host blocks.
#if !defined(RT_IMAGE_BUILD) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RT_HEAP_POISONING 1
#endif
#endif
#if !defined(RT_IMAGE_BUILD) && defined(__SANITIZE_ADDRESS__)
#define RT_HEAP_POISONING 1
#endif

#if defined(RT_HEAP_POISONING)
extern "C" void __asan_poison_memory_region(const volatile void* address, size_t size);
extern "C" void __asan_unpoison_memory_region(const volatile void* address, size_t size);
#endif

namespace rt {

namespace {

#if defined(RT_HEAP_POISONING)
inline VOID poison(const VOID* address, size_t size) { __asan_poison_memory_region(address, size); }
inline VOID unpoison(const VOID* address, size_t size) {
  __asan_unpoison_memory_region(address, size);
}
#else
inline VOID poison(const VOID*, size_t) {}
inline VOID unpoison(const VOID*, size_t) {}
#endif

// A header's kind, in the low two bits of its tag; above them the size class
// (small), the usable size (large) or the distance back to the block it lies
// in (offset: an aligned block placed inside a larger one).
enum : UINTN { KindSmall = 1, KindLarge = 2, KindOffset = 3, KindMask = 3 };

// Bits spread over the word, so that a foreign pointer passes the check only
// when the 16 bytes before it happen to hold exactly its own check value.
constexpr UINTN CheckKey = UINTN(0x6A09E667F3BCC909ull);

struct alignas(HeapAlignment) block_header {
  UINTN tag;
  UINTN check;  // the block's address ^ tag ^ CheckKey while it is live; 0 once given back
};
static_assert(sizeof(block_header) == HeapAlignment);

// A free small block holds the next one of its class.
struct free_block {
  free_block* next;
};

// The start of every chunk: the chain the release walks.
struct chunk {
  chunk* next;
};

// Ahead of a large block's header in its own pool block: the list the release
// walks and free unlinks from.
struct alignas(HeapAlignment) large_link {
  large_link* prev;
  large_link* next;
  VOID* pool_block;
};

struct heap_state {
  free_block* free_lists[SizeClassCount];
  UINT8* carve_next;  // the part of the newest chunk not carved yet
  UINT8* carve_end;
  chunk* chunks;
  large_link* large_blocks;
  size_t chunk_count;
  size_t large_count;
  size_t refused_frees;
};

constinit heap_state heap = {};

// Empty, as at load: nothing to give back at the end of the run.
VOID forget_heap() {
  heap = heap_state{};
  heap_release_hook = nullptr;
}

// Sixteen-byte steps up to 128, then four classes to each doubling, so that
// past 128 bytes a block wastes less than a fifth of itself.
constexpr size_t class_size_of(size_t index) {
  if (index < 8) return (index + 1) * 16;
  const size_t step = index - 8;
  return (size_t(128) << (step / 4)) + (step % 4 + 1) * (size_t(32) << (step / 4));
}

struct class_tables {
  UINT16 size[SizeClassCount];
  UINT8 by_sixteenths[1024 / 16 + 1];  // the class of sizes up to 1024, by (size + 15) / 16
};

constexpr class_tables make_class_tables() {
  class_tables tables = {};
  for (size_t index = 0; index < SizeClassCount; ++index) {
    tables.size[index] = UINT16(class_size_of(index));
  }
  size_t index = 0;
  for (size_t sixteenths = 0; sixteenths <= 1024 / 16; ++sixteenths) {
    while (tables.size[index] < sixteenths * 16) ++index;
    tables.by_sixteenths[sixteenths] = UINT8(index);
  }
  return tables;
}

constexpr class_tables Classes = make_class_tables();
static_assert(Classes.size[SizeClassCount - 1] == SmallBlockLimit);

// The smallest class that holds size bytes (at most SmallBlockLimit).
inline size_t size_class(size_t size) {
  if (size <= 1024) return Classes.by_sixteenths[(size + 15) >> 4];
  const UINT32 last = UINT32(size - 1);
  const UINT32 top = 31 - UINT32(__builtin_clz(last));  // 10 to 12
  return 8 + (top - 7) * 4 + ((last >> (top - 2)) & 3);
}

inline UINT8* align_up(UINT8* address, size_t alignment) {
  return reinterpret_cast<UINT8*>((UINTN(address) + alignment - 1) & ~UINTN(alignment - 1));
}

inline VOID stamp(block_header* header, UINTN tag) {
  header->tag = tag;
  header->check = UINTN(header + 1) ^ tag ^ CheckKey;
}

// A block becomes live with size of its capacity bytes in use.
inline VOID make_live(block_header* header, UINTN tag, size_t size, size_t capacity) {
  unpoison(header, sizeof(block_header) + size);
  poison(reinterpret_cast<UINT8*>(header + 1) + size, capacity - size);
  stamp(header, tag);
}

// A pool block of boot-services data, or null with the error pair set.
VOID* take_pool(size_t size) {
  VOID* block = nullptr;
  const EFI_STATUS status =
      FirmwareContext.BootServices->AllocatePool(EfiBootServicesData, size, &block);
  if (EFI_ERROR(status) || block == nullptr) {
    (void)fail_with_status(EFI_ERROR(status) ? status : EFI_OUT_OF_RESOURCES, ENOMEM);
    return nullptr;
  }
  heap_release_hook = heap_release;
  return block;
}

VOID push_free(block_header* header, size_t index) {
  header->check = 0;
  auto* block = reinterpret_cast<free_block*>(header + 1);
  unpoison(block, sizeof(free_block));
  block->next = heap.free_lists[index];
  heap.free_lists[index] = block;
  poison(block + 1, Classes.size[index] - sizeof(free_block));
}

// What is left of the newest chunk goes to the free lists, in blocks of the
// largest classes that fit, before a new chunk takes its place.
VOID keep_chunk_rest() {
  for (size_t index = SizeClassCount; index-- > 0;) {
    const size_t stride = Classes.size[index] + sizeof(block_header);
    while (size_t(heap.carve_end - heap.carve_next) >= stride) {
      auto* header = reinterpret_cast<block_header*>(heap.carve_next);
      heap.carve_next += stride;
      unpoison(header, sizeof(block_header));
      header->tag = (index << 2) | KindSmall;
      push_free(header, index);
    }
  }
}

BOOLEAN new_chunk() {
  auto* fresh = static_cast<chunk*>(take_pool(ChunkSize));
  if (fresh == nullptr) return FALSE;
  keep_chunk_rest();
  fresh->next = heap.chunks;
  heap.chunks = fresh;
  ++heap.chunk_count;
  heap.carve_next = align_up(reinterpret_cast<UINT8*>(fresh + 1), HeapAlignment);
  heap.carve_end = reinterpret_cast<UINT8*>(fresh) + ChunkSize;
  poison(heap.carve_next, size_t(heap.carve_end - heap.carve_next));
  return TRUE;
}

VOID* take_small(size_t size) {
  const size_t index = size_class(size);
  block_header* header;
  if (free_block* reused = heap.free_lists[index]) {
    heap.free_lists[index] = reused->next;
    header = reinterpret_cast<block_header*>(reused) - 1;
  } else {
    const size_t stride = Classes.size[index] + sizeof(block_header);
    if (size_t(heap.carve_end - heap.carve_next) < stride && !new_chunk()) return nullptr;
    header = reinterpret_cast<block_header*>(heap.carve_next);
    heap.carve_next += stride;
  }
  make_live(header, (index << 2) | KindSmall, size, Classes.size[index]);
  return header + 1;
}

VOID* take_large(size_t size) {
  constexpr size_t Overhead = sizeof(large_link) + sizeof(block_header) + HeapAlignment - 1;
  // No pool block can hold a quarter of the address space, and OVMF's
  // AllocatePool adds its own header to the size unchecked: a size near the top
  // would wrap to a small block that the caller then overruns.
  if (size > (SIZE_MAX >> 2)) {
    (void)fail_with_errno(ENOMEM);
    return nullptr;
  }
  const size_t usable = (size + HeapAlignment - 1) & ~(HeapAlignment - 1);
  VOID* pool_block = take_pool(usable + Overhead);
  if (pool_block == nullptr) return nullptr;
  auto* link = reinterpret_cast<large_link*>(align_up(static_cast<UINT8*>(pool_block), HeapAlignment));
  link->pool_block = pool_block;
  link->prev = nullptr;
  link->next = heap.large_blocks;
  if (link->next != nullptr) link->next->prev = link;
  heap.large_blocks = link;
  ++heap.large_count;
  auto* header = reinterpret_cast<block_header*>(link + 1);
  make_live(header, usable | KindLarge, size, usable);
  return header + 1;
}

inline large_link* link_of(block_header* header) {
  return reinterpret_cast<large_link*>(header) - 1;
}

// A large block whose neighbours in the list point back at it.
bool listed(const large_link* link) {
  if (link->next != nullptr && link->next->prev != link) return false;
  return link->prev == nullptr ? heap.large_blocks == link : link->prev->next == link;
}

block_header* live_header(const VOID* block);

// The block an offset block lies in: live, and no offset block itself.
block_header* live_inner(const VOID* block, UINTN offset) {
  if (offset < HeapAlignment) return nullptr;
  block_header* inner = live_header(static_cast<const UINT8*>(block) - offset);
  return inner != nullptr && (inner->tag & KindMask) != KindOffset ? inner : nullptr;
}

// The header of a live block, or null for anything else. A pointer that is
// not aligned as every block is is refused before anything is read.
block_header* live_header(const VOID* block) {
  if (block == nullptr || (UINTN(block) & (HeapAlignment - 1)) != 0) return nullptr;
  auto* header = const_cast<block_header*>(static_cast<const block_header*>(block) - 1);
  const UINTN tag = header->tag;
  if (header->check != (UINTN(block) ^ tag ^ CheckKey)) return nullptr;
  switch (tag & KindMask) {
    case KindSmall: return (tag >> 2) < SizeClassCount ? header : nullptr;
    case KindLarge: return listed(link_of(header)) ? header : nullptr;
    case KindOffset: return live_inner(block, tag & ~KindMask) != nullptr ? header : nullptr;
    default: return nullptr;
  }
}

size_t capacity_of(const VOID* block, const block_header* header) {
  const UINTN tag = header->tag;
  switch (tag & KindMask) {
    case KindSmall: return Classes.size[tag >> 2];
    case KindLarge: return tag & ~KindMask;
    default: {
      const UINT8* inner = static_cast<const UINT8*>(block) - (tag & ~KindMask);
      return capacity_of(inner, reinterpret_cast<const block_header*>(inner) - 1) -
             (tag & ~KindMask);
    }
  }
}

// A pool block the firmware refuses to take back stays listed (and dead), so
// that the release at the end of the run offers it again.
VOID give_large(block_header* header) {
  large_link* link = link_of(header);
  large_link* const prev = link->prev;
  large_link* const next = link->next;
  header->check = 0;
  unpoison(header + 1, header->tag & ~KindMask);
  if (EFI_ERROR(PoolFree(link->pool_block))) return;
  if (next != nullptr) next->prev = prev;
  if (prev != nullptr) {
    prev->next = next;
  } else {
    heap.large_blocks = next;
  }
  --heap.large_count;
}

inline VOID* heap_take(size_t size) {
  return size <= SmallBlockLimit ? take_small(size) : take_large(size);
}

VOID* take_aligned(size_t alignment, size_t size) {
  if (size > SIZE_MAX - alignment) {
    (void)fail_with_errno(ENOMEM);
    return nullptr;
  }
  auto* inner = static_cast<UINT8*>(heap_take(size + alignment));
  if (inner == nullptr || (UINTN(inner) & (alignment - 1)) == 0) return inner;
  // At least one header's room past the start, since inner is HeapAlignment-aligned.
  UINT8* aligned = align_up(inner, alignment);
  stamp(reinterpret_cast<block_header*>(aligned) - 1, UINTN(aligned - inner) | KindOffset);
  return aligned;
}

// A live block now holds size bytes of its capacity, for the sanitizer.
VOID fit(VOID* block, size_t size, size_t capacity) {
  unpoison(block, size);
  poison(static_cast<UINT8*>(block) + size, capacity - size);
}

// Large and offset blocks, and whatever is no live block.
BOOLEAN give_other(VOID* block) {
  block_header* header = live_header(block);
  if (header == nullptr) {
    ++heap.refused_frees;
    return FALSE;
  }
  const UINTN tag = header->tag;
  switch (tag & KindMask) {
    case KindSmall: push_free(header, tag >> 2); return TRUE;
    case KindLarge: give_large(header); return TRUE;
    default: header->check = 0; return give_other(static_cast<UINT8*>(block) - (tag & ~KindMask));
  }
}

inline VOID give(VOID* block) {
  // A small block, checked as live_header would, without the call.
  if ((UINTN(block) & (HeapAlignment - 1)) == 0 && block != nullptr) {
    auto* header = static_cast<block_header*>(block) - 1;
    const UINTN tag = header->tag;
    if ((tag & KindMask) == KindSmall && (tag >> 2) < SizeClassCount &&
        header->check == (UINTN(block) ^ tag ^ CheckKey)) {
      return push_free(header, tag >> 2);
    }
  }
  (void)give_other(block);
}

// A block keeps a new size where it is when the size fits and does not leave
// most of the block unused (a large block then goes back to the firmware).
bool stays_in_place(size_t size, size_t capacity) {
  return size <= capacity && (capacity <= HeapAlignment || size >= capacity / 2);
}

bool power_of_two(size_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

size_t heap_block_size(const VOID* block) {
  const block_header* header = live_header(block);
  return header != nullptr ? capacity_of(block, header) : 0;
}

VOID heap_release() {
  for (chunk* current = heap.chunks; current != nullptr;) {
    chunk* next = current->next;
    unpoison(current, ChunkSize);
    (void)PoolFree(current);
    current = next;
  }
  for (large_link* current = heap.large_blocks; current != nullptr;) {
    large_link* next = current->next;
    (void)PoolFree(current->pool_block);
    current = next;
  }
  forget_heap();
}

heap_counts heap_statistics() { return {heap.chunk_count, heap.large_count, heap.refused_frees}; }

VOID reset_heap_for_testing() { forget_heap(); }

void* malloc(size_t size) { return heap_take(size); }

void* calloc(size_t count, size_t size) {
  size_t total;
  if (__builtin_mul_overflow(count, size, &total)) {
    (void)fail_with_errno(ENOMEM);
    return nullptr;
  }
  // Neither the pool nor a reused block comes zeroed.
  void* block = heap_take(total);
  if (block != nullptr) ZeroMem(block, total);
  return block;
}

void* realloc(void* block, size_t size) {
  if (block == nullptr) return heap_take(size);
  const size_t capacity = heap_block_size(block);
  if (capacity == 0) {
    (void)fail_with_errno(EINVAL);
    return nullptr;
  }
  if (!stays_in_place(size, capacity)) {
    const error_pair before = keep_error_pair();
    if (void* moved = heap_take(size)) {
      // The size asked for is not kept: the whole capacity goes along.
      fit(block, capacity, capacity);
      CopyMem(moved, block, size < capacity ? size : capacity);
      give(block);
      return moved;
    }
    if (size > capacity) return nullptr;
    // A shrink never fails: the block stays, and so does the error pair.
    (void)restore_error_pair(before);
  }
  fit(block, size, capacity);
  return block;
}

void free(void* block) {
  if (block != nullptr) give(block);
}

void* aligned_alloc(size_t alignment, size_t size) {
  if (!power_of_two(alignment)) {
    (void)fail_with_errno(EINVAL);
    return nullptr;
  }
  return alignment <= HeapAlignment ? heap_take(size) : take_aligned(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
  if (!power_of_two(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
  void* block = aligned_alloc(alignment, size);
  if (block == nullptr) return ENOMEM;
  *result = block;
  return 0;
}

}  // namespace rt
