# The systems and compilers the suite is built and tested on (scripts/check.sh): Linux, natively and for
# 64-bit Arm, with GCC 12 or later and libstdc++ or Clang 14 or later with libstdc++ or libc++ (preset
# libcxx); and wasm32-wasi with Clang 19 and libc++ (preset wasm, cmake/wasm32-wasi.toolchain.cmake).
# Other POSIX systems have what the suite asks of the system (lib/platform.h) and are built at the
# builder's risk, with a warning; any other system or compiler is refused, unless FC_ANY_PLATFORM says to
# try it all the same.
option(FC_ANY_PLATFORM "Build on a system or with a compiler that the suite is not tested on" OFF)

set(fc_supported "Linux or wasm32-wasi, with GCC >= 12 or Clang >= 14")
set(fc_unsupported "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 12)
    set(fc_unsupported "GCC ${CMAKE_CXX_COMPILER_VERSION} is older than GCC 12")
  endif()
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
    set(fc_unsupported "Clang ${CMAKE_CXX_COMPILER_VERSION} is older than Clang 14")
  endif()
else()
  string(STRIP "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}" fc_compiler)
  if(NOT fc_compiler)
    set(fc_compiler "of no kind CMake knows")
  endif()
  set(fc_unsupported "the compiler ${CMAKE_CXX_COMPILER} (${fc_compiler}) is neither GCC nor Clang")
endif()
if(NOT CMAKE_SYSTEM_NAME MATCHES "^(Linux|WASI)$" AND NOT fc_unsupported)
  if(UNIX)
    message(WARNING "${CMAKE_SYSTEM_NAME} is a POSIX system that the suite is not tested on: it is tested on ${fc_supported}")
  else()
    set(fc_unsupported "${CMAKE_SYSTEM_NAME} is not a POSIX system")
  endif()
endif()
if(fc_unsupported)
  if(FC_ANY_PLATFORM)
    message(WARNING "${fc_unsupported}: the suite is tested on ${fc_supported}")
  else()
    message(FATAL_ERROR "${fc_unsupported}: the suite is built on ${fc_supported} "
                        "(-DFC_ANY_PLATFORM=ON tries all the same)")
  endif()
endif()

# What the test scripts run a program of the build under, as their -DEMULATOR=: nothing natively, the
# WASI host for wasm32-wasi (scripts/wasi-run, the toolchain's emulator).
set(FC_TEST_EMULATOR "")
if(CMAKE_SYSTEM_NAME STREQUAL "WASI")
  set(FC_TEST_EMULATOR -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
