#!/usr/bin/env bash
# Builds the programs and the tools only (no tests, no benchmarks: g++ and CMake are all it needs) into
# build/programs/bin/ and runs a shipped example problem through lintri.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset programs
cmake --build --preset programs -j "$(nproc)"
echo
echo "build/programs/bin/lintri < examples/lintri/chargedtube.in"
build/programs/bin/lintri < examples/lintri/chargedtube.in
