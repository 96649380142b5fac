# The kit's executables are UEFI applications (included by toolchain.cmake as
# CMAKE_USER_MAKE_RULES_OVERRIDE, once CMake has set its defaults).
set(CMAKE_EXECUTABLE_SUFFIX .efi)
