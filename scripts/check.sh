#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the release build, the release build of the preset
# large (999 nodes, 1998 elements), the sanitizer build, the library's tests on the arithmetic's plain C++
# forms, the builds with clang and libc++ and for WebAssembly, the page of the WebAssembly build in a
# browser, the library's tests built for 64-bit Arm,
# then the fuzzers.  Each stage uses every processor (nproc): its builds and its tests run in parallel, and
# so do the fuzz targets, each for its full time.  The tests that do not depend on the build (the Debian
# package, the derived recordings) run in the release build only (FC_BUILD_INDEPENDENT_TESTS).  At the
# end, the time of each stage.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
times=()

# stage NAME COMMAND...: one stage of the check, timed; a failed stage ends the check.
stage() {
  local name=$1 start=$SECONDS
  shift
  if ! "$@"; then
    echo "check: the stage $name failed after $((SECONDS - start)) s"
    exit 1
  fi
  times+=("$(printf '%-10s %4d s' "$name" $((SECONDS - start)))")
}

# preset NAME: the build of a preset, and its tests.  (Called as the condition of stage, where set -e
# does not hold: each step runs only if the one before it passed.)
preset() {
  cmake --preset "$1" && cmake --build --preset "$1" -j "$jobs" && ctest --preset "$1" -j "$jobs"
}

# The arithmetic's plain C++ forms of its 128-bit integer and its vectors (lib/wide.h): the library's
# tests and the proofs of the fast forms.
portable() {
  cmake --preset portable &&
    cmake --build --preset portable -j "$jobs" --target tests_lib tests_equivalence &&
    ctest --preset portable -L '^(lib|equivalence)$' --no-tests=error -j "$jobs"
}

# Clang 19 and libc++: the programs, the tools but fieldmesh, the library's tests and the recorded runs.
libcxx() { bash scripts/setup.sh libcxx && preset libcxx; }
# wasm32-wasi without exceptions: the programs, fieldcheck and fieldplot, and the recorded runs under Node's WASI.
wasm() { bash scripts/setup.sh wasm && preset wasm; }
# The page of the WebAssembly build, built into build/playground/ and tested in Debian's headless Chromium.
playground() { bash scripts/playground.sh && bash tests/playground/run.sh; }

stage default preset default
stage large preset large
stage sanitize preset sanitize
stage portable portable
stage noexceptions preset noexceptions
stage libcxx libcxx
stage wasm wasm
stage playground playground
# The library and its tests built for 64-bit Arm and run under qemu (installs the cross compiler and qemu).
stage aarch64 bash scripts/cross-check.sh
# Every fuzz target for a bounded time (about a minute each): no crash, sanitizer report, leak or slow input.
stage fuzz bash scripts/fuzz.sh

echo "check: passed on $jobs processors; the time of each stage:"
printf '  %s\n' "${times[@]}" "$(printf '%-10s %4d s' total "$SECONDS")"
