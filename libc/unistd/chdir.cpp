#include "libc/unistd/chdir.h"

#include "base/base.h"
#include "base/firmware.h"
#include "libc/console_utf8.h"
#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "shell/file_ops.h"
#include "shell/shell_context.h"
#include "shell/shell_files.h"

namespace rt {

namespace {

constexpr UINTN Units = WideScratchLength;

// The program's directory, in the pool from the first chdir on.
constinit CHAR16* directory = nullptr;

bool is_separator(CHAR16 unit) { return unit == u'\\' || unit == u'/'; }

CHAR16 fold(CHAR16 unit) { return unit >= u'a' && unit <= u'z' ? unit - u'a' + u'A' : unit; }

// The length of the mapping that begins name, its ':' included; 0 for none.
UINTN mapping_length(const CHAR16* name) {
  for (UINTN index = 0; name[index] != 0 && !is_separator(name[index]); ++index) {
    if (name[index] == u':') return index + 1;
  }
  return 0;
}

bool same_mapping(const CHAR16* first, const CHAR16* second, UINTN length) {
  if (mapping_length(second) != length) return false;
  for (UINTN index = 0; index < length; ++index) {
    if (fold(first[index]) != fold(second[index])) return false;
  }
  return true;
}

// A name being built: the mapping, then "\component" for each level.
struct built_name {
  CHAR16 units[Units];
  UINTN length;
  UINTN root;  // the length of the mapping and its separator
  bool overflow;
};

VOID append(built_name& into, const CHAR16* text, UINTN count) {
  if (into.length + count >= Units) {
    into.overflow = true;
    return;
  }
  (void)CopyMem(into.units + into.length, text, count * sizeof(CHAR16));
  into.length += count;
  into.units[into.length] = 0;
}

// Adds each component of path below what the name holds: "." stays, ".."
// goes one level up and never above the root.
VOID add_components(built_name& into, const CHAR16* path) {
  while (*path != 0) {
    while (is_separator(*path)) ++path;
    UINTN count = 0;
    while (path[count] != 0 && !is_separator(path[count])) ++count;
    const bool dot = count == 1 && path[0] == u'.';
    const bool up = count == 2 && path[0] == u'.' && path[1] == u'.';
    if (up) {
      while (into.length > into.root && into.units[into.length - 1] != u'\\') --into.length;
      if (into.length > into.root) --into.length;
      into.units[into.length] = 0;
    } else if (count != 0 && !dot) {
      if (into.length > into.root) append(into, u"\\", 1);
      append(into, path, count);
    }
    path += count;
  }
}

// Starts the name at the root of the mapping that begins text.
VOID start_at_root(built_name& into, const CHAR16* text) {
  into = {};
  append(into, text, mapping_length(text));
  append(into, u"\\", 1);
  into.root = into.length;
}

const CHAR16* shell_directory(const CHAR16* mapping) {
  CHAR16* name = const_cast<CHAR16*>(mapping);
  if (ShellContext.ShellProtocol != nullptr) return ShellContext.ShellProtocol->GetCurDir(name);
  if (ShellContext.LegacyEnvironment != nullptr)
    return ShellContext.LegacyEnvironment->CurDir(name);
  return nullptr;
}

// The directory that a name of the mapping (null: none given) is relative to:
// the program's when it is on that mapping; else, when asked, the shell's.
const CHAR16* base_for(const CHAR16* mapping, UINTN length, bool ask_shell) {
  if (directory != nullptr && (length == 0 || same_mapping(mapping, directory, length))) {
    return directory;
  }
  if (!ask_shell) return nullptr;
  if (length == 0) return shell_directory(nullptr);
  CHAR16 wanted[Units];
  (void)CopyMem(wanted, mapping, length * sizeof(CHAR16));
  wanted[length] = 0;
  const CHAR16* found = shell_directory(wanted);
  return found != nullptr && *found != 0 ? found : mapping;
}

// The whole name for name into built; false when there is nothing to put it
// on (the caller keeps name as it is).
bool whole_name(built_name& built, const CHAR16* name, bool ask_shell) {
  const UINTN mapping = mapping_length(name);
  const CHAR16* rest = name + mapping;
  if (mapping != 0 && is_separator(*rest)) {
    start_at_root(built, name);
    add_components(built, rest);
    return true;
  }
  const CHAR16* base = base_for(name, mapping, ask_shell);
  if (base == nullptr || *base == 0) return false;
  start_at_root(built, base);
  // From the root alone, or on the base directory's own components (a mapping
  // that the shell knows no directory of is its root).
  if (!is_separator(*rest) && base != name) add_components(built, base + mapping_length(base));
  add_components(built, rest);
  return true;
}

// True when a name on the way to name (not name itself) is a file.
bool a_file_on_the_way(const CHAR16* name) {
  CHAR16 prefix[Units];
  for (UINTN index = mapping_length(name) + 1; name[index] != 0; ++index) {
    if (name[index] != u'\\') continue;
    (void)CopyMem(prefix, name, index * sizeof(CHAR16));
    prefix[index] = 0;
    if (NameIsFile(prefix) == EFI_SUCCESS) return true;
  }
  return false;
}

// 0 when name is a directory that opens; else the failure, reported.
int check_directory(const CHAR16* name) {
  SHELL_FILE_HANDLE handle = nullptr;
  const EFI_STATUS status = OpenByName(name, &handle, EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(status)) {
    if (handle != nullptr) (void)FileOpTable.CloseFile(handle);
    if (status == EFI_NOT_FOUND && a_file_on_the_way(name)) {
      return fail_with_status(status, ENOTDIR);
    }
    return fail_with_status(status);
  }
  const bool is_directory = HandleIsDirectory(handle) == EFI_SUCCESS;
  (void)FileOpTable.CloseFile(handle);
  return is_directory ? 0 : fail_with_errno(ENOTDIR);
}

// The locale's widening, then the name on the program's directory.
int widen_and_resolve(const char* name, CHAR16* destination, UINTN capacity) {
  int unusable = ENAMETOOLONG;
  if (locale_name != nullptr) {
    unusable = locale_name(name, destination, capacity);
  } else {
    for (UINTN index = 0; index < capacity && unusable != 0; ++index) {
      destination[index] = static_cast<UINT8>(name[index]);
      if (name[index] == '\0') unusable = 0;
    }
  }
  return unusable != 0 ? unusable : resolve_on_program_directory(destination);
}

}  // namespace

int resolve_on_program_directory(CHAR16* name) {
  if (StrCompare16(name, u"NUL") == 0) return 0;
  const UINTN mapping = mapping_length(name);
  if (mapping != 0 && is_separator(name[mapping])) return 0;
  built_name built;
  if (!whole_name(built, name, false)) return 0;
  // A name that ends in a separator names a directory, and keeps saying so.
  const UINTN length = StrLen16(name);
  if (length != 0 && is_separator(name[length - 1]) && built.length > built.root) {
    append(built, u"\\", 1);
  }
  if (built.overflow) return ENAMETOOLONG;
  (void)CopyMem(name, built.units, (built.length + 1) * sizeof(CHAR16));
  return 0;
}

int chdir(const char* path) {
  clear_efi_status();
  if (path == nullptr || path[0] == '\0') return fail_with_errno(ENOENT);
  if (const int unusable = widen_name_into_scratch(path); unusable != 0) {
    return fail_with_errno(unusable);
  }
  built_name built;
  if (!whole_name(built, runtime_block->wide_scratch, true)) return fail_with_errno(ENOENT);
  if (built.overflow) return fail_with_errno(ENAMETOOLONG);
  if (check_directory(built.units) != 0) return -1;
  if (directory == nullptr) {
    directory = static_cast<CHAR16*>(PoolAllocate(Units * sizeof(CHAR16)));
    if (directory == nullptr) return fail_with_errno(ENOMEM);
  }
  (void)CopyMem(directory, built.units, (built.length + 1) * sizeof(CHAR16));
  program_directory = directory;
  resolving_name = utf8_name = widen_and_resolve;
  return 0;
}

VOID reset_program_directory_for_testing() {
  if (directory != nullptr) (void)PoolFree(directory);
  directory = nullptr;
  program_directory = nullptr;
  resolving_name = nullptr;
  utf8_name = locale_name;
}

}  // namespace rt
