#include "libc/file_status.h"

#include "base/base.h"
#include "base/firmware.h"
#include "libc/console_file.h"
#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "libc/runtime_block.h"
#include "shell/file_ops.h"

namespace rt {

static_assert(sizeof(struct tm) == sizeof(RuntimeBlock::time_scratch),
              "the time scratch holds one struct tm");

namespace {

// The information record of an open descriptor, in pool memory, or null. The
// console always gives the same record; its status tells nothing more.
EFI_FILE_INFO* read_descriptor_info(int fd) {
  if (!descriptor_is_console(fd)) {
    return FileOpTable.GetFileInfo(
        static_cast<SHELL_FILE_HANDLE>(runtime_block->descriptors[fd].handle));
  }
  auto* info = static_cast<EFI_FILE_INFO*>(PoolAllocateZeroed(ConsoleFileInfoSize));
  if (info != nullptr) {
    // The buffer is zeroed beforehand, so fields that GetInfo leaves unwritten read as zero.
    EFI_FILE_PROTOCOL* console = descriptor_file(fd);
    UINTN size = ConsoleFileInfoSize;
    console->GetInfo(console, nullptr, &size, info);
  }
  return info;
}

}  // namespace

int fstat(int fd, struct stat* status) {
  clear_efi_status();
  if (!descriptor_is_open(fd)) return fail_with_errno(EBADF);
  if (descriptor_is_console(fd) && reads_redirected_input(fd)) {
    return standard_input_calls->status(status);
  }
  EFI_FILE_INFO* info = read_descriptor_info(fd);
  const EFI_STATUS converted = info_to_status(info, status);
  if (info != nullptr) (void)PoolFree(info);
  if (converted != EFI_SUCCESS) return fail_with_status(converted);
  clear_error_pair();
  return 0;
}

int descriptor_mode(int fd, mode_t* mode) {
  clear_efi_status();
  if (!descriptor_is_open(fd)) return fail_with_errno(EBADF);
  EFI_FILE_INFO* info = read_descriptor_info(fd);
  if (info == nullptr) return fail_with_status(EFI_DEVICE_ERROR);
  *mode = attributes_to_mode(info->Attribute);
  (void)PoolFree(info);
  clear_error_pair();
  return 0;
}

mode_t attributes_to_mode(UINT64 attribute) {
  const auto attributes = static_cast<UINT32>(attribute);
  // Attribute bits above bit 11 fall off the top.
  UINT32 mode = (attributes << StatusAttributeShift) | StatusReadExecute;
  if ((attributes & EFI_FILE_DIRECTORY) != 0) {
    mode |= S_IFDIR;
  } else {
    mode |= S_IFREG;
    if ((attributes & EFI_FILE_READ_ONLY) == 0) mode |= StatusWrite;
  }
  return mode;
}

// FNV-1a over the name, ASCII case folded as FAT finds names, and the
// creation time's bytes: an entry's number for as long as it keeps both.
ino_t entry_number(const EFI_FILE_INFO* info) {
  UINT64 hash = 0xCBF29CE484222325ull;
  for (const CHAR16* unit = info->FileName; *unit != 0; ++unit) {
    hash = (hash ^ (*unit >= u'a' && *unit <= u'z' ? *unit - 32u : *unit)) * 0x100000001B3ull;
  }
  const auto* bytes = reinterpret_cast<const UINT8*>(&info->CreateTime);
  for (UINTN index = 0; index < sizeof(EFI_TIME); ++index) hash = (hash ^ bytes[index]) * 0x100000001B3ull;
  return hash == 0 ? 1 : hash;
}

EFI_STATUS info_to_status(const EFI_FILE_INFO* info, struct stat* status) {
  if (info == nullptr) return EFI_DEVICE_ERROR;
  ZeroMem(status, sizeof(*status));
  status->st_ino = entry_number(info);
  status->st_nlink = 1;
  status->st_size = static_cast<off_t>(info->FileSize);
  status->st_blksize = StatusBlockSize;
  status->st_blocks = static_cast<blkcnt_t>((info->PhysicalSize + StatusBlockSize - 1) / StatusBlockSize);
  // CreateTime, LastAccessTime and ModificationTime lie one after another, as
  // st_birthtim, st_atim and st_mtim do.
  struct timespec* times = &status->st_birthtim;
  for (UINTN index = 0; index < 3; ++index) {
    const EFI_TIME* time = &info->CreateTime + index;
    times[index].tv_sec = efi_time_to_seconds(time);
    times[index].tv_nsec = time->Nanosecond < 1000000000u ? static_cast<long>(time->Nanosecond) : 0;
  }
  status->st_ctim = status->st_mtim;

  status->st_mode = attributes_to_mode(info->Attribute);
  return EFI_SUCCESS;
}

INT32 efi_time_to_seconds(const EFI_TIME* time) {
  // tm_wday and tm_yday may still hold values from an earlier conversion, as efi_time_to_tm leaves
  // them alone.
  struct tm* broken_down = reinterpret_cast<struct tm*>(runtime_block->time_scratch);
  efi_time_to_tm(broken_down, time);
  // mktime reads the "TZ" setting afresh and normalises the scratch.
  return mktime(broken_down);
}

VOID efi_time_to_tm(struct tm* broken_down, const EFI_TIME* time) {
  broken_down->tm_year = static_cast<INT32>(time->Year) - 1900;
  // EFI months start at 1, so January becomes 0; a zeroed time gives -1.
  broken_down->tm_mon = static_cast<INT32>(time->Month) - 1;
  broken_down->tm_mday = time->Day;
  broken_down->tm_hour = time->Hour;
  broken_down->tm_min = time->Minute;
  broken_down->tm_sec = time->Second;
  broken_down->tm_isdst = -1;  // mktime decides
  // Carried along only: the stamp's own zone does not shift the seconds that mktime computes.
  broken_down->tm_efi_timezone = time->TimeZone;
  broken_down->tm_efi_daylight = time->Daylight;
  broken_down->tm_nanosecond = time->Nanosecond;
}

}  // namespace rt
