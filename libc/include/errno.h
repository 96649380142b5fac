// libc/errno.cpp: the C library's error pair and error numbers (BSD numbering).
#pragma once

#include "uefi/types.h"

namespace rt {

// The error number of the last failure; 0 at load. Set only at the C library's edge.
extern constinit int errno;
// The firmware status behind the last failure; EFI_SUCCESS at load.
extern constinit EFI_STATUS last_efi_status;

inline constexpr int EPERM = 1;
inline constexpr int ENOENT = 2;
inline constexpr int EINTR = 4;
inline constexpr int EIO = 5;
inline constexpr int EBADF = 9;
inline constexpr int ENOMEM = 12;
inline constexpr int EACCES = 13;
inline constexpr int EBUSY = 16;
inline constexpr int EEXIST = 17;
inline constexpr int ENODEV = 19;
inline constexpr int EISDIR = 21;
inline constexpr int EINVAL = 22;
inline constexpr int ENFILE = 23;
inline constexpr int EMFILE = 24;
inline constexpr int ENOSPC = 28;
inline constexpr int EROFS = 30;
inline constexpr int EDOM = 33;
inline constexpr int ERANGE = 34;
inline constexpr int EAGAIN = 35;
inline constexpr int EALREADY = 37;
inline constexpr int ETIMEDOUT = 60;
inline constexpr int ENAMETOOLONG = 63;
inline constexpr int EFTYPE = 79;
inline constexpr int EPROTO = 97;
inline constexpr int EBUFFERTOOSMALL = 98;  // the result buffer is too small

}  // namespace rt
