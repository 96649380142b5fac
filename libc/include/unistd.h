// libc/descriptors.cpp: the descriptor calls close, read, write, seek and
// duplicate.
#pragma once

#include "uefi/types.h"

namespace rt {

inline constexpr int SEEK_SET = 0;
inline constexpr int SEEK_CUR = 1;
inline constexpr int SEEK_END = 2;

// 0, or -1 with errno set; the slot is freed also when closing fails. A handle
// shared with another descriptor stays open until its last descriptor closes.
int close(int fd);
// The bytes delivered, or -1 with errno set. When the buffer is too small for
// what the object has to deliver, the negative of the size it needs.
INT32 read(int fd, void* buffer, UINT32 count);
// The bytes written, or -1 with errno set. A console write gives count; when
// the console warned that it lacked a glyph for some character, it showed the
// rest and the warning is left in last_efi_status, errno untouched.
INT32 write(int fd, const void* buffer, UINT32 count);
// The new position, or -1 with errno set. A console takes the offset as its
// cursor (column in the low 32 bits, row in the high) whatever whence says.
INT64 lseek(int fd, INT64 offset, int whence);
// Makes fd2 another descriptor of fd's object. A handle that fd2 held is not
// closed: close fd2 first. Returns fd2, or -1 with errno set.
int dup2(int fd, int fd2);

}  // namespace rt
