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

// Opens "stdin:", "stdout:", "stderr:" or a file through the shell; '/' in the
// name is taken as '\'. Permissions are always 0777: a mode after the flags is
// taken and ignored. Returns the lowest free descriptor, or -1 with errno set.
RT_C int open(const char* name, int flags, ...);

}  // namespace rt
