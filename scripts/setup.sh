#!/usr/bin/env bash
# Installs what the build and the tests need beyond a machine's compiler, CMake, GoogleTest and Google Benchmark.
# "setup.sh build": only what building the programs and the tools needs.
set -euo pipefail
packages=()
# tools/fieldmesh: the Gmsh C++ API and Boost.Graph to build it, Gmsh itself for its users.
[ -f /usr/include/gmsh.h ] || packages+=(libgmsh-dev)
command -v gmsh >/dev/null 2>&1 || packages+=(gmsh)
[ -f /usr/include/boost/graph/cuthill_mckee_ordering.hpp ] || packages+=(libboost-graph-dev)
# fieldmesh runs Gmsh in a process of its own under a seccomp filter.
[ -f /usr/include/seccomp.h ] || packages+=(libseccomp-dev)
# Every real read goes through fast_float, header-only.
[ -f /usr/include/fast_float/fast_float.h ] || packages+=(libfast-float-dev)
if [ "${1:-}" != build ]; then
command -v rsvg-convert >/dev/null 2>&1 || packages+=(librsvg2-bin)
# The tests of the installation: groff and man render the manual pages, the Debian package's dependencies
# are found by dpkg-shlibdeps, which reads the executables' kind with file, and lintian checks the package.
command -v groff >/dev/null 2>&1 || packages+=(groff-base)
command -v man >/dev/null 2>&1 || packages+=(man-db)
command -v dpkg-shlibdeps >/dev/null 2>&1 || packages+=(dpkg-dev)
command -v file >/dev/null 2>&1 || packages+=(file)
command -v lintian >/dev/null 2>&1 || packages+=(lintian)
# fieldplot's tests: VTK's reader for the system's python3, and the font whose widths the pictures use.
/usr/bin/python3 -c 'import vtk' >/dev/null 2>&1 || packages+=(python3-vtk9)
[ -e /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || packages+=(fonts-dejavu-core)
# The large build's scale problems: written and compared by python3, solved for comparison by FreeFEM.
command -v python3 >/dev/null 2>&1 || packages+=(python3)
command -v FreeFem++-nw >/dev/null 2>&1 || packages+=(freefem++)
fi
# "setup.sh fuzz": also clang with its libFuzzer runtime, for scripts/fuzz.sh.
fuzzer_links() {
  local dir status
  dir=$(mktemp -d)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$dir/f.cpp"
  status=0
  clang++ -fsanitize=fuzzer,address,undefined "$dir/f.cpp" -o "$dir/f" >/dev/null 2>&1 || status=1
  rm -rf "$dir"
  return $status
}
if [ "${1:-}" = fuzz ]; then
  command -v clang++ >/dev/null 2>&1 || packages+=(clang)
  if ! command -v clang++ >/dev/null 2>&1 || ! fuzzer_links; then packages+=(libclang-rt-14-dev); fi
fi
# "setup.sh cross": also Debian's cross compiler for 64-bit Arm, qemu's user-mode emulators (qemu-aarch64)
# and GoogleTest's sources, from which the cross build builds GoogleTest, for scripts/cross-check.sh.
if [ "${1:-}" = cross ]; then
  command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || packages+=(g++-aarch64-linux-gnu)
  command -v qemu-aarch64 >/dev/null 2>&1 || packages+=(qemu-user)
  [ -f /usr/src/googletest/CMakeLists.txt ] || packages+=(googletest)
fi
# "setup.sh libcxx": clang 19 and libc++, for the preset libcxx, which builds GoogleTest from its sources.
if [ "${1:-}" = libcxx ]; then
  command -v clang++-19 >/dev/null 2>&1 || packages+=(clang-19)
  [ -f /usr/lib/llvm-19/include/c++/v1/vector ] || packages+=(libc++-19-dev)
  [ -f /usr/lib/llvm-19/lib/libc++abi.a ] || packages+=(libc++abi-19-dev)
  [ -f /usr/src/googletest/CMakeLists.txt ] || packages+=(googletest)
fi
# "setup.sh wasm": clang 19 for wasm32-wasi with its C library, libc++ and runtime, for the preset wasm,
# and Node, whose WASI runs the programs built there.
if [ "${1:-}" = wasm ]; then
  command -v clang++-19 >/dev/null 2>&1 || packages+=(clang-19)
  command -v wasm-ld-19 >/dev/null 2>&1 || packages+=(lld-19)
  [ -f /usr/lib/wasm32-wasi/libc.a ] || packages+=(wasi-libc)
  [ -f /usr/lib/wasm32-wasi/libc++.a ] || packages+=(libc++-19-dev-wasm32)
  [ -f /usr/lib/wasm32-wasi/libc++abi.a ] || packages+=(libc++abi-19-dev-wasm32)
  [ -f /usr/lib/llvm-19/lib/clang/19/lib/wasi/libclang_rt.builtins-wasm32.a ] || packages+=(libclang-rt-19-dev-wasm32)
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
fi
# "setup.sh playground": Node and npm, with which scripts/playground.sh installs the page's WASI host
# library (npm ci) and writes the page's list of examples.
if [ "${1:-}" = playground ]; then
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi
# "setup.sh browser": Debian's headless Chromium and Node with npm, for the browser tests of the page
# (tests/playground/run.sh), whose driver npm installs from tests/playground/package-lock.json.
if [ "${1:-}" = browser ]; then
  command -v chromium-headless-shell >/dev/null 2>&1 || command -v chromium >/dev/null 2>&1 \
    || packages+=(chromium-headless-shell)
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi
if ((${#packages[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${packages[@]}"
fi
