// The name of a status code as the firmware declarations' table gives it
// ("EFI_NOT_FOUND"), for the reports and logs of the tests.
#pragma once

#include "uefi/status.h"

namespace rt {

// Null for a status that is not in the table.
constexpr const char* EfiStatusName(EFI_STATUS Status) {
  for (const EfiStatusEntry& Entry : EfiStatusTable) {
    if (Entry.Value == Status) return Entry.Name;
  }
  return nullptr;
}

}  // namespace rt
