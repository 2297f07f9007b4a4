# WebAssembly for WASI (preset wasm): Debian's clang-19 and lld-19 with wasi-libc and libc++ for
# wasm32-wasi (libc++-19-dev-wasm32, libc++abi-19-dev-wasm32, libclang-rt-19-dev-wasm32), all installed
# by scripts/setup.sh wasm.  The C++ runtime of WASI has no exceptions: the build has none (FC_EXCEPTIONS),
# and a fault ends a run with the same diagnostic and status all the same.  The programs are .wasm
# modules; the tests run them under Node's WASI (scripts/wasi-run).
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# Platform/WASI.cmake beside this file: CMake 3.25 knows no such system.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(FC_EXCEPTIONS OFF CACHE BOOL "WASI's C++ runtime has no exceptions")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wasi-run)

# Headers and libraries of the target only: wasi-libc's and libc++'s under /usr, nothing of this system.
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
