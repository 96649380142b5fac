// The descriptor table: 20 slots of the runtime block over the console
// pseudo-files and shell files (libc/descriptors.cpp), the helpers that the
// stream and file-status code share with the descriptor calls, and the name
// helpers of open (libc/open.cpp).
#pragma once

#include "libc/include/fcntl.h"
#include "libc/include/unistd.h"
#include "libc/runtime_block.h"

namespace rt {

// Set by the stream layer for its 'f' mode letter; kept, no effect on the open.
inline constexpr int OpenRegularOnly = 0x4;

// fd, taken as unsigned, is at most 19 and its slot is in use. Sets nothing.
bool descriptor_is_open(int fd);
// Marks the lowest free slot reserved and returns its index; -1 when all are in use.
int reserve_descriptor();
// Frees a slot, whatever it held; its handle is not closed.
VOID release_descriptor(int fd);
// An open descriptor whose handle is one of the console pseudo-files.
bool descriptor_is_console(int fd);
// An open descriptor whose handle another in-use slot also holds.
bool handle_is_shared(int fd);
// Every '/' becomes '\', in place.
VOID convert_separators(CHAR16* name);
// Opens the name for reading and writing and deletes it. 0, or -1 with errno
// and last_efi_status set; ENAMETOOLONG for a name that would not fit the
// runtime block's wide scratch area.
int delete_file_by_name(CHAR16* name);

// The console pseudo-file behind a console descriptor's handle.
inline EFI_FILE_PROTOCOL* descriptor_file(int fd) {
  return static_cast<EFI_FILE_PROTOCOL*>(runtime_block->descriptors[fd].handle);
}

}  // namespace rt
