#!/usr/bin/env bash
# Builds the programs and the tools only (no tests, no benchmarks: g++, CMake and, for fieldmesh, the
# Gmsh and Boost.Graph libraries, which it installs where missing) into build/programs/bin/ and runs a
# shipped example problem through lintri.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
cmake --preset programs
cmake --build --preset programs -j "$(nproc)"
echo
echo "build/programs/bin/lintri < examples/lintri/chargedtube.in"
build/programs/bin/lintri < examples/lintri/chargedtube.in
echo
echo "build/programs/bin/fieldmesh lintri examples/fieldmesh/coax.geo --fix inner=1 --fix outer=0 | build/programs/bin/lintri"
build/programs/bin/fieldmesh lintri examples/fieldmesh/coax.geo --fix inner=1 --fix outer=0 | build/programs/bin/lintri >build/programs/coax.txt
sed -n 1,12p build/programs/coax.txt
echo "(the whole report: build/programs/coax.txt)"
