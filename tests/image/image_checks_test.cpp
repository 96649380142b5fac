// The link of every built image, read from the map and the objects that
// `make images` wrote, and the signed copies that `make sign` makes. What the
// firmware relies on in an image file itself, built or signed, is checked by
// tools/check-image, which the kit ships and runs on every image it links
// (tests/image/check_image_test.py).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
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
};

constexpr ImageCase ImageCases[] = {
    {"ia32", MachineI386},
    {"x64", MachineAmd64},
    {"aa64", MachineArm64},
};

void PrintTo(const ImageCase& Case, std::ostream* Out) { *Out << Case.Arch; }

std::string ImagePath(const ImageCase& Case) {
  return std::string(ImageDirectory) + "/pwd-" + Case.Arch + ".efi";
}

std::string SignedImagePath(const ImageCase& Case) {
  return std::string(SignedImageDirectory) + "/pwd-" + Case.Arch + ".efi";
}

// --- the link ---------------------------------------------------------------

class ImageLink : public testing::TestWithParam<ImageCase> {};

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

// The text of every public C header, one after another.
const std::string& PublicHeaderText() {
  static const std::string Text = [] {
    std::string All;
    for (const char* Name : {"assert.h", "ctype.h", "errno.h", "fcntl.h", "inttypes.h", "limits.h",
                             "locale.h", "signal.h", "stdio.h", "stdlib.h", "string.h", "strings.h",
                             "time.h", "unistd.h", "sys/stat.h", "sys/types.h"}) {
      std::ifstream Stream(std::string(PublicHeaderDirectory) + "/" + Name);
      All.append(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    }
    return All;
  }();
  return Text;
}

// A name that a public C header declares as a function or an object.
bool IsPublicCName(const std::string& Name) {
  const std::string& Text = PublicHeaderText();
  for (size_t At = Text.find(Name); At != std::string::npos; At = Text.find(Name, At + 1)) {
    auto IsWord = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; };
    if (At > 0 && IsWord(Text[At - 1])) continue;
    size_t After = At + Name.size();
    while (After < Text.size() && Text[After] == ' ') ++After;
    if (After < Text.size() && std::strchr("([;", Text[After]) != nullptr) return true;
  }
  return false;
}

// The C names that the image may have: its entry point, what the compiler may
// emit calls to, and the C library's names that the public headers declare.
// IA32 decorates C names with a leading underscore.
bool IsImageCName(const std::string& Name, const ImageCase& Case) {
  std::string Plain = Name;
  if (std::strcmp(Case.Arch, "ia32") == 0) {
    if (Plain.empty() || Plain[0] != '_') return false;
    Plain.erase(0, 1);
  }
  return Plain == "ImageEntry" || Plain == "memset" || Plain == "memcpy" || IsPublicCName(Plain);
}

// The entry of a C program, which the library's C entry (entry/c_main.cpp)
// calls: the link takes that member only when the application defines no
// rt::main, so pwd, which does, leaves it unresolved.
bool IsCProgramEntry(const std::string& Name, const ImageCase& Case) {
  return Name == (std::strcmp(Case.Arch, "ia32") == 0 ? "_main" : "main");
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
TEST_P(ImageLink, LinkMapHoldsOnlyTheProjectsOwnSymbols) {
  // The map names a member of the runtime library "rt:<member>", and the
  // application's own objects by their file names.
  std::set<std::string> ProjectObjects;
  for (const char* Object : RuntimeObjects) ProjectObjects.insert("rt:" + BaseName(Object));
  for (const char* Object : ApplicationObjects) ProjectObjects.insert(BaseName(Object));
  ASSERT_EQ(ProjectObjects.size(), std::size(RuntimeObjects) + std::size(ApplicationObjects))
      << "two objects share a base name, which the map cannot tell apart";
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
    SawEntry = SawEntry || Symbol.Name == "ImageEntry" || Symbol.Name == "_ImageEntry";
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
TEST_P(ImageLink, ObjectsLeaveNoSymbolUnresolved) {
  ObjectSymbols All;
  std::vector<std::string> Paths;
  for (const char* Object : RuntimeObjects) {
    Paths.push_back(std::string(ImageDirectory) + "/obj-" + GetParam().Arch + "/" + Object);
  }
  for (const char* Object : ApplicationObjects) {
    Paths.push_back(std::string(ImageDirectory) + "/obj-pwd-" + GetParam().Arch + "/" + Object);
  }
  for (const std::string& Path : Paths) {
    std::string Error;
    ASSERT_TRUE(ReadObjectSymbols(Path, GetParam().Machine, All, Error)) << Error;
  }
  ASSERT_FALSE(All.Defined.empty());
  for (const std::string& Name : All.Referenced) {
    if (IsCProgramEntry(Name, GetParam())) continue;
    EXPECT_TRUE(All.Defined.count(Name)) << Name << " is referred to but defined by no object";
  }
}

// The copies and fills that the compiler itself calls call nothing: no loop of
// theirs has been turned back into a call of memcpy or memset.
TEST_P(ImageLink, TheMemoryPrimitivesCallNothing) {
  for (const char* Object : {"libc/string/memory_copy.o", "libc/string/memory_search.o"}) {
    ObjectSymbols Symbols;
    std::string Error;
    const std::string Path = std::string(ImageDirectory) + "/obj-" + GetParam().Arch + "/" + Object;
    ASSERT_TRUE(ReadObjectSymbols(Path, GetParam().Machine, Symbols, Error)) << Error;
    EXPECT_FALSE(Symbols.Defined.empty()) << Path;
    for (const std::string& Name : Symbols.Referenced) EXPECT_EQ(Name, "") << Path << " calls " << Name;
  }
}

std::string ArchName(const testing::TestParamInfo<ImageCase>& Info) {
  return std::string(Info.param.Arch);
}

INSTANTIATE_TEST_SUITE_P(, ImageLink, testing::ValuesIn(ImageCases), ArchName);

// --- signing --------------------------------------------------------------------

// Where the fields that signing touches lie in a file.
struct SigningFields {
  size_t TimeStamp;         // of the file header
  size_t EntryPoint;        // AddressOfEntryPoint of the optional header
  size_t CheckSum;          // of the optional header, which the signature leaves out
  size_t CertificateEntry;  // the certificate table's directory entry, likewise
};

SigningFields FindSigningFields(const std::vector<uint8_t>& File, const Image& Parsed) {
  uint32_t NewHeader;
  std::memcpy(&NewHeader, File.data() + DosNewHeaderOffset, 4);
  const size_t Coff = NewHeader + 4;
  const size_t Optional = Coff + sizeof(FileHeader);
  const size_t Directories =
      Optional + (Parsed.Magic == MagicPe32 ? sizeof(OptionalHeader32) : sizeof(OptionalHeader64));
  return {Coff + offsetof(FileHeader, TimeDateStamp),
          Optional + offsetof(OptionalHeader32, AddressOfEntryPoint),
          Optional + offsetof(OptionalHeader32, CheckSum),
          Directories + DirectoryCertificateTable * sizeof(DataDirectory)};
}
static_assert(offsetof(OptionalHeader32, CheckSum) == offsetof(OptionalHeader64, CheckSum));
static_assert(offsetof(OptionalHeader32, AddressOfEntryPoint) ==
              offsetof(OptionalHeader64, AddressOfEntryPoint));

// What sbverify says of a file against the signing certificate: 0 when it verifies.
int Verify(const std::string& Path) {
  std::string Command = std::string("sbverify --cert '") + SigningCertificate + "' '" + Path +
                        "' >/dev/null 2>&1";
  int Status = std::system(Command.c_str());
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

class SignedImage : public testing::TestWithParam<ImageCase> {
 protected:
  void SetUp() override {
    std::string Error;
    ASSERT_TRUE(ReadWholeFile(ImagePath(GetParam()), Built, Error))
        << Error << " (run make images)";
    ASSERT_TRUE(ReadWholeFile(SignedImagePath(GetParam()), Signed, Error))
        << Error << " (the image.signing test makes it)";
    ASSERT_TRUE(ParseImage(Built.data(), Built.size(), BuiltParsed, Error)) << Error;
    ASSERT_TRUE(ParseImage(Signed.data(), Signed.size(), SignedParsed, Error)) << Error;
    Table = SignedParsed.Directories[DirectoryCertificateTable];
  }

  // A copy of the signed image with the byte at Offset changed, in a file of its own.
  std::string WriteChanged(size_t Offset, const char* Tag) {
    std::vector<uint8_t> Copy = Signed;
    if (Offset < Copy.size()) Copy[Offset] ^= 0x01;
    std::string Path = testing::TempDir() + "pwd-" + GetParam().Arch + "-" + Tag + "-" +
                       std::to_string(getpid()) + ".efi";
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Copy.data()), std::streamsize(Copy.size()));
    return Path;
  }

  std::vector<uint8_t> Built, Signed;
  Image BuiltParsed, SignedParsed;
  DataDirectory Table = {};
};

// The optional header must have room for the certificate table's entry, which
// signing fills in; the built image holds no signature yet.
TEST_P(SignedImage, BuiltImageHasASlotForTheCertificateTableAndNoTable) {
  EXPECT_GT(BuiltParsed.NumberOfRvaAndSizes, DirectoryCertificateTable);
  EXPECT_EQ(BuiltParsed.Directories[DirectoryCertificateTable].VirtualAddress, 0u);
  EXPECT_EQ(BuiltParsed.Directories[DirectoryCertificateTable].Size, 0u);
}

// The signature is appended at the next 8-byte boundary after the built image
// and fills the rest of the file: one PKCS#7 signed-data entry of revision 2.0.
TEST_P(SignedImage, CarriesOneAuthenticodeSignatureAfterTheImage) {
  const size_t Start = (Built.size() + CertificateTableAlignment - 1) / CertificateTableAlignment *
                       CertificateTableAlignment;
  ASSERT_EQ(Table.VirtualAddress, Start);
  ASSERT_EQ(uint64_t(Table.VirtualAddress) + Table.Size, Signed.size());
  unsigned Entries = 0;
  for (size_t At = Table.VirtualAddress; At < Signed.size();) {
    SCOPED_TRACE("entry at file offset " + std::to_string(At));
    ASSERT_EQ(At % CertificateTableAlignment, 0u);
    ASSERT_LE(At + sizeof(CertificateEntry), Signed.size());
    CertificateEntry Entry;
    std::memcpy(&Entry, Signed.data() + At, sizeof Entry);
    ASSERT_GT(Entry.Length, sizeof Entry);
    ASSERT_LE(At + Entry.Length, Signed.size());
    EXPECT_EQ(Entry.Revision, CertificateRevision2);
    EXPECT_EQ(Entry.CertificateType, CertificatePkcsSignedData);
    ++Entries;
    At += (Entry.Length + CertificateTableAlignment - 1) / CertificateTableAlignment *
          CertificateTableAlignment;
  }
  EXPECT_EQ(Entries, 1u);
}

// Signing changes nothing that the firmware loads: the built image's bytes stay
// as they were, but the checksum and the table's entry, and only zeros pad the
// gap before the table.
TEST_P(SignedImage, ChangesOnlyTheChecksumAndTheCertificateEntry) {
  ASSERT_LE(Built.size(), Table.VirtualAddress);
  const SigningFields Fields = FindSigningFields(Signed, SignedParsed);
  auto Excluded = [&](size_t Offset) {
    return (Offset >= Fields.CheckSum && Offset < Fields.CheckSum + 4) ||
           (Offset >= Fields.CertificateEntry &&
            Offset < Fields.CertificateEntry + sizeof(DataDirectory));
  };
  size_t Differences = 0;
  for (size_t Offset = 0; Offset < Built.size(); ++Offset) {
    if (Excluded(Offset) || Built[Offset] == Signed[Offset]) continue;
    if (Differences++ == 0) ADD_FAILURE() << "first changed byte at file offset " << Offset;
  }
  EXPECT_EQ(Differences, 0u);
  for (size_t Offset = Built.size(); Offset < Table.VirtualAddress; ++Offset) {
    EXPECT_EQ(Signed[Offset], 0) << "padding at file offset " << Offset;
  }
}

// The signature covers the headers, every section and the signature itself:
// whichever byte changes, the copy no longer verifies, while an unchanged copy
// written the same way does.
TEST_P(SignedImage, VerifiesAndNoLongerDoesWithAnyOneByteChanged) {
  const SigningFields Fields = FindSigningFields(Signed, SignedParsed);
  const Section& First = SignedParsed.Sections.front();
  const Section& Last = SignedParsed.Sections.back();
  struct Change {
    const char* Tag;
    const char* Where;
    size_t Offset;
  };
  const Change Changes[] = {
      {"unchanged", "nowhere", Signed.size()},
      {"time-stamp", "the file header's time stamp", Fields.TimeStamp},
      {"entry", "the entry point", Fields.EntryPoint},
      {"first-section", "the middle of the first section", First.RawOffset + First.RawSize / 2},
      {"last-section", "the last byte of the last section", Last.RawOffset + Last.RawSize - 1},
      {"signature", "the middle of the signature", Table.VirtualAddress + Table.Size / 2},
  };
  for (const Change& Case : Changes) {
    SCOPED_TRACE(std::string("one byte changed in ") + Case.Where);
    std::string Path = WriteChanged(Case.Offset, Case.Tag);
    int Status = Verify(Path);
    std::remove(Path.c_str());
    if (Case.Offset == Signed.size()) {
      EXPECT_EQ(Status, 0) << "sbverify refuses even the unchanged copy";
    } else {
      EXPECT_NE(Status, 0) << "the changed copy still verifies";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, SignedImage, testing::ValuesIn(ImageCases), ArchName);

}  // namespace
}  // namespace pe
