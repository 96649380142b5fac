# The emulator runner's part for U-Boot's UEFI implementation (Debian's
# u-boot-qemu: the qemu-x86, qemu-x86_64 and qemu_arm64 boards), sourced by
# run-in-emulator. U-Boot differs from OVMF and AAVMF in what the runner sees:
# - it has no UEFI Shell: it starts EFI/BOOT/BOOTIA32.EFI (BOOTX64.EFI,
#   BOOTAA64.EFI) from its boot scan, so a run is a boot file or the legacy
#   shell stand-in;
# - it is one image given to QEMU as its BIOS, with no variable store;
# - it boots only from a disk with a partition table ("No partition table" for
#   a bare FAT volume): the volume is the disk's one partition, 1 MiB in;
# - on x86's q35 machine, where the disk sits on AHCI, its IDE reset times out
#   and it finds no disk, so it runs on the pc machine with the disk on IDE; on
#   AArch64 it finds the disk on virtio, on the virt machine as AAVMF does;
# - it reports a failing boot file as "## Application failed, r = N", N the
#   status without its error bit (a warning shows the same), and nothing for
#   success; its boot scan then says "EFI LOAD FAILED: continuing..." whatever
#   the status;
# - on x86 the firmware's ResetSystem does not return and does not stop QEMU,
#   so a boot file that powers off must say so on the console (--until); on
#   AArch64 it powers the machine off ("poweroff ..."), and QEMU ends;
# - its FAT driver finds no name beyond ASCII that another system wrote, so a
#   run under the stand-in takes an ASCII directory only.

u_boot_dir=${RT_U_BOOT_DIR:-/usr/lib/u-boot}
u_boot_partition_start=2048  # sectors of 512 bytes: 1 MiB

u_boot_configure() {
  case $arch in
    ia32) u_boot_rom=$u_boot_dir/qemu-x86/u-boot.rom machine=(-machine pc) powers_off=0 ;;
    x64)  u_boot_rom=$u_boot_dir/qemu-x86_64/u-boot.rom machine=(-machine pc) powers_off=0 ;;
    aa64) u_boot_rom=$u_boot_dir/qemu_arm64/u-boot.bin ;;  # the table's machine
  esac
  [ -f "$u_boot_rom" ] || die_run "firmware file $u_boot_rom is missing (Debian package u-boot-qemu)"
  [ $boot_file = 1 ] || [ -n "$launcher" ] ||
    die_usage "U-Boot has no UEFI Shell: run the image with --boot-file or --launcher"
  [ $secure_boot = 0 ] && [ -z "$vars_from" ] && [ -z "$keep_vars" ] ||
    die_usage "U-Boot runs with no variable store here: --secure-boot, --vars and --keep-vars are for OVMF and AAVMF"
  [ $power_off = 0 ] || [ $powers_off = 1 ] || [ -n "$until" ] ||
    die_usage "U-Boot on $arch does not stop the machine on power-off: give --until with --power-off"
  # Its FAT driver finds no name beyond ASCII that another system wrote, and
  # mtools writes this disk: the image in such a directory would not load.
  if [ -n "$launcher" ] && printf '%s' "$dir" | LC_ALL=C grep -q '[^ -~]'; then
    echo "run-in-emulator: U-Boot finds no name beyond ASCII that another system wrote (mtools writes this disk), so it cannot load the image in '$dir': on U-Boot give an ASCII directory (OVMF and AAVMF take any name)" >&2
    exit 2
  fi
}

# The firmware on QEMU's command line.
u_boot_qemu_options() {
  firmware_options=(-bios "$u_boot_rom")
}

# Four bytes of a little-endian number, as printf escapes.
u_boot_le32() {
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(( $1 & 255 )) $(( $1 >> 8 & 255 )) \
    $(( $1 >> 16 & 255 )) $(( $1 >> 24 & 255 ))
}

# The disk: a master boot record with one EFI system partition from 1 MiB to
# the end, and the FAT volume in it; mtools reaches it at the offset.
u_boot_make_disk() {
  local sectors=$(( disk_kib * 2 )) entry
  truncate -s $(( (u_boot_partition_start + sectors) * 512 )) "$disk"
  # Boot flag, CHS start "beyond CHS", type 0xEF, CHS end, first sector, count.
  entry="\\x00\\xfe\\xff\\xff\\xef\\xfe\\xff\\xff$(u_boot_le32 $u_boot_partition_start)$(u_boot_le32 $sectors)"
  # shellcheck disable=SC2059  # the format is the bytes
  printf "$entry" | dd of="$disk" bs=1 seek=446 conv=notrunc status=none
  printf '\x55\xaa' | dd of="$disk" bs=1 seek=510 conv=notrunc status=none
  mtools_quiet mkfs.vfat --offset $u_boot_partition_start "$disk" "$disk_kib"
  volume="$disk@@$(( u_boot_partition_start * 512 ))"
}

# The volume alone, so that mtools reads the kept file as it stands.
u_boot_keep_volume() {
  dd if="$disk" of="$1" bs=512 skip=$u_boot_partition_start status=none
}

# Watches the console: 0 when U-Boot has reported on the boot file, with
# printed (what the boot file wrote) and boot_result (the failure's "r = N", or
# "returned") set.
u_boot_watch() {
  local console after rest
  console=$(plain_console; printf x)
  boot_line="Booting /efi\\boot\\${boot_name,,}"
  if [[ $console != *"$boot_line"$'\n'* ]]; then
    # The boot scan ended at the prompt without starting a boot file.
    if [[ $console == *$'\n=> x' ]]; then
      show_console_tail
      die_run "U-Boot found no EFI/BOOT/$boot_name on the disk"
    fi
    return 1
  fi
  after=${console#*"$boot_line"$'\n'}
  [[ $after == *'EFI LOAD FAILED: continuing...'* ]] || return 1
  printed=${after%%EFI LOAD FAILED: continuing...*}
  rest=${printed#*'## Application failed, r = '}
  if [ "$rest" != "$printed" ]; then
    printed=${printed%%'## Application failed, r = '*}
    boot_result=${rest%%$'\n'*}
  else
    boot_result=returned
  fi
  printed=${printed%$'\n'}
  return 0
}

# The boot file's output and status as U-Boot reported them; exits.
u_boot_report_boot_file() {
  report_text output console "$printed"
  if [ "$boot_result" = returned ]; then
    echo "status: no error (U-Boot reports only failures)"
    [ $power_off = 0 ] || exit 1
    exit 0
  fi
  [[ $boot_result =~ ^[0-9]+$ ]] || die_run "U-Boot reported an unreadable status 'r = $boot_result'"
  local index found=-1 warnings=()
  for index in "${!status_names[@]}"; do
    [ "${status_codes[$index]}" -eq "$boot_result" ] || continue
    if [ "${status_errors[$index]}" = 1 ]; then found=$index; else warnings+=("${status_names[$index]}"); fi
  done
  if [ $found -lt 0 ]; then
    echo "status: unknown (U-Boot reported r = $boot_result)"
  elif [ ${#warnings[@]} -gt 0 ]; then
    echo "status: $(status_value_of $found) (${status_names[$found]}, or the warning ${warnings[*]}, as U-Boot shows no error bit)"
  else
    echo "status: $(status_value_of $found) (${status_names[$found]})"
  fi
  exit 1
}
