// The text of the console descriptors and of names while LC_CTYPE is C.UTF-8:
// the conversions that setlocale puts behind utf8_text (libc/locale/locale.h).
#pragma once

#include "base/utf8.h"
#include "uefi/uefi.h"

namespace rt {

// Converts at most count bytes of UTF-8 program text as NarrowToConsoleText
// does 8-bit text ("\n" becomes "\r\n", a zero byte ends the text and drops a
// character left unfinished), carrying a character split at the end into
// *unfinished for the next call. A maximal ill-formed part of a sequence, and
// a character above U+FFFF, which UCS-2 cannot carry, becomes one
// ConsoleUnprintable: the shade that the "C" locale shows for a byte above
// 0x7F, which every UEFI console has a glyph for. The destination needs room
// for 2 * count + 2 units; a terminator is always stored. Returns the number
// of source bytes consumed.
UINTN utf8_to_console_text(Utf8State* unfinished, const CHAR8* source, CHAR16* destination,
                           UINTN count);

// Standard input's keys as UTF-8 into buffer of *buffer_size bytes (a key of
// U+00E9 gives two bytes), one key for every three bytes of room, one at
// least: a read never waits for more keys than it has room for. The bytes of
// a key beyond the room are kept in *undelivered and are all that the next
// read gives, before any new key, as a terminal keeps what a read did not
// take. A buffer_size of 0 takes no key and gives 0. *buffer_size becomes the
// bytes delivered; the console's status is returned. An output console
// refuses the read itself.
EFI_STATUS read_console_utf8(EFI_FILE_PROTOCOL* console, UINT32* undelivered, UINTN* buffer_size,
                             VOID* buffer);

// Writes the UTF-8 name as UCS-2 into destination of capacity units,
// terminator included. 0, EINVAL for bytes that are no UTF-8 or a character
// above U+FFFF (nothing is stored that the firmware could take for a name),
// or ENAMETOOLONG.
int widen_utf8_name(const char* name, CHAR16* destination, UINTN capacity);

// The three above for the descriptor calls and open, the first two on the
// state that a console descriptor's slot keeps. Their arguments are those of
// NarrowToConsoleText and of the console Read, then the descriptor's.
UINTN descriptor_console_text(const CHAR8* source, CHAR16* destination, UINTN count, int fd);
EFI_STATUS descriptor_console_read(EFI_FILE_PROTOCOL* console, UINTN* buffer_size, VOID* buffer,
                                   int fd);

// Set by setlocale (choose_utf8_text) while LC_CTYPE is C.UTF-8; in the "C"
// locale, where a byte is a character, console_text is NarrowToConsoleText and
// the other two are null. Reached through these pointers, so that an image
// whose program never chooses a locale links none of the conversions.
// console_read is the read of every console descriptor when set (null: the
// console object's own Read); take_standard_input sets it for good
// (libc/standard_input.h), and then setlocale leaves it.
using console_text_function = UINTN (*)(const CHAR8*, CHAR16*, UINTN, int);
using console_read_function = EFI_STATUS (*)(EFI_FILE_PROTOCOL*, UINTN*, VOID*, int);
using name_function = int (*)(const char*, CHAR16*, UINTN);
extern constinit console_text_function console_text;
extern constinit console_read_function console_read;
extern constinit name_function utf8_name;
// The locale's own name widening (null in "C"), and chdir's, which widens as
// the locale does and puts relative names on the program's directory: once
// chdir set it, it is utf8_name in every locale.
extern constinit name_function locale_name;
extern constinit name_function resolving_name;
VOID choose_utf8_text(bool utf8);

}  // namespace rt
