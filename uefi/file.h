// The simple file system, EFI_FILE_PROTOCOL (revision 1 members) and EFI_FILE_INFO.
#pragma once

#include "uefi/types.h"

namespace rt {

// Describes file access through the firmware. OpenVolume on a volume's file system protocol yields
// the root directory as an EFI_FILE_PROTOCOL, and Open on that handle yields further handles of
// the same type, each to be closed. GetInfo with EFI_FILE_INFO_ID fills an EFI_FILE_INFO, whose
// length varies with the file name.
inline constexpr UINT64 EFI_FILE_MODE_READ = 0x0000000000000001ull;
inline constexpr UINT64 EFI_FILE_MODE_WRITE = 0x0000000000000002ull;
// Valid only together with read and write, so creating a file takes the mode 0x8000000000000003.
inline constexpr UINT64 EFI_FILE_MODE_CREATE = 0x8000000000000000ull;

inline constexpr UINT64 EFI_FILE_READ_ONLY = 0x01;
inline constexpr UINT64 EFI_FILE_HIDDEN = 0x02;
inline constexpr UINT64 EFI_FILE_SYSTEM = 0x04;
inline constexpr UINT64 EFI_FILE_RESERVED = 0x08;
inline constexpr UINT64 EFI_FILE_DIRECTORY = 0x10;
inline constexpr UINT64 EFI_FILE_ARCHIVE = 0x20;
// The sum of the attributes above except EFI_FILE_RESERVED: 0x01 + 0x02 + 0x04 + 0x10 + 0x20 =
// 0x37.
inline constexpr UINT64 EFI_FILE_VALID_ATTR = 0x37;

inline constexpr UINT64 EFI_FILE_PROTOCOL_REVISION = 0x00010000;
// Given to SetPosition, this moves to the end of the file, for appending, and is not taken as an
// offset.
inline constexpr UINT64 EFI_FILE_POSITION_END = 0xFFFFFFFFFFFFFFFFull;

struct EFI_FILE_PROTOCOL {
  UINT64 Revision;
  EFI_STATUS(EFIAPI* Open)(EFI_FILE_PROTOCOL* This, EFI_FILE_PROTOCOL** NewHandle,
                           CHAR16* FileName, UINT64 OpenMode, UINT64 Attributes);
  EFI_STATUS(EFIAPI* Close)(EFI_FILE_PROTOCOL* This);
  // Closes the handle even when the file could not be deleted, so This must not be used or closed
  // afterwards.
  EFI_STATUS(EFIAPI* Delete)(EFI_FILE_PROTOCOL* This);
  // BufferSize is in bytes, capacity on entry and amount read on return; 0 with success marks the
  // end. On a directory each call returns one EFI_FILE_INFO.
  EFI_STATUS(EFIAPI* Read)(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, VOID* Buffer);
  EFI_STATUS(EFIAPI* Write)(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, VOID* Buffer);
  EFI_STATUS(EFIAPI* GetPosition)(EFI_FILE_PROTOCOL* This, UINT64* Position);
  EFI_STATUS(EFIAPI* SetPosition)(EFI_FILE_PROTOCOL* This, UINT64 Position);
  EFI_STATUS(EFIAPI* GetInfo)(EFI_FILE_PROTOCOL* This, const EFI_GUID* InformationType,
                              UINTN* BufferSize, VOID* Buffer);
  EFI_STATUS(EFIAPI* SetInfo)(EFI_FILE_PROTOCOL* This, const EFI_GUID* InformationType,
                              UINTN BufferSize, VOID* Buffer);
  EFI_STATUS(EFIAPI* Flush)(EFI_FILE_PROTOCOL* This);
};
static_assert(offsetof(EFI_FILE_PROTOCOL, Open) == 8);
static_assert(offsetof(EFI_FILE_PROTOCOL, Flush) == 8 + 9 * sizeof(void*));
static_assert(sizeof(EFI_FILE_PROTOCOL) == 8 + 10 * sizeof(void*));

inline constexpr EFI_GUID EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID = {
    0x964E5B22, 0x6459, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  UINT64 Revision;
  EFI_STATUS(EFIAPI* OpenVolume)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* This, EFI_FILE_PROTOCOL** Root);
};
static_assert(offsetof(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, OpenVolume) == 8);

// The information type of EFI_FILE_INFO, for GetInfo and SetInfo.
inline constexpr EFI_GUID EFI_FILE_INFO_ID = {
    0x09576E92, 0x6D3F, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

struct EFI_FILE_INFO {
  UINT64 Size;  // of the whole record, file name included
  UINT64 FileSize;
  UINT64 PhysicalSize;
  EFI_TIME CreateTime;
  EFI_TIME LastAccessTime;
  EFI_TIME ModificationTime;
  UINT64 Attribute;
  // First unit of a null-terminated name that runs on past the structure.
  CHAR16 FileName[1];
};
// Three UINT64, three 16-byte times and the attribute: 24 + 48 + 8 = 80. A name of 4 characters
// makes a record of 80 + 5 * 2 = 90 bytes.
inline constexpr UINTN EFI_FILE_INFO_HEADER_SIZE = 80;  // bytes before FileName
static_assert(offsetof(EFI_FILE_INFO, CreateTime) == 24);
static_assert(offsetof(EFI_FILE_INFO, ModificationTime) == 56);
static_assert(offsetof(EFI_FILE_INFO, Attribute) == 72);
static_assert(offsetof(EFI_FILE_INFO, FileName) == EFI_FILE_INFO_HEADER_SIZE);
// The 82 bytes of members are padded to 88, so sizeof is not the length of a record; count from
// EFI_FILE_INFO_HEADER_SIZE instead.
static_assert(sizeof(EFI_FILE_INFO) == 88);

}  // namespace rt
