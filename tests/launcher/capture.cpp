// What the child sees of the firmware: for the child's run, the firmware's own
// system table holds consoles that record every string before passing it on
// to the firmware's consoles, and a copy of the boot services that passes every
// call on unchanged but notes in the report those that name a shell interface,
// so that the report shows how the child found the legacy environment. The
// table itself is changed, as a legacy shell's console proxy does, because the
// firmware starts an image with its own table: OVMF with the one in the image's
// loaded image protocol, U-Boot with its global one whatever that field holds.
#include "base/base.h"
#include "tests/launcher/launcher.h"

namespace launcher {

namespace {

// This cast is valid only while Protocol is the first member of RecordingConsole: the
// firmware-style callers hold the address of Protocol, and it has to be the address of the whole
// recorder too.
RecordingConsole& Recorder(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This) {
  return *reinterpret_cast<RecordingConsole*>(This);
}
EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Real(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This) {
  return Recorder(This).Real;
}

// Like the other forwarders below, it hands the real console its own pointer as This. Passing the
// recorder's This on would make the firmware's method read its private data from our structure.
EFI_STATUS EFIAPI OutReset(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, BOOLEAN Extended) {
  return Real(This)->Reset(Real(This), Extended);
}
EFI_STATUS EFIAPI OutOutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, CHAR16* String) {
  // The text is stored before the real console is called, so it is kept even when that call fails.
  // The length is in bytes and leaves out the terminator: "AB" adds 4 bytes. A null String is not
  // recorded but still reaches the firmware, whose status the child gets.
  if (String != nullptr) Append(Recorder(This).Text, String, StrLen16(String) * sizeof(CHAR16));
  return Real(This)->OutputString(Real(This), String);
}
EFI_STATUS EFIAPI OutTestString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, CHAR16* String) {
  return Real(This)->TestString(Real(This), String);
}
EFI_STATUS EFIAPI OutQueryMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN Mode, UINTN* Columns,
                               UINTN* Rows) {
  return Real(This)->QueryMode(Real(This), Mode, Columns, Rows);
}
EFI_STATUS EFIAPI OutSetMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN Mode) {
  return Real(This)->SetMode(Real(This), Mode);
}
EFI_STATUS EFIAPI OutSetAttribute(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN Attribute) {
  return Real(This)->SetAttribute(Real(This), Attribute);
}
EFI_STATUS EFIAPI OutClearScreen(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This) {
  return Real(This)->ClearScreen(Real(This));
}
EFI_STATUS EFIAPI OutSetCursorPosition(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, UINTN Column,
                                       UINTN Row) {
  return Real(This)->SetCursorPosition(Real(This), Column, Row);
}
EFI_STATUS EFIAPI OutEnableCursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, BOOLEAN Visible) {
  return Real(This)->EnableCursor(Real(This), Visible);
}

// RealConsole must not be null, since its Mode is read here; BeginChildView checks that. Text is
// left as it is, so whatever was recorded earlier stays in front.
void MakeRecorder(RecordingConsole& Console, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* RealConsole) {
  Console.Real = RealConsole;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL& P = Console.Protocol;
  P.Reset = OutReset;
  P.OutputString = OutOutputString;
  P.TestString = OutTestString;
  P.QueryMode = OutQueryMode;
  P.SetMode = OutSetMode;
  P.SetAttribute = OutSetAttribute;
  P.ClearScreen = OutClearScreen;
  P.SetCursorPosition = OutSetCursorPosition;
  P.EnableCursor = OutEnableCursor;
  P.Mode = RealConsole->Mode;  // one mode record, kept current by the real console
}

// --- boot services ---------------------------------------------------------------

bool SameGuid(const EFI_GUID* First, const EFI_GUID& Second) {
  // A null GUID matches nothing, so the wrappers can test whatever pointer the child passed after
  // the firmware has answered it.
  if (First == nullptr) return false;
  const auto* A = reinterpret_cast<const UINT8*>(First);
  const auto* B = reinterpret_cast<const UINT8*>(&Second);
  for (UINTN Index = 0; Index < sizeof(EFI_GUID); ++Index) {
    if (A[Index] != B[Index]) return false;
  }
  return true;
}

// The shell interfaces whose look-ups the report notes; null for any other.
const CHAR8* ShellInterfaceName(const EFI_GUID* Guid) {
  if (SameGuid(Guid, EFI_SHELL_ENVIRONMENT2_GUID)) return "EFI_SHELL_ENVIRONMENT2";
  if (SameGuid(Guid, EFI_SHELL_INTERFACE_GUID)) return "EFI_SHELL_INTERFACE";
  if (SameGuid(Guid, EFI_SHELL_PROTOCOL_GUID)) return "EFI_SHELL_PROTOCOL";
  if (SameGuid(Guid, EFI_SHELL_PARAMETERS_PROTOCOL_GUID)) return "EFI_SHELL_PARAMETERS_PROTOCOL";
  return nullptr;
}

// Null is tested first, so a State handle that is itself still null cannot claim it and print as
// "image" or "environment".
void AppendHandle(EFI_HANDLE Handle) {
  Buffer& R = State.Report;
  if (Handle == nullptr) {
    AppendText(R, "null");
  } else if (Handle == State.ChildImage) {
    AppendText(R, "image");
  } else if (Handle == State.EnvironmentHandle) {
    AppendText(R, "environment");
  } else if (Handle == State.Image) {
    AppendText(R, "launcher");
  } else {
    AppendText(R, "other");
  }
}

// "call: Member(handle, INTERFACE) = STATUS"
void NoteBootCall(const CHAR8* Member, const EFI_HANDLE* Handle, const CHAR8* Interface,
                  EFI_STATUS Status) {
  // Leaves the line open, because the handle searches add their list after the status; each caller
  // writes the newline.
  Buffer& R = State.Report;
  AppendText(R, "call: ");
  AppendText(R, Member);
  AppendText(R, "(");
  // A null pointer here means that the service takes no handle, and the argument is left out, as
  // in "LocateProtocol(EFI_SHELL_INTERFACE)". A pointer to a null handle is different: it prints
  // "null" as the first argument.
  if (Handle != nullptr) {
    AppendHandle(*Handle);
    AppendText(R, ", ");
  }
  AppendText(R, Interface);
  AppendText(R, ") = ");
  AppendStatus(R, Status);
}

// The table that the wrappers forward to. BeginChildView sets it before the child's copy goes into
// the system table; the wrappers must not go through the system table's BootServices, which would
// lead back to themselves. EndChildView leaves it set.
constinit EFI_BOOT_SERVICES* Firmware = nullptr;

EFI_STATUS EFIAPI NotedOpenProtocol(EFI_HANDLE Handle, const EFI_GUID* Protocol,
                                    VOID** Interface, EFI_HANDLE Agent, EFI_HANDLE Controller,
                                    UINT32 Attributes) {
  // The firmware is called first because the note includes its status. The four single-protocol
  // wrappers share this shape: call, note if the GUID is a shell interface, return the status
  // untouched.
  EFI_STATUS Status =
      Firmware->OpenProtocol(Handle, Protocol, Interface, Agent, Controller, Attributes);
  if (const CHAR8* Name = ShellInterfaceName(Protocol)) {
    NoteBootCall("OpenProtocol", &Handle, Name, Status);
    AppendText(State.Report, "\n");
  }
  return Status;
}

EFI_STATUS EFIAPI NotedCloseProtocol(EFI_HANDLE Handle, const EFI_GUID* Protocol, EFI_HANDLE Agent,
                                     EFI_HANDLE Controller) {
  EFI_STATUS Status = Firmware->CloseProtocol(Handle, Protocol, Agent, Controller);
  if (const CHAR8* Name = ShellInterfaceName(Protocol)) {
    NoteBootCall("CloseProtocol", &Handle, Name, Status);
    AppendText(State.Report, "\n");
  }
  return Status;
}

EFI_STATUS EFIAPI NotedHandleProtocol(EFI_HANDLE Handle, const EFI_GUID* Protocol,
                                      VOID** Interface) {
  EFI_STATUS Status = Firmware->HandleProtocol(Handle, Protocol, Interface);
  if (const CHAR8* Name = ShellInterfaceName(Protocol)) {
    NoteBootCall("HandleProtocol", &Handle, Name, Status);
    AppendText(State.Report, "\n");
  }
  return Status;
}

EFI_STATUS EFIAPI NotedLocateProtocol(const EFI_GUID* Protocol, VOID* Registration,
                                      VOID** Interface) {
  EFI_STATUS Status = Firmware->LocateProtocol(Protocol, Registration, Interface);
  if (const CHAR8* Name = ShellInterfaceName(Protocol)) {
    // No handle is passed to this service, hence the null.
    NoteBootCall("LocateProtocol", nullptr, Name, Status);
    AppendText(State.Report, "\n");
  }
  return Status;
}

// The handles found, as "[environment, other]".
void AppendHandles(const EFI_HANDLE* Handles, UINTN Count) {
  // An empty result still prints, as " []", which tells a successful search without handles from a
  // failed one, where no list appears.
  AppendText(State.Report, " [");
  for (UINTN Index = 0; Index < Count; ++Index) {
    if (Index > 0) AppendText(State.Report, ", ");
    AppendHandle(Handles[Index]);
  }
  AppendText(State.Report, "]");
}

EFI_STATUS EFIAPI NotedLocateHandle(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID* Protocol,
                                    VOID* SearchKey, UINTN* BufferSize, EFI_HANDLE* Buffer) {
  EFI_STATUS Status = Firmware->LocateHandle(SearchType, Protocol, SearchKey, BufferSize, Buffer);
  // Protocol has a meaning only for a ByProtocol search. For the other kinds the child may pass
  // anything, so it is not read.
  const CHAR8* Name = SearchType == ByProtocol ? ShellInterfaceName(Protocol) : nullptr;
  if (Name != nullptr) {
    NoteBootCall("LocateHandle", nullptr, Name, Status);
    // The list is read only on success: with EFI_BUFFER_TOO_SMALL, BufferSize holds the size
    // needed while Buffer was not filled. A child that asks for the size first and then fetches
    // leaves two lines in the report.
    if (!EFI_ERROR(Status) && Buffer != nullptr && BufferSize != nullptr) {
      // BufferSize counts bytes: 16 bytes of 8-byte handles make 2 entries.
      AppendHandles(Buffer, *BufferSize / sizeof(EFI_HANDLE));
    }
    AppendText(State.Report, "\n");
  }
  return Status;
}

EFI_STATUS EFIAPI NotedLocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE SearchType,
                                          const EFI_GUID* Protocol, VOID* SearchKey,
                                          UINTN* NoHandles, EFI_HANDLE** Buffer) {
  EFI_STATUS Status = Firmware->LocateHandleBuffer(SearchType, Protocol, SearchKey, NoHandles,
                                                   Buffer);
  const CHAR8* Name = SearchType == ByProtocol ? ShellInterfaceName(Protocol) : nullptr;
  if (Name != nullptr) {
    NoteBootCall("LocateHandleBuffer", nullptr, Name, Status);
    // Here NoHandles is already a count, and Buffer points to the array that the firmware
    // allocated. The array still belongs to the child, so it is read but not freed.
    if (!EFI_ERROR(Status) && Buffer != nullptr && NoHandles != nullptr) {
      AppendHandles(*Buffer, *NoHandles);
    }
    AppendText(State.Report, "\n");
  }
  return Status;
}

// A copy of a firmware table, at least Minimum bytes long, with the header's
// CRC left to the caller.
VOID* CopyTable(const EFI_TABLE_HEADER* Table, UINTN Minimum) {
  // The larger size serves both cases. With a HeaderSize of 200 and a Minimum of 300, the last 100
  // bytes stay zero, so members that the firmware lacks read as null; with 400 and 300, all 400
  // bytes are copied and the firmware's extra members survive.
  UINTN Size = Table->HeaderSize > Minimum ? Table->HeaderSize : Minimum;
  VOID* Copy = Allocate(Size);
  if (Copy == nullptr) return nullptr;
  ZeroMem(Copy, Size);
  CopyMem(Copy, Table, Table->HeaderSize);
  return Copy;
}

// Must run after the last change to a table, as the checksum covers HeaderSize bytes, entries
// included. The field is zeroed first because UEFI defines the CRC with it as zero; if the
// calculation fails, it stays zero.
void SealTable(EFI_TABLE_HEADER* Table) {
  Table->CRC32 = 0;
  UINT32 Crc = 0;
  if (!EFI_ERROR(State.Boot->CalculateCrc32(Table, Table->HeaderSize, &Crc))) Table->CRC32 = Crc;
}

// The firmware's own entries of its system table while the child's view is in it.
struct SavedEntries {
  // True from BeginChildView's save until EndChildView's restore. It starts false, so ending a
  // view that never began, or ending it twice, changes nothing.
  bool Active;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* StdErr;
  EFI_BOOT_SERVICES* BootServices;
};
constinit SavedEntries Saved = {};

}  // namespace

// Each call needs an EndChildView before the next one. A second call in a row would save the
// recorders as the firmware's entries and make each recorder its own Real, so its output would
// call itself without end. When the copy cannot be allocated it returns false with the system
// table untouched.
bool BeginChildView() {
  Firmware = State.Boot;
  // State.Boot keeps pointing to the firmware's table, so calls that the launcher makes through it
  // are not noted as the child's.
  auto* Boot = static_cast<EFI_BOOT_SERVICES*>(CopyTable(&State.Boot->Hdr, sizeof(EFI_BOOT_SERVICES)));
  if (Boot == nullptr) return false;
  Boot->OpenProtocol = NotedOpenProtocol;
  Boot->CloseProtocol = NotedCloseProtocol;
  Boot->HandleProtocol = NotedHandleProtocol;
  Boot->LocateProtocol = NotedLocateProtocol;
  Boot->LocateHandle = NotedLocateHandle;
  Boot->LocateHandleBuffer = NotedLocateHandleBuffer;
  SealTable(&Boot->Hdr);

  EFI_SYSTEM_TABLE* System = State.System;
  // Saved before the first entry is replaced, null consoles included.
  Saved = {true, System->ConOut, System->StdErr, System->BootServices};
  // A console that the firmware does not have stays null, so the child finds it missing just as it
  // would without the launcher.
  if (System->ConOut != nullptr) {
    MakeRecorder(State.ConOut, System->ConOut);
    System->ConOut = &State.ConOut.Protocol;
  }
  if (System->StdErr != nullptr) {
    MakeRecorder(State.StdErr, System->StdErr);
    System->StdErr = &State.StdErr.Protocol;
  }
  System->BootServices = Boot;
  // The three entries above lie under the system table's own checksum, which has to match again
  // before an image is started with it.
  SealTable(&System->Hdr);
  return true;
}

// Puts back all three entries whatever the child left in them, then renews the checksum. The
// recorded text stays in State for later use.
void EndChildView() {
  if (!Saved.Active) return;
  EFI_SYSTEM_TABLE* System = State.System;
  System->ConOut = Saved.ConOut;
  System->StdErr = Saved.StdErr;
  System->BootServices = Saved.BootServices;
  SealTable(&System->Hdr);
  Saved.Active = false;
}

}  // namespace launcher
