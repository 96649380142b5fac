// EFI_STATUS codes: one table of value, name and text. Error codes carry the
// word size's top bit, so the same code is 0x8000000E on IA32 and
// 0x800000000000000E on X64 and AArch64. Only the codes that the firmware print engine names
// have a text; the others print as their hexadecimal value.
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

// The whole table, names included, for tools and tests.
#define RT_STATUS_ENTRY(name, value, text) {(value), #name, (text)},
inline constexpr EfiStatusEntry EfiStatusTable[] = {RT_EFI_STATUS_TABLE(RT_STATUS_ENTRY)};
#undef RT_STATUS_ENTRY

inline constexpr UINTN EfiStatusTableLength = sizeof(EfiStatusTable) / sizeof(EfiStatusTable[0]);

// The table entry for a status, or null when the status is not in the table.
constexpr const EfiStatusEntry* FindEfiStatus(EFI_STATUS Status) {
  for (const EfiStatusEntry& Entry : EfiStatusTable) {
    if (Entry.Value == Status) return &Entry;
  }
  return nullptr;
}

// The printed texts alone, for an image that prints status texts: each text
// with its zero, one after another in table order, and before them a key per
// text (the code, with 0x80 for the error bit). No names and no pointers, so
// the image has nothing here to relocate.
namespace status_texts {

constexpr UINTN TextSize(const char* Text) {
  UINTN Size = 1;
  while (*Text++ != 0) ++Size;
  return Size;
}

constexpr UINTN Count() {
  UINTN Count = 0;
  for (const EfiStatusEntry& Entry : EfiStatusTable) Count += Entry.Text != nullptr ? 1 : 0;
  return Count;
}

constexpr UINTN Chars() {
  UINTN Chars = 0;
  for (const EfiStatusEntry& Entry : EfiStatusTable) {
    if (Entry.Text != nullptr) Chars += TextSize(Entry.Text);
  }
  return Chars;
}

constexpr bool HasKey(EFI_STATUS Status) { return (Status & ~EFI_ERROR_BIT) < 0x80; }

constexpr UINT8 KeyOf(EFI_STATUS Status) {
  return UINT8((Status & ~EFI_ERROR_BIT) | (EFI_ERROR(Status) ? 0x80 : 0));
}

struct Pool {
  UINT8 Keys[Count()];
  char Texts[Chars()];
};

constexpr Pool MakePool() {
  Pool Made = {};
  UINTN Key = 0;
  UINTN At = 0;
  for (const EfiStatusEntry& Entry : EfiStatusTable) {
    if (Entry.Text == nullptr) continue;
    Made.Keys[Key++] = KeyOf(Entry.Value);
    for (const char* Text = Entry.Text; (Made.Texts[At++] = *Text) != 0; ++Text) {
    }
  }
  return Made;
}

constexpr bool EveryTextHasKey() {
  for (const EfiStatusEntry& Entry : EfiStatusTable) {
    if (Entry.Text != nullptr && !HasKey(Entry.Value)) return false;
  }
  return true;
}
static_assert(EveryTextHasKey(), "status codes with a text fit in a key");

}  // namespace status_texts

inline constexpr status_texts::Pool EfiStatusTexts = status_texts::MakePool();

namespace status_texts {

// Where the text of a status starts in the pool, or -1 when it has none.
constexpr INTN FindOffset(EFI_STATUS Status) {
  if (!HasKey(Status)) return -1;
  const UINT8 Key = KeyOf(Status);
  const char* Text = EfiStatusTexts.Texts;
  for (UINT8 Each : EfiStatusTexts.Keys) {
    if (Each == Key) return Text - EfiStatusTexts.Texts;
    while (*Text++ != 0) {
    }
  }
  return -1;
}

constexpr bool SameText(INTN At, const char* Text) {
  if (At < 0 || Text == nullptr) return (At < 0) == (Text == nullptr);
  while (*Text != 0 && EfiStatusTexts.Texts[At] == *Text) ++At, ++Text;
  return EfiStatusTexts.Texts[At] == *Text;
}

// Every status finds its own text, or none, through the keys.
constexpr bool PoolMatchesTable() {
  for (const EfiStatusEntry& Entry : EfiStatusTable) {
    if (!SameText(FindOffset(Entry.Value), Entry.Text)) return false;
  }
  return FindOffset(EFI_ERROR_BIT | 0x81) < 0 && FindOffset(0x81) < 0;
}
static_assert(PoolMatchesTable());

}  // namespace status_texts

// The printed text of a status, or null when it has none.
inline const char* FindEfiStatusText(EFI_STATUS Status) {
  const INTN At = status_texts::FindOffset(Status);
  return At < 0 ? nullptr : EfiStatusTexts.Texts + At;
}

}  // namespace rt
