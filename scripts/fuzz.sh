#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs each for a bounded time on its seed corpus, as many at once as FUZZ_JOBS.  Fails on any crash,
# sanitizer report, leak, finding of a target's own checks, or input that takes over a second.
#
#   scripts/fuzz.sh [target...]      all targets when none is named
#
#   FUZZ_SECONDS  time per target (default 60)
#   FUZZ_BUILD    build directory (default build/fuzz), configured with the preset fuzz
#   FUZZ_JOBS     compile jobs, and targets run at once (default: the processors, nproc)
#
# A target's seeds are its own in fuzz/corpus/<target> and, for a program's target, the program's examples,
# bench inputs and bad inputs of the recorded runs (for fieldcheck's target, those of every program; for
# fieldplot's, the programs' recorded reports), copied
# from their folders into FUZZ_BUILD/seeds/<target> at every run, so that the repository holds each input
# once.  fieldmesh's seeds are meshes of its test geometries as its Gmsh process sends them, after a byte
# that chooses the program; those of fieldmesh's check of a mesh file are the test meshes of
# tests/fieldmesh/meshes.  Seeds are only read: new inputs go to
# FUZZ_BUILD/corpus/<target>, the inputs of failures to FUZZ_BUILD/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD:-build/fuzz}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

slots=${FUZZ_JOBS:-$(nproc)}

bash scripts/setup.sh fuzz
# A folder configured from fuzz/ itself, as before the preset, is configured afresh from the suite's root.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$slots"

read -r -a programs <<<"$(cmake -P cmake/programs.cmake)"
if (($# == 0)); then
  set -- reader format "${programs[@]}" fieldcheck fieldplot fieldmesh meshfile
fi

# The folders whose inputs seed a program's target besides its folder of fuzz/corpus.  hiorder reads every
# input of hiordtri, which is hiorder without the quadrilateral, so its target takes hiordtri's too;
# hiordtri alone has no bad input recorded.
seed_folders() {
  case "$1" in
    reader | format | fieldmesh) ;;
    meshfile) echo tests/fieldmesh/meshes ;;
    hiorder) echo examples/hiorder bench/inputs/hiorder tests/golden/errors/hiorder \
                  examples/hiordtri bench/inputs/hiordtri fuzz/corpus/hiordtri ;;
    hiordtri) echo examples/hiordtri bench/inputs/hiordtri ;;
    fieldcheck) for p in "${programs[@]}"; do seed_folders "$p"; done ;;
    fieldplot) for p in "${programs[@]}"; do echo "tests/golden/golden/$p"; done ;;
    *) echo "examples/$1 bench/inputs/$1 tests/golden/errors/$1" ;;
  esac
}

# A fresh copy of those inputs, each named after its folder.  A folder without inputs stops the run
# instead of silently seeding less.
copy_seeds() {
  local seeds=$2 folder input kind=in
  [[ $1 == fieldplot ]] && kind=out  # a report is a program's output
  [[ $1 == meshfile ]] && kind=msh
  rm -rf "$seeds"
  mkdir -p "$seeds"
  for folder in $(seed_folders "$1"); do
    for input in "$root/$folder"/*."$kind"; do
      cp "$input" "$seeds/${folder//\//-}-${input##*/}"
    done
  done
}

# fuzz_one TARGET: one target's run, its log in logs/TARGET.log and its exit status in logs/TARGET.status.
fuzz_one() {
  local target=$1 work="$build/corpus/$1" log="$build/logs/$1.log" status=0
  mkdir -p "$work"
  # Paths are absolute: the targets of hiorder and hiordtri change into their data directory at start.
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/bin/${target}_fuzz" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "$work" "$root/fuzz/corpus/$target" "$build/seeds/$target" </dev/null >"$log" 2>&1 || status=$?
  echo "$status" >"$build/logs/$target.status"
}

mkdir -p "$build/artifacts" "$build/logs"
# Each target is one process on one processor: up to FUZZ_JOBS of them run at once, each for its full time.
for target in "$@"; do
  rm -f "$build/logs/$target.status"
  copy_seeds "$target" "$build/seeds/$target"
  while (($(jobs -rp | wc -l) >= slots)); do wait -n || true; done
  echo "fuzz: $target for ${seconds}s"
  fuzz_one "$target" &
done
wait

failed=()
for target in "$@"; do
  log="$build/logs/$target.log"
  if [ "$(cat "$build/logs/$target.status" 2>/dev/null)" = 0 ]; then
    echo "fuzz: $target"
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
