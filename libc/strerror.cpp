#include "libc/strerror.h"

#include "libc/error_pair.h"
#include "print/format.h"

namespace rt {

namespace {

// The texts of the error numbers 0..100, one after another, each with its zero.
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
    "Not a directory\0"                                  // 20 ENOTDIR
    "Is a directory\0"                                   // 21 EISDIR
    "Invalid argument\0"                                 // 22 EINVAL
    "Too many open files in system\0"                    // 23 ENFILE
    "Too many open files\0"                              // 24 EMFILE
    "Inappropriate ioctl for device\0"                   // 25
    "Text file busy\0"                                   // 26
    "File too large\0"                                   // 27 EFBIG
    "No space left on device\0"                          // 28 ENOSPC
    "Illegal seek\0"                                     // 29 ESPIPE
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
    "Value too large to be stored in data type\0"        // 84 EOVERFLOW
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
    "Buffer too small to hold result\0"                  // 98
    "State not recoverable\0"                            // 99 ENOTRECOVERABLE
    "Previous owner died";                               // 100 EOWNERDEAD

constexpr unsigned ErrorTextCount = 101;

constexpr unsigned count_texts() {
  unsigned count = 0;
  for (char character : ErrorTexts) count += character == 0 ? 1 : 0;
  return count;
}
static_assert(count_texts() == ErrorTextCount, "one text for each number 0..100");

// The texts packed five bits a character, least significant bits first: a
// code for each lower-case letter and the space, the letter codes after a
// shift code for upper case (the first letter of a text is upper case without
// one), an escape code with the place of one of the few other characters, a
// word code with the number of a word that the texts share, and a zero code
// that ends a text. No code after a shift, an escape or a word code is zero,
// so a text is skipped by looking for the zero. The words follow the texts,
// packed alike, each with its zero; a shift before a word code makes the
// word's first letter upper case. About half the bytes of the plain texts, and
// no pointer to relocate.
constexpr UINT32 EndCode = 0;  // then 1..26: 'a'..'z'
constexpr UINT32 SpaceCode = 27;
constexpr UINT32 ShiftCode = 28;
constexpr UINT32 EscapeCode = 29;
constexpr UINT32 WordCode = 30;
constexpr char OtherCharacters[] = "-'/:.68";  // after EscapeCode, 1 for the first

// The words, first letter in lower case, each after WordCode as its place (1
// for the first). A word stands for its letters wherever they occur, the
// longest first; the list holds those that save the most.
constexpr const char* Words[] = {
    "operation ", "too many ",      "protocol ", "not supported", "connection ", "available",
    "socket ",    "file ",          "not ",      "device",        "directory",   "inappropriate ",
    "too l",      "already ",       "address ",  "message ",      "network ",    "version wrong",
    "error",      "sTREAM ",        "can't ",    "in progress",   "levels of ",  "rPC ",
    "argument ",  "processes",      "resource ", "connected",     "bad ",        "no such ",
    "required"};
constexpr UINT32 WordCount = sizeof(Words) / sizeof(Words[0]);
static_assert(WordCount <= 31, "a word's place is one nonzero code");

constexpr bool is_lower(char character) { return character >= 'a' && character <= 'z'; }
constexpr bool is_upper(char character) { return character >= 'A' && character <= 'Z'; }
constexpr char to_lower(char character) {
  return is_upper(character) ? char(character - 'A' + 'a') : character;
}

constexpr UINTN length_of(const char* text) {
  UINTN length = 0;
  while (text[length] != 0) ++length;
  return length;
}

constexpr bool words_start_lower_case() {
  for (const char* word : Words) {
    if (!is_lower(word[0])) return false;
  }
  return true;
}
static_assert(words_start_lower_case());

constexpr UINT32 other_code(char character) {
  for (UINT32 index = 0; OtherCharacters[index] != 0; ++index) {
    if (OtherCharacters[index] == character) return index + 1;
  }
  return 0;
}

// The place of the longest word that the texts show at index (its first letter
// in either case), or 0.
constexpr UINT32 word_at(UINTN index) {
  UINT32 found = 0;
  UINTN found_length = 0;
  for (UINT32 place = 1; place <= WordCount; ++place) {
    const char* word = Words[place - 1];
    if (to_lower(ErrorTexts[index]) != word[0]) continue;
    const UINTN length = length_of(word);
    if (length <= found_length) continue;
    UINTN matched = 1;
    // A word holds no zero, so it never reaches past the end of a text.
    while (matched < length && ErrorTexts[index + matched] == word[matched]) ++matched;
    if (matched == length) {
      found = place;
      found_length = length;
    }
  }
  return found;
}

// Calls emit with the codes of one character; a text's first letter needs no
// shift.
template <typename emitter>
constexpr void encode_character(char character, bool first, emitter& emit) {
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
}

// Calls emit with each code of the packed texts and then of the words, in
// order.
template <typename emitter>
constexpr void encode_texts(emitter emit) {
  bool first = true;
  for (UINTN index = 0; index < sizeof(ErrorTexts);) {
    const char character = ErrorTexts[index];
    const UINT32 word = word_at(index);
    if (word != 0) {
      if (is_upper(character) && !first) emit(ShiftCode);
      emit(WordCode);
      emit(word);
      index += length_of(Words[word - 1]);
    } else {
      encode_character(character, first, emit);
      ++index;
    }
    first = character == 0;
  }
  for (const char* word : Words) {
    for (UINTN index = 0; index <= length_of(word); ++index) {
      encode_character(word[index], false, emit);
    }
  }
}

constexpr UINTN count_codes() {
  UINTN count = 0;
  encode_texts([&count](UINT32) { ++count; });
  return count;
}

// The codes of the texts alone: where the words begin.
constexpr UINT32 count_text_codes() {
  UINT32 count = 0;
  UINT32 ends = 0;
  encode_texts([&count, &ends](UINT32 code) {
    if (ends < ErrorTextCount) ++count;
    if (code == EndCode) ++ends;
  });
  return count;
}
constexpr UINT32 WordsBit = count_text_codes() * 5;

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
  UINT32 resume;  // where the text goes on after the word being read; 0: in no word
  bool upper;     // for the next letter

  constexpr UINT32 next_code() {
    const UINT32 pair = UINT32(Packed.bytes[bit / 8]) | UINT32(Packed.bytes[bit / 8 + 1]) << 8;
    const UINT32 code = (pair >> (bit % 8)) & 31;
    bit += 5;
    return code;
  }

  constexpr void skip_texts(UINT32 count) {
    for (; count > 0; --count) {
      while (next_code() != EndCode) {
      }
    }
  }

  // Positions the reader at the start of the text of number (0..100).
  constexpr void seek(UINT32 number) {
    bit = 0;
    resume = 0;
    upper = true;
    skip_texts(number);
  }

  // The next character of the text, or 0 at its end (the reader then stands
  // at the start of the next text).
  constexpr char next_character() {
    for (;;) {
      const UINT32 code = next_code();
      if (code == EndCode && resume != 0) {
        bit = resume;
        resume = 0;
        continue;
      }
      if (code == ShiftCode) {
        upper = true;
        continue;
      }
      if (code == WordCode) {
        const UINT32 place = next_code();
        resume = bit;
        bit = WordsBit;
        skip_texts(place - 1);
        continue;
      }
      char character = 0;
      if (code == EndCode) {
        upper = true;
        return 0;
      }
      if (code == SpaceCode) {
        character = ' ';
      } else if (code == EscapeCode) {
        character = OtherCharacters[next_code() - 1];
      } else {
        character = char((upper ? 'A' : 'a') + code - 1);
      }
      upper = false;
      return character;
    }
  }
};

// Every text reads back as it stands above.
constexpr bool texts_read_back() {
  text_reader reader = {};
  reader.seek(0);
  for (char character : ErrorTexts) {
    if (reader.next_character() != character) return false;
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
  text_reader reader = {};
  reader.seek(UINT32(errnum));
  for (size_t index = 0; index < length; ++index) {
    buffer[index] = reader.next_character();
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
