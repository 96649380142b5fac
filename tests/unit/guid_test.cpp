/*
 * Checks that a GUID comparison notices a change in each single byte, even when one operand is
 * misaligned.
 */
#include <gtest/gtest.h>

#include "shell/shell_context.h"

namespace rt {
namespace {

TEST(GuidEqual, ComparesAllSixteenBytesWithoutAlignment) {
  alignas(8) UINT8 Storage[40] = {};
  auto* Copy = reinterpret_cast<EFI_GUID*>(Storage + 3);  // deliberately misaligned
  __builtin_memcpy(Copy, &LegacyEnvironmentSignature, sizeof(EFI_GUID));
  EXPECT_TRUE(GuidEqual(Copy, &LegacyEnvironmentSignature));
  for (int Byte = 0; Byte < 16; ++Byte) {
    Storage[3 + Byte] ^= 0x01;
    EXPECT_FALSE(GuidEqual(Copy, &LegacyEnvironmentSignature)) << "byte " << Byte;
    // Restores the byte, so each pass differs in one byte only.
    Storage[3 + Byte] ^= 0x01;
  }
}

}  // namespace
}  // namespace rt
