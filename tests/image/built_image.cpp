/*
 * Reads an image file, loads it and calls its entry point on the simulated firmware, turning a
 * read or load error into an assertion failure that carries the reason.
 */
#include "tests/image/built_image.h"

#include <string>
#include <vector>

#include "tests/image/image_build.h"
#include "tests/image/pe_loader.h"

namespace pe {

testing::AssertionResult RunBuiltIa32Image(sim::Firmware& Fw, rt::EFI_STATUS& Status,
                                           const char* ImageName) {
  const std::string Path = std::string(ImageDirectory) + "/" + ImageName;
  std::vector<uint8_t> File;
  std::string Error;
  if (!ReadWholeFile(Path, File, Error)) {
    return testing::AssertionFailure() << Error << " (run make images, or make conformance)";
  }
  LoadedImage Image;
  if (!Image.Load(File.data(), File.size(), Error)) {
    return testing::AssertionFailure() << Path << ": " << Error;
  }
  // Written only here, so a failed load leaves the caller's starting value.
  Status = Image.Start(Fw.ImageHandle(), Fw.SystemTable());
  return testing::AssertionSuccess();
}

}  // namespace pe
