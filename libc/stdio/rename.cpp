#include "libc/stdio/rename.h"

#include <stddef.h>

#include "base/base.h"
#include "base/firmware.h"
#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "libc/unistd/file_names.h"
#include "libc/unistd/getcwd.h"
#include "shell/file_ops.h"
#include "shell/shell_files.h"

namespace rt {

namespace {

constexpr UINT64 ReadWriteMode = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
// What an existing target is set aside as while the source takes its name.
constexpr CHAR16 AsideName[] = u"RTRENAME.OLD";

// A name as its volume's mapping and its path from the volume's root, "." and
// ".." resolved: "FS0:\dir\name", the path starting at text[root].
struct place {
  CHAR16 text[WideScratchLength];
  UINTN root;
};

CHAR16 fold(CHAR16 unit) { return unit >= u'a' && unit <= u'z' ? unit - 32 : unit; }

bool same_text(const CHAR16* one, const CHAR16* other, UINTN length) {
  for (UINTN index = 0; index < length; ++index) {
    if (fold(one[index]) != fold(other[index])) return false;
  }
  return true;
}

// Appends the components of name to the path that ends at text[length],
// dropping "." and taking ".." back one component (never above the root).
// The new length, or 0 when it does not fit.
UINTN append_components(CHAR16* text, UINTN root, UINTN length, const CHAR16* name) {
  while (*name != 0) {
    const CHAR16* end = name;
    while (*end != 0 && *end != u'\\') ++end;
    const UINTN size = static_cast<UINTN>(end - name);
    if (size == 2 && name[0] == u'.' && name[1] == u'.') {
      while (length > root + 1 && text[--length] != u'\\') {
      }
      if (length == root) length = root + 1;
    } else if (size != 0 && !(size == 1 && name[0] == u'.')) {
      if (length + size + 2 > WideScratchLength) return 0;
      if (text[length - 1] != u'\\') text[length++] = u'\\';
      CopyMem(text + length, name, size * sizeof(CHAR16));
      length += size;
    }
    name = *end == 0 ? end : end + 1;
  }
  text[length] = 0;
  return length;
}

// The start of the path after a mapping's name ("FS0:"), or 0 without one.
UINTN mapping_end(const CHAR16* name) {
  for (const CHAR16* at = name; *at != 0 && *at != u'\\'; ++at) {
    if (*at == u':') return static_cast<UINTN>(at - name) + 1;
  }
  return 0;
}

// Where the name (in the scratch) lies: on its mapping, or on the current
// directory's. 0 or the errno.
int locate(const CHAR16* name, place* where) {
  UINTN mapping = mapping_end(name);
  const CHAR16* base = name;
  if (mapping == 0) {
    base = shell_directory();
    if (base == nullptr || *base == 0) return ENOENT;
    mapping = mapping_end(base);
    if (mapping == 0) return ENOENT;
  }
  CopyMem(where->text, base, mapping * sizeof(CHAR16));
  where->root = mapping;
  where->text[mapping] = u'\\';
  UINTN length = mapping + 1;
  if (base != name && name[0] != u'\\') {
    length = append_components(where->text, mapping, length, base + mapping);
  }
  if (length != 0) {
    length = append_components(where->text, mapping, length, base == name ? name + mapping : name);
  }
  return length == 0 ? ENAMETOOLONG : 0;
}

// Widens, checks and places a name; 0 or the errno.
int place_of(const char* name, place* where) {
  const CHAR16* wide = name_in_scratch(name);
  if (wide == nullptr) return errno;
  return locate(wide, where);
}

}  // namespace

namespace {

// Gives the named file a new name through SetInfo: a path from its volume's
// root moves it, a bare name keeps it in its directory.
EFI_STATUS set_name(const CHAR16* name, const CHAR16* new_name) {
  SHELL_FILE_HANDLE handle = nullptr;
  EFI_STATUS status = OpenByName(name, &handle, ReadWriteMode, 0);
  if (EFI_ERROR(status)) {
    if (handle != nullptr) (void)FileOpTable.CloseFile(handle);
    return status;
  }
  EFI_FILE_INFO* info = FileOpTable.GetFileInfo(handle);
  const UINTN header = offsetof(EFI_FILE_INFO, FileName);
  const UINTN size = header + (StrLen16(new_name) + 1) * sizeof(CHAR16);
  auto* renamed = static_cast<EFI_FILE_INFO*>(info == nullptr ? nullptr : PoolAllocate(size));
  status = renamed == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  if (renamed != nullptr) {
    CopyMem(renamed, info, header);
    CopyMem(renamed->FileName, new_name, size - header);
    renamed->Size = size;
    status = FileOpTable.SetFileInfo(handle, renamed);
    (void)PoolFree(renamed);
  }
  if (info != nullptr) (void)PoolFree(info);
  // The name is the entry's once SetInfo took it; the handle wrote nothing.
  (void)FileOpTable.CloseFile(handle);
  return status;
}

// The refusal of an existing target, or 0 when it may go.
int target_refusal(UINT64 source, UINT64 target) {
  const bool source_directory = (source & EFI_FILE_DIRECTORY) != 0;
  const bool target_directory = (target & EFI_FILE_DIRECTORY) != 0;
  if (source_directory && !target_directory) return ENOTDIR;
  if (!source_directory && target_directory) return EISDIR;
  if ((target & EFI_FILE_READ_ONLY) != 0) return EACCES;
  return 0;
}

// A directory target may go only when empty.
int empty_refusal(const CHAR16* name) {
  SHELL_FILE_HANDLE handle = nullptr;
  EFI_STATUS status = OpenByName(name, &handle, EFI_FILE_MODE_READ, 0);
  bool empty = false;
  if (!EFI_ERROR(status)) status = directory_is_empty(handle, &empty);
  if (handle != nullptr) (void)FileOpTable.CloseFile(handle);
  if (status != EFI_SUCCESS) return fail_with_status(status);
  return empty ? 0 : fail_with_errno(ENOTEMPTY);
}

const CHAR16* last_component(const CHAR16* name) {
  const CHAR16* last = name;
  for (const CHAR16* at = name; *at != 0; ++at) {
    if (*at == u'\\') last = at + 1;
  }
  return last;
}

// Sets the existing target aside, gives the source its name, then deletes the
// aside. When the source cannot take the name, or the aside cannot be
// deleted, both go back to their names.
int replace_target(const place& from, place* to) {
  const CHAR16* last = last_component(to->text);
  const UINTN directory = static_cast<UINTN>(last - to->text);
  CHAR16* aside = runtime_block->wide_scratch;
  if (directory + sizeof(AsideName) / sizeof(CHAR16) > WideScratchLength) {
    return fail_with_errno(ENAMETOOLONG);
  }
  CopyMem(aside, to->text, directory * sizeof(CHAR16));
  CopyMem(aside + directory, AsideName, sizeof(AsideName));
  EFI_STATUS status = set_name(to->text, AsideName);
  if (status != EFI_SUCCESS) return fail_with_status(status);
  status = set_name(from.text, to->text + to->root);
  if (status == EFI_SUCCESS) {
    if (delete_file_by_name(aside) == 0) return 0;
    // The old target stays: the source goes back to its own name.
    const error_pair failed = keep_error_pair();
    if (set_name(to->text, from.text + from.root) == EFI_SUCCESS) (void)set_name(aside, last);
    return restore_error_pair(failed);
  }
  (void)set_name(aside, last);
  return fail_with_status(status);
}

// Moves or renames once both names are known to lie on one volume.
int move(const place& from, UINT64 attributes, place* to) {
  const UINTN length = StrLen16(from.text);
  if (StrLen16(to->text) == length && same_text(from.text, to->text, length)) return 0;
  if (length == from.root + 1) return fail_with_errno(EBUSY);  // the volume's root
  if ((attributes & EFI_FILE_DIRECTORY) != 0 && same_text(from.text, to->text, length) &&
      to->text[length] == u'\\') {
    return fail_with_errno(EINVAL);  // into itself
  }
  UINT64 existing = 0;
  EFI_STATUS status = read_attributes(to->text, &existing);
  if (status == EFI_NOT_FOUND) {
    status = set_name(from.text, to->text + to->root);
    return status == EFI_SUCCESS ? 0 : fail_with_status(status);
  }
  if (status != EFI_SUCCESS) return fail_with_status(status);
  if (const int refusal = target_refusal(attributes, existing); refusal != 0) {
    return fail_with_errno(refusal);
  }
  if ((existing & EFI_FILE_DIRECTORY) != 0 && empty_refusal(to->text) != 0) return -1;
  return replace_target(from, to);
}

}  // namespace

int rename(const char* from, const char* to) {
  clear_efi_status();
  place source;
  place target;
  int number = place_of(from, &source);
  if (number == 0) number = place_of(to, &target);
  if (number != 0) return fail_with_errno(number);
  UINT64 attributes = 0;
  const EFI_STATUS status = read_attributes(source.text, &attributes);
  if (status != EFI_SUCCESS) return fail_with_status(status);
  if ((attributes & EFI_FILE_READ_ONLY) != 0) return fail_with_errno(EACCES);
  if (source.root != target.root || !same_text(source.text, target.text, source.root)) {
    return fail_with_errno(EXDEV);
  }
  return move(source, attributes, &target);
}

}  // namespace rt
