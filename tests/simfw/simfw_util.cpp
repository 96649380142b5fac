// Helpers shared by the simulated firmware and its users.
#include "simfw/simfw.h"

#include <cstdio>

namespace sim {

bool SameGuid(const EFI_GUID& First, const EFI_GUID& Second) {
  return __builtin_memcmp(&First, &Second, sizeof(EFI_GUID)) == 0;
}

std::u16string Widen(std::string_view Text) {
  std::u16string Wide;
  for (char Unit : Text) Wide.push_back(char16_t(static_cast<unsigned char>(Unit)));
  return Wide;
}

std::string Narrow(std::u16string_view Text) {
  std::string Out;
  for (char16_t Unit : Text) Out.push_back(char(Unit & 0xFF));
  return Out;
}

}  // namespace sim
