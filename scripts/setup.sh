#!/usr/bin/env bash
# Installs what the build and the tests need beyond a machine's compiler, CMake, GoogleTest and Google Benchmark.
set -euo pipefail
packages=()
command -v rsvg-convert >/dev/null 2>&1 || packages+=(librsvg2-bin)
# tools/fieldmesh: the Gmsh C++ API and Boost.Graph to build it, Gmsh itself for its users.
[ -f /usr/include/gmsh.h ] || packages+=(libgmsh-dev)
command -v gmsh >/dev/null 2>&1 || packages+=(gmsh)
[ -f /usr/include/boost/graph/cuthill_mckee_ordering.hpp ] || packages+=(libboost-graph-dev)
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
if ((${#packages[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${packages[@]}"
fi
