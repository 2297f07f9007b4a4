#!/usr/bin/env bash
# Builds everything and runs a shipped example problem.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
ctest --preset default -j "$(nproc)" --output-on-failure

