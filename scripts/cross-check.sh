#!/usr/bin/env bash
# Builds the shared library lib/ and its tests for 64-bit Arm and runs them under emulation:
#
#     bash scripts/cross-check.sh
#
# Installs what the machine lacks (scripts/setup.sh cross: Debian's cross compiler, qemu's user-mode
# emulators and GoogleTest's sources).  Then configures build/aarch64 with the preset aarch64
# (cmake/aarch64-linux-gnu.toolchain.cmake, Release, no benchmarks), builds only the targets tests_lib and
# tests_equivalence (the tests of tests/lib/ and the proofs of the faster forms of the arithmetic in
# tests/equivalence/, with the libraries they link) and runs the tests of those two labels with ctest,
# each under qemu-aarch64.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh cross
jobs=$(nproc)
cmake --preset aarch64
cmake --build --preset aarch64 -j "$jobs"
ctest --preset aarch64 -j "$jobs"
