// The current UEFI Shell: EFI_SHELL_PROTOCOL in its full member order and
// EFI_SHELL_PARAMETERS_PROTOCOL.
#pragma once

#include "uefi/device_path.h"
#include "uefi/file.h"
#include "uefi/types.h"

namespace rt {

using SHELL_FILE_HANDLE = EFI_FILE_PROTOCOL*;

// Binds calls to the UEFI Shell through two protocols. EFI_SHELL_PROTOCOL offers the shell's
// services: environment, mappings, current directory and files by name or handle.
// EFI_SHELL_PARAMETERS_PROTOCOL carries what belongs to one program run, its arguments and
// standard streams. Both use SHELL_FILE_HANDLE, so a stream can be passed to ReadFile or WriteFile
// like an opened file.
inline constexpr EFI_GUID EFI_SHELL_PROTOCOL_GUID = {
    0x6302D008, 0x7F9B, 0x4F30, {0x87, 0xAC, 0x60, 0xC9, 0xFE, 0xF5, 0xDA, 0x4E}};

// As in the boot services table, position is everything: members that go uncalled still hold their
// slots. The const on a returned string marks text that stays the shell's property, while strings
// and paths returned without it are for the caller to free.
struct EFI_SHELL_PROTOCOL {
  EFI_STATUS(EFIAPI* Execute)(EFI_HANDLE* ParentImageHandle, CHAR16* CommandLine,
                              CHAR16** Environment, EFI_STATUS* StatusCode);
  // Null means that the variable is not set. The text belongs to the shell: do not change or free
  // it, and copy it if it has to last.
  const CHAR16*(EFIAPI* GetEnv)(const CHAR16* Name);
  EFI_STATUS(EFIAPI* SetEnv)(const CHAR16* Name, const CHAR16* Value, BOOLEAN Volatile);
  const CHAR16*(EFIAPI* GetAlias)(const CHAR16* Alias, BOOLEAN* Volatile);
  EFI_STATUS(EFIAPI* SetAlias)(const CHAR16* Command, const CHAR16* Alias, BOOLEAN Replace,
                               BOOLEAN Volatile);
  EFI_STATUS(EFIAPI* GetHelpText)(const CHAR16* Command, const CHAR16* Sections,
                                  CHAR16** HelpText);
  const EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* GetDevicePathFromMap)(const CHAR16* Mapping);
  const CHAR16*(EFIAPI* GetMapFromDevicePath)(EFI_DEVICE_PATH_PROTOCOL** DevicePath);
  // The returned path is allocated for the caller, who releases it with FreePool. Null reports
  // failure, as there is no status.
  EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* GetDevicePathFromFilePath)(const CHAR16* Path);
  CHAR16*(EFIAPI* GetFilePathFromDevicePath)(const EFI_DEVICE_PATH_PROTOCOL* Path);
  EFI_STATUS(EFIAPI* SetMap)(const EFI_DEVICE_PATH_PROTOCOL* DevicePath, const CHAR16* Mapping);
  // A null mapping asks for the current directory of the current file system. The result belongs
  // to the shell.
  const CHAR16*(EFIAPI* GetCurDir)(const CHAR16* FileSystemMapping);
  EFI_STATUS(EFIAPI* SetCurDir)(const CHAR16* FileSystem, const CHAR16* Dir);
  // The list is untyped here, so callers can only pass it along. It has to be released with
  // FreeFileList.
  EFI_STATUS(EFIAPI* OpenFileList)(CHAR16* Path, UINT64 OpenMode, VOID** FileList);
  EFI_STATUS(EFIAPI* FreeFileList)(VOID** FileList);
  EFI_STATUS(EFIAPI* RemoveDupInFileList)(VOID** FileList);
  BOOLEAN(EFIAPI* BatchIsActive)();
  BOOLEAN(EFIAPI* IsRootShell)();
  VOID(EFIAPI* EnablePageBreak)();
  VOID(EFIAPI* DisablePageBreak)();
  BOOLEAN(EFIAPI* GetPageBreak)();
  EFI_STATUS(EFIAPI* GetDeviceName)(EFI_HANDLE DeviceHandle, UINT32 Flags, CHAR8* Language,
                                    CHAR16** BestDeviceName);
  // Allocates a record of the right length for the name, which spares the caller the sizing round
  // of GetInfo. Release it with FreePool; null means failure.
  EFI_FILE_INFO*(EFIAPI* GetFileInfo)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS(EFIAPI* SetFileInfo)(SHELL_FILE_HANDLE FileHandle, const EFI_FILE_INFO* FileInfo);
  EFI_STATUS(EFIAPI* OpenFileByName)(const CHAR16* FileName, SHELL_FILE_HANDLE* FileHandle,
                                     UINT64 OpenMode);
  EFI_STATUS(EFIAPI* CloseFile)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS(EFIAPI* CreateFile)(const CHAR16* FileName, UINT64 FileAttribs,
                                 SHELL_FILE_HANDLE* FileHandle);
  // ReadSize is in bytes, capacity on entry and amount read on return.
  EFI_STATUS(EFIAPI* ReadFile)(SHELL_FILE_HANDLE FileHandle, UINTN* ReadSize, VOID* Buffer);
  EFI_STATUS(EFIAPI* WriteFile)(SHELL_FILE_HANDLE FileHandle, UINTN* BufferSize, VOID* Buffer);
  // Closes the handle as well, even if the deletion fails, so no CloseFile may follow.
  EFI_STATUS(EFIAPI* DeleteFile)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS(EFIAPI* DeleteFileByName)(const CHAR16* FileName);
  EFI_STATUS(EFIAPI* GetFilePosition)(SHELL_FILE_HANDLE FileHandle, UINT64* Position);
  EFI_STATUS(EFIAPI* SetFilePosition)(SHELL_FILE_HANDLE FileHandle, UINT64 Position);
  EFI_STATUS(EFIAPI* FlushFile)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS(EFIAPI* FindFiles)(const CHAR16* FilePattern, VOID** FileList);
  EFI_STATUS(EFIAPI* FindFilesInDir)(SHELL_FILE_HANDLE FileDirHandle, VOID** FileList);
  EFI_STATUS(EFIAPI* GetFileSize)(SHELL_FILE_HANDLE FileHandle, UINT64* Size);
  EFI_STATUS(EFIAPI* OpenRoot)(EFI_DEVICE_PATH_PROTOCOL* DevicePath,
                               SHELL_FILE_HANDLE* FileHandle);
  EFI_STATUS(EFIAPI* OpenRootByHandle)(EFI_HANDLE DeviceHandle, SHELL_FILE_HANDLE* FileHandle);
  // An event, not a function: the shell signals it when the user asks to break off, and a
  // long-running command can poll it with CheckEvent.
  EFI_EVENT ExecutionBreak;
  UINT32 MajorVersion;
  UINT32 MinorVersion;
  EFI_STATUS(EFIAPI* RegisterGuidName)(const EFI_GUID* Guid, const CHAR16* GuidName);
  EFI_STATUS(EFIAPI* GetGuidName)(const EFI_GUID* Guid, const CHAR16** GuidName);
  EFI_STATUS(EFIAPI* GetGuidFromName)(const CHAR16* GuidName, EFI_GUID* Guid);
  const CHAR16*(EFIAPI* GetEnvEx)(const CHAR16* Name, UINT32* Attributes);
};
// Offsets count from 0 because this table, unlike the boot services, starts without a header.
inline constexpr UINTN ShellSlot = sizeof(void*);
static_assert(offsetof(EFI_SHELL_PROTOCOL, GetEnv) == 1 * ShellSlot);
static_assert(offsetof(EFI_SHELL_PROTOCOL, GetCurDir) == 11 * ShellSlot);
static_assert(offsetof(EFI_SHELL_PROTOCOL, GetFileInfo) == 22 * ShellSlot);
static_assert(offsetof(EFI_SHELL_PROTOCOL, OpenFileByName) == 24 * ShellSlot);
static_assert(offsetof(EFI_SHELL_PROTOCOL, CreateFile) == 26 * ShellSlot);
static_assert(offsetof(EFI_SHELL_PROTOCOL, DeleteFile) == 29 * ShellSlot);
static_assert(offsetof(EFI_SHELL_PROTOCOL, GetFileSize) == 36 * ShellSlot);
static_assert(offsetof(EFI_SHELL_PROTOCOL, ExecutionBreak) == 39 * ShellSlot);
static_assert(offsetof(EFI_SHELL_PROTOCOL, MajorVersion) == 40 * ShellSlot);
// The two UINT32 versions take 8 bytes on every target, which is two slots on IA32 but one on the
// others. Hence the fixed 8 in place of a slot count: 40 * 4 + 8 = 168 or 40 * 8 + 8 = 328.
static_assert(offsetof(EFI_SHELL_PROTOCOL, RegisterGuidName) == 40 * ShellSlot + 8);

inline constexpr EFI_GUID EFI_SHELL_PARAMETERS_PROTOCOL_GUID = {
    0x752F3136, 0x4E16, 0x4FDC, {0xA2, 0x2A, 0xE5, 0xF4, 0x68, 0x12, 0xF4, 0xCA}};

// Installed by the shell on the handle of the program it starts, so it has to be looked up there
// and not system-wide.
struct EFI_SHELL_PARAMETERS_PROTOCOL {
  // Argv[0] is the program's own name, so the first real argument is Argv[1] and exists only if
  // Argc is at least 2.
  CHAR16** Argv;
  UINTN Argc;
  SHELL_FILE_HANDLE StdIn;
  SHELL_FILE_HANDLE StdOut;
  SHELL_FILE_HANDLE StdErr;
};
static_assert(offsetof(EFI_SHELL_PARAMETERS_PROTOCOL, Argc) == sizeof(void*));
// Five members of one word each leave no padding: 20 bytes on IA32, 40 on the 64-bit targets.
static_assert(sizeof(EFI_SHELL_PARAMETERS_PROTOCOL) == 5 * sizeof(void*));

}  // namespace rt
