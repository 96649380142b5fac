// The descriptor calls close, read, write, lseek and dup2 on the descriptor
// table: 20 slots of the runtime block over the console pseudo-files and shell
// files (libc/descriptors.cpp), the helpers that the stream and file-status
// code share with the descriptor calls, and the name helpers of open
// (libc/open.cpp).
#pragma once

#include <stddef.h>

#include "base/c_names.h"
#include "libc/console_utf8.h"
#include "libc/error_pair.h"
#include "libc/errno.h"
#include "libc/open.h"
#include "libc/runtime_block.h"

namespace rt {

// The POSIX types of the descriptor calls: ssize_t as wide as size_t, off_t 64 bits.
using ssize_t = INTN;
using off_t = INT64;

inline constexpr int SEEK_SET = 0;
inline constexpr int SEEK_CUR = 1;
inline constexpr int SEEK_END = 2;

// 0, or -1 with errno set; the slot is freed also when closing fails. A handle
// shared with another descriptor stays open until its last descriptor closes.
RT_C int close(int fd);
// The bytes delivered, or -1 with errno set. When the buffer is too small for
// what the object has to deliver, the negative of the size it needs. A count
// above 0x7FFFFFFF is taken as 0x7FFFFFFF, so that every result is an INT32.
RT_C ssize_t read(int fd, void* buffer, size_t count);
// The bytes written, or -1 with errno set; count as read takes it. A console
// write gives count; when
// the console warned that it lacked a glyph for some character, it showed the
// rest and the warning is left in last_efi_status, errno untouched.
RT_C ssize_t write(int fd, const void* buffer, size_t count);
// The new position, or -1 with errno set. A console takes the offset as its
// cursor (column in the low 32 bits, row in the high) whatever whence says.
RT_C off_t lseek(int fd, off_t offset, int whence);
// Makes fd2 another descriptor of fd's object. A handle that fd2 held is not
// closed: close fd2 first. Returns fd2, or -1 with errno set.
RT_C int dup2(int fd, int fd2);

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
// The program's current directory once chdir set it ("FS0:\\EFI", a root
// "FS0:\\"); null until then, when the shell's is the program's.
extern constinit const CHAR16* program_directory;
// Writes the name into the wide scratch area, for open and the other calls
// that take a name: a byte a character in the "C" locale, UTF-8 under
// C.UTF-8. 0; ENAMETOOLONG when it and its terminator do not fit, EINVAL for a
// name that is no UTF-8 or holds a character above U+FFFF; the scratch is then
// unusable. Inline, as open's own step. After a chdir, utf8_name also puts a
// relative name on the program's directory (libc/unistd/chdir.cpp).
__attribute__((always_inline)) inline int widen_name_into_scratch(const char* name) {
  CHAR16* scratch = runtime_block->wide_scratch;
  if (utf8_name != nullptr) return utf8_name(name, scratch, WideScratchLength);
  for (UINTN index = 0; index < WideScratchLength; ++index) {
    scratch[index] = static_cast<UINT8>(name[index]);
    if (name[index] == '\0') return 0;
  }
  return ENAMETOOLONG;
}
// Every '/' becomes '\', in place.
VOID convert_separators(CHAR16* name);
// A converted name that ends in a separator names a directory: the separators
// go, in place, but a root ("\\", "fs0:\\") keeps its own. TRUE when the name
// had such an ending.
BOOLEAN strip_directory_ending(CHAR16* name);
// 0, or the errno for a converted name that FAT cannot hold as written:
// EINVAL for a control character, one of " * : < > ? | after the mapping's
// name, or a component ending in a dot or a space (FAT would drop them, and
// the firmware would reach another name); ENAMETOOLONG for a component over
// 255 units. Open and every other call that takes a name refuse these before
// any firmware call.
int fat_name_refusal(const CHAR16* name);
// open's step for a name that is no console name and no directory, through
// the shell, in the firmware's open mode. A directory opens for reading only;
// one that the firmware opened for writing is closed again.
error_pair open_shell_file(const CHAR16* name, int flags, UINT64 efi_mode, VOID** handle);
// open's step for O_CREAT in place of open_shell_file once a mode may ask for a
// read-only file (open_created_file); null until then.
using creating_open_step = error_pair(const CHAR16* name, int flags, UINT64 efi_mode, mode_t mode,
                                      VOID** handle);
extern constinit creating_open_step* creating_open;
struct stat;
// What the "stdin:" console object reads once the C entry took standard input
// (libc/standard_input.cpp): null until then, and while it is null every
// console descriptor is a terminal. A redirected standard input (a file or a
// pipe) is no terminal: isatty gives 0, fstat and lseek the calls here, and
// its stream is fully buffered.
struct StandardInputCalls {
  // The console object is standard input, and the shell redirected it.
  bool (*redirected)(EFI_FILE_PROTOCOL* console);
  // lseek of it: a file's position counted in the bytes the program was
  // given; ESPIPE for a pipe.
  off_t (*seek)(off_t offset, int whence);
  // fstat of it: the file's own record, or S_IFIFO for a pipe.
  int (*status)(struct stat* status);
};
extern constinit const StandardInputCalls* standard_input_calls;
// Opens the name for reading and writing and deletes it. 0, or -1 with errno
// and last_efi_status set; ENAMETOOLONG for a name that would not fit the
// runtime block's wide scratch area.
int delete_file_by_name(CHAR16* name);

// The console pseudo-file behind a console descriptor's handle.
inline EFI_FILE_PROTOCOL* descriptor_file(int fd) {
  return static_cast<EFI_FILE_PROTOCOL*>(runtime_block->descriptors[fd].handle);
}

// An open console descriptor that reads a redirected standard input.
inline bool reads_redirected_input(int fd) {
  return standard_input_calls != nullptr && standard_input_calls->redirected(descriptor_file(fd));
}

}  // namespace rt
