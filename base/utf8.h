// UTF-8 beside the firmware's UTF-16 (base/utf8.cpp): the shell's arguments
// and variables as a C program reads them, and names back; the decoding of
// one character a byte at a time, for text that arrives in pieces.
#pragma once

#include "uefi/types.h"

namespace rt {

// A character's decoding in progress: the bits gathered so far above two bits
// that count the bytes still to come. 0 between characters.
using Utf8State = UINT32;

// What Utf8Decode gives besides a character.
inline constexpr UINT32 Utf8Pending = 0xFFFFFFFF;  // Byte taken, the character goes on
inline constexpr UINT32 Utf8Invalid = 0x110000;    // Byte begins no character; taken
inline constexpr UINT32 Utf8Broken = 0x110001;     // the pending bytes are no character; Byte not taken

// Takes Byte into the character that State holds. The shortest form only; no
// surrogate and nothing above U+10FFFF. After Utf8Broken the state is 0 and
// Byte is to be given again.
UINT32 Utf8Decode(Utf8State* State, UINT8 Byte);
// Writes Character (at most U+10FFFF, no surrogate) as 1 to 4 bytes of UTF-8;
// returns the byte after them.
CHAR8* EncodeUtf8(CHAR8* Destination, UINT32 Character);

// The bytes that NarrowToUtf8 writes for String, its terminator included. A
// surrogate pair is one character of four bytes; a surrogate without its
// partner stands for U+FFFD, three bytes.
UINTN Utf8SizeOf16(const CHAR16* String);
// Writes String as UTF-8, terminator included, into Destination, which holds
// Utf8SizeOf16(String) bytes. Returns the byte after the terminator.
CHAR8* NarrowToUtf8(CHAR8* Destination, const CHAR16* String);
// Writes the UTF-8 text String as UTF-16, terminator included, into
// Destination of Capacity units. FALSE (Destination then unusable) for bytes
// that are not UTF-8 (overlong forms, surrogates and values above U+10FFFF
// included) or text that does not fit.
BOOLEAN WidenFromUtf8(CHAR16* Destination, UINTN Capacity, const CHAR8* String);

}  // namespace rt
