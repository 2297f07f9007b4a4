#!/usr/bin/env bash
# Builds the shared library lib/ and its tests for 64-bit Arm and runs them under emulation:
#
#     bash scripts/cross-check.sh
#
# Installs with apt-get what the machine lacks: Debian's cross compiler (g++-aarch64-linux-gnu), qemu's
# user-mode emulators (qemu-user, for qemu-aarch64) and GoogleTest's sources (googletest), from which the
# cross build builds GoogleTest.  Then configures build/aarch64 with cmake/aarch64-linux-gnu.toolchain.cmake
# (Release, no benchmarks), builds only the targets tests_lib and tests_equivalence (the tests of tests/lib/
# and the proofs of the faster forms of the arithmetic in tests/equivalence/, with the libraries they link)
# and runs the tests of those two labels with ctest, each under qemu-aarch64.
set -euo pipefail
cd "$(dirname "$0")/.."
areas=(lib equivalence)
build=build/aarch64

packages=()
command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || packages+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null 2>&1 || packages+=(qemu-user)
[ -f /usr/src/googletest/CMakeLists.txt ] || packages+=(googletest)
if ((${#packages[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${packages[@]}" </dev/null
fi

jobs=$(nproc)
targets=()
labels=""
for area in "${areas[@]}"; do
  targets+=("tests_$area")
  labels+="${labels:+|}$area"
done
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DFC_GTEST_FROM_SOURCE=ON -DFC_BENCH=OFF
cmake --build "$build" --target "${targets[@]}" -j "$jobs"
ctest --test-dir "$build" -L "^($labels)\$" --no-tests=error --output-on-failure -j "$jobs"
