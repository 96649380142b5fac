// libc/open.cpp: opening files and console devices by name.
#pragma once

#include "base/c_names.h"
#include "uefi/types.h"

namespace rt {

// The access mode is the low two bits.
inline constexpr int O_ACCMODE = 0x3;
inline constexpr int O_RDONLY = 0x0;
inline constexpr int O_WRONLY = 0x1;
inline constexpr int O_RDWR = 0x2;
// Kept in the descriptor only; appending is done by the stream's seek.
inline constexpr int O_APPEND = 0x8;
inline constexpr int O_CREAT = 0x200;
// Create mode; an existing file is deleted first.
inline constexpr int O_TRUNC = 0x400;
// With O_CREAT, refuse an existing file.
inline constexpr int O_EXCL = 0x800;

// The permission bits of <sys/stat.h>, as wide as there.
using mode_t = UINT32;

// Opens "stdin:", "stdout:", "stderr:" or a file through the shell; '/' in the
// name is taken as '\'. With O_CREAT a mode follows the flags: a file that the
// open creates is read-only when the mode without the umask lacks S_IWUSR
// (FAT keeps no other permission), the descriptor still writable as asked. An
// existing file keeps its attribute. Returns the lowest free descriptor, or -1
// with errno set.
RT_C int open(const char* name, int flags, ...);
// open(name, O_WRONLY | O_CREAT | O_TRUNC, mode).
RT_C int creat(const char* name, mode_t mode);
// open with the mode as an argument, for the library's own callers: the mode
// applies only once a program called open with O_CREAT or umask (creating_open),
// so that 0666 and the mask of 022, which always keep S_IWUSR, cost nothing.
int open_file(const char* name, int flags, mode_t mode);

}  // namespace rt
