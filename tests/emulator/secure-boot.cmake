# The images on firmware that enforces Secure Boot (check-secure-boot). Per
# architecture one boot under the shell enrols a throw-away key from setup mode
# and runs every shell case from a nested script; the tests of the single cases
# read its results. The boot-file runs then start from the variable store that
# the boot left, so Secure Boot is in force from power-on, as on a machine whose
# keys are enrolled (there the firmware refuses its own built-in shell). `make
# enrol` builds build/enrol-<arch>.efi. Included from CMakeLists.txt beside it,
# in the 32-bit tree only.

set(rt_check_secure_boot ${CMAKE_CURRENT_SOURCE_DIR}/check-secure-boot)

# What the firmware gives an image that its database does not allow: LoadImage
# answers EFI_ACCESS_DENIED (the boot manager says "Access Denied"); the shell
# stops the script that ran it with this message and reports the script's
# status without the error bit. OVMF and AAVMF answer alike.
set(rt_refusal_message "Script Error Status: Access Denied (line number 1)")
set(rt_refusal_script_status 0xF)

# The boot of one work directory, and a test of it that needs the boot to have run.
function(rt_secure_boot_boot name arch work)
  add_test(NAME emulator.${arch}.secure-boot.${name}
    COMMAND ${rt_check_secure_boot} boot --runner ${rt_runner} --arch ${arch} --work ${work}
      --pwd ${RT_IMAGE_DIR}/pwd-${arch}.efi --launcher ${RT_IMAGE_DIR}/launcher-${arch}.efi
      --enrol ${RT_IMAGE_DIR}/enrol-${arch}.efi --timeout ${rt_run_timeout} ${ARGN})
  set_tests_properties(emulator.${arch}.secure-boot.${name} PROPERTIES
    TIMEOUT ${rt_test_timeout} LABELS emulator FIXTURES_SETUP secure-boot.${arch}.${name})
endfunction()

function(rt_secure_boot_test name arch boot)
  add_test(NAME emulator.${arch}.secure-boot.${name} COMMAND ${ARGN})
  set_tests_properties(emulator.${arch}.secure-boot.${name} PROPERTIES
    TIMEOUT ${rt_test_timeout} LABELS emulator FIXTURES_REQUIRED secure-boot.${arch}.${boot})
endfunction()

foreach(arch IN LISTS rt_archs)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/secure-boot/${arch})
  rt_error_status(access_denied ${arch} F)
  rt_secure_boot_boot(enrolled ${arch} ${work})

  # The shell cases: the signed image runs where the shell stands; the built
  # one, the signed one changed by a byte and one signed by a key that the
  # firmware does not know never run.
  rt_secure_boot_test(signed ${arch} enrolled ${rt_check_secure_boot} case --work ${work}
    --case signed --expect-status 0x0 "--expect-line=FS0:\\EFI\\Tools")
  foreach(case IN ITEMS unsigned altered foreign)
    rt_secure_boot_test(${case} ${arch} enrolled ${rt_check_secure_boot} case --work ${work}
      --case ${case} --expect-refused --expect-message "${rt_refusal_message}"
      --expect-script-status ${rt_refusal_script_status})
  endforeach()

  # The signed legacy-shell launcher as the boot file: a signed child runs
  # under it with the calls that it makes everywhere; an unsigned one is
  # refused by LoadImage and makes no call at all.
  set(secure_firmware --secure-boot --vars ${work}/vars.fd)
  set(launcher_options --runner ${rt_runner} --arch ${arch}
    --launcher ${work}/signed/launcher-${arch}.efi --timeout ${rt_run_timeout}
    --config "image=pwd.efi" --config "curdir=fs0:\\EFI\\Tools")
  rt_secure_boot_test(launcher.signed-child ${arch} enrolled ${rt_check_launcher}
    ${launcher_options} --put "${work}/signed/pwd-${arch}.efi=/EFI/Tools/pwd.efi"
    --expect-status 0x0 "--expect-conout=fs0:\\EFI\\Tools"
    --expect-calls-file ${CMAKE_CURRENT_SOURCE_DIR}/pwd-legacy-trace.txt -- ${secure_firmware})
  rt_secure_boot_test(launcher.unsigned-child ${arch} enrolled ${rt_check_launcher}
    ${launcher_options} --put "${RT_IMAGE_DIR}/pwd-${arch}.efi=/EFI/Tools/pwd.efi"
    --expect-error "LoadImage refused the image: EFI_ACCESS_DENIED" -- ${secure_firmware})

  # The built image as the boot file: the boot manager cannot load it.
  rt_secure_boot_test(boot-file.unsigned ${arch} enrolled ${rt_check}
    --runner ${rt_runner} --expect-report "the firmware refused to load the boot file"
    --expect-status "${access_denied} (EFI_ACCESS_DENIED)" --expect-output=
    -- --arch ${arch} --image ${RT_IMAGE_DIR}/pwd-${arch}.efi --boot-file ${secure_firmware}
       --timeout ${rt_run_timeout})
endforeach()

# The control: with the platform key left out the machine stays in setup mode,
# the check of the boot finds Secure Boot off (a boot that expects it on fails
# there), and the images that the enrolled machine refuses all run.
set(work ${CMAKE_CURRENT_BINARY_DIR}/secure-boot/ia32-control)
rt_secure_boot_boot(control ia32 ${work} --leave-out PK --expect-off)
foreach(case IN ITEMS unsigned altered foreign)
  rt_secure_boot_test(control.${case} ia32 control ${rt_check_secure_boot} case --work ${work}
    --case ${case} --expect-status 0x0 "--expect-line=FS0:\\EFI\\Tools")
endforeach()
