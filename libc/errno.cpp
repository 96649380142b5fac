#include "libc/include/errno.h"

#include "libc/status_errno.h"
#include "uefi/status.h"

namespace rt {

constinit int errno = 0;
constinit EFI_STATUS last_efi_status = EFI_SUCCESS;

namespace {

// Indexed by the error code, the status without its error bit.
constexpr UINT8 ErrorCodeErrno[] = {
    EIO,              // the bare error bit
    EIO,              // EFI_LOAD_ERROR
    EINVAL,           // EFI_INVALID_PARAMETER
    ENODEV,           // EFI_UNSUPPORTED
    EBUFFERTOOSMALL,  // EFI_BAD_BUFFER_SIZE
    EBUFFERTOOSMALL,  // EFI_BUFFER_TOO_SMALL
    EBUSY,            // EFI_NOT_READY
    EIO,              // EFI_DEVICE_ERROR
    EROFS,            // EFI_WRITE_PROTECTED
    ENOMEM,           // EFI_OUT_OF_RESOURCES
    EIO,              // EFI_VOLUME_CORRUPTED
    ENOSPC,           // EFI_VOLUME_FULL
    EIO,              // EFI_NO_MEDIA
    EIO,              // EFI_MEDIA_CHANGED
    ENOENT,           // EFI_NOT_FOUND
    EACCES,           // EFI_ACCESS_DENIED
    EIO,              // EFI_NO_RESPONSE
    ENOENT,           // EFI_NO_MAPPING
    ETIMEDOUT,        // EFI_TIMEOUT
    EAGAIN,           // EFI_NOT_STARTED
    EALREADY,         // EFI_ALREADY_STARTED
    EINTR,            // EFI_ABORTED
    EPROTO,           // EFI_ICMP_ERROR
    EPROTO,           // EFI_TFTP_ERROR
    EPROTO,           // EFI_PROTOCOL_ERROR
    EPERM,            // EFI_INCOMPATIBLE_VERSION
    EACCES,           // EFI_SECURITY_VIOLATION
};
static_assert(sizeof(ErrorCodeErrno) == (EFI_SECURITY_VIOLATION & ~EFI_ERROR_BIT) + 1);

}  // namespace

int StatusToErrno(EFI_STATUS Status) {
  if (Status == EFI_SUCCESS) return 0;
  if (!EFI_ERROR(Status)) return EIO;
  EFI_STATUS Code = Status & ~EFI_ERROR_BIT;
  return Code < sizeof(ErrorCodeErrno) ? ErrorCodeErrno[Code] : EIO;
}

}  // namespace rt
