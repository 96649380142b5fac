/*
 * Holds the two error variables and turns firmware statuses into error numbers through a table. A
 * firmware failure goes through fail_with_status, which writes both variables, while
 * fail_with_errno writes the number alone; both return -1, so a caller can return the call itself.
 * A pair taken by keep_error_pair before a clean-up is written back by restore_error_pair through
 * that same path.
 */
#include "libc/errno.h"

#include "libc/error_pair.h"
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
// One-byte entries make sizeof the row count: codes 0 to 26 need 27 rows. A missing row stops the
// build, two swapped rows do not.
static_assert(sizeof(ErrorCodeErrno) == (EFI_SECURITY_VIOLATION & ~EFI_ERROR_BIT) + 1);

}  // namespace

int StatusToErrno(EFI_STATUS status) {
  if (status == EFI_SUCCESS) return 0;
  // Without this test a warning's code would pick an unrelated error's row: warning 2 would read
  // as EFI_INVALID_PARAMETER.
  if (!EFI_ERROR(status)) return EIO;
  EFI_STATUS code = status & ~EFI_ERROR_BIT;
  // EFI_NOT_FOUND without its error bit is 14 and gives ENOENT; code 27 lies past the table and
  // gives EIO.
  return code < sizeof(ErrorCodeErrno) ? ErrorCodeErrno[code] : EIO;
}

int fail_with_status(EFI_STATUS status, int number) {
  last_efi_status = status;
  errno = number;
  return -1;
}

int fail_with_status(EFI_STATUS status) { return fail_with_status(status, StatusToErrno(status)); }

int fail_with_errno(int number) {
  errno = number;
  return -1;
}

VOID clear_efi_status() { last_efi_status = EFI_SUCCESS; }

VOID note_warning(EFI_STATUS status) { last_efi_status = status; }

VOID clear_error_pair() {
  errno = 0;
  last_efi_status = EFI_SUCCESS;
}

error_pair status_error(EFI_STATUS status) { return {StatusToErrno(status), status}; }

error_pair keep_error_pair() { return {errno, last_efi_status}; }

// Returns -1 even for NoError, so callers test for a failure first.
int restore_error_pair(error_pair kept) { return fail_with_status(kept.status, kept.number); }

}  // namespace rt
