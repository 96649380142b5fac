#include "libc/include/string.h"

#include "libc/include/errno.h"
#include "print/format.h"

namespace rt {

namespace {

// The texts of the error numbers 0..98, one after another, each with its zero:
// no pointer table, so nothing for the image loader to relocate.
constexpr char ErrorTexts[] =
    "No Error Detected\0"                                // 0
    "Operation not permitted\0"                          // 1 EPERM
    "No such file or directory\0"                        // 2 ENOENT
    "No such process\0"                                  // 3
    "Interrupted system call\0"                          // 4 EINTR
    "Input/output error\0"                               // 5 EIO
    "Device not configured\0"                            // 6
    "Argument list too long\0"                           // 7
    "Exec format error\0"                                // 8
    "Bad file descriptor\0"                              // 9 EBADF
    "No child processes\0"                               // 10
    "Resource deadlock avoided\0"                        // 11
    "Cannot allocate memory\0"                           // 12 ENOMEM
    "Permission denied\0"                                // 13 EACCES
    "Bad address\0"                                      // 14
    "Block device required\0"                            // 15
    "Device busy\0"                                      // 16 EBUSY
    "File exists\0"                                      // 17 EEXIST
    "Cross-device link\0"                                // 18
    "Operation not supported by device\0"                // 19 ENODEV
    "Not a directory\0"                                  // 20
    "Is a directory\0"                                   // 21 EISDIR
    "Invalid argument\0"                                 // 22 EINVAL
    "Too many open files in system\0"                    // 23 ENFILE
    "Too many open files\0"                              // 24 EMFILE
    "Inappropriate ioctl for device\0"                   // 25
    "Text file busy\0"                                   // 26
    "File too large\0"                                   // 27
    "No space left on device\0"                          // 28 ENOSPC
    "Illegal seek\0"                                     // 29
    "Read-only filesystem\0"                             // 30 EROFS
    "Too many links\0"                                   // 31
    "Broken pipe\0"                                      // 32
    "Numerical argument out of domain\0"                 // 33
    "Result too large\0"                                 // 34 ERANGE
    "Resource temporarily unavailable\0"                 // 35 EAGAIN
    "Operation now in progress\0"                        // 36
    "Operation already in progress\0"                    // 37 EALREADY
    "Socket operation on non-socket\0"                   // 38
    "Destination address required\0"                     // 39
    "Message too long\0"                                 // 40
    "Protocol wrong type for socket\0"                   // 41
    "Protocol not available\0"                           // 42
    "Protocol not supported\0"                           // 43
    "Socket type not supported\0"                        // 44
    "Operation not supported\0"                          // 45
    "Protocol family not supported\0"                    // 46
    "Address family not supported by protocol family\0"  // 47
    "Address already in use\0"                           // 48
    "Can't assign requested address\0"                   // 49
    "Network is down\0"                                  // 50
    "Network is unreachable\0"                           // 51
    "Network dropped connection on reset\0"              // 52
    "Software caused connection abort\0"                 // 53
    "Connection reset by peer\0"                         // 54
    "No buffer space available\0"                        // 55
    "Socket is already connected\0"                      // 56
    "Socket is not connected\0"                          // 57
    "Can't send after socket shutdown\0"                 // 58
    "Too many references: can't splice\0"                // 59
    "Operation timed out\0"                              // 60 ETIMEDOUT
    "Connection refused\0"                               // 61
    "Too many levels of symbolic links\0"                // 62
    "File name too long\0"                               // 63 ENAMETOOLONG
    "Host is down\0"                                     // 64
    "No route to host\0"                                 // 65
    "Directory not empty\0"                              // 66
    "Too many processes\0"                               // 67
    "Too many users\0"                                   // 68
    "Disc quota exceeded\0"                              // 69
    "Stale NFS file handle\0"                            // 70
    "Too many levels of remote in path\0"                // 71
    "RPC struct is bad\0"                                // 72
    "RPC version wrong\0"                                // 73
    "RPC prog. not avail\0"                              // 74
    "Program version wrong\0"                            // 75
    "Bad procedure for program\0"                        // 76
    "No locks available\0"                               // 77
    "Function not implemented\0"                         // 78
    "Inappropriate file type or format\0"                // 79 EFTYPE
    "Authentication error\0"                             // 80
    "Need authenticator\0"                               // 81
    "Identifier removed\0"                               // 82
    "No message of desired type\0"                       // 83
    "Value too large to be stored in data type\0"        // 84
    "Illegal byte sequence\0"                            // 85
    "Bad errno 86\0"                                     // 86
    "Operation canceled\0"                               // 87
    "Bad message\0"                                      // 88
    "No message available\0"                             // 89
    "No STREAM resources\0"                              // 90
    "Not a STREAM\0"                                     // 91
    "STREAM ioctl timeout\0"                             // 92
    "Attribute not found\0"                              // 93
    "Programming error\0"                                // 94
    "Multihop attempted\0"                               // 95
    "Link has been severed\0"                            // 96
    "Protocol error\0"                                   // 97 EPROTO
    "Buffer too small to hold result";                   // 98

constexpr unsigned ErrorTextCount = 99;

constexpr unsigned CountTexts() {
  unsigned Count = 0;
  for (char Character : ErrorTexts) Count += Character == 0 ? 1 : 0;
  return Count;
}
static_assert(CountTexts() == ErrorTextCount, "one text for each number 0..98");

// Every text fits, so strerror never meets ERANGE.
constinit char StaticText[256] = {};

}  // namespace

int strerror_r(int ErrNum, char* Buffer, size_t Length) {
  if (unsigned(ErrNum) >= ErrorTextCount) {
    FormatNarrow(Buffer, Length, "Unknown Error: %d.", ErrNum);
    return EINVAL;
  }
  const char* Text = ErrorTexts;
  for (int Skip = ErrNum; Skip > 0; --Skip) {
    while (*Text != 0) ++Text;
    ++Text;
  }
  for (size_t Index = 0; Index < Length; ++Index) {
    Buffer[Index] = Text[Index];
    if (Text[Index] == 0) return 0;
  }
  return ERANGE;
}

char* strerror(int ErrNum) {
  int Result = strerror_r(ErrNum, StaticText, sizeof(StaticText));
  if (Result != 0) errno = Result;
  return StaticText;
}

}  // namespace rt
