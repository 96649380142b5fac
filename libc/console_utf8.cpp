#include "libc/console_utf8.h"

#include "libc/console_file.h"
#include "libc/errno.h"
#include "libc/runtime_block.h"

namespace rt {
namespace {

// The most bytes that a key (a UCS-2 character) becomes in UTF-8.
constexpr UINTN KeyBytesMost = 3;
// Keys a read takes at most: their UCS-2 and the terminator that the console
// read counts in its size fit the wide scratch area.
constexpr UINTN KeysAtOnce = WideScratchLength - 1;

// The byte count sits in the low byte of an undelivered key, the bytes above it.
UINTN deliver_undelivered(UINT32* undelivered, UINT8* buffer, UINTN room) {
  UINTN count = *undelivered & 0xFF;
  UINTN delivered = count < room ? count : room;
  UINT32 bytes = *undelivered >> 8;
  for (UINTN index = 0; index < delivered; ++index, bytes >>= 8) buffer[index] = UINT8(bytes);
  *undelivered = count == delivered ? 0 : (bytes << 8) | UINT32(count - delivered);
  return delivered;
}

// A key alone of a surrogate half is no character: it reads as U+FFFD.
UINTN key_to_utf8(CHAR16 key, UINT8* buffer, UINTN room, UINT32* undelivered) {
  CHAR8 encoded[KeyBytesMost + 1];
  const UINT32 character = key >= 0xD800 && key <= 0xDFFF ? 0xFFFD : key;
  const UINTN length = static_cast<UINTN>(EncodeUtf8(encoded, character) - encoded);
  const UINTN stored = length < room ? length : room;
  for (UINTN index = 0; index < stored; ++index) buffer[index] = UINT8(encoded[index]);
  UINT32 rest = 0;
  for (UINTN index = length; index > stored; --index) rest = (rest << 8) | UINT8(encoded[index - 1]);
  *undelivered = rest == 0 ? 0 : (rest << 8) | UINT32(length - stored);
  return stored;
}

}  // namespace

constinit console_text_function console_text = NarrowToConsoleText;
constinit console_read_function console_read = nullptr;
constinit name_function utf8_name = nullptr;
constinit name_function locale_name = nullptr;
constinit name_function resolving_name = nullptr;

VOID choose_utf8_text(bool utf8) {
  console_text = utf8 ? descriptor_console_text : NarrowToConsoleText;
  // Taken standard input reads in either locale (libc/standard_input.h).
  if (console_read == nullptr || console_read == descriptor_console_read) {
    console_read = utf8 ? descriptor_console_read : nullptr;
  }
  locale_name = utf8 ? widen_utf8_name : nullptr;
  utf8_name = resolving_name != nullptr ? resolving_name : locale_name;
}

UINTN utf8_to_console_text(Utf8State* unfinished, const CHAR8* source, CHAR16* destination,
                           UINTN count) {
  UINTN consumed = 0;
  UINTN stored = 0;
  while (consumed < count) {
    const UINT8 byte = UINT8(source[consumed]);
    // The text ends there, and with it a character it left unfinished, which
    // is dropped as a close drops it.
    if (byte == 0) {
      *unfinished = 0;
      break;
    }
    const UINT32 character = Utf8Decode(unfinished, byte);
    // A broken sequence is shown, and the byte that broke it is taken anew.
    if (character != Utf8Broken) ++consumed;
    if (character == Utf8Pending) continue;
    if (character > 0xFFFF) {
      destination[stored++] = ConsoleUnprintable;
      continue;
    }
    if (character == '\n') destination[stored++] = u'\r';
    destination[stored++] = CHAR16(character);
  }
  destination[stored] = 0;
  return consumed;
}

EFI_STATUS read_console_utf8(EFI_FILE_PROTOCOL* console, UINT32* undelivered, UINTN* buffer_size,
                             VOID* buffer) {
  // An output console refuses the read itself.
  if (console != &runtime_block->console_files[ConsoleStdinIndex].FileProtocol) {
    return console->Read(console, buffer_size, buffer);
  }
  auto* bytes = static_cast<UINT8*>(buffer);
  const UINTN room = *buffer_size;
  if (room == 0 || *undelivered != 0) {
    *buffer_size = deliver_undelivered(undelivered, bytes, room);
    return EFI_SUCCESS;
  }
  UINTN keys = room / KeyBytesMost == 0 ? 1 : room / KeyBytesMost;
  if (keys > KeysAtOnce) keys = KeysAtOnce;
  CHAR16* scratch = runtime_block->wide_scratch;
  UINTN wide_size = keys * sizeof(CHAR16) + 1;
  const EFI_STATUS status = console->Read(console, &wide_size, scratch);
  // What the console stored before a failure is delivered with the failure,
  // as the console read itself reports it.
  UINTN delivered = 0;
  for (UINTN index = 0; index < wide_size / sizeof(CHAR16); ++index) {
    delivered += key_to_utf8(scratch[index], bytes + delivered, room - delivered, undelivered);
  }
  *buffer_size = delivered;
  return status;
}

int widen_utf8_name(const char* name, CHAR16* destination, UINTN capacity) {
  Utf8State state = 0;
  UINTN used = 0;
  for (;; ++name) {
    if (*name == '\0') {
      if (state != 0) return EINVAL;
      if (used >= capacity) return ENAMETOOLONG;
      destination[used] = 0;
      return 0;
    }
    const UINT32 character = Utf8Decode(&state, UINT8(*name));
    if (character == Utf8Pending) continue;
    if (character > 0xFFFF) return EINVAL;
    if (used + 1 >= capacity) return ENAMETOOLONG;
    destination[used++] = CHAR16(character);
  }
}

}  // namespace rt

namespace rt {

UINTN descriptor_console_text(const CHAR8* source, CHAR16* destination, UINTN count, int fd) {
  return utf8_to_console_text(&runtime_block->descriptors[fd].unfinished_character, source,
                           destination, count);
}

EFI_STATUS descriptor_console_read(EFI_FILE_PROTOCOL* console, UINTN* buffer_size, VOID* buffer,
                                   int fd) {
  return read_console_utf8(console, &runtime_block->descriptors[fd].undelivered_key, buffer_size,
                         buffer);
}

}  // namespace rt
