#!/bin/sh
# Times every program on its largest input against /bin/true and counts its instructions.
#
#     scripts/timing.sh [BUILDDIR] [RUNS]
#
# BUILDDIR (default build/default) is configured and the programs and the timing tool are built in it
# (Release).  bench/timing then runs each program on its largest input interleaved with /bin/true, RUNS
# times (default 300), and prints the median times, the median ratio and the peak resident set; where
# valgrind is installed, callgrind then counts the instructions of one run of each, and of /bin/true.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${2:-300}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target lintri hiorder hiordtri satmag lin1d stripq unimat_data timing -j2 > /dev/null

inputs=$root/bench/inputs
set -- \
  lintri "$inputs/lintri/largest.in" \
  hiorder "$inputs/hiorder/quartic.in" \
  hiorder "$inputs/hiorder/quadrilateral.in" \
  hiordtri "$inputs/hiordtri/quartic.in" \
  satmag "$inputs/satmag/largest.in" \
  lin1d "$inputs/lin1d/largest.in" \
  stripq "$inputs/stripq/largest.in"

"$build/bin/timing" --runs "$runs" "$build/bin" "$@"

if command -v valgrind > /dev/null 2>&1; then
  echo
  echo "instructions of one run (callgrind)"
  count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null | sed -n 's/.*Collected : //p'
  }
  printf '%-10s %-22s %12s\n' true "" "$(count /bin/true < /dev/null)"
  while [ $# -gt 0 ]; do
    printf '%-10s %-22s %12s\n' "$1" "$(basename "$2")" "$(cd "$build/bin" && count "./$1" < "$2")"
    shift 2
  done
fi
