#include "libc/include/string.h"

#include "libc/error_pair.h"
#include "print/format.h"

namespace rt {

namespace {

// The texts of the error numbers 0..98, one after another, each with its zero.
// Only the compiler reads them: the image holds them packed (below).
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

constexpr unsigned count_texts() {
  unsigned count = 0;
  for (char character : ErrorTexts) count += character == 0 ? 1 : 0;
  return count;
}
static_assert(count_texts() == ErrorTextCount, "one text for each number 0..98");

// The texts packed five bits a character, least significant bits first: a
// code for each lower-case letter and the space, the letter codes after a
// shift code for upper case (the first letter of a text is upper case without
// one), an escape code with the place of one of the few other characters, and
// a zero code that ends a text. No code after a shift or an escape is zero, so
// a text is skipped by looking for the zero. About two thirds of the bytes of
// the plain texts, and no pointer to relocate.
constexpr UINT32 EndCode = 0;  // then 1..26: 'a'..'z'
constexpr UINT32 SpaceCode = 27;
constexpr UINT32 ShiftCode = 28;
constexpr UINT32 EscapeCode = 29;
constexpr char OtherCharacters[] = "-'/:.68";  // after EscapeCode, 1 for the first

constexpr bool is_lower(char character) { return character >= 'a' && character <= 'z'; }
constexpr bool is_upper(char character) { return character >= 'A' && character <= 'Z'; }

constexpr UINT32 other_code(char character) {
  for (UINT32 index = 0; OtherCharacters[index] != 0; ++index) {
    if (OtherCharacters[index] == character) return index + 1;
  }
  return 0;
}

// Calls emit with each code of the packed texts, in order.
template <typename emitter>
constexpr void encode_texts(emitter emit) {
  bool first = true;
  for (UINTN index = 0; index < sizeof(ErrorTexts); ++index) {
    const char character = ErrorTexts[index];
    if (character == 0) {
      emit(EndCode);
    } else if (character == ' ') {
      emit(SpaceCode);
    } else if (is_lower(character)) {
      emit(UINT32(character - 'a' + 1));
    } else if (is_upper(character)) {
      if (!first) emit(ShiftCode);
      emit(UINT32(character - 'A' + 1));
    } else {
      emit(EscapeCode);
      emit(other_code(character));
    }
    first = character == 0;
  }
}

constexpr UINTN count_codes() {
  UINTN count = 0;
  encode_texts([&count](UINT32) { ++count; });
  return count;
}

constexpr bool every_character_has_a_code() {
  bool first = true;
  for (char character : ErrorTexts) {
    if (first && character != 0 && !is_upper(character)) return false;
    if (character != 0 && character != ' ' && !is_lower(character) && !is_upper(character) &&
        other_code(character) == 0) {
      return false;
    }
    first = character == 0;
  }
  return true;
}
static_assert(every_character_has_a_code(), "texts start upper case; other characters are listed");

// One byte more than the codes need, so that a code is always read from two bytes.
struct packed_texts {
  UINT8 bytes[(count_codes() * 5 + 7) / 8 + 1];
};

constexpr packed_texts pack_texts() {
  packed_texts Packed = {};
  UINTN bit = 0;
  encode_texts([&Packed, &bit](UINT32 code) {
    Packed.bytes[bit / 8] = UINT8(Packed.bytes[bit / 8] | (code << (bit % 8)));
    Packed.bytes[bit / 8 + 1] = UINT8(Packed.bytes[bit / 8 + 1] | (code >> (8 - bit % 8)));
    bit += 5;
  });
  return Packed;
}

constexpr packed_texts Packed = pack_texts();

// Reads the texts back, code by code.
struct text_reader {
  UINT32 bit;

  constexpr UINT32 next_code() {
    const UINT32 pair = UINT32(Packed.bytes[bit / 8]) | UINT32(Packed.bytes[bit / 8 + 1]) << 8;
    const UINT32 code = (pair >> (bit % 8)) & 31;
    bit += 5;
    return code;
  }

  // Positions the reader at the start of the text of number (0..98).
  constexpr void seek(UINT32 number) {
    bit = 0;
    for (; number > 0; --number) {
      while (next_code() != EndCode) {
      }
    }
  }

  // The next character; upper for the first of a text.
  constexpr char next_character(bool upper) {
    UINT32 code = next_code();
    if (code == EndCode) return 0;
    if (code == SpaceCode) return ' ';
    if (code == EscapeCode) return OtherCharacters[next_code() - 1];
    if (code == ShiftCode) {
      upper = true;
      code = next_code();
    }
    return char((upper ? 'A' : 'a') + code - 1);
  }
};

// Every text reads back as it stands above.
constexpr bool texts_read_back() {
  text_reader reader = {0};
  for (UINTN index = 0; index < sizeof(ErrorTexts); ++index) {
    const bool first = index == 0 || ErrorTexts[index - 1] == 0;
    if (reader.next_character(first) != ErrorTexts[index]) return false;
  }
  return true;
}
static_assert(texts_read_back());

// Every text fits, so strerror never meets ERANGE.
constinit char static_text[256] = {};

}  // namespace

int strerror_r(int errnum, char* buffer, size_t length) {
  if (unsigned(errnum) >= ErrorTextCount) {
    FormatNarrow(buffer, length, "Unknown Error: %d.", errnum);
    return EINVAL;
  }
  text_reader reader = {0};
  reader.seek(UINT32(errnum));
  for (size_t index = 0; index < length; ++index) {
    buffer[index] = reader.next_character(index == 0);
    if (buffer[index] == 0) return 0;
  }
  return ERANGE;
}

char* strerror(int errnum) {
  const int result = strerror_r(errnum, static_text, sizeof(static_text));
  if (result != 0) (void)fail_with_errno(result);
  return static_text;
}

}  // namespace rt
