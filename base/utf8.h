// UTF-8 beside the firmware's UTF-16 (base/utf8.cpp): the shell's arguments
// and variables as a C program reads them, and names back.
#pragma once

#include "uefi/types.h"

namespace rt {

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
