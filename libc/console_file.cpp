#include "libc/console_file.h"

#include "base/base.h"
#include "entry/firmware.h"

namespace rt {

namespace {

// The smallest read buffer that holds one character.
constexpr UINTN ConsoleReadMinimum = sizeof(CHAR16);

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
ConsoleFile* ObjectOf(EFI_FILE_PROTOCOL* Handle) {
  if (Handle == nullptr) return nullptr;
  auto* Object = reinterpret_cast<ConsoleFile*>(reinterpret_cast<UINT8*>(Handle) -
                                                offsetof(ConsoleFile, FileProtocol));
  return Object->Signature == ConsoleFileSignature ? Object : nullptr;
}

BOOLEAN IsStandardInput(const ConsoleFile* Object) {
  return Object == &runtime_block->console_files[ConsoleStdinIndex] ? TRUE : FALSE;
}

// The checks that Read, Write and SetPosition share, in their order; Input
// says which kind of object the operation is for.
EFI_STATUS CheckObject(EFI_FILE_PROTOCOL* Handle, BOOLEAN Input, ConsoleFile** Object) {
  *Object = ObjectOf(Handle);
  if (*Object == nullptr) return EFI_INVALID_PARAMETER;
  if ((*Object)->Device == nullptr) return EFI_DEVICE_ERROR;
  if (IsStandardInput(*Object) != Input) return EFI_UNSUPPORTED;
  return EFI_SUCCESS;
}

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* OutputOf(const ConsoleFile* Object) {
  return static_cast<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*>(Object->Device);
}

// The firmware console behind an object, or null when the system table has none.
VOID* ConsoleDevice(UINTN Index) {
  EFI_SYSTEM_TABLE* SystemTable = FirmwareContext.SystemTable;
  if (Index == ConsoleStdinIndex) return SystemTable->ConIn;
  if (Index == ConsoleStderrIndex && SystemTable->StdErr != nullptr) return SystemTable->StdErr;
  return SystemTable->ConOut;
}

}  // namespace

EFI_STATUS EFIAPI ConsoleOpen(EFI_FILE_PROTOCOL*, EFI_FILE_PROTOCOL** NewHandle, CHAR16* FileName,
                              UINT64, UINT64) {
  if (NewHandle == nullptr || FileName == nullptr) return EFI_INVALID_PARAMETER;
  UINTN Index = 0;
  while (Index < ConsoleFileCount && StrCompare16(FileName, ConsoleNames[Index]) != 0) ++Index;
  if (Index == ConsoleFileCount) return EFI_NO_MAPPING;

  ConsoleFile* Object = &runtime_block->console_files[Index];
  if (Object->Device != nullptr) {
    *NewHandle = &Object->FileProtocol;
    return EFI_SUCCESS;
  }

  // Without a console behind the name the object stays closed: a handle that
  // no operation could use is no open.
  VOID* Device = ConsoleDevice(Index);
  if (Device == nullptr) return EFI_NOT_FOUND;

  Object->Signature = ConsoleFileSignature;
  Object->ReadPosition = 0;
  Object->WriteCount = 0;
  Object->Device = Device;
  Object->FileProtocol = ConsoleOperations;

  if (Index != ConsoleStdinIndex) {
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Output = OutputOf(Object);
    Object->ModeNumber = UINT32(Output->Mode->Mode);
    UINTN Columns = 0;
    UINTN Rows = 0;
    if (EFI_ERROR(Output->QueryMode(Output, Object->ModeNumber, &Columns, &Rows))) {
      Object->Device = nullptr;
      return EFI_INVALID_PARAMETER;
    }
    Object->Columns = UINT32(Columns);
    Object->Rows = UINT32(Rows);
  }
  *NewHandle = &Object->FileProtocol;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConsoleClose(EFI_FILE_PROTOCOL* This) {
  ConsoleFile* Object = ObjectOf(This);
  if (Object == nullptr) return EFI_INVALID_PARAMETER;
  Object->Device = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConsoleDelete(EFI_FILE_PROTOCOL*) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI ConsoleRead(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, VOID* Buffer) {
  ConsoleFile* Object = nullptr;
  EFI_STATUS Status = CheckObject(This, TRUE, &Object);
  if (EFI_ERROR(Status)) return Status;
  // Below one character there is no room for the key that every read takes.
  if (*BufferSize < ConsoleReadMinimum) {
    *BufferSize = ConsoleReadMinimum;
    return EFI_BUFFER_TOO_SMALL;
  }

  auto* Input = static_cast<EFI_SIMPLE_TEXT_INPUT_PROTOCOL*>(Object->Device);
  auto* Characters = static_cast<CHAR16*>(Buffer);
  UINTN Capacity = (*BufferSize - 1) / sizeof(CHAR16);
  UINTN Count = 0;
  for (;;) {
    UINTN EventIndex = 0;
    Status = FirmwareContext.BootServices->WaitForEvent(1, &Input->WaitForKey, &EventIndex);
    if (Status != EFI_SUCCESS) break;
    EFI_INPUT_KEY Key = {};
    Status = Input->ReadKeyStroke(Input, &Key);
    if (Status != EFI_SUCCESS) break;
    // Keys with a scan code (arrows, function keys, Escape) are not stored.
    if (Key.ScanCode == SCAN_NULL) Characters[Count++] = Key.UnicodeChar;
    // A control character ends the read, stored as its last character.
    if (Key.UnicodeChar < 0x20) break;
    if (Count >= Capacity) break;
  }
  *BufferSize = Count * sizeof(CHAR16);
  return Status;
}

EFI_STATUS EFIAPI ConsoleWrite(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, VOID* Buffer) {
  ConsoleFile* Object = nullptr;
  EFI_STATUS Status = CheckObject(This, FALSE, &Object);
  if (EFI_ERROR(Status)) return Status;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Output = OutputOf(Object);
  Status = Output->OutputString(Output, static_cast<CHAR16*>(Buffer));
  if (EFI_ERROR(Status)) {
    *BufferSize = 0;
    return Status;
  }
  // A warning (a character without a glyph) still showed the text.
  Object->WriteCount += *BufferSize;
  return Status;
}

EFI_STATUS EFIAPI ConsoleGetPosition(EFI_FILE_PROTOCOL* This, UINT64* Position) {
  ConsoleFile* Object = ObjectOf(This);
  if (Object == nullptr) return EFI_INVALID_PARAMETER;
  if (IsStandardInput(Object)) {
    *Position = Object->ReadPosition;
    return EFI_SUCCESS;
  }
  if (Object->Device == nullptr) return EFI_DEVICE_ERROR;
  const SIMPLE_TEXT_OUTPUT_MODE* Mode = OutputOf(Object)->Mode;
  *Position = UINT64(UINT32(Mode->CursorColumn)) | (UINT64(UINT32(Mode->CursorRow)) << 32);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConsoleSetPosition(EFI_FILE_PROTOCOL* This, UINT64 Position) {
  ConsoleFile* Object = nullptr;
  EFI_STATUS Status = CheckObject(This, FALSE, &Object);
  if (EFI_ERROR(Status)) return Status;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Output = OutputOf(Object);
  return Output->SetCursorPosition(Output, UINTN(UINT32(Position)), UINTN(UINT32(Position >> 32)));
}

EFI_STATUS EFIAPI ConsoleGetInfo(EFI_FILE_PROTOCOL* This, const EFI_GUID*, UINTN* BufferSize,
                                 VOID* Buffer) {
  if (ObjectOf(This) == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (*BufferSize < ConsoleFileInfoSize) {
    *BufferSize = ConsoleFileInfoSize;
    return EFI_BUFFER_TOO_SMALL;
  }
  // Built aside and copied, since the caller's buffer need not be aligned.
  EFI_FILE_INFO Info;
  ZeroMem(&Info, sizeof(Info));
  Info.Size = ConsoleFileInfoSize;
  Info.FileSize = 1;
  Info.PhysicalSize = 1;
  CopyMem(Buffer, &Info, ConsoleFileInfoSize);
  *BufferSize = ConsoleFileInfoSize;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConsoleSetInfo(EFI_FILE_PROTOCOL*, const EFI_GUID*, UINTN, VOID*) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI ConsoleFlush(EFI_FILE_PROTOCOL*) { return EFI_SUCCESS; }

UINTN NarrowToConsoleText(const CHAR8* Source, CHAR16* Destination, UINTN Count) {
  UINTN Consumed = 0;
  UINTN Stored = 0;
  for (; Consumed < Count; ++Consumed) {
    UINT8 Byte = UINT8(Source[Consumed]);
    if (Byte == 0) break;
    if (Byte >= 0x80) {
      Destination[Stored++] = ConsoleUnprintable;
    } else {
      if (Byte == '\n') Destination[Stored++] = u'\r';
      Destination[Stored++] = CHAR16(Byte);
    }
  }
  Destination[Stored] = 0;
  return Consumed;
}

}  // namespace rt
