// The texts that %r prints, packed for the image: each text with its zero, one
// after another in the order of the status table, and before them a key per
// text (the code, with 0x80 for the error bit) and its size, so that a lookup
// steps over the texts before it without reading them. No names and no
// pointers, so the image has nothing here to relocate. The compiler checks that
// every status finds its own text, or none, through the keys.
#pragma once

#include "uefi/status.h"

namespace rt {

constexpr UINTN StatusTextSize(const char* Text) {
  UINTN Size = 1;
  while (*Text++ != 0) ++Size;
  return Size;
}

constexpr UINTN StatusTextCount() {
  UINTN Count = 0;
  for (const EfiStatusEntry& Entry : EfiStatusTable) Count += Entry.Text != nullptr ? 1 : 0;
  return Count;
}

constexpr UINTN StatusTextChars() {
  UINTN Chars = 0;
  for (const EfiStatusEntry& Entry : EfiStatusTable) {
    if (Entry.Text != nullptr) Chars += StatusTextSize(Entry.Text);
  }
  return Chars;
}

constexpr bool HasStatusTextKey(EFI_STATUS Status) { return (Status & ~EFI_ERROR_BIT) < 0x80; }

constexpr UINT8 StatusTextKey(EFI_STATUS Status) {
  return UINT8((Status & ~EFI_ERROR_BIT) | (EFI_ERROR(Status) ? 0x80 : 0));
}

struct StatusTextPool {
  UINT8 Keys[StatusTextCount()];
  UINT8 Sizes[StatusTextCount()];  // of each text, its zero included
  char Texts[StatusTextChars()];
};

constexpr StatusTextPool MakeStatusTextPool() {
  StatusTextPool Pool = {};
  UINTN Key = 0;
  UINTN At = 0;
  for (const EfiStatusEntry& Entry : EfiStatusTable) {
    if (Entry.Text == nullptr) continue;
    Pool.Sizes[Key] = UINT8(StatusTextSize(Entry.Text));
    Pool.Keys[Key++] = StatusTextKey(Entry.Value);
    for (const char* Text = Entry.Text; (Pool.Texts[At++] = *Text) != 0; ++Text) {
    }
  }
  return Pool;
}

constexpr bool EveryStatusTextHasKey() {
  for (const EfiStatusEntry& Entry : EfiStatusTable) {
    if (Entry.Text != nullptr && !HasStatusTextKey(Entry.Value)) return false;
    if (Entry.Text != nullptr && StatusTextSize(Entry.Text) > 0xFF) return false;
  }
  return true;
}
static_assert(EveryStatusTextHasKey(), "status codes with a text fit in a key, texts in a size");

inline constexpr StatusTextPool EfiStatusTexts = MakeStatusTextPool();

// Where the text of a status starts in the pool, or -1 when it has none.
constexpr INTN StatusTextOffset(EFI_STATUS Status) {
  if (!HasStatusTextKey(Status)) return -1;
  const UINT8 Key = StatusTextKey(Status);
  INTN At = 0;
  for (UINTN Index = 0; Index < StatusTextCount(); ++Index) {
    if (EfiStatusTexts.Keys[Index] == Key) return At;
    At += EfiStatusTexts.Sizes[Index];
  }
  return -1;
}

constexpr bool StatusTextIs(INTN At, const char* Text) {
  if (At < 0 || Text == nullptr) return (At < 0) == (Text == nullptr);
  while (*Text != 0 && EfiStatusTexts.Texts[At] == *Text) ++At, ++Text;
  return EfiStatusTexts.Texts[At] == *Text;
}

constexpr bool StatusTextPoolMatchesTable() {
  for (const EfiStatusEntry& Entry : EfiStatusTable) {
    if (!StatusTextIs(StatusTextOffset(Entry.Value), Entry.Text)) return false;
  }
  return StatusTextOffset(EFI_ERROR_BIT | 0x81) < 0 && StatusTextOffset(0x81) < 0;
}
static_assert(StatusTextPoolMatchesTable());

// The printed text of a status, or null when it has none.
inline const char* FindEfiStatusText(EFI_STATUS Status) {
  const INTN At = StatusTextOffset(Status);
  return At < 0 ? nullptr : EfiStatusTexts.Texts + At;
}

}  // namespace rt
