// The C library's error pair: the error number that stands for a firmware
// status, and the only code that writes errno and last_efi_status. The C entry
// points report their failures through these helpers; everything below them
// returns an EFI_STATUS (libc/errno.cpp).
#pragma once

#include "libc/errno.h"
#include "uefi/status.h"

namespace rt {

// 0 for EFI_SUCCESS; EIO for every status without an entry of its own, warnings
// included. Changes neither errno nor last_efi_status.
int StatusToErrno(EFI_STATUS status);

// A failure that a firmware call caused: last_efi_status keeps the status and
// errno its number (StatusToErrno, or the one given). Returns -1.
int fail_with_status(EFI_STATUS status);
int fail_with_status(EFI_STATUS status, int number);
// A failure of the C library's own (a bad descriptor, a full table): errno
// alone; last_efi_status keeps what it holds. Returns -1.
int fail_with_errno(int number);
// last_efi_status back to EFI_SUCCESS, as the calls that report it do on entry.
VOID clear_efi_status();
// A call that succeeded with a warning: last_efi_status keeps it, errno stays.
VOID note_warning(EFI_STATUS status);
// Both back to "no error".
VOID clear_error_pair();

// The pair as a failure leaves it: an internal step's result, or the pair kept
// across a clean-up whose own calls would overwrite it. Number 0: no failure.
struct error_pair {
  int number;
  EFI_STATUS status;
};
inline constexpr error_pair NoError = {0, EFI_SUCCESS};
// The pair a firmware failure leaves: the status and its error number.
error_pair status_error(EFI_STATUS status);
error_pair keep_error_pair();
// Writes a pair back. Returns -1, the failure it reports.
int restore_error_pair(error_pair kept);

}  // namespace rt
