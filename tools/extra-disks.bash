# The emulator runner's further disks (--disk, --disk-add, --keep-extra-disk),
# sourced by run-in-emulator: each a FAT volume of its own size, made as the
# first disk is (on U-Boot inside a partition table), and attached after it,
# read-only when asked. They sit on virtio on every machine: QEMU refuses a
# read-only IDE disk ("Block node is read-only"), and OVMF, AAVMF and U-Boot
# all find virtio disks. With them the first disk goes on virtio too, ahead of
# them: OVMF's shell numbers the volumes of virtio disks before one on SATA,
# and U-Boot boots from the first virtio disk. So the first disk stays FS0:
# and the further ones are FS1:, FS2: ... under the UEFI Shell.

extra_requests=() extra_adds=() extra_keeps=()

# SPEC is KIB or KIB,read-only.
extra_disk_option() {
  [[ $1 =~ ^[1-9][0-9]*(,read-only)?$ ]] || die_usage "--disk takes KIB or KIB,read-only, not '$1'"
  extra_requests+=("$1")
}

# N:VALUE, N the disk's number from 1.
extra_numbered() {  # option, value
  [[ $2 =~ ^[1-9][0-9]*: ]] || die_usage "$1 takes N:..., N the further disk's number from 1"
}

extra_disks_interface() {
  [ ${#extra_requests[@]} -eq 0 ] || disk_interface=virtio
}

# Makes the disks, puts their files on them, and adds their drives to command.
extra_disks_make() {
  local index request kib image volume_of add number host target saved_disk=$disk saved_kib=$disk_kib
  local saved_volume=$volume
  extra_volumes=() extra_images=()
  for index in "${!extra_requests[@]}"; do
    request=${extra_requests[$index]} kib=${request%%,*}
    image=$work/disk$(( index + 1 )).img
    disk=$image disk_kib=$kib volume=$image
    if [ $firmware = u-boot ]; then
      u_boot_make_disk
    else
      mtools_quiet mkfs.vfat -C "$image" "$kib"
    fi
    extra_images+=("$image") extra_volumes+=("$volume")
  done
  disk=$saved_disk disk_kib=$saved_kib volume=$saved_volume
  for add in "${extra_adds[@]}"; do
    number=${add%%:*} add=${add#*:}
    [ "$number" -le ${#extra_requests[@]} ] || die_usage "--disk-add names disk $number of ${#extra_requests[@]}"
    host=${add%%=*} target=${add#*=}
    [ "$host" != "$add" ] && [ -f "$host" ] || die_usage "--disk-add takes N:HOST=DISKPATH with an existing HOST file"
    target=$(printf '%s' "$target" | tr '\\' '/' | sed 's|^/*||')
    mtools_quiet mcopy -o -i "${extra_volumes[$(( number - 1 ))]}" "$host" "::/$target"
  done
  for index in "${!extra_requests[@]}"; do
    volume_of=""
    [[ ${extra_requests[$index]} != *,read-only ]] || volume_of=,readonly=on
    command+=(-drive "if=virtio,format=raw,file=${extra_images[$index]}$volume_of")
  done
}

# Keeps the volumes that --keep-extra-disk names, as --keep-disk keeps the first.
extra_disks_keep() {
  local keep number image
  for keep in "${extra_keeps[@]}"; do
    number=${keep%%:*}
    [ "$number" -le ${#extra_requests[@]} ] || die_usage "--keep-extra-disk names disk $number of ${#extra_requests[@]}"
    image=${extra_images[$(( number - 1 ))]}
    if [ $firmware = u-boot ]; then
      dd if="$image" of="${keep#*:}" bs=512 skip=$u_boot_partition_start status=none
    else
      cp "$image" "${keep#*:}"
    fi
  done
}
