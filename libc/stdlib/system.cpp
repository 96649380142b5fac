#include "libc/stdlib/system.h"

#include "base/base.h"
#include "base/firmware.h"
#include "base/utf8.h"
#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "libc/locale/locale.h"
#include "libc/stdlib/environment.h"
#include "shell/shell_context.h"

namespace rt {

namespace {

// What a shell that cannot run the command gives: exit value 127.
constexpr int NotRun = 127 << 8;

// The current shell's Execute starts a shell of its own on the line, which
// would print its banner and mapping table into the program's output and run
// the startup script; these options, before the caller's line, keep it quiet.
constexpr char16_t QuietShell[] = u"-nomap -noversion -nostartup ";
constexpr UINTN QuietUnits = sizeof(QuietShell) / sizeof(CHAR16) - 1;

constexpr UINT32 NonVolatile = 0x1;  // EFI_VARIABLE_NON_VOLATILE

// text in UCS-2 in the pool after skip units left free, or null with the
// error pair set (EILSEQ, ENOMEM).
CHAR16* widened(const char* text, bool utf8, UINTN skip) {
  const UINTN length = StrLen8(text);
  auto* wide = static_cast<CHAR16*>(PoolAllocate((skip + length + 1) * sizeof(CHAR16)));
  if (wide == nullptr) return fail_with_errno(ENOMEM), nullptr;
  if (!utf8) {
    for (UINTN index = 0; index <= length; ++index) {
      wide[skip + index] = static_cast<UINT8>(text[index]);
    }
  } else if (!WidenFromUtf8(wide + skip, length + 1, text)) {
    (void)PoolFree(wide);
    return fail_with_errno(EILSEQ), nullptr;
  }
  return wide;
}

CHAR16* copy_of(const CHAR16* text) {
  if (text == nullptr) return nullptr;
  const UINTN size = StrSize16(text);
  auto* copy = static_cast<CHAR16*>(PoolAllocate(size));
  if (copy != nullptr) (void)CopyMem(copy, text, size);
  return copy;
}

// One of the program's settings given to the shell for the command's run, and
// what the shell held before.
struct handed_variable {
  CHAR16* name;   // then '=' as 0 and the value, or the name alone when unset
  CHAR16* value;  // within name, null when unset
  CHAR16* before;
  bool had_before;
  bool non_volatile;
};

struct handed_list {
  EFI_SHELL_PROTOCOL* shell;
  handed_variable* items;
  UINTN count;
  UINTN capacity;
};

bool count_setting(const char*, void* context) {
  ++*static_cast<UINTN*>(context);
  return true;
}

// The shell's value of the name, and whether it keeps it across a restart
// (known only to shells that have GetEnvEx).
VOID note_before(EFI_SHELL_PROTOCOL* shell, handed_variable& item) {
  const bool extended =
      shell->MajorVersion > 2 || (shell->MajorVersion == 2 && shell->MinorVersion >= 1);
  UINT32 attributes = 0;
  const CHAR16* held = extended && shell->GetEnvEx != nullptr
                           ? shell->GetEnvEx(item.name, &attributes)
                           : shell->GetEnv(item.name);
  item.had_before = held != nullptr;
  item.before = copy_of(held);
  item.non_volatile = (attributes & NonVolatile) != 0;
}

// Gives the shell one setting: the name's old value is kept first.
bool hand_setting(const char* string, void* context) {
  auto& list = *static_cast<handed_list*>(context);
  handed_variable& item = list.items[list.count];
  item = {};
  item.name = widened(string, true, 0);
  if (item.name == nullptr) return false;
  for (CHAR16* unit = item.name; *unit != 0; ++unit) {
    if (*unit == u'=') {
      *unit = 0;
      item.value = unit + 1;
      break;
    }
  }
  note_before(list.shell, item);
  if (item.had_before && item.before == nullptr) {
    (void)PoolFree(item.name);
    return fail_with_errno(ENOMEM), false;
  }
  ++list.count;
  const CHAR16* value = item.value != nullptr ? item.value : u"";
  const EFI_STATUS status = list.shell->SetEnv(item.name, value, TRUE);
  if (EFI_ERROR(status)) return fail_with_status(status), false;
  return true;
}

// Every handed variable back as it was, last first; false when one failed
// (last_efi_status says how).
bool take_back(handed_list& list) {
  bool all = true;
  while (list.count != 0) {
    handed_variable& item = list.items[--list.count];
    const CHAR16* value = item.before != nullptr ? item.before : u"";
    const EFI_STATUS status =
        list.shell->SetEnv(item.name, value, item.non_volatile ? FALSE : TRUE);
    if (EFI_ERROR(status)) all = false, (void)fail_with_status(status);
    if (item.before != nullptr) (void)PoolFree(item.before);
    (void)PoolFree(item.name);
  }
  if (list.items != nullptr) (void)PoolFree(list.items);
  list.items = nullptr;
  return all;
}

// Hands every setting to the shell; false (nothing left handed) on failure.
bool hand_settings(handed_list& list) {
  UINTN settings = 0;
  (void)visit_program_settings(count_setting, &settings);
  if (settings == 0) return true;
  list.items =
      static_cast<handed_variable*>(PoolAllocateZeroed(settings * sizeof(handed_variable)));
  if (list.items == nullptr) return fail_with_errno(ENOMEM), false;
  list.capacity = settings;
  if (visit_program_settings(hand_setting, &list)) return true;
  const error_pair failure = keep_error_pair();
  (void)take_back(list);
  (void)restore_error_pair(failure);
  return false;
}

// The shell's directory, copied, as SetCurDir takes it back ("FS0:" as
// "FS0:\\"); null with the error pair set when it has none or no pool.
CHAR16* copy_of_shell_directory(EFI_SHELL_PROTOCOL* shell) {
  const CHAR16* held = shell->GetCurDir(nullptr);
  if (held == nullptr || *held == 0) return fail_with_errno(ENOENT), nullptr;
  const UINTN length = StrLen16(held);
  auto* copy = static_cast<CHAR16*>(PoolAllocate((length + 2) * sizeof(CHAR16)));
  if (copy == nullptr) return fail_with_errno(ENOMEM), nullptr;
  (void)CopyMem(copy, held, (length + 1) * sizeof(CHAR16));
  if (held[length - 1] == u':') copy[length] = u'\\', copy[length + 1] = 0;
  return copy;
}

// Runs line in the program's directory and takes the shell's back: -1 with
// the error pair set, else the wait status.
int execute_in_program_directory(EFI_SHELL_PROTOCOL* shell, CHAR16* line) {
  EFI_HANDLE parent = FirmwareContext.ImageHandle;
  // For a command it does not find the shell answers EFI_SUCCESS and leaves
  // the command's status unset: one that no command ends with stands there.
  EFI_STATUS code = EFI_ERROR_BIT | 0xFFFF;
  if (program_directory == nullptr) {
    const EFI_STATUS status = shell->Execute(&parent, line, nullptr, &code);
    return EFI_ERROR(status) ? fail_with_status(status) : wait_status_of(code);
  }
  CHAR16* saved = copy_of_shell_directory(shell);
  if (saved == nullptr) return -1;
  EFI_STATUS status = shell->SetCurDir(nullptr, program_directory);
  int result = -1;
  if (EFI_ERROR(status)) {
    (void)fail_with_status(status);
  } else {
    status = shell->Execute(&parent, line, nullptr, &code);
    result = EFI_ERROR(status) ? fail_with_status(status) : wait_status_of(code);
    // The command ran; a directory the shell did not take back is still a failure.
    const EFI_STATUS back = shell->SetCurDir(nullptr, saved);
    if (EFI_ERROR(back)) result = fail_with_status(back);
  }
  (void)PoolFree(saved);
  return result;
}

int run_with_current_shell(EFI_SHELL_PROTOCOL* shell, const char* command) {
  CHAR16* line = widened(command, locale_is_utf8(), QuietUnits);
  if (line == nullptr) return -1;
  (void)CopyMem(line, QuietShell, QuietUnits * sizeof(CHAR16));
  handed_list list = {shell, nullptr, 0, 0};
  int result = -1;
  if (hand_settings(list)) {
    result = execute_in_program_directory(shell, line);
    const error_pair kept = keep_error_pair();
    if (!take_back(list)) {
      result = -1;
    } else if (result == -1) {
      (void)restore_error_pair(kept);
    }
  }
  (void)PoolFree(line);
  return result;
}

int run_with_legacy_shell(EFI_SHELL_ENVIRONMENT2* environment, const char* command) {
  CHAR16* line = widened(command, locale_is_utf8(), 0);
  if (line == nullptr) return -1;
  const EFI_STATUS status = environment->Execute(FirmwareContext.ImageHandle, line, FALSE);
  (void)PoolFree(line);
  return wait_status_of(status);
}

bool current_shell_runs(const EFI_SHELL_PROTOCOL* shell) {
  return shell != nullptr && shell->Execute != nullptr;
}

bool legacy_shell_runs(const EFI_SHELL_ENVIRONMENT2* environment) {
  return environment != nullptr && environment->Execute != nullptr;
}

}  // namespace

int system(const char* command) {
  EFI_SHELL_PROTOCOL* shell = ShellContext.ShellProtocol;
  EFI_SHELL_ENVIRONMENT2* legacy = ShellContext.LegacyEnvironment;
  if (command == nullptr) return current_shell_runs(shell) || legacy_shell_runs(legacy) ? 1 : 0;
  clear_efi_status();
  if (current_shell_runs(shell)) return run_with_current_shell(shell, command);
  if (legacy_shell_runs(legacy)) return run_with_legacy_shell(legacy, command);
  return NotRun;
}

int wait_status_of(EFI_STATUS status) {
  const EFI_STATUS code = status & ~EFI_ERROR_BIT;
  if (status == EFI_SUCCESS) return 0;
  return code <= 0xFF && code != 0 ? static_cast<int>(code) << 8 : NotRun;
}

}  // namespace rt
