/*
 * Presents the firmware's text consoles as EFI_FILE_PROTOCOL objects, so that keyboard and screen
 * are driven through the function table of a file. ConsoleOpen maps a name to a fixed slot in the
 * runtime block, fills it unless it is already open, and hands out the address of the table inside
 * it; operations that need the slot step back from that address. A non-null Device marks a slot as
 * open, while the signature stays after a close. NarrowToConsoleText prepares 8-bit text in the
 * terminated form that ConsoleWrite needs.
 */
#include "libc/console_file.h"

#include "base/base.h"
#include "base/firmware.h"

namespace rt {

namespace {

// The smallest read buffer that holds one character.
constexpr UINTN ConsoleReadMinimum = sizeof(CHAR16);

// Initialised by position, so the order must be the protocol's. Close, Delete and Flush share one
// signature: a swap among them would still compile.
constexpr EFI_FILE_PROTOCOL ConsoleOperations = {
    EFI_FILE_PROTOCOL_REVISION,
    ConsoleOpen,
    ConsoleClose,
    ConsoleDelete,
    ConsoleRead,
    ConsoleWrite,
    ConsoleGetPosition,
    ConsoleSetPosition,
    ConsoleGetInfo,
    ConsoleSetInfo,
    ConsoleFlush,
};

// The object behind a handle, or null when the handle carries no signature.
ConsoleFile* object_of(EFI_FILE_PROTOCOL* handle) {
  if (handle == nullptr) return nullptr;
  // The handle points at a member, so the object starts offsetof bytes before it. The signature is
  // read from there, which means that the memory around a non-null handle must be readable even if
  // it is no console's.
  auto* object = reinterpret_cast<ConsoleFile*>(reinterpret_cast<UINT8*>(handle) -
                                                offsetof(ConsoleFile, FileProtocol));
  return object->Signature == ConsoleFileSignature ? object : nullptr;
}

BOOLEAN is_standard_input(const ConsoleFile* object) {
  return object == &runtime_block->console_files[ConsoleStdinIndex] ? TRUE : FALSE;
}

// The checks that Read, Write and SetPosition share, in their order; Input
// says which kind of object the operation is for.
EFI_STATUS check_object(EFI_FILE_PROTOCOL* handle, BOOLEAN input, ConsoleFile** object) {
  *object = object_of(handle);
  if (*object == nullptr) return EFI_INVALID_PARAMETER;
  // A closed object keeps its signature, so a handle used after ConsoleClose ends here and not at
  // the check above.
  if ((*object)->Device == nullptr) return EFI_DEVICE_ERROR;
  if (is_standard_input(*object) != input) return EFI_UNSUPPORTED;
  return EFI_SUCCESS;
}

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* output_of(const ConsoleFile* object) {
  return static_cast<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*>(object->Device);
}

// The firmware console behind an object, or null when the system table has none.
VOID* console_device(UINTN index) {
  EFI_SYSTEM_TABLE* table = FirmwareContext.SystemTable;
  if (index == ConsoleStdinIndex) return table->ConIn;
  // Standard error without a console of its own falls through to standard output's.
  if (index == ConsoleStderrIndex && table->StdErr != nullptr) return table->StdErr;
  return table->ConOut;
}

}  // namespace

UINTN console_index_of(const CHAR16* name) {
  UINTN index = 0;
  while (index < ConsoleFileCount && StrCompare16(name, ConsoleNames[index]) != 0) ++index;
  return index;
}

EFI_STATUS EFIAPI ConsoleOpen(EFI_FILE_PROTOCOL*, EFI_FILE_PROTOCOL** NewHandle, CHAR16* FileName,
                              UINT64, UINT64) {
  if (NewHandle == nullptr || FileName == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN index = console_index_of(FileName);
  if (index == ConsoleFileCount) return EFI_NO_MAPPING;

  ConsoleFile* object = &runtime_block->console_files[index];
  // An open object is shared as it stands: its counters and its recorded text mode are not reset.
  if (object->Device != nullptr) {
    *NewHandle = &object->FileProtocol;
    return EFI_SUCCESS;
  }

  // Without a console behind the name the object stays closed: a handle that
  // no operation could use is no open.
  VOID* device = console_device(index);
  if (device == nullptr) return EFI_NOT_FOUND;

  object->Signature = ConsoleFileSignature;
  object->ReadPosition = 0;
  object->WriteCount = 0;
  object->Device = device;
  object->FileProtocol = ConsoleOperations;

  if (index != ConsoleStdinIndex) {
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* output = output_of(object);
    object->ModeNumber = UINT32(output->Mode->Mode);
    UINTN columns = 0;
    UINTN rows = 0;
    if (EFI_ERROR(output->QueryMode(output, object->ModeNumber, &columns, &rows))) {
      // Device had to be set before this point because output_of reads it. Left set, it would make
      // the next open take the early return above and succeed with Columns and Rows never filled
      // in.
      object->Device = nullptr;
      return EFI_INVALID_PARAMETER;
    }
    object->Columns = UINT32(columns);
    object->Rows = UINT32(rows);
  }
  *NewHandle = &object->FileProtocol;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConsoleClose(EFI_FILE_PROTOCOL* This) {
  ConsoleFile* object = object_of(This);
  if (object == nullptr) return EFI_INVALID_PARAMETER;
  // Opens are not counted, so one close closes the object for every holder of the handle. The next
  // ConsoleOpen sets it up again.
  object->Device = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConsoleDelete(EFI_FILE_PROTOCOL*) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI ConsoleRead(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, VOID* Buffer) {
  ConsoleFile* object = nullptr;
  EFI_STATUS status = check_object(This, TRUE, &object);
  if (EFI_ERROR(status)) return status;
  // Below one character there is no room for the key that every read takes.
  if (*BufferSize < ConsoleReadMinimum) {
    *BufferSize = ConsoleReadMinimum;
    return EFI_BUFFER_TOO_SMALL;
  }

  auto* input = static_cast<EFI_SIMPLE_TEXT_INPUT_PROTOCOL*>(object->Device);
  auto* characters = static_cast<CHAR16*>(Buffer);
  // A size of 9 gives 4 characters. A size of 2 gives 0, yet one key still fits, since the loop
  // compares Count with capacity only after storing.
  UINTN capacity = (*BufferSize - 1) / sizeof(CHAR16);
  UINTN Count = 0;
  for (;;) {
    UINTN event_index = 0;
    // ReadKeyStroke does not wait for a key, so the wait on the key event comes first. A failure
    // of either ends the read with that status, and BufferSize still reports the characters stored
    // before it.
    status = FirmwareContext.BootServices->WaitForEvent(1, &input->WaitForKey, &event_index);
    if (status != EFI_SUCCESS) break;
    EFI_INPUT_KEY key = {};
    status = input->ReadKeyStroke(input, &key);
    if (status != EFI_SUCCESS) break;
    // Keys with a scan code (arrows, function keys, Escape) are not stored.
    if (key.ScanCode == SCAN_NULL) characters[Count++] = key.UnicodeChar;
    // A control character ends the read, stored as its last character.
    if (key.UnicodeChar < 0x20) break;
    if (Count >= capacity) break;
  }
  *BufferSize = Count * sizeof(CHAR16);
  return status;
}

EFI_STATUS EFIAPI ConsoleWrite(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, VOID* Buffer) {
  ConsoleFile* object = nullptr;
  EFI_STATUS status = check_object(This, FALSE, &object);
  if (EFI_ERROR(status)) return status;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* output = output_of(object);
  // OutputString takes no length: the terminator alone decides what is shown, and BufferSize
  // serves only for the count below.
  status = output->OutputString(output, static_cast<CHAR16*>(Buffer));
  if (EFI_ERROR(status)) {
    *BufferSize = 0;
    return status;
  }
  // A warning (a character without a glyph) still showed the text.
  object->WriteCount += *BufferSize;
  return status;
}

EFI_STATUS EFIAPI ConsoleGetPosition(EFI_FILE_PROTOCOL* This, UINT64* Position) {
  ConsoleFile* object = object_of(This);
  if (object == nullptr) return EFI_INVALID_PARAMETER;
  // This comes before the Device check, so standard input gives its position even when closed.
  if (is_standard_input(object)) {
    *Position = object->ReadPosition;
    return EFI_SUCCESS;
  }
  if (object->Device == nullptr) return EFI_DEVICE_ERROR;
  // Column 5 in row 2 gives 0x200000005, which ConsoleSetPosition splits again. Going through
  // UINT32 keeps a negative column from spreading its sign bits into the row.
  const SIMPLE_TEXT_OUTPUT_MODE* mode = output_of(object)->Mode;
  *Position = UINT64(UINT32(mode->CursorColumn)) | (UINT64(UINT32(mode->CursorRow)) << 32);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConsoleSetPosition(EFI_FILE_PROTOCOL* This, UINT64 Position) {
  ConsoleFile* object = nullptr;
  EFI_STATUS status = check_object(This, FALSE, &object);
  if (EFI_ERROR(status)) return status;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* output = output_of(object);
  return output->SetCursorPosition(output, UINTN(UINT32(Position)), UINTN(UINT32(Position >> 32)));
}

EFI_STATUS EFIAPI ConsoleGetInfo(EFI_FILE_PROTOCOL* This, const EFI_GUID*, UINTN* BufferSize,
                                 VOID* Buffer) {
  // A null Buffer is refused even from a caller that only wants the size; such a query needs a
  // non-null pointer with a BufferSize that is too small.
  if (object_of(This) == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (*BufferSize < ConsoleFileInfoSize) {
    *BufferSize = ConsoleFileInfoSize;
    return EFI_BUFFER_TOO_SMALL;
  }
  // Built aside and copied, since the caller's buffer need not be aligned.
  EFI_FILE_INFO info;
  ZeroMem(&info, sizeof(info));
  info.Size = ConsoleFileInfoSize;
  info.FileSize = 1;
  info.PhysicalSize = 1;
  CopyMem(Buffer, &info, ConsoleFileInfoSize);
  *BufferSize = ConsoleFileInfoSize;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConsoleSetInfo(EFI_FILE_PROTOCOL*, const EFI_GUID*, UINTN, VOID*) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI ConsoleFlush(EFI_FILE_PROTOCOL*) { return EFI_SUCCESS; }

UINTN NarrowToConsoleText(const CHAR8* Source, CHAR16* Destination, UINTN Count, int) {
  UINTN consumed = 0;
  UINTN stored = 0;
  for (; consumed < Count; ++consumed) {
    UINT8 byte = UINT8(Source[consumed]);
    // The zero byte is not counted as consumed: for "ab", a zero byte and "c" with a Count of 4,
    // the result is 2.
    if (byte == 0) break;
    if (byte >= 0x80) {
      Destination[stored++] = ConsoleUnprintable;
    } else {
      // A line feed alone moves the cursor down without returning it to the first column. This
      // pair is also the worst case for room: two line feeds store four units, and the terminator
      // makes five.
      if (byte == '\n') Destination[stored++] = u'\r';
      Destination[stored++] = CHAR16(byte);
    }
  }
  Destination[stored] = 0;
  return consumed;
}

}  // namespace rt
