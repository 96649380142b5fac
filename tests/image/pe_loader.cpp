/*
 * Turns the bytes of a PE file into a checked description, a memory layout and, in a 32-bit
 * process, mapped pages with the rights of each section. ParseImage comes first: SectionAt, LayOut
 * and Relocate rely on the bounds it has established. LayOut must run before Relocate, which reads
 * the relocation table from the laid-out memory and not from the file. Load runs these steps in
 * order, adds its own requirements and fills the object's members only once all have succeeded.
 * Refusals return false with the reason in the caller's Error.
 */
#include "tests/image/pe_loader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pe {

namespace {

template <typename Record>
bool ReadAt(const uint8_t* File, size_t FileSize, uint64_t Offset, Record& Out) {
  // Testing Offset first keeps the subtraction from wrapping. With 100 bytes, a 4-byte record at
  // 98 has only 2 left and is refused; Out is then untouched.
  if (Offset > FileSize || FileSize - Offset < sizeof(Record)) return false;
  std::memcpy(&Out, File + Offset, sizeof(Record));
  return true;
}

std::string Hex(uint64_t Value) {
  // Room for the prefix, 16 digits and the terminator.
  char Text[24];
  std::snprintf(Text, sizeof Text, "0x%llX", static_cast<unsigned long long>(Value));
  return Text;
}

// Zero needs its own test, as it would pass the bit test. 0x1000 & 0x0FFF is 0, while 0x1800 &
// 0x17FF leaves 0x1000.
bool PowerOfTwo(uint32_t Value) { return Value != 0 && (Value & (Value - 1)) == 0; }

// Returning false lets a caller set the reason and leave in one statement.
bool Fail(std::string& Error, std::string Reason) {
  Error = std::move(Reason);
  return false;
}

// Works for both header layouts because the fields it takes have the same names in each, though
// ImageBase differs in width.
template <typename Optional>
void TakeOptional(const Optional& Header, Image& Parsed) {
  Parsed.Magic = Header.Magic;
  Parsed.EntryPoint = Header.AddressOfEntryPoint;
  Parsed.ImageBase = Header.ImageBase;
  Parsed.SectionAlignment = Header.SectionAlignment;
  Parsed.FileAlignment = Header.FileAlignment;
  Parsed.SizeOfImage = Header.SizeOfImage;
  Parsed.SizeOfHeaders = Header.SizeOfHeaders;
  Parsed.Subsystem = Header.Subsystem;
  Parsed.DllCharacteristics = Header.DllCharacteristics;
  Parsed.NumberOfRvaAndSizes = Header.NumberOfRvaAndSizes;
}

}  // namespace

// Replaces what Bytes held, but leaves it alone when the file cannot be opened.
bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& Bytes, std::string& Error) {
  std::ifstream Stream(Path, std::ios::binary);
  if (!Stream) return Fail(Error, "cannot open " + Path);
  Bytes.assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
  if (Stream.bad()) return Fail(Error, "cannot read " + Path);
  return true;
}

// Every offset is checked against the file before it is followed. Both PE32 and PE32+ pass, for
// any machine; Load narrows that down. After a failure Parsed may be partly filled, so it counts
// only when the result is true.
bool ParseImage(const uint8_t* File, size_t FileSize, Image& Parsed, std::string& Error) {
  // Sections are appended below, and directory slots that the file does not announce must read as
  // zero, so nothing may remain from earlier use.
  Parsed = {};
  uint16_t DosSignature = 0;
  if (!ReadAt(File, FileSize, 0, DosSignature) || DosSignature != DosMagic) {
    return Fail(Error, "no DOS header");
  }
  uint32_t NewHeader = 0;
  if (!ReadAt(File, FileSize, DosNewHeaderOffset, NewHeader)) return Fail(Error, "no DOS header");
  uint32_t Signature = 0;
  if (!ReadAt(File, FileSize, NewHeader, Signature) || Signature != PeSignature) {
    return Fail(Error, "no PE signature at " + Hex(NewHeader));
  }
  FileHeader Coff;
  // Widened first, because a header offset near 4 GiB would wrap in 32 bits and point back into
  // the file.
  uint64_t CoffOffset = uint64_t(NewHeader) + 4;
  if (!ReadAt(File, FileSize, CoffOffset, Coff)) return Fail(Error, "file header cut short");
  Parsed.Machine = Coff.Machine;
  Parsed.FileCharacteristics = Coff.Characteristics;
  if (Coff.NumberOfSections == 0 || Coff.NumberOfSections > 96) {
    return Fail(Error, "section count " + std::to_string(Coff.NumberOfSections) + " out of range");
  }

  uint64_t OptionalOffset = CoffOffset + sizeof(FileHeader);
  uint16_t Magic = 0;
  // The magic is read on its own, since it decides which of the two header layouts to read.
  if (Coff.SizeOfOptionalHeader < sizeof Magic || !ReadAt(File, FileSize, OptionalOffset, Magic)) {
    return Fail(Error, "optional header cut short");
  }
  // Where the data directories start within the optional header: 96 bytes for PE32, 112 for PE32+.
  size_t FixedPart;
  if (Magic == MagicPe32) {
    OptionalHeader32 Header;
    FixedPart = sizeof Header;
    if (Coff.SizeOfOptionalHeader < FixedPart || !ReadAt(File, FileSize, OptionalOffset, Header)) {
      return Fail(Error, "optional header cut short");
    }
    TakeOptional(Header, Parsed);
  } else if (Magic == MagicPe32Plus) {
    OptionalHeader64 Header;
    FixedPart = sizeof Header;
    if (Coff.SizeOfOptionalHeader < FixedPart || !ReadAt(File, FileSize, OptionalOffset, Header)) {
      return Fail(Error, "optional header cut short");
    }
    TakeOptional(Header, Parsed);
  } else {
    return Fail(Error, "optional header magic " + Hex(Magic) + " is neither PE32 nor PE32+");
  }

  // The data directories must lie inside the optional header that announces them.
  if (Parsed.NumberOfRvaAndSizes > DirectoryCount ||
      FixedPart + uint64_t(Parsed.NumberOfRvaAndSizes) * sizeof(DataDirectory) >
          Coff.SizeOfOptionalHeader) {
    // The limit of 16 protects the fixed slots filled below. A PE32 header with all 16 needs 96 +
    // 128 = 224 bytes.
    return Fail(Error, std::to_string(Parsed.NumberOfRvaAndSizes) +
                           " data directories do not fit the optional header");
  }
  for (uint32_t Index = 0; Index < Parsed.NumberOfRvaAndSizes; ++Index) {
    if (!ReadAt(File, FileSize, OptionalOffset + FixedPart + Index * sizeof(DataDirectory),
                Parsed.Directories[Index])) {
      return Fail(Error, "data directories cut short");
    }
  }

  // Powers of two are never zero, which the remainder taken for each section below depends on.
  if (!PowerOfTwo(Parsed.SectionAlignment) || !PowerOfTwo(Parsed.FileAlignment) ||
      Parsed.FileAlignment > Parsed.SectionAlignment) {
    return Fail(Error, "section alignment " + Hex(Parsed.SectionAlignment) +
                           " and file alignment " + Hex(Parsed.FileAlignment) + " do not agree");
  }
  if (Parsed.SizeOfImage == 0 || Parsed.SizeOfImage > MaximumImageSize) {
    return Fail(Error, "image size " + Hex(Parsed.SizeOfImage) + " out of range");
  }
  // Counted from the announced header size, not from FixedPart, so the directories are stepped
  // over.
  uint64_t SectionTable = OptionalOffset + Coff.SizeOfOptionalHeader;
  uint64_t SectionTableEnd = SectionTable + uint64_t(Coff.NumberOfSections) * sizeof(SectionHeader);
  if (SectionTableEnd > FileSize) return Fail(Error, "section table cut short");
  // LayOut copies this many bytes from the file into the image, so the size must fit both, and it
  // must cover the section table.
  if (Parsed.SizeOfHeaders < SectionTableEnd || Parsed.SizeOfHeaders > FileSize ||
      Parsed.SizeOfHeaders > Parsed.SizeOfImage) {
    return Fail(Error, "header size " + Hex(Parsed.SizeOfHeaders) + " out of range");
  }

  uint64_t PreviousEnd = Parsed.SizeOfHeaders;
  for (unsigned Index = 0; Index < Coff.NumberOfSections; ++Index) {
    SectionHeader Header;
    // The result can be ignored, because the whole table was found to lie inside the file.
    ReadAt(File, FileSize, SectionTable + Index * sizeof(SectionHeader), Header);
    Section Entry;
    // A name of eight characters has no terminator, so its length must be bounded.
    Entry.Name.assign(Header.Name, strnlen(Header.Name, sizeof Header.Name));
    Entry.VirtualAddress = Header.VirtualAddress;
    // A memory size of zero falls back to the size in the file.
    Entry.VirtualSize = Header.VirtualSize != 0 ? Header.VirtualSize : Header.SizeOfRawData;
    Entry.RawOffset = Header.PointerToRawData;
    Entry.RawSize = Header.SizeOfRawData;
    Entry.Characteristics = Header.Characteristics;
    const std::string Which = "section " + std::to_string(Index) + " (" + Entry.Name + ")";
    if (Entry.VirtualAddress % Parsed.SectionAlignment != 0) {
      return Fail(Error, Which + " is not aligned to the section alignment");
    }
    // In ascending order, apart from each other and from the headers.
    if (Entry.VirtualAddress < PreviousEnd) return Fail(Error, Which + " overlaps what precedes it");
    // Summed in 64 bits: 0x1000 + 0xFFFFF000 would wrap to 0 in 32 bits and seem to fit.
    uint64_t End = uint64_t(Entry.VirtualAddress) + Entry.VirtualSize;
    if (End > Parsed.SizeOfImage) return Fail(Error, Which + " reaches past the image size");
    // A section without file data may have any file offset, as nothing is read from it.
    if (Entry.RawSize != 0 && uint64_t(Entry.RawOffset) + Entry.RawSize > FileSize) {
      return Fail(Error, Which + " has its data past the end of the file");
    }
    // Not rounded up: the next address is itself aligned, so it lies past the last page of this
    // section whenever the alignment is at least a page.
    PreviousEnd = End;
    Parsed.Sections.push_back(Entry);
  }

  for (unsigned Index = 0; Index < DirectoryCount; ++Index) {
    const DataDirectory& Directory = Parsed.Directories[Index];
    if (Directory.Size == 0 && Directory.VirtualAddress == 0) continue;
    if (Index == DirectoryCertificateTable) {
      // Compared with the file and not the image, because this address is a file offset and may
      // exceed the image size.
      if (uint64_t(Directory.VirtualAddress) + Directory.Size > FileSize) {
        return Fail(Error, "the certificate table reaches past the end of the file");
      }
      continue;
    }
    // Relocate reads its table from memory without checking its range again, and depends on this
    // test.
    if (uint64_t(Directory.VirtualAddress) + Directory.Size > Parsed.SizeOfImage) {
      return Fail(Error, "data directory " + std::to_string(Index) + " reaches past the image");
    }
  }
  const Section* EntrySection = SectionAt(Parsed, Parsed.EntryPoint);
  if (Parsed.EntryPoint == 0 || EntrySection == nullptr ||
      (EntrySection->Characteristics & SectionMemExecute) == 0) {
    return Fail(Error, "entry point " + Hex(Parsed.EntryPoint) + " is not in an executable section");
  }
  return true;
}

// Returns null for the headers and for gaps between sections. The pointer refers into Parsed and
// lasts only as long as its section list is unchanged.
const Section* SectionAt(const Image& Parsed, uint32_t Rva) {
  for (const Section& Entry : Parsed.Sections) {
    // Subtracting after the first test avoids a sum that could wrap.
    if (Rva >= Entry.VirtualAddress && Rva - Entry.VirtualAddress < Entry.VirtualSize) return &Entry;
  }
  return nullptr;
}

// Memory must hold SizeOfImage bytes and be zeroed beforehand, since only the headers and file
// data are written.
void LayOut(const uint8_t* File, const Image& Parsed, uint8_t* Memory) {
  std::memcpy(Memory, File, Parsed.SizeOfHeaders);
  for (const Section& Entry : Parsed.Sections) {
    // With 0x200 bytes in the file and 0x1800 in memory, 0x200 are copied and the rest keeps its
    // zeros. File padding beyond the memory size is dropped.
    uint32_t Length = Entry.RawSize < Entry.VirtualSize ? Entry.RawSize : Entry.VirtualSize;
    if (Length != 0) std::memcpy(Memory + Entry.VirtualAddress, File + Entry.RawOffset, Length);
  }
}

// Changes Memory as it goes, so after a failure some addresses are already moved and the memory
// must be discarded. Count is optional and set only on success; an empty table succeeds with 0.
bool Relocate(uint8_t* Memory, const Image& Parsed, uint64_t Delta, unsigned AllowedType,
              std::string& Error, size_t* Count) {
  const unsigned Width = AllowedType == RelocationDir64 ? 8 : 4;
  const DataDirectory& Table = Parsed.Directories[DirectoryBaseRelocation];
  size_t Relocated = 0;
  uint32_t Offset = 0;
  while (Offset < Table.Size) {
    BaseRelocationBlock Block;
    if (Table.Size - Offset < sizeof Block) return Fail(Error, "relocation block cut short");
    std::memcpy(&Block, Memory + Table.VirtualAddress + Offset, sizeof Block);
    // A block smaller than its own header would never move the walk on.
    if (Block.SizeOfBlock < sizeof Block || Block.SizeOfBlock % 2 != 0 ||
        Block.SizeOfBlock > Table.Size - Offset) {
      // An odd size would split a 2-byte entry, and one beyond the remaining table would read what
      // follows it.
      return Fail(Error, "relocation block at " + Hex(Table.VirtualAddress + Offset) + " has size " +
                             Hex(Block.SizeOfBlock));
    }
    // A block of size 12 has entries at 8 and 10, just after its header.
    for (uint32_t Entry = sizeof Block; Entry < Block.SizeOfBlock; Entry += 2) {
      uint16_t Value;
      std::memcpy(&Value, Memory + Table.VirtualAddress + Offset + Entry, sizeof Value);
      // The entry 0x3010 has type 3 and offset 0x010; with a page at 0x1000 its target is 0x1010.
      unsigned Type = Value >> 12;
      uint64_t Target = uint64_t(Block.PageRva) + (Value & 0x0FFF);
      // Padding is skipped before the type is checked and is not counted.
      if (Type == RelocationAbsolute) continue;
      if (Type != AllowedType) {
        return Fail(Error, "relocation type " + std::to_string(Type) + " at " + Hex(Target) +
                               " is not supported");
      }
      // The whole address must fit: in an image of 0x3000 bytes, 4 bytes at 0x2FFC pass and at
      // 0x2FFE do not.
      if (Target + Width > Parsed.SizeOfImage) {
        return Fail(Error, "relocation at " + Hex(Target) + " reaches past the image");
      }
      if (Width == 8) {
        uint64_t Address;
        std::memcpy(&Address, Memory + Target, sizeof Address);
        Address += Delta;
        std::memcpy(Memory + Target, &Address, sizeof Address);
      } else {
        uint32_t Address;
        std::memcpy(&Address, Memory + Target, sizeof Address);
        // Modular addition also moves addresses down. From base 0x400000 to 0x300000 the low half
        // of Delta is 0xFFF00000, and 0x401000 becomes 0x301000.
        Address += static_cast<uint32_t>(Delta);
        std::memcpy(Memory + Target, &Address, sizeof Address);
      }
      ++Relocated;
    }
    Offset += Block.SizeOfBlock;
  }
  if (Count != nullptr) *Count = Relocated;
  return true;
}

#if UINTPTR_MAX == 0xFFFFFFFFu

namespace {

// With 0x1000-byte pages, 0x1001 becomes 0x2000, and 0 stays 0.
size_t PageRoundUp(size_t Size, size_t Page) { return (Size + Page - 1) / Page * Page; }

// A section with none of the three flags ends up inaccessible.
int ProtectionOf(uint32_t Characteristics) {
  int Protection = PROT_NONE;
  if (Characteristics & SectionMemRead) Protection |= PROT_READ;
  if (Characteristics & SectionMemWrite) Protection |= PROT_WRITE;
  if (Characteristics & SectionMemExecute) Protection |= PROT_EXEC;
  return Protection;
}

}  // namespace

// Drops any earlier image first, so a refused file leaves the object empty. File is copied from
// and not needed after the return.
bool LoadedImage::Load(const uint8_t* File, size_t FileSize, std::string& Error) {
  Unload();
  Image Parsed;
  if (!ParseImage(File, FileSize, Parsed, Error)) return false;
  if (Parsed.Machine != MachineI386 || Parsed.Magic != MagicPe32) {
    return Fail(Error, "machine " + Hex(Parsed.Machine) + " with magic " + Hex(Parsed.Magic) +
                           " is not an IA32 PE32 image");
  }
  if (Parsed.Subsystem != SubsystemEfiApplication) {
    return Fail(Error, "subsystem " + std::to_string(Parsed.Subsystem) + " is not an EFI application");
  }
  // Nothing resolves imports here: the image must reach everything through the system table.
  for (unsigned Directory : {DirectoryImport, DirectoryDelayImport}) {
    if (Parsed.Directories[Directory].Size != 0 || Parsed.Directories[Directory].VirtualAddress != 0) {
      return Fail(Error, "the image has an import directory");
    }
  }
  const size_t Page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // mprotect works on whole pages, so two sections sharing one could not have different rights.
  if (Parsed.SectionAlignment < Page) {
    return Fail(Error, "section alignment " + Hex(Parsed.SectionAlignment) +
                           " is below the page size, so sections cannot be protected apart");
  }

  const size_t Size = PageRoundUp(Parsed.SizeOfImage, Page);
  // Writable while it is being filled and relocated; anonymous pages start zeroed, as LayOut
  // needs.
  void* Mapping = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Mapping == MAP_FAILED) return Fail(Error, "cannot map " + Hex(Size) + " bytes");
  // At its preferred base the relocations would change nothing: take another place.
  if (reinterpret_cast<uintptr_t>(Mapping) == Parsed.ImageBase) {
    // The second mapping is made while the first still exists, so the kernel cannot hand out the
    // same place again.
    void* Other = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    munmap(Mapping, Size);
    if (Other == MAP_FAILED) return Fail(Error, "cannot map " + Hex(Size) + " bytes");
    Mapping = Other;
  }
  auto* Memory = static_cast<uint8_t*>(Mapping);
  LayOut(File, Parsed, Memory);
  size_t Relocated = 0;
  // Relocate would accept an empty table and leave the addresses meant for the preferred base, so
  // this case is refused separately.
  bool Relocatable = Parsed.Directories[DirectoryBaseRelocation].Size != 0;
  if (!Relocatable) Error = "the image has no relocations";
  if (!Relocatable || !Relocate(Memory, Parsed, reinterpret_cast<uintptr_t>(Memory) - Parsed.ImageBase,
                                RelocationHighLow, Error, &Relocated)) {
    munmap(Mapping, Size);
    return false;
  }

  // Must follow relocation, which writes into pages that lose their write access here. The whole
  // mapping becomes read-only first, covering headers and gaps; in the opposite order this call
  // would undo the sections' rights.
  bool Protected = mprotect(Memory, Size, PROT_READ) == 0;
  for (const Section& Entry : Parsed.Sections) {
    // Rounding up takes no page from the next section, as sections start on page boundaries at or
    // past the previous end.
    size_t Length = PageRoundUp(Entry.VirtualSize, Page);
    if (Length == 0) continue;
    Protected = Protected &&
                mprotect(Memory + Entry.VirtualAddress, Length, ProtectionOf(Entry.Characteristics)) == 0;
  }
  if (!Protected) {
    munmap(Mapping, Size);
    return Fail(Error, "cannot protect the sections");
  }
  // From here nothing can fail, so the object takes over the mapping, and Unload will release it.
  Base_ = Memory;
  MappedSize_ = Size;
  RelocationCount_ = Relocated;
  Headers_ = std::move(Parsed);
  return true;
}

// May be called repeatedly, since a null base means there is nothing to unmap. Addresses obtained
// from Base or Entry are invalid afterwards.
void LoadedImage::Unload() {
  if (Base_ != nullptr) munmap(Base_, MappedSize_);
  Base_ = nullptr;
  MappedSize_ = 0;
  RelocationCount_ = 0;
  Headers_ = {};
}

// Needs a loaded image. EntryPoint is relative to the image, so it is added to the actual base and
// not to the preferred one.
ImageEntryPoint LoadedImage::Entry() const {
  return reinterpret_cast<ImageEntryPoint>(Base_ + Headers_.EntryPoint);
}

#endif

}  // namespace pe
