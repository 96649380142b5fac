# The legacy shell path on the real firmware: the launcher (tests/launcher),
# booted as the disk's boot file so that no current shell exists, stands in for
# a legacy EFI 1.x shell and starts a child image under it. `make launchers`
# builds build/launcher-<arch>.efi and its test child launcher-echo-<arch>.efi.
# Included from CMakeLists.txt beside it, in the 32-bit tree only.

set(rt_check_launcher ${CMAKE_CURRENT_SOURCE_DIR}/check-launcher)

function(rt_launcher_test name arch)
  add_test(NAME emulator.launcher.${arch}.${name}
    COMMAND ${rt_check_launcher} --runner ${rt_runner} --arch ${arch}
      --launcher ${RT_IMAGE_DIR}/launcher-${arch}.efi --timeout ${rt_run_timeout} ${ARGN})
  set_tests_properties(emulator.launcher.${arch}.${name} PROPERTIES
    TIMEOUT ${rt_test_timeout} LABELS emulator)
endfunction()

# pwd.efi under the launcher: it finds the environment by the handle scan (it is
# not on the image handle), takes its arguments from EFI_SHELL_INTERFACE and
# prints the launcher's current directory. The expected calls are the same as on
# the simulated firmware (legacy_trace_test.cpp reads the same file).
#
# Each row: arch | the image name the launcher maps | where pwd.efi is on the
# disk | the current directory. The names cover one relative to the current
# directory, one with ".." and non-ASCII parts, and an absolute one with the
# device name in another case. (The directory comes last and the tests are
# added without a list of arguments, since a list element must not end in '\'.)
set(rt_launcher_pwd_runs
  "ia32|pwd.efi|/EFI/Tools/pwd.efi|fs0:\\EFI\\Tools"
  "x64|..\\Données utiles\\pwd.efi|/EFI/Données utiles/pwd.efi|fs0:\\EFI\\Données utiles"
  "aa64|..\\Données utiles\\pwd.efi|/EFI/Données utiles/pwd.efi|fs0:\\EFI\\Données utiles"
  "ia32|FS0:\\EFI\\Tools\\pwd.efi|/EFI/Tools/pwd.efi|fs0:\\")
set(rt_row 0)
foreach(run IN LISTS rt_launcher_pwd_runs)
  string(REPLACE "|" ";" fields "${run}")
  list(GET fields 0 arch)
  list(GET fields 1 image)
  list(GET fields 2 place)
  list(GET fields 3 curdir)
  math(EXPR rt_row "${rt_row} + 1")
  set(name emulator.launcher.${arch}.pwd-${rt_row})
  add_test(NAME ${name}
    COMMAND ${rt_check_launcher} --runner ${rt_runner} --arch ${arch}
      --launcher ${RT_IMAGE_DIR}/launcher-${arch}.efi --timeout ${rt_run_timeout}
      --put "${RT_IMAGE_DIR}/pwd-${arch}.efi=${place}"
      --config "image=${image}" --config "curdir=${curdir}"
      --expect-status 0x0 "--expect-conout=${curdir}"
      --expect-calls-file ${CMAKE_CURRENT_SOURCE_DIR}/pwd-legacy-trace.txt)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${rt_test_timeout} LABELS emulator)
endforeach()

# The launcher itself, with a child that does what its arguments say: the
# arguments arrive in order, ConOut and StdErr are captured exactly (non-ASCII
# text included), GetEnv ignores the case of names and answers null
# for unknown ones, CurDir answers the configured directory, and the child's
# status is recorded at the firmware's width. The options of that run on ARCH,
# in OUT; the runs on U-Boot (u-boot.cmake) take them too.
function(rt_launcher_echo_options arch out)
  rt_error_status(not_found ${arch} E)
  set(${out}
    --put "${RT_IMAGE_DIR}/launcher-echo-${arch}.efi=/EFI/Tools/echo.efi"
    --config "image=fs0:\\EFI\\Tools\\echo.efi" --config "curdir=fs0:\\EFI\\Tools"
    --config "env=TZ=EST5EDT" --config "arg=echo" --config "arg=out:plain text, "
    --config "arg=out:Grüße ✓" --config "arg=err:on StdErr" --config "arg=env:tz"
    --config "arg=env:unset" --config "arg=cwd" --config "arg=error:14"
    --expect-status ${not_found}
    "--expect-conout=plain text, Grüße ✓EST5EDT<null>fs0:\\EFI\\Tools"
    "--expect-stderr=on StdErr"
    --expect-call "OpenProtocol(image, EFI_SHELL_INTERFACE) = EFI_SUCCESS"
    --expect-call "LocateProtocol(EFI_SHELL_ENVIRONMENT2) = EFI_SUCCESS"
    --expect-call "GetEnv(tz) = EST5EDT"
    --expect-call "GetEnv(unset) = null"
    --expect-call "CurDir(null) = fs0:\\EFI\\Tools"
    PARENT_SCOPE)
endfunction()
foreach(arch IN LISTS rt_archs)
  rt_launcher_echo_options(${arch} echo_options)
  rt_launcher_test(echo ${arch} ${echo_options})
endforeach()

# A child that calls an environment member the launcher does not offer stops
# the run, and the report says which one; what it printed before is kept.
rt_launcher_test(unsupported-member x64
  --put "${RT_IMAGE_DIR}/launcher-echo-x64.efi=/echo.efi"
  --config "image=\\echo.efi" --config "arg=echo" --config "arg=out:before"
  --config "arg=getmap" --config "arg=out:after"
  --expect-error "the child called the environment's unsupported member GetMap"
  --expect-conout=before
  --expect-call "OpenProtocol(image, EFI_SHELL_INTERFACE) = EFI_SUCCESS"
  --expect-call "LocateProtocol(EFI_SHELL_ENVIRONMENT2) = EFI_SUCCESS")

# A child that the firmware cannot load is reported, and the machine still
# powers off.
rt_launcher_test(missing-image ia32
  --config "image=missing.efi" --config "curdir=fs0:\\EFI"
  --expect-error "LoadImage refused the image: EFI_NOT_FOUND")

# The same calls on the simulated firmware, from the built IA32 image.
add_executable(legacy_trace_tests legacy_trace_test.cpp)
target_link_libraries(legacy_trace_tests PRIVATE built_image GTest::gtest_main)
target_compile_options(legacy_trace_tests PRIVATE -Wall -Wextra)
target_compile_definitions(legacy_trace_tests PRIVATE
  RT_PWD_LEGACY_TRACE="${CMAKE_CURRENT_SOURCE_DIR}/pwd-legacy-trace.txt")
gtest_discover_tests(legacy_trace_tests TEST_PREFIX "image32." DISCOVERY_TIMEOUT 60)
