// EFI_STATUS codes: one table of value, name and text. Error codes carry the
// word size's top bit, so the same code is 0x8000000E on IA32 and
// 0x800000000000000E on X64 and AArch64. Only the codes that the firmware
// print engine names have a text; the others print as their hexadecimal value
// (print/status_text.h packs the texts for the image).
#pragma once

#include "uefi/types.h"

namespace rt {

inline constexpr EFI_STATUS EFI_ERROR_BIT = EFI_STATUS(1) << (sizeof(EFI_STATUS) * 8 - 1);

constexpr EFI_STATUS EfiErrorCode(UINTN Code) { return EFI_ERROR_BIT | Code; }
constexpr bool EFI_ERROR(EFI_STATUS Status) { return (Status & EFI_ERROR_BIT) != 0; }

// X(name, value, text): text is null for codes without a printed name.
#define RT_EFI_STATUS_TABLE(X)                                               \
  X(EFI_SUCCESS, 0, "Success")                                               \
  X(EFI_WARN_UNKNOWN_GLYPH, 1, "Warning Unknown Glyph")                      \
  X(EFI_WARN_DELETE_FAILURE, 2, "Warning Delete Failure")                    \
  X(EFI_WARN_WRITE_FAILURE, 3, "Warning Write Failure")                      \
  X(EFI_WARN_BUFFER_TOO_SMALL, 4, "Warning Buffer Too Small")                \
  X(EFI_WARN_STALE_DATA, 5, nullptr)                                         \
  X(EFI_WARN_FILE_SYSTEM, 6, nullptr)                                        \
  X(EFI_LOAD_ERROR, EfiErrorCode(1), "Load Error")                           \
  X(EFI_INVALID_PARAMETER, EfiErrorCode(2), "Invalid Parameter")             \
  X(EFI_UNSUPPORTED, EfiErrorCode(3), "Unsupported")                         \
  X(EFI_BAD_BUFFER_SIZE, EfiErrorCode(4), "Bad Buffer Size")                 \
  X(EFI_BUFFER_TOO_SMALL, EfiErrorCode(5), "Buffer Too Small")               \
  X(EFI_NOT_READY, EfiErrorCode(6), "Not Ready")                             \
  X(EFI_DEVICE_ERROR, EfiErrorCode(7), "Device Error")                       \
  X(EFI_WRITE_PROTECTED, EfiErrorCode(8), "Write Protected")                 \
  X(EFI_OUT_OF_RESOURCES, EfiErrorCode(9), "Out of Resources")               \
  X(EFI_VOLUME_CORRUPTED, EfiErrorCode(10), "Volume Corrupt")                \
  X(EFI_VOLUME_FULL, EfiErrorCode(11), "Volume Full")                        \
  X(EFI_NO_MEDIA, EfiErrorCode(12), "No Media")                              \
  X(EFI_MEDIA_CHANGED, EfiErrorCode(13), "Media changed")                    \
  X(EFI_NOT_FOUND, EfiErrorCode(14), "Not Found")                            \
  X(EFI_ACCESS_DENIED, EfiErrorCode(15), "Access Denied")                    \
  X(EFI_NO_RESPONSE, EfiErrorCode(16), "No Response")                        \
  X(EFI_NO_MAPPING, EfiErrorCode(17), "No mapping")                          \
  X(EFI_TIMEOUT, EfiErrorCode(18), "Time out")                               \
  X(EFI_NOT_STARTED, EfiErrorCode(19), "Not started")                        \
  X(EFI_ALREADY_STARTED, EfiErrorCode(20), "Already started")                \
  X(EFI_ABORTED, EfiErrorCode(21), "Aborted")                                \
  X(EFI_ICMP_ERROR, EfiErrorCode(22), "ICMP Error")                          \
  X(EFI_TFTP_ERROR, EfiErrorCode(23), "TFTP Error")                          \
  X(EFI_PROTOCOL_ERROR, EfiErrorCode(24), "Protocol Error")                  \
  X(EFI_INCOMPATIBLE_VERSION, EfiErrorCode(25), nullptr)                     \
  X(EFI_SECURITY_VIOLATION, EfiErrorCode(26), nullptr)                       \
  X(EFI_CRC_ERROR, EfiErrorCode(27), nullptr)                                \
  X(EFI_END_OF_MEDIA, EfiErrorCode(28), nullptr)                             \
  X(EFI_END_OF_FILE, EfiErrorCode(31), nullptr)                              \
  X(EFI_INVALID_LANGUAGE, EfiErrorCode(32), nullptr)                         \
  X(EFI_COMPROMISED_DATA, EfiErrorCode(33), nullptr)

#define RT_DECLARE_STATUS(name, value, text) inline constexpr EFI_STATUS name = (value);
RT_EFI_STATUS_TABLE(RT_DECLARE_STATUS)
#undef RT_DECLARE_STATUS

struct EfiStatusEntry {
  EFI_STATUS Value;
  const char* Name;
  const char* Text;  // null: printed as its hexadecimal value
};

// The whole table; the names are for tools and tests.
#define RT_STATUS_ENTRY(name, value, text) {(value), #name, (text)},
inline constexpr EfiStatusEntry EfiStatusTable[] = {RT_EFI_STATUS_TABLE(RT_STATUS_ENTRY)};
#undef RT_STATUS_ENTRY

}  // namespace rt
