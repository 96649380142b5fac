// The enrolment application: an EFI application of the test tree that writes
// Secure Boot variables from authenticated payloads (EFI_VARIABLE_AUTHENTICATION_2
// followed by the signature list, as efitools' sign-efi-sig-list makes them) and
// reports the firmware's Secure Boot state before and after. Started from the
// UEFI Shell on a machine in setup mode:
//
//   enrol.efi db=\keys\db.auth KEK=\keys\KEK.auth PK=\keys\PK.auth
//
// Each argument NAME=PATH writes variable NAME (db and dbx in the image security
// database, PK and KEK among the global variables) from the file PATH on the
// volume that the application was loaded from, in the order given, so that the
// platform key can come last and end setup mode. It prints, one line each:
//
//   before: SetupMode=1 SecureBoot=0
//   db: EFI_SUCCESS
//   ...
//   after: SetupMode=0 SecureBoot=1
//
// A variable that cannot be read shows its status in place of the value. The
// application ends with EFI_SUCCESS when every write succeeded, else with the
// first failure; EFI_INVALID_PARAMETER for an argument it cannot use and
// EFI_UNSUPPORTED without the shell's parameters.
#include "base/base.h"
#include "tests/status_names.h"
#include "uefi/uefi.h"

namespace {

using namespace rt;

struct Context {
  EFI_SYSTEM_TABLE* System;
  EFI_FILE_PROTOCOL* Root;
};

// --- output ----------------------------------------------------------------------

// One console line, built up and cut (never overrun) at its room; the line
// break and the terminator always fit after it.
struct Line {
  static constexpr UINTN Room = 200;
  CHAR16 Text[Room + 3];
  UINTN Length;
};

void Add(Line& Into, const CHAR8* Text) {
  for (; *Text != 0 && Into.Length < Line::Room; ++Text) {
    Into.Text[Into.Length++] = CHAR16(UINT8(*Text));
  }
}

void Add(Line& Into, const CHAR16* Text, UINTN Count) {
  for (UINTN Index = 0; Index < Count && Into.Length < Line::Room; ++Index) {
    Into.Text[Into.Length++] = Text[Index];
  }
}

void AddHex(Line& Into, UINT64 Value) {
  CHAR8 Digits[19] = {'0', 'x'};
  UINTN Count = 0;
  for (UINT64 Rest = Value; Count == 0 || Rest != 0; Rest >>= 4) ++Count;
  for (UINTN Index = 0; Index < Count; ++Index) {
    UINTN Nibble = UINTN(Value >> (4 * (Count - 1 - Index))) & 0xF;
    Digits[2 + Index] = CHAR8(Nibble < 10 ? '0' + Nibble : 'A' + Nibble - 10);
  }
  Add(Into, Digits);
}

void AddStatus(Line& Into, EFI_STATUS Status) {
  if (const char* Name = EfiStatusName(Status)) {
    Add(Into, Name);
  } else {
    AddHex(Into, Status);
  }
}

void Show(const Context& Run, Line& Shown) {
  Shown.Text[Shown.Length++] = u'\r';
  Shown.Text[Shown.Length++] = u'\n';
  Shown.Text[Shown.Length] = 0;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console = Run.System->ConOut;
  (void)Console->OutputString(Console, Shown.Text);
}

// --- the variables ---------------------------------------------------------------

// "SetupMode=1": the one-byte value, or the status that reading it gave.
void AddModeVariable(const Context& Run, Line& Into, const CHAR8* Name, const CHAR16* WideName) {
  Add(Into, Name);
  Add(Into, "=");
  UINT8 Value[8] = {};
  UINTN Size = sizeof(Value);
  UINT32 Attributes = 0;
  EFI_STATUS Status = Run.System->RuntimeServices->GetVariable(
      const_cast<CHAR16*>(WideName), &EFI_GLOBAL_VARIABLE, &Attributes, &Size, Value);
  if (EFI_ERROR(Status)) {
    AddStatus(Into, Status);
  } else if (Size != 1) {
    Add(Into, "(");
    AddHex(Into, Size);
    Add(Into, " bytes)");
  } else {
    AddHex(Into, Value[0]);
  }
}

void ShowState(const Context& Run, const CHAR8* When) {
  Line Shown = {};
  Add(Shown, When);
  Add(Shown, ": ");
  AddModeVariable(Run, Shown, "SetupMode", u"SetupMode");
  Add(Shown, " ");
  AddModeVariable(Run, Shown, "SecureBoot", u"SecureBoot");
  Show(Run, Shown);
}

struct KnownVariable {
  const CHAR16* Name;
  const EFI_GUID* Vendor;
};

constexpr KnownVariable KnownVariables[] = {
    {u"PK", &EFI_GLOBAL_VARIABLE},
    {u"KEK", &EFI_GLOBAL_VARIABLE},
    {u"db", &EFI_IMAGE_SECURITY_DATABASE_GUID},
    {u"dbx", &EFI_IMAGE_SECURITY_DATABASE_GUID},
};

const KnownVariable* FindVariable(const CHAR16* Name, UINTN Count) {
  for (const KnownVariable& Known : KnownVariables) {
    if (StrLen16(Known.Name) != Count) continue;
    UINTN Index = 0;
    while (Index < Count && Known.Name[Index] == Name[Index]) ++Index;
    if (Index == Count) return &Known;
  }
  return nullptr;
}

// The whole file in new pool memory.
EFI_STATUS ReadFile(const Context& Run, const CHAR16* Path, VOID** Data, UINTN* Size) {
  EFI_FILE_PROTOCOL* File = nullptr;
  EFI_STATUS Status =
      Run.Root->Open(Run.Root, &File, const_cast<CHAR16*>(Path), EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(Status)) return Status;
  EFI_BOOT_SERVICES* Boot = Run.System->BootServices;
  Status = File->SetPosition(File, EFI_FILE_POSITION_END);
  UINT64 End = 0;
  if (!EFI_ERROR(Status)) Status = File->GetPosition(File, &End);
  if (!EFI_ERROR(Status)) Status = File->SetPosition(File, 0);
  if (!EFI_ERROR(Status) && End > 0x100000) Status = EFI_BAD_BUFFER_SIZE;
  *Data = nullptr;
  if (!EFI_ERROR(Status)) Status = Boot->AllocatePool(EfiLoaderData, UINTN(End) + 1, Data);
  if (!EFI_ERROR(Status)) {
    *Size = UINTN(End);
    Status = File->Read(File, Size, *Data);
    if (!EFI_ERROR(Status) && *Size != UINTN(End)) Status = EFI_END_OF_FILE;
  }
  if (EFI_ERROR(Status) && *Data != nullptr) {
    (void)Boot->FreePool(*Data);
    *Data = nullptr;
  }
  (void)File->Close(File);
  return Status;
}

// One NAME=PATH argument: the write's status, shown on a line of its own.
EFI_STATUS Enrol(const Context& Run, const CHAR16* Argument) {
  UINTN Split = 0;
  while (Argument[Split] != 0 && Argument[Split] != u'=') ++Split;
  Line Shown = {};
  Add(Shown, Argument, Split);
  Add(Shown, ": ");
  const KnownVariable* Known = Argument[Split] == u'=' ? FindVariable(Argument, Split) : nullptr;
  if (Known == nullptr) {
    Add(Shown, "not NAME=PATH with NAME one of PK, KEK, db, dbx");
    Show(Run, Shown);
    return EFI_INVALID_PARAMETER;
  }
  const CHAR16* Path = Argument + Split + 1;
  VOID* Data = nullptr;
  UINTN Size = 0;
  EFI_STATUS Status = ReadFile(Run, Path, &Data, &Size);
  if (EFI_ERROR(Status)) {
    Add(Shown, "cannot read ");
    Add(Shown, Path, StrLen16(Path));
    Add(Shown, ": ");
  } else {
    constexpr UINT32 Attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                  EFI_VARIABLE_RUNTIME_ACCESS |
                                  EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS;
    Status = Run.System->RuntimeServices->SetVariable(const_cast<CHAR16*>(Known->Name),
                                                      Known->Vendor, Attributes, Size, Data);
    (void)Run.System->BootServices->FreePool(Data);
  }
  AddStatus(Shown, Status);
  Show(Run, Shown);
  return Status;
}

EFI_STATUS OpenOnHandle(const Context& Run, EFI_HANDLE Handle, EFI_HANDLE Agent,
                        const EFI_GUID& Protocol, VOID** Interface) {
  return Run.System->BootServices->OpenProtocol(Handle, &Protocol, Interface, Agent, nullptr,
                                                EFI_OPEN_PROTOCOL_GET_PROTOCOL);
}

EFI_STATUS Main(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  Context Run = {SystemTable, nullptr};
  VOID* Found = nullptr;
  if (EFI_ERROR(OpenOnHandle(Run, ImageHandle, ImageHandle, EFI_SHELL_PARAMETERS_PROTOCOL_GUID,
                             &Found))) {
    return EFI_UNSUPPORTED;
  }
  auto* Parameters = static_cast<EFI_SHELL_PARAMETERS_PROTOCOL*>(Found);
  EFI_STATUS Status = OpenOnHandle(Run, ImageHandle, ImageHandle, EFI_LOADED_IMAGE_PROTOCOL_GUID,
                                   &Found);
  if (!EFI_ERROR(Status)) {
    EFI_HANDLE Device = static_cast<EFI_LOADED_IMAGE_PROTOCOL*>(Found)->DeviceHandle;
    Status = OpenOnHandle(Run, Device, ImageHandle, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &Found);
  }
  if (!EFI_ERROR(Status)) {
    auto* FileSystem = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*>(Found);
    Status = FileSystem->OpenVolume(FileSystem, &Run.Root);
  }
  if (EFI_ERROR(Status)) {
    Line Shown = {};
    Add(Shown, "the volume of the application does not open: ");
    AddStatus(Shown, Status);
    Show(Run, Shown);
    return Status;
  }

  ShowState(Run, "before");
  EFI_STATUS Result = EFI_SUCCESS;
  for (UINTN Index = 1; Index < Parameters->Argc; ++Index) {
    Status = Enrol(Run, Parameters->Argv[Index]);
    if (EFI_ERROR(Status) && !EFI_ERROR(Result)) Result = Status;
  }
  ShowState(Run, "after");
  (void)Run.Root->Close(Run.Root);
  return Result;
}

}  // namespace

extern "C" rt::EFI_STATUS EFIAPI EnrolEntry(rt::EFI_HANDLE ImageHandle,
                                            rt::EFI_SYSTEM_TABLE* SystemTable) {
  return Main(ImageHandle, SystemTable);
}
