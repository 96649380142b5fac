// The properties that firmware relies on in every built image, read from the
// files that `make images` wrote, and the link's symbols read from its map and
// its objects.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/image/image_build.h"
#include "tests/image/pe_loader.h"

namespace pe {
namespace {

struct ImageCase {
  const char* Arch;
  uint16_t Machine;
  uint16_t Magic;
  unsigned RelocationType;
};

// AArch64 code reaches its own addresses PC-relative; only data holds absolute
// ones, as 64-bit words, the same kind as X64's.
constexpr ImageCase ImageCases[] = {
    {"ia32", MachineI386, MagicPe32, RelocationHighLow},
    {"x64", MachineAmd64, MagicPe32Plus, RelocationDir64},
    {"aa64", MachineArm64, MagicPe32Plus, RelocationDir64},
};

void PrintTo(const ImageCase& Case, std::ostream* Out) { *Out << Case.Arch; }

std::string ImagePath(const ImageCase& Case) {
  return std::string(ImageDirectory) + "/pwd-" + Case.Arch + ".efi";
}

class BuiltImage : public testing::TestWithParam<ImageCase> {
 protected:
  void SetUp() override {
    std::string Error;
    ASSERT_TRUE(ReadWholeFile(ImagePath(GetParam()), File, Error)) << Error << " (run make images)";
    ASSERT_TRUE(ParseImage(File.data(), File.size(), Parsed, Error)) << Error;
  }
  std::vector<uint8_t> File;
  Image Parsed;
};

TEST_P(BuiltImage, IsAnEfiApplicationForItsMachine) {
  EXPECT_EQ(Parsed.Machine, GetParam().Machine);
  EXPECT_EQ(Parsed.Magic, GetParam().Magic);
  EXPECT_EQ(Parsed.Subsystem, SubsystemEfiApplication);
  EXPECT_TRUE(Parsed.FileCharacteristics & FileExecutableImage);
}

TEST_P(BuiltImage, HasNoImports) {
  for (unsigned Directory : {DirectoryImport, DirectoryDelayImport, DirectoryImportAddressTable}) {
    EXPECT_EQ(Parsed.Directories[Directory].VirtualAddress, 0u) << "directory " << Directory;
    EXPECT_EQ(Parsed.Directories[Directory].Size, 0u) << "directory " << Directory;
  }
}

// Firmware loads the image wherever it has room, so every address in it must be relocatable.
TEST_P(BuiltImage, CarriesBaseRelocationsOfItsOwnWidthOnly) {
  EXPECT_FALSE(Parsed.FileCharacteristics & FileRelocsStripped);
  ASSERT_NE(Parsed.Directories[DirectoryBaseRelocation].Size, 0u);
  std::vector<uint8_t> Memory(Parsed.SizeOfImage);
  LayOut(File.data(), Parsed, Memory.data());
  std::string Error;
  size_t Count = 0;
  ASSERT_TRUE(Relocate(Memory.data(), Parsed, 0, GetParam().RelocationType, Error, &Count)) << Error;
  EXPECT_GT(Count, 0u);
}

TEST_P(BuiltImage, SectionsAreAlignedTo4KiBAndNeverWritableAndExecutable) {
  EXPECT_EQ(Parsed.SectionAlignment, 0x1000u);
  for (const Section& Entry : Parsed.Sections) {
    SCOPED_TRACE(Entry.Name);
    EXPECT_EQ(Entry.VirtualAddress % 0x1000, 0u);
    constexpr uint32_t WritableAndExecutable = SectionMemWrite | SectionMemExecute;
    EXPECT_NE(Entry.Characteristics & WritableAndExecutable, WritableAndExecutable);
  }
}

// --- the link ---------------------------------------------------------------

std::string BaseName(const std::string& Path) { return Path.substr(Path.find_last_of('/') + 1); }

struct MapSymbol {
  std::string Name;
  std::string Object;
};

// The symbol lines of an lld-link map: "SSSS:OOOOOOOO  name  address  object".
std::vector<MapSymbol> ReadMapSymbols(const std::string& Path, std::string& Error) {
  std::ifstream Stream(Path);
  if (!Stream) Error = "cannot open " + Path + " (run make images)";
  std::vector<MapSymbol> Symbols;
  std::string Line;
  bool InSymbols = false;
  while (std::getline(Stream, Line)) {
    if (Line.find("Publics by Value") != std::string::npos || Line.find("Static symbols") != std::string::npos) {
      InSymbols = true;
      continue;
    }
    if (Line.find("entry point at") != std::string::npos) {
      InSymbols = false;
      continue;
    }
    std::istringstream Fields(Line);
    std::vector<std::string> Words;
    for (std::string Word; Fields >> Word;) Words.push_back(Word);
    if (!InSymbols || Words.size() < 4) continue;
    bool Address = Words[0].size() == 13 && Words[0][4] == ':';
    if (!Address) continue;
    Symbols.push_back({Words[1], Words.back()});
  }
  return Symbols;
}

// The C names that the image must have: its entry point, and what the compiler
// may emit calls to. IA32 decorates C names with a leading underscore.
bool IsImageCName(const std::string& Name, const ImageCase& Case) {
  std::string Plain = Name;
  if (std::strcmp(Case.Arch, "ia32") == 0) {
    if (Plain.empty() || Plain[0] != '_') return false;
    Plain.erase(0, 1);
  }
  return Plain == "ImageEntry" || Plain == "memset" || Plain == "memcpy";
}

// A Microsoft-mangled name is in namespace rt when the outermost scope of its
// qualified name, the part before the first "@@", is rt ("?Name@Inner@rt@@...").
bool IsInNamespaceRt(const std::string& Name) {
  if (Name.empty() || Name[0] != '?') return false;
  size_t End = Name.find("@@");
  if (End == std::string::npos) return false;
  size_t Start = Name.find_last_of("@?", End - 1);
  return Name.compare(Start + 1, End - Start - 1, "rt") == 0;
}

// String literals get compiler-made names of their own.
bool IsStringLiteral(const std::string& Name) { return Name.rfind("??_C@_", 0) == 0; }

// A stray symbol is one that the image holds although no object of the
// project's own sources brought it (a library member, an import thunk,
// something the linker made), or one that a project object defines outside
// namespace rt other than the image's C names and the compiler's string literals.
TEST_P(BuiltImage, LinkMapHoldsOnlyTheProjectsOwnSymbols) {
  std::set<std::string> ProjectObjects;
  for (const char* Object : ProductObjects) ProjectObjects.insert(BaseName(Object));
  ASSERT_EQ(ProjectObjects.size(), std::size(ProductObjects)) << "two objects share a base name, "
                                                                 "which the map cannot tell apart";
  std::string Error;
  std::string MapPath = std::string(ImageDirectory) + "/pwd-" + GetParam().Arch + ".map";
  std::vector<MapSymbol> Symbols = ReadMapSymbols(MapPath, Error);
  ASSERT_TRUE(Error.empty()) << Error;

  bool SawEntry = false;
  for (const MapSymbol& Symbol : Symbols) {
    SCOPED_TRACE(Symbol.Name + " from " + Symbol.Object);
    EXPECT_TRUE(ProjectObjects.count(Symbol.Object)) << "not one of the project's objects";
    bool Expected = IsInNamespaceRt(Symbol.Name) || IsImageCName(Symbol.Name, GetParam()) ||
                    IsStringLiteral(Symbol.Name);
    EXPECT_TRUE(Expected) << "outside namespace rt";
    SawEntry = SawEntry || IsImageCName(Symbol.Name, GetParam());
  }
  EXPECT_TRUE(SawEntry) << "the map lists no entry point: is " << MapPath << " an lld-link map?";
}

struct ObjectSymbols {
  std::set<std::string> Defined;
  std::set<std::string> Referenced;
};

// The external symbols that a COFF object defines and those it only refers to.
bool ReadObjectSymbols(const std::string& Path, uint16_t Machine, ObjectSymbols& Out,
                       std::string& Error) {
  std::vector<uint8_t> Bytes;
  if (!ReadWholeFile(Path, Bytes, Error)) return false;
  FileHeader Header;
  if (Bytes.size() < sizeof Header) return (Error = Path + ": too short", false);
  std::memcpy(&Header, Bytes.data(), sizeof Header);
  if (Header.Machine != Machine) return (Error = Path + ": not an object for this machine", false);
  uint64_t Table = Header.PointerToSymbolTable;
  uint64_t Strings = Table + uint64_t(Header.NumberOfSymbols) * sizeof(CoffSymbol);
  if (Strings + 4 > Bytes.size()) return (Error = Path + ": symbol table cut short", false);
  for (uint32_t Index = 0; Index < Header.NumberOfSymbols; ++Index) {
    CoffSymbol Symbol;
    std::memcpy(&Symbol, Bytes.data() + Table + Index * sizeof Symbol, sizeof Symbol);
    std::string Name;
    uint32_t Zero, Offset;
    std::memcpy(&Zero, Symbol.ShortName, 4);
    std::memcpy(&Offset, Symbol.ShortName + 4, 4);
    if (Zero == 0) {
      if (Strings + Offset >= Bytes.size()) return (Error = Path + ": bad symbol name", false);
      const char* Text = reinterpret_cast<const char*>(Bytes.data() + Strings + Offset);
      Name.assign(Text, strnlen(Text, Bytes.size() - (Strings + Offset)));
    } else {
      Name.assign(Symbol.ShortName, strnlen(Symbol.ShortName, 8));
    }
    if (Symbol.StorageClass == StorageClassExternal) {
      if (Symbol.SectionNumber != 0) {
        Out.Defined.insert(Name);
      } else if (Symbol.Value == 0) {
        Out.Referenced.insert(Name);
      }
    } else if (Symbol.StorageClass == StorageClassWeakExternal) {
      Out.Referenced.insert(Name);
    }
    Index += Symbol.NumberOfAuxSymbols;
  }
  return true;
}

// The link must need nothing from outside the project: every symbol that one of
// its objects refers to is defined by one of them.
TEST_P(BuiltImage, ObjectsLeaveNoSymbolUnresolved) {
  ObjectSymbols All;
  for (const char* Object : ProductObjects) {
    std::string Path = std::string(ImageDirectory) + "/obj-" + GetParam().Arch + "/" + Object;
    std::string Error;
    ASSERT_TRUE(ReadObjectSymbols(Path, GetParam().Machine, All, Error)) << Error;
  }
  ASSERT_FALSE(All.Defined.empty());
  for (const std::string& Name : All.Referenced) {
    EXPECT_TRUE(All.Defined.count(Name)) << Name << " is referred to but defined by no object";
  }
}

INSTANTIATE_TEST_SUITE_P(, BuiltImage, testing::ValuesIn(ImageCases),
                         [](const testing::TestParamInfo<ImageCase>& Info) {
                           return std::string(Info.param.Arch);
                         });

}  // namespace
}  // namespace pe
