// The built IA32 image, loaded into this 32-bit process: how the loader maps
// it, and how it refuses files that do not hold together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/image/image_build.h"
#include "tests/image/pe_loader.h"

namespace pe {
namespace {

// A failed read is recorded without stopping, because a fatal assertion cannot be used in a
// function that returns a value. Callers therefore assert that the result is not empty before they
// use it.
std::vector<uint8_t> ReadIa32Image() {
  std::vector<uint8_t> File;
  std::string Error;
  EXPECT_TRUE(ReadWholeFile(std::string(ImageDirectory) + "/pwd-ia32.efi", File, Error))
      << Error << " (run make images)";
  return File;
}

// An exact-size copy, so that the sanitizer catches any read past the file's end.
struct ExactCopy {
  // An empty file still gets one allocated byte, so Data is never null, while Size stays 0. The
  // copy is skipped then, since an empty vector's data() may be null.
  explicit ExactCopy(const std::vector<uint8_t>& Bytes)
      : Size(Bytes.size()), Data(new uint8_t[Bytes.size() > 0 ? Bytes.size() : 1]) {
    if (Size != 0) std::memcpy(Data.get(), Bytes.data(), Size);
  }
  size_t Size;
  std::unique_ptr<uint8_t[]> Data;
};

// The access rights of the mapping that holds Address, as /proc/self/maps shows them ("r-xp").
std::string ProtectionAt(const void* Address) {
  std::ifstream Maps("/proc/self/maps");
  uintptr_t Where = reinterpret_cast<uintptr_t>(Address);
  // Each line starts with a half-open range, so an address equal to End belongs to the next
  // mapping. The width in %7s leaves room for the terminator in Rights.
  for (std::string Line; std::getline(Maps, Line);) {
    unsigned long Start, End;
    char Rights[8] = {};
    if (std::sscanf(Line.c_str(), "%lx-%lx %7s", &Start, &End, Rights) == 3 && Where >= Start &&
        Where < End) {
      return Rights;
    }
  }
  // No line covers the address, which is what the test expects after Unload.
  return "unmapped";
}

// Compares the loaded image with two private layouts of the same file: one left unrelocated, one
// relocated by 1 to reveal where the addresses are. Section rights and unmapping are checked
// afterwards.
TEST(Ia32Loader, MapsTheImageAwayFromItsBaseWithEveryAddressRelocated) {
  std::vector<uint8_t> File = ReadIa32Image();
  ASSERT_FALSE(File.empty());
  ExactCopy Copy(File);
  LoadedImage Loaded;
  std::string Error;
  ASSERT_TRUE(Loaded.Load(Copy.Data.get(), Copy.Size, Error)) << Error;
  const Image& Headers = Loaded.Headers();
  // The subtraction wraps modulo 2^32, so a load below the preferred base gives a large Delta that
  // still leads to the right address when added.
  const uint32_t Delta = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Loaded.Base()) -
                                               Headers.ImageBase);
  ASSERT_NE(Delta, 0u);
  ASSERT_GT(Loaded.RelocationCount(), 0u);

  // Laid out again without relocation, the image differs from the loaded one
  // exactly at the relocated addresses, and there by the load's displacement.
  std::vector<uint8_t> Plain(Headers.SizeOfImage);
  // The vector starts zeroed like the loader's anonymous mapping, so bytes that LayOut does not
  // write agree in both.
  LayOut(Copy.Data.get(), Headers, Plain.data());
  std::vector<bool> Relocated(Headers.SizeOfImage);
  std::vector<uint8_t> Marked = Plain;
  size_t Count = 0;
  // A displacement of 1 turns each relocated address into itself plus one, for example 0x00401000
  // into 0x00401001. Comparing with Plain then finds the places without decoding the table here.
  ASSERT_TRUE(Relocate(Marked.data(), Headers, 1, RelocationHighLow, Error, &Count)) << Error;
  EXPECT_EQ(Count, Loaded.RelocationCount());
  for (uint32_t Offset = 0; Offset + 4 <= Headers.SizeOfImage; ++Offset) {
    uint32_t Before, Probe, After;
    std::memcpy(&Before, Plain.data() + Offset, 4);
    std::memcpy(&Probe, Marked.data() + Offset, 4);
    // The scan goes byte by byte because relocated addresses need not be aligned. A carry can make
    // a later offset look like a hit: 0x004010FF becomes 0x00401100, so the word starting one byte
    // further on also grows by one. The Relocated test skips such offsets.
    if (Probe != Before + 1 || Relocated[Offset]) continue;
    std::memcpy(&After, Loaded.Base() + Offset, 4);
    EXPECT_EQ(After, Before + Delta) << "relocated address at RVA " << Offset;
    for (int Byte = 0; Byte < 4; ++Byte) Relocated[Offset + Byte] = true;
  }
  // Outside the relocated words every section byte must be as laid out. Headers and gaps belong to
  // no section and are passed over; the assertion stops at the first difference instead of
  // reporting thousands.
  for (uint32_t Offset = 0; Offset < Headers.SizeOfImage; ++Offset) {
    if (Relocated[Offset] || SectionAt(Headers, Offset) == nullptr) continue;
    ASSERT_EQ(Loaded.Base()[Offset], Plain[Offset]) << "byte at RVA " << Offset;
  }

  // Each section has the rights its header asks for, and no more.
  for (const Section& Entry : Headers.Sections) {
    // An empty section has no pages of its own, so its address could fall into another section or
    // outside the mapping.
    if (Entry.VirtualSize == 0) continue;
    // A readable and executable section gives "r-x". The fourth character in the maps file,
    // private or shared, is cut off before comparing.
    std::string Expected = std::string(Entry.Characteristics & SectionMemRead ? "r" : "-") +
                           (Entry.Characteristics & SectionMemWrite ? "w" : "-") +
                           (Entry.Characteristics & SectionMemExecute ? "x" : "-");
    EXPECT_EQ(ProtectionAt(Loaded.Base() + Entry.VirtualAddress).substr(0, 3), Expected)
        << Entry.Name;
  }
  // The headers lie in no section and keep the read-only right that the loader first gives to the
  // whole mapping.
  EXPECT_EQ(ProtectionAt(Loaded.Base()).substr(0, 3), "r--") << "headers";
  // Saved first, because Unload clears the base held by the object.
  uint8_t* Base = Loaded.Base();
  Loaded.Unload();
  EXPECT_EQ(ProtectionAt(Base), "unmapped");
}

// --- files that do not hold together --------------------------------------------

// Where the records of the built image lie in its file.
struct FileLayout {
  // These are file offsets, whereas the addresses in Parsed are relative to the loaded image.
  size_t NewHeader, Coff, Optional, SectionTable;
  unsigned SectionCount;
  size_t Relocations;  // file offset of the relocation table
  // Parsed from the intact file, so a corruption can derive its values from real section
  // addresses.
  Image Parsed;
};

// Overwrites in place and in host order, which on x86 is the format's little-endian order. The
// caller must keep the whole field inside Bytes.
void Put16(std::vector<uint8_t>& Bytes, size_t Offset, uint16_t Value) {
  std::memcpy(Bytes.data() + Offset, &Value, 2);
}
void Put32(std::vector<uint8_t>& Bytes, size_t Offset, uint32_t Value) {
  std::memcpy(Bytes.data() + Offset, &Value, 4);
}

// Offsets inside the PE32 optional header and a section header.
constexpr size_t OptEntryPoint = 16, OptSectionAlignment = 32, OptFileAlignment = 36,
                 OptSizeOfImage = 56, OptSubsystem = 68, OptRvaCount = 92,
                 OptDirectories = 96;
constexpr size_t SecVirtualSize = 8, SecVirtualAddress = 12, SecRawSize = 16;

// Entries are 8 bytes, address first and size 4 bytes later. Index 5 lies 96 + 40 = 136 bytes into
// the optional header; this holds for PE32 only.
size_t Directory(const FileLayout& At, unsigned Index) { return At.Optional + OptDirectories + 8 * Index; }
// A section header is 40 bytes, so SecRawSize of section 2 is at SectionTable + 80 + 16.
size_t SectionField(const FileLayout& At, unsigned Index, size_t Field) {
  return At.SectionTable + 40 * Index + Field;
}
// Falls back to 0 when every section has the flag.
unsigned FirstSectionWithout(const FileLayout& At, uint32_t Flag) {
  for (unsigned Index = 0; Index < At.Parsed.Sections.size(); ++Index) {
    if ((At.Parsed.Sections[Index].Characteristics & Flag) == 0) return Index;
  }
  return 0;
}

// One way to damage an otherwise intact file, with the refusal it must provoke.
struct Corruption {
  // Also becomes the test's name through CaseName, so it must stay unique once punctuation has
  // turned into underscores.
  const char* Fault;
  // May change the length of the file; the layout it receives describes the file before the
  // change.
  std::function<void(std::vector<uint8_t>&, const FileLayout&)> Apply;
  const char* Reason;  // a fragment of the loader's explanation
};

// Each entry must pass the checks that come before its own, or another reason would be reported.
// That is why some of them change two fields together.
const Corruption Corruptions[] = {
    {"empty file", [](auto& B, auto&) { B.clear(); }, "no DOS header"},
    {"cut inside the file header", [](auto& B, auto& At) { B.resize(At.Coff + 10); },
     "file header cut short"},
    {"cut inside the section table",
     [](auto& B, auto& At) { B.resize(At.SectionTable + 40 * At.SectionCount - 4); },
     "section table cut short"},
    {"cut inside the last section", [](auto& B, auto&) { B.resize(B.size() - 16); },
     "past the end of the file"},
    {"DOS signature broken", [](auto& B, auto&) { B[1] = 'X'; }, "no DOS header"},
    {"new-header offset far past the end", [](auto& B, auto&) { Put32(B, 0x3C, 0xFFFFFFF0u); },
     "no PE signature"},
    {"PE signature broken", [](auto& B, auto& At) { B[At.NewHeader + 1] = 'X'; }, "no PE signature"},
    {"X64 machine", [](auto& B, auto& At) { Put16(B, At.Coff, MachineAmd64); },
     "not an IA32 PE32 image"},
    {"no sections", [](auto& B, auto& At) { Put16(B, At.Coff + 2, 0); }, "section count"},
    {"more directories than the header holds",
     [](auto& B, auto& At) { Put32(B, At.Optional + OptRvaCount, 0xFFFFFFFFu); },
     "do not fit the optional header"},
    {"section alignment zero", [](auto& B, auto& At) { Put32(B, At.Optional + OptSectionAlignment, 0); },
     "do not agree"},
    {"section alignment below the page size",
     [](auto& B, auto& At) {
       // Both alignments are lowered, since a file alignment above the section alignment would
       // already be refused by ParseImage. Addresses aligned to a page are also multiples of
       // 0x200, so only the page-size check is left to object.
       Put32(B, At.Optional + OptSectionAlignment, 0x200);
       Put32(B, At.Optional + OptFileAlignment, 0x200);
     },
     "below the page size"},
    {"image size of 4 GiB", [](auto& B, auto& At) { Put32(B, At.Optional + OptSizeOfImage, 0xFFFFFFFFu); },
     "image size"},
    {"image size that ends before the last section",
     [](auto& B, auto& At) {
       // Earlier sections end at or before this address, so the last one is the first to reach
       // past the image.
       Put32(B, At.Optional + OptSizeOfImage, At.Parsed.Sections.back().VirtualAddress);
     },
     "reaches past the image size"},
    {"section file size that wraps around",
     [](auto& B, auto& At) { Put32(B, SectionField(At, 0, SecRawSize), 0xFFFFFFFFu); },
     "past the end of the file"},
    {"section memory size that wraps around",
     [](auto& B, auto& At) { Put32(B, SectionField(At, 0, SecVirtualSize), 0xFFFFF000u); },
     "reaches past the image size"},
    {"section laid over the headers",
     [](auto& B, auto& At) { Put32(B, SectionField(At, 0, SecVirtualAddress), 0); }, "overlaps"},
    {"entry point in a section that is not executable",
     [](auto& B, auto& At) {
       // The address does lie in a section, so it is the missing execute right that causes the
       // refusal.
       Put32(B, At.Optional + OptEntryPoint,
             At.Parsed.Sections[FirstSectionWithout(At, SectionMemExecute)].VirtualAddress);
     },
     "not in an executable section"},
    {"not an EFI application", [](auto& B, auto& At) { Put16(B, At.Optional + OptSubsystem, 3); },
     "not an EFI application"},
    {"import directory present",
     [](auto& B, auto& At) {
       // A range inside the image passes the general directory check, which leaves the refusal to
       // the loader's own import check.
       Put32(B, Directory(At, DirectoryImport), At.Parsed.Sections[0].VirtualAddress);
       Put32(B, Directory(At, DirectoryImport) + 4, 40);
     },
     "import directory"},
    {"no relocations", [](auto& B, auto& At) { Put32(B, Directory(At, DirectoryBaseRelocation) + 4, 0); },
     "no relocations"},
    // A block that does not move the walk on would loop for ever.
    {"relocation block of size zero", [](auto& B, auto& At) { Put32(B, At.Relocations + 4, 0); },
     "has size 0x0"},
    {"relocation block larger than the table",
     [](auto& B, auto& At) { Put32(B, At.Relocations + 4, 0x10000); }, "has size 0x10000"},
    {"relocation of a 64-bit address",
     [](auto& B, auto& At) { Put16(B, At.Relocations + 8, uint16_t(RelocationDir64 << 12)); },
     "relocation type 10"},
    {"relocation of an address past the image",
     [](auto& B, auto& At) { Put32(B, At.Relocations, 0x7FFFF000u); }, "reaches past the image"},
    {"certificate table past the end of the file",
     [](auto& B, auto& At) {
       // This field is a file offset: size - 8 plus a length of 16 ends 8 bytes past the file.
       Put32(B, Directory(At, DirectoryCertificateTable), uint32_t(B.size() - 8));
       Put32(B, Directory(At, DirectoryCertificateTable) + 4, 16);
     },
     "certificate table reaches past the end of the file"},
};

// googletest finds this overload by its namespace and prints the fault instead of the parameter's
// raw bytes.
void PrintTo(const Corruption& Case, std::ostream* Out) { *Out << Case.Fault; }

class CorruptedIa32Image : public testing::TestWithParam<Corruption> {};

// The layout is worked out from the intact file before the damage is applied, since a damaged
// header could no longer be followed.
TEST_P(CorruptedIa32Image, IsRefusedWithItsReason) {
  std::vector<uint8_t> File = ReadIa32Image();
  ASSERT_FALSE(File.empty());
  FileLayout At;
  std::string Error;
  ASSERT_TRUE(ParseImage(File.data(), File.size(), At.Parsed, Error)) << Error;
  uint32_t NewHeader;
  std::memcpy(&NewHeader, File.data() + DosNewHeaderOffset, 4);
  At.NewHeader = NewHeader;
  At.Coff = NewHeader + 4;
  At.Optional = At.Coff + sizeof(FileHeader);
  uint16_t OptionalSize;
  // The section table follows the optional header at its announced size, which includes the data
  // directories.
  std::memcpy(&OptionalSize, File.data() + At.Coff + 16, 2);
  At.SectionTable = At.Optional + OptionalSize;
  At.SectionCount = static_cast<unsigned>(At.Parsed.Sections.size());
  const uint32_t RelocationRva = At.Parsed.Directories[DirectoryBaseRelocation].VirtualAddress;
  const Section* Holder = SectionAt(At.Parsed, RelocationRva);
  ASSERT_NE(Holder, nullptr);
  // Turns an image address into a file offset. With a section at 0x3000 stored at 0x800, a table
  // at 0x3010 lies at 0x810 in the file.
  At.Relocations = Holder->RawOffset + (RelocationRva - Holder->VirtualAddress);

  GetParam().Apply(File, At);
  // Copied after the damage, so the buffer ends exactly where a shortened file does.
  ExactCopy Copy(File);
  LoadedImage Loaded;
  EXPECT_FALSE(Loaded.Load(Copy.Data.get(), Copy.Size, Error));
  EXPECT_FALSE(Loaded.Loaded());
  // The reason shows that the intended check refused the file, not some other one.
  EXPECT_NE(Error.find(GetParam().Reason), std::string::npos) << "refused because: " << Error;
}

// googletest accepts only letters, digits and underscores here, so "X64 machine" becomes
// "X64_machine". The cast keeps negative char values away from isalnum, which is undefined for
// them.
std::string CaseName(const testing::TestParamInfo<Corruption>& Info) {
  std::string Name;
  for (const char* Cursor = Info.param.Fault; *Cursor != '\0'; ++Cursor) {
    Name += std::isalnum(static_cast<unsigned char>(*Cursor)) ? *Cursor : '_';
  }
  return Name;
}

INSTANTIATE_TEST_SUITE_P(, CorruptedIa32Image, testing::ValuesIn(Corruptions), CaseName);

// A signature lies past the sections at a file offset, which may well be beyond
// the image's size in memory: the loader takes it as it is, in no section.
TEST(Ia32Loader, LoadsAnImageWhoseCertificateTableEndsPastItsImageSize) {
  std::vector<uint8_t> File = ReadIa32Image();
  ASSERT_FALSE(File.empty());
  Image Parsed;
  std::string Error;
  ASSERT_TRUE(ParseImage(File.data(), File.size(), Parsed, Error)) << Error;
  // Rounds up to the 8-byte boundary for certificate entries: 1001 becomes 1008, while 1000 stays.
  const size_t TableAt = (File.size() + 7) / 8 * 8;
  // Growing from the larger of the two values puts the end past both the image size and the
  // table's start.
  File.resize(std::max<size_t>(Parsed.SizeOfImage, TableAt) + 64);
  uint32_t NewHeader;
  std::memcpy(&NewHeader, File.data() + DosNewHeaderOffset, 4);
  const size_t Entry = NewHeader + 4 + sizeof(FileHeader) + OptDirectories +
                       8 * DirectoryCertificateTable;
  Put32(File, Entry, uint32_t(TableAt));
  // The table ends exactly at the end of the file, the furthest that ParseImage accepts.
  Put32(File, Entry + 4, uint32_t(File.size() - TableAt));
  ASSERT_GT(File.size(), Parsed.SizeOfImage);

  ExactCopy Copy(File);
  LoadedImage Loaded;
  EXPECT_TRUE(Loaded.Load(Copy.Data.get(), Copy.Size, Error)) << Error;
}

}  // namespace
}  // namespace pe
