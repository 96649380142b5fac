// The legacy EFI 1.x shell: the environment EFI_SHELL_ENVIRONMENT2 and the
// per-image EFI_SHELL_INTERFACE. Members the system never calls are kept as
// plain pointers so that the offsets of the others stay right.
#pragma once

#include "uefi/device_path.h"
#include "uefi/file.h"
#include "uefi/types.h"

namespace rt {

inline constexpr EFI_GUID EFI_SHELL_ENVIRONMENT2_GUID = {
    0x47C7B221, 0xC42A, 0x11D2, {0x8E, 0x57, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};
// What SESGuid holds in a genuine legacy environment.
inline constexpr EFI_GUID LegacyEnvironmentSignature = {
    0xD2C18636, 0x40E5, 0x4EB5, {0xA3, 0x1B, 0x36, 0x69, 0x5F, 0xD4, 0x2C, 0x87}};

struct EFI_SHELL_ENVIRONMENT2 {
  // Runs a command line as typed at the prompt; the command's own status. The
  // parent's handle is passed by value, unlike the current shell's Execute.
  EFI_STATUS(EFIAPI* Execute)(EFI_HANDLE ParentImageHandle, CHAR16* CommandLine,
                              BOOLEAN DebugOutput);
  CHAR16*(EFIAPI* GetEnv)(CHAR16* Name);
  VOID* GetMap;
  VOID* AddCmd;
  VOID* AddProt;
  VOID* GetProt;
  CHAR16*(EFIAPI* CurDir)(CHAR16* DeviceName);
  VOID* FileMetaArg;
  VOID* FreeFileList;
  VOID* NewShell;
  VOID* BatchIsActive;
  VOID* FreeResources;
  EFI_GUID SESGuid;  // must equal LegacyEnvironmentSignature
  UINT32 MajorVersion;
  UINT32 MinorVersion;
  VOID* EnablePageBreak;
  VOID* DisablePageBreak;
  VOID* GetPageBreak;
  VOID* SetKeyFilter;
  VOID* GetKeyFilter;
  VOID* GetExecutionBreak;
  VOID* IncrementShellNestingLevel;
  VOID* DecrementShellNestingLevel;
  VOID* IsRootShell;
  VOID* CloseConsoleProxy;
  VOID* HandleEnumerator[6];       // Init, Next, Skip, Reset, Close, GetNum
  VOID* ProtocolInfoEnumerator[4];  // Init, Next, Skip, Reset
  VOID* GetDeviceName;
  VOID* GetShellMode;
  EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* NameToPath)(CHAR16* Path);
  VOID* GetFsName;
  VOID* FileMetaArgNoWildCard;
  VOID* DelDupFileArg;
  VOID* GetFsDevicePath;
};
inline constexpr UINTN LegacySlot = sizeof(void*);
static_assert(offsetof(EFI_SHELL_ENVIRONMENT2, GetEnv) == 1 * LegacySlot);
static_assert(offsetof(EFI_SHELL_ENVIRONMENT2, CurDir) == 6 * LegacySlot);
static_assert(offsetof(EFI_SHELL_ENVIRONMENT2, SESGuid) == 12 * LegacySlot);
static_assert(offsetof(EFI_SHELL_ENVIRONMENT2, EnablePageBreak) == 12 * LegacySlot + 24);
static_assert(offsetof(EFI_SHELL_ENVIRONMENT2, NameToPath) == 12 * LegacySlot + 24 + 22 * LegacySlot);

inline constexpr EFI_GUID EFI_SHELL_INTERFACE_GUID = {
    0x47C7B223, 0xC42A, 0x11D2, {0x8E, 0x57, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

struct EFI_SHELL_INTERFACE {
  EFI_HANDLE ImageHandle;
  VOID* Info;  // EFI_LOADED_IMAGE_PROTOCOL
  CHAR16** Argv;
  UINTN Argc;
  CHAR16** RedirArgv;
  UINTN RedirArgc;
  EFI_FILE_PROTOCOL* StdIn;
  EFI_FILE_PROTOCOL* StdOut;
  EFI_FILE_PROTOCOL* StdErr;
  VOID* ArgInfo;
  BOOLEAN EchoOn;
};
static_assert(offsetof(EFI_SHELL_INTERFACE, Argv) == 2 * sizeof(void*));
static_assert(offsetof(EFI_SHELL_INTERFACE, Argc) == 3 * sizeof(void*));

}  // namespace rt
