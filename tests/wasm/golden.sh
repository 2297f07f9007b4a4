#!/usr/bin/env bash
# Every recorded run of the programs (tests/golden/cases.txt) run again by the programs of a wasm32-wasi
# build under Node's WASI: standard output, standard error and exit status byte for byte as recorded.
# Each runs in the build's bin/, where hiorder and hiordtri read their data files.
#
#     bash tests/wasm/golden.sh [build folder, build/wasm by default]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
bin=$root/${1:-build/wasm}/bin
nodes=$(sed -n 's/.*build_nodes = \([0-9]*\);.*/\1/p' "$bin/../lib/generated/capacity.h")
actual=$(mktemp -d)
trap 'rm -rf "$actual"' EXIT
passed=0 failed=0 skipped=0
while read -r program input build_of; do
  case $program in '' | '#'*) continue ;; esac
  # A case marked nodes=N is for the builds of N nodes only.
  if [ -n "$build_of" ] && [ "$build_of" != "nodes=${nodes:-50}" ]; then
    skipped=$((skipped + 1))
    continue
  fi
  name=$(basename "$input" .in)
  golden=$root/tests/golden/golden/$program/$name
  status=0
  (cd "$bin" && node --no-warnings "$root/tests/wasm/wasi-run.mjs" "$program.wasm" <"$root/$input" \
    >"$actual/out" 2>"$actual/err") || status=$?
  why=""
  [ "$status" = "$(tr -d '[:space:]' <"$golden.status")" ] || why+=" exit status $status, recorded $(cat "$golden.status");"
  cmp -s "$actual/out" "$golden.out" || why+=" standard output differs;"
  cmp -s "$actual/err" "$golden.err" || why+=" standard error differs;"
  if [ -z "$why" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED $program < $input:$why"
  fi
done <tests/golden/cases.txt
echo "wasm: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
