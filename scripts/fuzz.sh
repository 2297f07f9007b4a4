#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs each for a bounded time on its seed corpus.  Fails on any crash, sanitizer report, leak, finding of a
# target's own checks, or input that takes over a second.
#
#   scripts/fuzz.sh [target...]      all targets when none is named
#
#   FUZZ_SECONDS  time per target (default 60)
#   FUZZ_BUILD    build directory (default build/fuzz)
#
# A target's seeds are its own in fuzz/corpus/<target> and, for a program's target, the program's examples,
# bench inputs and bad inputs of the recorded runs (for fieldcheck's target, those of every program; for
# fieldplot's, the programs' recorded reports), copied
# from their folders into FUZZ_BUILD/seeds/<target> at every run, so that the repository holds each input
# once.  fieldmesh's seeds are meshes of its test geometries as its Gmsh process sends them, after a byte
# that chooses the program.  Seeds are only read: new inputs go to
# FUZZ_BUILD/corpus/<target>, the inputs of failures to FUZZ_BUILD/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD:-build/fuzz}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

bash scripts/setup.sh fuzz
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-2}"

if (($# == 0)); then
  set -- reader format lintri hiorder hiordtri satmag lin1d stripq fieldcheck fieldplot fieldmesh
fi

# The folders whose inputs seed a program's target besides its folder of fuzz/corpus.  hiorder reads every
# input of hiordtri, which is hiorder without the quadrilateral, so its target takes hiordtri's too;
# hiordtri alone has no bad input recorded.
seed_folders() {
  case "$1" in
    reader | format | fieldmesh) ;;
    hiorder) echo examples/hiorder bench/inputs/hiorder tests/golden/errors/hiorder \
                  examples/hiordtri bench/inputs/hiordtri fuzz/corpus/hiordtri ;;
    hiordtri) echo examples/hiordtri bench/inputs/hiordtri ;;
    fieldcheck) for p in lintri hiorder hiordtri satmag lin1d stripq; do seed_folders "$p"; done ;;
    fieldplot) for p in lintri hiorder hiordtri satmag lin1d stripq; do echo "tests/golden/golden/$p"; done ;;
    *) echo "examples/$1 bench/inputs/$1 tests/golden/errors/$1" ;;
  esac
}

# A fresh copy of those inputs, each named after its folder.  A folder without inputs stops the run
# instead of silently seeding less.
copy_seeds() {
  local seeds=$2 folder input kind=in
  [[ $1 == fieldplot ]] && kind=out  # a report is a program's output
  rm -rf "$seeds"
  mkdir -p "$seeds"
  for folder in $(seed_folders "$1"); do
    for input in "$root/$folder"/*."$kind"; do
      cp "$input" "$seeds/${folder//\//-}-${input##*/}"
    done
  done
}

mkdir -p "$build/artifacts" "$build/logs"
failed=()
for target in "$@"; do
  work="$build/corpus/$target"
  seeds="$build/seeds/$target"
  log="$build/logs/$target.log"
  mkdir -p "$work"
  copy_seeds "$target" "$seeds"
  echo "fuzz: $target for ${seconds}s"
  # Paths are absolute: the targets of hiorder and hiordtri change into their data directory at start.
  if ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/bin/${target}_fuzz" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "$work" "$root/fuzz/corpus/$target" "$seeds" </dev/null >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$log" | sed "s/^/  /" || true
  else
    echo "fuzz: $target FAILED; the end of $log:"
    tail -n 40 "$log"
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: failures in ${failed[*]}; their inputs are in $build/artifacts"
  exit 1
fi
echo "fuzz: no findings"
