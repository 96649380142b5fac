# The built images on U-Boot's UEFI implementation (Debian's u-boot-qemu), the
# second firmware family: it has no shell, so pwd.efi runs as the boot file and
# under the legacy shell stand-in (tests/launcher), on each architecture (the
# qemu-x86, qemu-x86_64 and qemu_arm64 boards). A boot and run takes about
# three seconds on x86, one and a half on AArch64. The launcher's runs end at
# its power-off: on AArch64 U-Boot stops the machine there, and the runner
# requires it to; on x86 it does not, and the run ends at the launcher's
# console line. Included from CMakeLists.txt beside it, in the 32-bit tree only.

function(rt_u_boot_test name)
  add_test(NAME emulator.u-boot.${name} COMMAND ${ARGN})
  set_tests_properties(emulator.u-boot.${name} PROPERTIES TIMEOUT ${rt_test_timeout}
    LABELS emulator)
endfunction()

foreach(arch IN LISTS rt_archs)
  rt_error_status(unsupported ${arch} 3)
  set(launch ${rt_check_launcher} --runner ${rt_runner} --arch ${arch} --firmware u-boot
    --launcher ${RT_IMAGE_DIR}/launcher-${arch}.efi --timeout ${rt_run_timeout})

  # With no shell, pwd.efi prints nothing and ends with EFI_UNSUPPORTED, which
  # U-Boot shows without its error bit, as it would show a warning of that code.
  rt_u_boot_test(${arch}.boot-file ${rt_check}
    --runner ${rt_runner}
    --expect-status "${unsupported} (EFI_UNSUPPORTED, or the warning EFI_WARN_WRITE_FAILURE, as U-Boot shows no error bit)"
    --expect-output=
    -- --arch ${arch} --firmware u-boot --image ${RT_IMAGE_DIR}/pwd-${arch}.efi --boot-file
       --timeout ${rt_run_timeout})

  # make run on U-Boot: the runner's run under the launcher reports what pwd.efi
  # wrote on ConOut and its status.
  rt_u_boot_test(${arch}.run ${rt_check}
    --runner ${rt_runner} --expect-status "0x0 (EFI_SUCCESS)" "--expect-output=fs0:\\EFI\\Tools"
    -- --arch ${arch} --firmware u-boot --image ${RT_IMAGE_DIR}/pwd-${arch}.efi
       --launcher ${RT_IMAGE_DIR}/launcher-${arch}.efi --dir /EFI/Tools --timeout ${rt_run_timeout})

  # pwd.efi under the launcher asks U-Boot for the shell interfaces as it asks
  # OVMF, and U-Boot answers alike: the same calls as on the simulated firmware.
  # The image is named relative to the current directory, through "..".
  rt_u_boot_test(launcher.${arch}.pwd ${launch}
    --put "${RT_IMAGE_DIR}/pwd-${arch}.efi=/EFI/Tools/pwd.efi"
    --config "image=..\\Tools\\pwd.efi" --config "curdir=fs0:\\EFI\\Other"
    --expect-status 0x0 "--expect-conout=fs0:\\EFI\\Other"
    --expect-calls-file ${CMAKE_CURRENT_SOURCE_DIR}/pwd-legacy-trace.txt)

  # The launcher's capture on U-Boot, which starts an image with its own system
  # table: arguments, ConOut and StdErr exactly (non-ASCII text included), GetEnv,
  # CurDir and the child's status at the firmware's width.
  rt_launcher_echo_options(${arch} echo_options)
  rt_u_boot_test(launcher.${arch}.echo ${launch} ${echo_options})
endforeach()

# U-Boot's FAT driver does not find a directory named beyond ASCII that
# another system (mtools) wrote: the image in it cannot be loaded.
rt_u_boot_test(launcher.ia32.foreign-directory ${rt_check_launcher}
  --runner ${rt_runner} --arch ia32 --firmware u-boot
  --launcher ${RT_IMAGE_DIR}/launcher-ia32.efi --timeout ${rt_run_timeout}
  --put "${RT_IMAGE_DIR}/pwd-ia32.efi=/EFI/Données utiles/pwd.efi"
  --config "image=pwd.efi" --config "curdir=fs0:\\EFI\\Données utiles"
  --expect-error "LoadImage refused the image: EFI_NOT_FOUND")

# make run there in such a directory: the runner says in one line why U-Boot
# could not load the image, before any boot, in place of a load error.
rt_u_boot_test(x64.run.non-ascii-directory ${rt_check}
  --runner ${rt_runner} --expect-exit 2
  --expect-message "U-Boot finds no name beyond ASCII that another system wrote"
  -- --arch x64 --firmware u-boot --image ${RT_IMAGE_DIR}/pwd-x64.efi
     --launcher ${RT_IMAGE_DIR}/launcher-x64.efi --dir /EFI/Données --timeout ${rt_run_timeout})
