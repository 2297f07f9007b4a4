#!/usr/bin/env bash
# Builds everything and runs a shipped example problem through lintri.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
echo
echo "build/default/bin/lintri < examples/lintri/chargedtube.in"
build/default/bin/lintri < examples/lintri/chargedtube.in
