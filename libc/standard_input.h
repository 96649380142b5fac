// Standard input as the shell hands it over (libc/standard_input.cpp): the
// redirection or pipe when there is one, and otherwise the keyboard, a line as
// a person types it. Behind the console read of "stdin:" once a program takes
// it, so that an image whose program never does links none of it.
//
// How the forms are told apart, on the first read:
// - no shell input handle, or one with neither file information nor a
//   position (the UEFI Shell's console): the keyboard (a handle whose
//   information there was no pool for, but which has a position, is taken
//   for a pipe);
// - a handle with a file's information whose first read begins with the
//   byte-order mark FF FE while the file's position moved by fewer bytes than
//   the read delivered: `prog <a file`, each byte of the file widened to a
//   unit; the units become the file's bytes again, in every locale (the shell
//   drops the last unit of its first read, which a seek back recovers);
// - any other handle with a file's information: `prog < file`, the bytes as
//   they are, a byte-order mark included;
// - a handle whose information is an empty record (the shell's pipe,
//   `type f | prog`, `echo x | prog`) that begins with FF FE: the shell's
//   UCS-2 text. The mark is dropped, CR LF becomes LF, a character becomes a
//   byte in the "C" locale ('?' when it is above U+00FF, as wctomb cannot give
//   it either) and UTF-8 under C.UTF-8; a surrogate pair is one character, a
//   lone half U+FFFD. A CR without LF stays a CR. A unit cut in half at the
//   end, like a lone surrogate, reads as U+FFFD ('?' in the "C" locale).
//   `type` ends what it writes with a line end of its own: a line end right
//   after another one at the very end of the pipe is dropped, so that `type f
//   | prog` reads what `prog < f` reads for a file of LF lines. A pipe without
//   the mark is taken as it is.
//
// The keyboard: keys are echoed on the console output (on standard error's
// when the shell redirects standard output, nowhere when both), backspace (BS or DEL)
// takes back the last character (a whole UTF-8 character under C.UTF-8), Enter
// ends the line, delivered with "\n". Ctrl-D or Ctrl-Z at the start of a line
// is the end of input (that read gives 0 bytes; the next read waits for keys
// again, as a terminal does); elsewhere in a line it delivers the line so far
// without a new line. Tab is kept; other control keys and keys with a scan
// code are ignored. A line is at most StandardInputLineBytes bytes, its "\n"
// included: keys beyond are refused until the line is ended or shortened. A line longer than
// a read's buffer is delivered over several reads.
#pragma once

#include "uefi/uefi.h"

namespace rt {

inline constexpr UINTN StandardInputLineBytes = 1020;

// Makes every read of the "stdin:" console object read the shell's standard
// input as above, from a fresh state. The C entry calls it before main; a
// program with its own rt::main calls it to read standard input so.
VOID take_standard_input();

// The console read (console_read) while standard input is taken: the "stdin:"
// object as above, any other console object through its own Read. Buffer_size
// is the room in bytes and becomes the bytes delivered; 0 bytes at the end of
// input. The status of the shell's handle or of the console on a failure.
EFI_STATUS read_standard_input(EFI_FILE_PROTOCOL* console, UINTN* buffer_size, VOID* buffer,
                               int fd);

}  // namespace rt
