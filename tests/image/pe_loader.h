// Reads and checks PE images, and, in a 32-bit host process, loads an IA32
// EFI application and calls its entry point: the headers and sections are laid
// out at their RVAs in fresh memory, the base relocations applied, each section
// given its own protection. Shared by the image checks and by the tests that
// run the built image under the simulated firmware.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/image/pe_format.h"
#include "uefi/system_table.h"

namespace pe {

struct Section {
  std::string Name;
  uint32_t VirtualAddress;
  uint32_t VirtualSize;  // the extent in memory (SizeOfRawData when the header gives 0)
  uint32_t RawOffset;
  uint32_t RawSize;
  uint32_t Characteristics;
};

// The headers of an image, checked against the file and against each other.
struct Image {
  uint16_t Machine;
  uint16_t FileCharacteristics;
  uint16_t Magic;
  uint16_t Subsystem;
  uint16_t DllCharacteristics;
  uint64_t ImageBase;
  uint32_t EntryPoint;
  uint32_t SizeOfImage;
  uint32_t SizeOfHeaders;
  uint32_t SectionAlignment;
  uint32_t FileAlignment;
  uint32_t NumberOfRvaAndSizes;
  DataDirectory Directories[DirectoryCount];  // zero past NumberOfRvaAndSizes
  std::vector<Section> Sections;
};

// The largest image that the loader maps: far beyond any EFI application, and a
// bound on what a corrupted SizeOfImage can ask for.
inline constexpr uint32_t MaximumImageSize = 64u << 20;

bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& Bytes, std::string& Error);

// False, with the reason in Error, for anything that does not hold together:
// the loader relies on every range that this accepted.
bool ParseImage(const uint8_t* File, size_t FileSize, Image& Parsed, std::string& Error);

// Copies the headers and each section's file data to their RVAs; Memory holds
// SizeOfImage bytes, already zero.
void LayOut(const uint8_t* File, const Image& Parsed, uint8_t* Memory);

// Adds Delta to every relocated address of a laid-out image. Only AllowedType
// (and the padding type) is accepted; Count, when given, receives the number of
// addresses relocated. A Delta of 0 only checks the table.
bool Relocate(uint8_t* Memory, const Image& Parsed, uint64_t Delta, unsigned AllowedType,
              std::string& Error, size_t* Count = nullptr);

// The section holding an RVA, or null.
const Section* SectionAt(const Image& Parsed, uint32_t Rva);

#if UINTPTR_MAX == 0xFFFFFFFFu

// The entry point of an IA32 EFI application: cdecl, as the host's own.
using ImageEntryPoint = rt::EFI_STATUS (*)(rt::EFI_HANDLE, rt::EFI_SYSTEM_TABLE*);

// An IA32 image mapped into this process; unmapped when it goes.
class LoadedImage {
 public:
  LoadedImage() = default;
  LoadedImage(const LoadedImage&) = delete;
  LoadedImage& operator=(const LoadedImage&) = delete;
  ~LoadedImage() { Unload(); }

  // Loads a PE32 EFI application for IA32 with no imports; false with the
  // reason in Error, nothing left mapped.
  bool Load(const uint8_t* File, size_t FileSize, std::string& Error);
  void Unload();

  bool Loaded() const { return Base_ != nullptr; }
  uint8_t* Base() const { return Base_; }
  const Image& Headers() const { return Headers_; }
  size_t RelocationCount() const { return RelocationCount_; }
  ImageEntryPoint Entry() const;
  rt::EFI_STATUS Start(rt::EFI_HANDLE ImageHandle, rt::EFI_SYSTEM_TABLE* SystemTable) const {
    return Entry()(ImageHandle, SystemTable);
  }

 private:
  uint8_t* Base_ = nullptr;
  size_t MappedSize_ = 0;
  size_t RelocationCount_ = 0;
  Image Headers_ = {};
};

#endif

}  // namespace pe
