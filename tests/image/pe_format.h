// The PE/COFF records that the image tests read, as the PE format defines
// them. Only fixed-width fields; every record is read from the file by copying,
// so nothing here depends on the host's alignment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pe {

inline constexpr uint16_t DosMagic = 0x5A4D;  // "MZ"
inline constexpr uint32_t PeSignature = 0x00004550;  // "PE\0\0"
inline constexpr size_t DosNewHeaderOffset = 0x3C;  // e_lfanew

inline constexpr uint16_t MachineI386 = 0x014C;
inline constexpr uint16_t MachineAmd64 = 0x8664;
inline constexpr uint16_t MachineArm64 = 0xAA64;
inline constexpr uint16_t MagicPe32 = 0x010B;
inline constexpr uint16_t MagicPe32Plus = 0x020B;
inline constexpr uint16_t SubsystemEfiApplication = 10;

inline constexpr uint16_t FileRelocsStripped = 0x0001;
inline constexpr uint16_t FileExecutableImage = 0x0002;

inline constexpr uint32_t SectionCode = 0x00000020;
inline constexpr uint32_t SectionInitializedData = 0x00000040;
inline constexpr uint32_t SectionUninitializedData = 0x00000080;
inline constexpr uint32_t SectionMemExecute = 0x20000000;
inline constexpr uint32_t SectionMemRead = 0x40000000;
inline constexpr uint32_t SectionMemWrite = 0x80000000;

// Data directory slots.
inline constexpr unsigned DirectoryExport = 0;
inline constexpr unsigned DirectoryImport = 1;
// The certificate table of a signed image: its "address" is a file offset, and
// the table lies past the sections, in no section, loaded with none.
inline constexpr unsigned DirectoryCertificateTable = 4;
inline constexpr unsigned DirectoryBaseRelocation = 5;
inline constexpr unsigned DirectoryImportAddressTable = 12;
inline constexpr unsigned DirectoryDelayImport = 13;
inline constexpr unsigned DirectoryCount = 16;

// Base relocation types (the top four bits of each entry).
inline constexpr unsigned RelocationAbsolute = 0;  // padding
inline constexpr unsigned RelocationHighLow = 3;   // 32-bit address
inline constexpr unsigned RelocationDir64 = 10;    // 64-bit address

// An entry of the certificate table (WIN_CERTIFICATE); the entries follow each
// other at 8-byte boundaries. Authenticode signatures are PKCS#7 signed data
// of revision 2.0.
struct CertificateEntry {
  uint32_t Length;  // of the whole entry, this header included
  uint16_t Revision;
  uint16_t CertificateType;
};
static_assert(sizeof(CertificateEntry) == 8);
inline constexpr uint16_t CertificateRevision2 = 0x0200;
inline constexpr uint16_t CertificatePkcsSignedData = 0x0002;
inline constexpr uint32_t CertificateTableAlignment = 8;

struct FileHeader {
  uint16_t Machine;
  uint16_t NumberOfSections;
  uint32_t TimeDateStamp;
  uint32_t PointerToSymbolTable;
  uint32_t NumberOfSymbols;
  uint16_t SizeOfOptionalHeader;
  uint16_t Characteristics;
};
static_assert(sizeof(FileHeader) == 20);

struct DataDirectory {
  uint32_t VirtualAddress;
  uint32_t Size;
};
static_assert(sizeof(DataDirectory) == 8);

// The optional header up to its data directories; PE32 and PE32+ differ in the
// width of ImageBase and the stack and heap sizes, and PE32 has BaseOfData.
struct OptionalHeader32 {
  uint16_t Magic;
  uint8_t MajorLinkerVersion;
  uint8_t MinorLinkerVersion;
  uint32_t SizeOfCode;
  uint32_t SizeOfInitializedData;
  uint32_t SizeOfUninitializedData;
  uint32_t AddressOfEntryPoint;
  uint32_t BaseOfCode;
  uint32_t BaseOfData;
  uint32_t ImageBase;
  uint32_t SectionAlignment;
  uint32_t FileAlignment;
  uint16_t MajorOperatingSystemVersion;
  uint16_t MinorOperatingSystemVersion;
  uint16_t MajorImageVersion;
  uint16_t MinorImageVersion;
  uint16_t MajorSubsystemVersion;
  uint16_t MinorSubsystemVersion;
  uint32_t Win32VersionValue;
  uint32_t SizeOfImage;
  uint32_t SizeOfHeaders;
  uint32_t CheckSum;
  uint16_t Subsystem;
  uint16_t DllCharacteristics;
  uint32_t SizeOfStackReserve;
  uint32_t SizeOfStackCommit;
  uint32_t SizeOfHeapReserve;
  uint32_t SizeOfHeapCommit;
  uint32_t LoaderFlags;
  uint32_t NumberOfRvaAndSizes;
};
static_assert(sizeof(OptionalHeader32) == 96);

struct OptionalHeader64 {
  uint16_t Magic;
  uint8_t MajorLinkerVersion;
  uint8_t MinorLinkerVersion;
  uint32_t SizeOfCode;
  uint32_t SizeOfInitializedData;
  uint32_t SizeOfUninitializedData;
  uint32_t AddressOfEntryPoint;
  uint32_t BaseOfCode;
  uint64_t ImageBase;
  uint32_t SectionAlignment;
  uint32_t FileAlignment;
  uint16_t MajorOperatingSystemVersion;
  uint16_t MinorOperatingSystemVersion;
  uint16_t MajorImageVersion;
  uint16_t MinorImageVersion;
  uint16_t MajorSubsystemVersion;
  uint16_t MinorSubsystemVersion;
  uint32_t Win32VersionValue;
  uint32_t SizeOfImage;
  uint32_t SizeOfHeaders;
  uint32_t CheckSum;
  uint16_t Subsystem;
  uint16_t DllCharacteristics;
  uint64_t SizeOfStackReserve;
  uint64_t SizeOfStackCommit;
  uint64_t SizeOfHeapReserve;
  uint64_t SizeOfHeapCommit;
  uint32_t LoaderFlags;
  uint32_t NumberOfRvaAndSizes;
} __attribute__((packed));
static_assert(sizeof(OptionalHeader64) == 112);
static_assert(offsetof(OptionalHeader64, ImageBase) == 24);

struct SectionHeader {
  char Name[8];
  uint32_t VirtualSize;
  uint32_t VirtualAddress;
  uint32_t SizeOfRawData;
  uint32_t PointerToRawData;
  uint32_t PointerToRelocations;
  uint32_t PointerToLinenumbers;
  uint16_t NumberOfRelocations;
  uint16_t NumberOfLinenumbers;
  uint32_t Characteristics;
};
static_assert(sizeof(SectionHeader) == 40);

struct BaseRelocationBlock {
  uint32_t PageRva;
  uint32_t SizeOfBlock;  // this header and its 16-bit entries
};
static_assert(sizeof(BaseRelocationBlock) == 8);

// COFF object files (the inputs of the link).
struct CoffSymbol {
  char ShortName[8];  // or four zero bytes and an offset into the string table
  uint32_t Value;
  int16_t SectionNumber;
  uint16_t Type;
  uint8_t StorageClass;
  uint8_t NumberOfAuxSymbols;
} __attribute__((packed));
static_assert(sizeof(CoffSymbol) == 18);

inline constexpr uint8_t StorageClassExternal = 2;
inline constexpr uint8_t StorageClassStatic = 3;
inline constexpr uint8_t StorageClassWeakExternal = 105;

}  // namespace pe
