#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the release build, the release build of the preset
# large (999 nodes, 1998 elements), the sanitizer build, the library's tests on the arithmetic's plain C++
# forms, the builds with clang and libc++ and for WebAssembly, the library's tests built for 64-bit Arm,
# then the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
cmake --preset large
cmake --build --preset large -j "$jobs"
ctest --preset large -j "$jobs"
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"
# The arithmetic's plain C++ forms of its 128-bit integer and its vectors (lib/wide.h): the library's
# tests and the proofs of the fast forms.
cmake --preset portable
cmake --build --preset portable -j "$jobs" --target tests_lib tests_equivalence
ctest --preset portable -L '^(lib|equivalence)$' --no-tests=error -j "$jobs"
# Clang 19 and libc++: the programs, the tools but fieldmesh, the library's tests and the recorded runs.
bash scripts/setup.sh libcxx
cmake --preset libcxx
cmake --build --preset libcxx -j "$jobs"
ctest --preset libcxx -j "$jobs"
# wasm32-wasi without exceptions: the programs, and their recorded runs under Node's WASI.
bash scripts/setup.sh wasm
cmake --preset wasm
cmake --build --preset wasm -j "$jobs"
ctest --preset wasm -j "$jobs"
# The library and its tests built for 64-bit Arm and run under qemu (installs the cross compiler and qemu).
bash scripts/cross-check.sh
# Every fuzz target for a bounded time (about a minute each): no crash, sanitizer report, leak or slow input.
bash scripts/fuzz.sh
