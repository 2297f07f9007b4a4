# WebAssembly for WASI (preset wasm): Debian's clang-19 and lld-19 with wasi-libc and libc++ for
# wasm32-wasi (libc++-19-dev-wasm32, libc++abi-19-dev-wasm32, libclang-rt-19-dev-wasm32), all installed
# by scripts/setup.sh wasm.  The C++ runtime of WASI has no exceptions: a fault ends the run through the
# same diagnostic and status without one.  The programs are .wasm modules, run by a WASI host such as
# Node's (scripts/wasi-run.mjs).
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# Platform/WASI.cmake beside this file: CMake 3.25 knows no such system.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")

# Headers and libraries of the target only: wasi-libc's and libc++'s under /usr, nothing of this system.
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
