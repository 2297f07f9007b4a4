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
# New inputs go to FUZZ_BUILD/corpus/<target>, the inputs of failures to FUZZ_BUILD/artifacts; the seed
# corpus in fuzz/corpus is only read.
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
  set -- reader format lintri hiorder hiordtri satmag lin1d stripq
fi

mkdir -p "$build/artifacts" "$build/logs"
failed=()
for target in "$@"; do
  work="$build/corpus/$target"
  log="$build/logs/$target.log"
  mkdir -p "$work"
  echo "fuzz: $target for ${seconds}s"
  # Paths are absolute: the targets of hiorder and hiordtri change into their data directory at start.
  if ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/bin/${target}_fuzz" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "$work" "$root/fuzz/corpus/$target" </dev/null >"$log" 2>&1; then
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
