#include "libc/stdlib/environment.h"

#include "base/base.h"
#include "base/firmware.h"
#include "base/utf8.h"
#include "libc/error_pair.h"
#include "libc/stdlib/getenv.h"

namespace rt {

namespace {

// The longest name a shell variable can have, in UTF-16 units, and its terminator.
constexpr UINTN NameUnits = 256;

struct setting {
  setting* next;
  // "NAME=value", or "NAME" for an unset name; the caller's for putenv.
  const char* string;
  bool owned;
};

// In the order made, the first at the head's end: a new name is appended.
constinit setting* settings = nullptr;

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// name's length when it ends at its terminator or at '=' (ending the name in
// string), else 0.
UINTN name_length(const char* string) {
  UINTN length = 0;
  while (string[length] != 0 && string[length] != '=') ++length;
  return length;
}

bool same_name(const char* string, const char* name, UINTN length) {
  if (name_length(string) != length) return false;
  for (UINTN index = 0; index < length; ++index) {
    if (fold(string[index]) != fold(name[index])) return false;
  }
  return true;
}

setting* setting_of(const char* name, UINTN length) {
  for (setting* item = settings; item != nullptr; item = item->next) {
    if (same_name(item->string, name, length)) return item;
  }
  return nullptr;
}

// A name ends at length, is not empty and could be a shell variable's.
bool valid_name(const char* name, UINTN length) {
  if (length == 0 || length >= NameUnits * 3) return false;
  char copy[NameUnits * 3];
  (void)CopyMem(copy, name, length);
  copy[length] = 0;
  CHAR16 wide[NameUnits];
  return WidenFromUtf8(wide, NameUnits, copy) != FALSE;
}

// Makes string the setting of its name, replacing an earlier one. 0 or ENOMEM.
int store(const char* string, bool owned) {
  setting* item = setting_of(string, name_length(string));
  if (item == nullptr) {
    item = static_cast<setting*>(PoolAllocateZeroed(sizeof(setting)));
    if (item == nullptr) return ENOMEM;
    setting** end = &settings;
    while (*end != nullptr) end = &(*end)->next;
    *end = item;
  } else if (item->owned) {
    (void)PoolFree(const_cast<char*>(item->string));
  }
  item->string = string;
  item->owned = owned;
  return 0;
}

// An owned copy of name (length bytes), '=' and value when value is not null.
char* joined(const char* name, UINTN length, const char* value) {
  const UINTN value_length = value != nullptr ? StrLen8(value) : 0;
  const UINTN size = length + (value != nullptr ? 1 + value_length : 0) + 1;
  auto* string = static_cast<char*>(PoolAllocate(size));
  if (string == nullptr) return nullptr;
  (void)CopyMem(string, name, length);
  if (value != nullptr) {
    string[length] = '=';
    (void)CopyMem(string + length + 1, value, value_length);
  }
  string[size - 1] = 0;
  return string;
}

int set_owned(const char* name, UINTN length, const char* value) {
  char* string = joined(name, length, value);
  if (string == nullptr) return fail_with_errno(ENOMEM);
  if (store(string, true) != 0) {
    (void)PoolFree(string);
    return fail_with_errno(ENOMEM);
  }
  return 0;
}

// The name's length when it is one setenv and unsetenv take, else 0.
UINTN checked_name(const char* name) {
  if (name == nullptr) return 0;
  const UINTN length = name_length(name);
  return name[length] == 0 && valid_name(name, length) ? length : 0;
}

}  // namespace

int setenv(const char* name, const char* value, int overwrite) {
  const UINTN length = checked_name(name);
  if (length == 0) return fail_with_errno(EINVAL);
  if (overwrite == 0 && getenv(name) != nullptr) return 0;
  return set_owned(name, length, value != nullptr ? value : "");
}

int unsetenv(const char* name) {
  const UINTN length = checked_name(name);
  if (length == 0) return fail_with_errno(EINVAL);
  return set_owned(name, length, nullptr);
}

int putenv(char* string) {
  if (string == nullptr) return fail_with_errno(EINVAL);
  const UINTN length = name_length(string);
  if (string[length] != '=' || !valid_name(string, length)) return fail_with_errno(EINVAL);
  return store(string, false) != 0 ? fail_with_errno(ENOMEM) : 0;
}

bool program_setting(const char* name, const char** value) {
  const setting* item = setting_of(name, StrLen8(name));
  if (item == nullptr) return false;
  const UINTN length = name_length(item->string);
  *value = item->string[length] == '=' ? item->string + length + 1 : nullptr;
  return true;
}

bool visit_program_settings(setting_visit visit, void* context) {
  for (const setting* item = settings; item != nullptr; item = item->next) {
    if (!visit(item->string, context)) return false;
  }
  return true;
}

VOID reset_program_settings_for_testing() {
  while (setting* item = settings) {
    settings = item->next;
    if (item->owned) (void)PoolFree(const_cast<char*>(item->string));
    (void)PoolFree(item);
  }
}

}  // namespace rt
