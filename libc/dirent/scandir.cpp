// scandir and alphasort: a directory's entries as an array of malloc, sorted.
#include "libc/dirent/dirent.h"
#include "libc/error_pair.h"
#include "libc/stdlib/malloc.h"
#include "libc/stdlib/qsort.h"
#include "libc/string/memory_copy.h"
#include "libc/string/string_compare.h"
#include "libc/string/string_length.h"

namespace rt {
namespace {

using entry_compare = int (*)(const struct dirent**, const struct dirent**);

// The caller's comparison while qsort runs, which hands it the array's
// elements as qsort sees them; kept and restored, so that a comparison that
// itself sorts directories finds its own.
constinit entry_compare active_compare = nullptr;

const struct dirent** element(const void* pointer) {
  return const_cast<const struct dirent**>(static_cast<const struct dirent* const*>(pointer));
}

int compare_elements(const void* first, const void* second) {
  return active_compare(element(first), element(second));
}

struct entry_list {
  struct dirent** entries;
  size_t count;
  size_t capacity;
};

VOID free_entries(entry_list* list) {
  for (size_t index = 0; index < list->count; ++index) free(list->entries[index]);
  free(list->entries);
}

// A copy of the entry just long enough for its name; false without memory.
bool keep_entry(entry_list* list, const struct dirent* entry) {
  if (list->count == list->capacity) {
    const size_t capacity = list->capacity == 0 ? 16 : 2 * list->capacity;
    void* larger = realloc(list->entries, capacity * sizeof(struct dirent*));
    if (larger == nullptr) return false;
    list->entries = static_cast<struct dirent**>(larger);
    list->capacity = capacity;
  }
  const size_t size = offsetof(struct dirent, d_name) + strlen(entry->d_name) + 1;
  auto* copy = static_cast<struct dirent*>(malloc(size));
  if (copy == nullptr) return false;
  memcpy(copy, entry, size);
  list->entries[list->count++] = copy;
  return true;
}

// 0 with every entry that filter keeps in list, or the error number.
int gather_entries(DIR* stream, int (*filter)(const struct dirent*), entry_list* list) {
  for (;;) {
    struct dirent* entry = nullptr;
    if (const int error = read_directory_entry(stream, &entry); error != 0) return error;
    if (entry == nullptr) return 0;
    if (filter != nullptr && filter(entry) == 0) continue;
    if (!keep_entry(list, entry)) return ENOMEM;
  }
}

}  // namespace

int scandir(const char* name, struct dirent*** list, int (*filter)(const struct dirent*),
            entry_compare compare) {
  DIR* stream = opendir(name);
  if (stream == nullptr) return -1;
  entry_list gathered = {nullptr, 0, 0};
  const int error = gather_entries(stream, filter, &gathered);
  const error_pair failure = keep_error_pair();
  (void)closedir(stream);
  if (error != 0) {
    free_entries(&gathered);
    return restore_error_pair(failure);
  }
  clear_efi_status();
  if (compare != nullptr && gathered.count > 1) {
    const entry_compare outer = active_compare;
    active_compare = compare;
    qsort(gathered.entries, gathered.count, sizeof(struct dirent*), compare_elements);
    active_compare = outer;
  }
  *list = gathered.entries;
  return static_cast<int>(gathered.count);
}

int alphasort(const struct dirent** first, const struct dirent** second) {
  return strcoll((*first)->d_name, (*second)->d_name);
}

}  // namespace rt
