# The kit's CMake toolchain, common to the architectures: included by
# <arch>.cmake, which make kit writes from toolchain.mk with the compiler, the
# flags and the linker machine of that architecture (RT_ARCH, RT_C_FLAGS,
# RT_CXX_FLAGS, RT_LDFLAGS, RT_MACHINE), so that a project's own CMake build
# compiles and links exactly as kit.mk does:
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=<kit>/cmake/x64.cmake -S . -B build-x64
#
# Every executable is a checked UEFI application, NAME.efi, linked with the
# kit's runtime library; static libraries are llvm-ar archives.

# Not Windows, not any system CMake knows: no platform flags of its own.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR ${RT_ARCH})
get_filename_component(RT_KIT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

find_program(RT_CLANG clang REQUIRED)
find_program(RT_LLD_LINK lld-link REQUIRED)
find_program(RT_LLVM_AR llvm-ar REQUIRED)
set(CMAKE_C_COMPILER ${RT_CLANG})
set(CMAKE_CXX_COMPILER ${RT_CLANG})
set(CMAKE_AR ${RT_LLVM_AR} CACHE FILEPATH "" FORCE)
set(CMAKE_LINKER ${RT_LLD_LINK} CACHE FILEPATH "" FORCE)
# The compiler checks compile a library: an image needs the runtime's entry.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_C_FLAGS_INIT "${RT_C_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${RT_CXX_FLAGS}")
include_directories(SYSTEM ${RT_KIT}/include)

# The suffix after CMake's own defaults, which come after this file.
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/efi-suffix.cmake)
# Link, then the image checks of kit.mk; make removes an image that fails them.
foreach(language IN ITEMS C CXX)
  set(CMAKE_${language}_LINK_EXECUTABLE
    "${RT_LLD_LINK} ${RT_LDFLAGS} /machine:${RT_MACHINE} /map:<TARGET>.map /out:<TARGET> <OBJECTS> <LINK_LIBRARIES> ${RT_KIT}/lib/${RT_ARCH}/rt.lib"
    "${RT_KIT}/tools/check-image --arch ${RT_ARCH} <TARGET>")
endforeach()
