// The table of ten file operations through which every open file is used, in
// one of two flavours: the current shell's own members, or thin functions over
// EFI_FILE_PROTOCOL.
#pragma once

#include "uefi/uefi.h"

namespace rt {

struct FileOperations {
  EFI_FILE_INFO*(EFIAPI* GetFileInfo)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS(EFIAPI* SetFileInfo)(SHELL_FILE_HANDLE FileHandle, const EFI_FILE_INFO* FileInfo);
  EFI_STATUS(EFIAPI* ReadFile)(SHELL_FILE_HANDLE FileHandle, UINTN* ReadSize, VOID* Buffer);
  EFI_STATUS(EFIAPI* WriteFile)(SHELL_FILE_HANDLE FileHandle, UINTN* BufferSize, VOID* Buffer);
  EFI_STATUS(EFIAPI* CloseFile)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS(EFIAPI* DeleteFile)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS(EFIAPI* GetFilePosition)(SHELL_FILE_HANDLE FileHandle, UINT64* Position);
  EFI_STATUS(EFIAPI* SetFilePosition)(SHELL_FILE_HANDLE FileHandle, UINT64 Position);
  EFI_STATUS(EFIAPI* FlushFile)(SHELL_FILE_HANDLE FileHandle);
  EFI_STATUS(EFIAPI* GetFileSize)(SHELL_FILE_HANDLE FileHandle, UINT64* Size);
};

// All null until discovery fills it; stays null without a usable shell.
extern constinit FileOperations FileOpTable;

// TRUE once discovery has filled the table (all ten slots at once), that is,
// found a complete pair of shell interfaces.
BOOLEAN FileOpTableFilled();

// The shell protocol's members when it is given, otherwise the EFI_FILE_PROTOCOL flavour.
VOID FillFileOpTable(const EFI_SHELL_PROTOCOL* ShellProtocol);

// A new EFI_FILE_INFO record in pool memory, or null; the caller frees it.
EFI_FILE_INFO* ReadFileInfo(SHELL_FILE_HANDLE FileHandle);
// EFI_SUCCESS for a directory, EFI_NOT_FOUND for anything else,
// EFI_INVALID_PARAMETER when the information cannot be read.
EFI_STATUS HandleIsDirectory(SHELL_FILE_HANDLE FileHandle);

}  // namespace rt
