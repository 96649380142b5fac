#include "tests/image/built_image.h"

#include <string>
#include <vector>

#include "tests/image/image_build.h"
#include "tests/image/pe_loader.h"

// The image keeps its stack only 4-byte aligned, and the host callbacks that it
// calls (built with -mstackrealign, which gcc takes to mean "realign when a
// variable needs it") may then place their sanitizer-guarded frames at a 4-byte
// boundary, where AddressSanitizer's 8-byte shadow granules no longer fit them
// and report false overflows. Frames on the sanitizer's own heap-held stacks are
// aligned whatever the thread stack is.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_stack_use_after_return=1"; }
#endif

namespace pe {

testing::AssertionResult RunBuiltIa32Image(sim::Firmware& Fw, rt::EFI_STATUS& Status) {
  const std::string Path = std::string(ImageDirectory) + "/pwd-ia32.efi";
  std::vector<uint8_t> File;
  std::string Error;
  if (!ReadWholeFile(Path, File, Error)) {
    return testing::AssertionFailure() << Error << " (run make images)";
  }
  LoadedImage Image;
  if (!Image.Load(File.data(), File.size(), Error)) {
    return testing::AssertionFailure() << Path << ": " << Error;
  }
  Status = Image.Start(Fw.ImageHandle(), Fw.SystemTable());
  return testing::AssertionSuccess();
}

}  // namespace pe
