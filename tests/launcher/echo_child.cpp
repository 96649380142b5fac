// A child image for the launcher's own tests: it does what its arguments say,
// in order, so that a test can tell the launcher's capture, arguments,
// environment and status recording apart from the application's behaviour.
//   out:TEXT    TEXT on ConOut          err:TEXT   TEXT on StdErr
//   env:NAME    GetEnv(NAME) on ConOut  cwd        CurDir(null) on ConOut
//   error:N     end with error code N (decimal)
//   getmap      call the environment's GetMap, which the launcher does not offer
// A missing answer prints as "<null>". Without EFI_SHELL_INTERFACE on its image
// handle it ends with EFI_UNSUPPORTED, printing nothing.
#include "base/base.h"
#include "uefi/uefi.h"

namespace {

using namespace rt;

bool StartsWith(const CHAR16* Text, const CHAR16* Prefix, const CHAR16** Rest) {
  while (*Prefix != 0) {
    if (*Text++ != *Prefix++) return false;
  }
  *Rest = Text;
  return true;
}

void Print(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console, const CHAR16* Text) {
  CHAR16 Null[] = u"<null>";
  (void)Console->OutputString(Console, Text == nullptr ? Null : const_cast<CHAR16*>(Text));
}

EFI_STATUS Echo(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* System) {
  EFI_BOOT_SERVICES* Boot = System->BootServices;
  VOID* Found = nullptr;
  if (EFI_ERROR(Boot->OpenProtocol(ImageHandle, &EFI_SHELL_INTERFACE_GUID, &Found, ImageHandle,
                                   nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
    return EFI_UNSUPPORTED;
  }
  auto* Interface = static_cast<EFI_SHELL_INTERFACE*>(Found);
  EFI_SHELL_ENVIRONMENT2* Environment = nullptr;
  if (EFI_ERROR(Boot->LocateProtocol(&EFI_SHELL_ENVIRONMENT2_GUID, nullptr, &Found))) {
    Found = nullptr;
  }
  Environment = static_cast<EFI_SHELL_ENVIRONMENT2*>(Found);

  EFI_STATUS Result = EFI_SUCCESS;
  for (UINTN Index = 1; Index < Interface->Argc; ++Index) {
    const CHAR16* Argument = Interface->Argv[Index];
    const CHAR16* Rest = nullptr;
    if (StartsWith(Argument, u"out:", &Rest)) {
      Print(System->ConOut, Rest);
    } else if (StartsWith(Argument, u"err:", &Rest)) {
      Print(System->StdErr, Rest);
    } else if (StartsWith(Argument, u"env:", &Rest)) {
      Print(System->ConOut,
            Environment == nullptr ? nullptr : Environment->GetEnv(const_cast<CHAR16*>(Rest)));
    } else if (StartsWith(Argument, u"cwd", &Rest) && *Rest == 0) {
      Print(System->ConOut, Environment == nullptr ? nullptr : Environment->CurDir(nullptr));
    } else if (StartsWith(Argument, u"getmap", &Rest) && *Rest == 0 && Environment != nullptr) {
      (void)reinterpret_cast<EFI_STATUS(EFIAPI*)()>(Environment->GetMap)();
    } else if (StartsWith(Argument, u"error:", &Rest)) {
      UINTN Code = 0;
      for (; *Rest >= u'0' && *Rest <= u'9'; ++Rest) Code = Code * 10 + UINTN(*Rest - u'0');
      Result = EfiErrorCode(Code);
    } else {
      Result = EFI_INVALID_PARAMETER;
    }
  }
  return Result;
}

}  // namespace

extern "C" rt::EFI_STATUS EFIAPI EchoEntry(rt::EFI_HANDLE ImageHandle,
                                           rt::EFI_SYSTEM_TABLE* SystemTable) {
  return Echo(ImageHandle, SystemTable);
}
