/*
 * Looks a name up among the program's own settings first, then in the shell, whose UTF-16 value is
 * converted into a UTF-8 buffer kept for that name. The buffers hang on a linked list, which a
 * repeated lookup searches before adding an entry. Names are matched here by exact bytes, so two
 * spellings in different case get separate entries.
 */
#include "libc/stdlib/getenv.h"

#include "base/base.h"
#include "base/firmware.h"
#include "base/utf8.h"
#include "libc/stdlib/environment.h"
#include "shell/shell_files.h"

namespace rt {

namespace {

constexpr UINTN NameUnits = 256;

// One for each name asked for, kept for the program's run: the string that
// getenv returned for it stays valid.
struct kept_variable {
  kept_variable* next;
  char* value;
  UINTN value_size;
  char name[1];  // the name's bytes follow
};

constinit kept_variable* kept_variables = nullptr;

bool same_name(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  // A mere prefix fails here: "AB" against "ABC" compares 0 with 'C'.
  return *a == *b;
}

kept_variable* kept_for(const char* name) {
  for (kept_variable* kept = kept_variables; kept != nullptr; kept = kept->next) {
    if (same_name(kept->name, name)) return kept;
  }
  const UINTN length = StrLen8(name);
  // name[1] already has room for the terminator, so length more bytes suffice. Zeroing leaves
  // value_size 0, which makes the first keep_value allocate.
  auto* kept = static_cast<kept_variable*>(PoolAllocateZeroed(sizeof(kept_variable) + length));
  if (kept == nullptr) return nullptr;
  (void)CopyMem(kept->name, name, length + 1);
  kept->next = kept_variables;
  kept_variables = kept;
  return kept;
}

char* keep_value(kept_variable* kept, const CHAR16* value) {
  const UINTN size = Utf8SizeOf16(value);
  if (kept->value_size < size) {
    auto* fresh = static_cast<char*>(PoolAllocate(size));
    // Taken before the old buffer is freed, so a failure leaves the earlier string intact.
    if (fresh == nullptr) return nullptr;
    if (kept->value != nullptr) (void)PoolFree(kept->value);
    kept->value = fresh;
    kept->value_size = size;
  }
  (void)NarrowToUtf8(kept->value, value);
  return kept->value;
}

}  // namespace

char* getenv(const char* name) {
  CHAR16 wide_name[NameUnits];
  if (name == nullptr || *name == 0) return nullptr;
  // What the program set or unset stands before the shell's variable.
  if (const char* own = nullptr; program_setting(name, &own)) return const_cast<char*>(own);
  if (!WidenFromUtf8(wide_name, NameUnits, name)) return nullptr;
  const CHAR16* value = GetShellVariable(wide_name);
  if (value == nullptr) return nullptr;
  // Reached only once the shell has a value, so unknown names add no entry.
  kept_variable* kept = kept_for(name);
  return kept != nullptr ? keep_value(kept, value) : nullptr;
}

VOID reset_environment_for_testing() {
  reset_program_settings_for_testing();
  while (kept_variable* kept = kept_variables) {
    // The head moves on first, since next lies in the entry about to be freed.
    kept_variables = kept->next;
    if (kept->value != nullptr) (void)PoolFree(kept->value);
    (void)PoolFree(kept);
  }
}

}  // namespace rt
