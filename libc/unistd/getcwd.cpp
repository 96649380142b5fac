/*
 * Turns the current directory's UCS-2 name into a narrow C string in two passes. narrow_size
 * measures it first, and narrow_into writes only once a buffer of that size is certain, since it
 * checks no limit itself. Both passes must therefore see the same locale and the same add_root.
 */
#include "libc/unistd/getcwd.h"

#include "base/base.h"
#include "base/utf8.h"
#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "libc/locale/locale.h"
#include "libc/stdlib/malloc.h"
#include "shell/shell_context.h"

namespace rt {

// The program's own after a chdir, else the shell's.
const CHAR16* shell_directory() {
  if (program_directory != nullptr) return program_directory;
  if (ShellContext.LegacyEnvironment != nullptr) return ShellContext.LegacyEnvironment->CurDir(nullptr);
  if (ShellContext.ShellProtocol != nullptr) return ShellContext.ShellProtocol->GetCurDir(nullptr);
  return nullptr;
}

namespace {

// The bytes of the name and the separator that a bare mapping ("FS0:") lacks,
// the terminator included; 0 for a character the locale cannot write.
size_t narrow_size(const CHAR16* directory, bool add_root) {
  size_t size = locale_is_utf8() ? Utf8SizeOf16(directory) : StrLen16(directory) + 1;
  if (!locale_is_utf8()) {
    for (const CHAR16* unit = directory; *unit != 0; ++unit) {
      // 0 is free to mean failure, as a real size counts at least the terminator.
      if (*unit > 0xFF) return 0;
    }
  }
  return size + (add_root ? 1 : 0);
}

VOID narrow_into(char* buffer, const CHAR16* directory, bool add_root) {
  char* end = buffer;
  if (locale_is_utf8()) {
    // Steps back onto the terminator, so that the separator below overwrites it.
    end = NarrowToUtf8(buffer, directory) - 1;
  } else {
    while (*directory != 0) *end++ = static_cast<char>(*directory++);
    *end = 0;
  }
  if (add_root) end[0] = '\\', end[1] = 0;
}

}  // namespace

char* getcwd(char* buffer, size_t size) {
  if (buffer != nullptr && size == 0) return fail_with_errno(EINVAL), nullptr;
  const CHAR16* directory = shell_directory();
  // An empty name must stop here: the last-character test below would read before the text.
  if (directory == nullptr || *directory == 0) return fail_with_errno(ENOENT), nullptr;
  const UINTN length = StrLen16(directory);
  // "FS0:" gains a separator and needs 6 bytes with the terminator; "FS0:\EFI" stays as it is.
  const bool add_root = directory[length - 1] == u':';
  const size_t needed = narrow_size(directory, add_root);
  if (needed == 0) return fail_with_errno(EILSEQ), nullptr;
  if (buffer == nullptr) {
    buffer = static_cast<char*>(malloc(size > needed ? size : needed));
    if (buffer == nullptr) return fail_with_errno(ENOMEM), nullptr;
  } else if (size < needed) {
    return fail_with_errno(ERANGE), nullptr;
  }
  narrow_into(buffer, directory, add_root);
  return buffer;
}

}  // namespace rt
