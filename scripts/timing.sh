#!/bin/sh
# Times every program on its largest input against /bin/true and counts its instructions.
#
#     scripts/timing.sh [--against OTHER_BINDIR] [BUILDDIR] [RUNS]
#
# BUILDDIR (default build/default) is configured and the programs and the timing tool are built in it
# (Release).  bench/timing then runs each program on its largest input interleaved with /bin/true, RUNS
# times (default 300), and prints the median times, the median ratio and the peak resident set; where
# valgrind is installed, callgrind then counts the instructions of one run of each, and of /bin/true.
# With --against, OTHER_BINDIR is the folder of the programs and data files of a second build, already
# built (another state of the code, e.g. a worktree's build/default/bin): each case is then timed and
# counted for both, in the same interleaved run, one row each (bin 1 is BUILDDIR's, bin 2 the other).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
other=""
if [ "${1:-}" = --against ]; then
  [ $# -ge 2 ] || { echo "usage: scripts/timing.sh [--against OTHER_BINDIR] [BUILDDIR] [RUNS]" >&2; exit 2; }
  other=$(cd "$2" && pwd)
  shift 2
fi
build=${1:-$root/build/default}
runs=${2:-300}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target lintri hiorder hiordtri satmag lin1d stripq unimat_data timing -j2 > /dev/null
# The timing tool where CMake put it (bench/CMakeLists.txt); the programs and their data files in bin/.
timing=$(cat "$build/timing-location.txt")
bin=$(cd "$build/bin" && pwd)

inputs=$root/bench/inputs
set -- \
  lintri "$inputs/lintri/largest.in" \
  hiorder "$inputs/hiorder/quartic.in" \
  hiorder "$inputs/hiorder/quadrilateral.in" \
  hiordtri "$inputs/hiordtri/quartic.in" \
  satmag "$inputs/satmag/largest.in" \
  lin1d "$inputs/lin1d/largest.in" \
  stripq "$inputs/stripq/largest.in"

if [ -n "$other" ]; then
  # Each case twice, this build's and the other's next to each other.
  n=$#
  while [ "$n" -gt 0 ]; do
    set -- "$@" "$1" "$2" --bin "$other" "$1" "$2"
    shift 2
    n=$((n - 2))
  done
fi
"$timing" --runs "$runs" "$bin" "$@"

if command -v valgrind > /dev/null 2>&1; then
  echo
  echo "instructions of one run (callgrind)"
  count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null | sed -n 's/.*Collected : //p'
  }
  # row PROGRAM INPUT BIN DIR: one line, with the number of the build's bin folder where there are two.
  row() {
    printf '%-10s %-22s %s%12s\n' "$1" "$(basename "$2")" "${other:+$(printf '%3s ' "$3")}" \
      "$(cd "$4" && count "./$1" < "$2")"
  }
  printf "%-10s %-22s ${other:+    }%12s\n" true "" "$(count /bin/true < /dev/null)"
  while [ $# -gt 0 ]; do
    if [ "$1" = --bin ]; then
      row "$3" "$4" 2 "$2"
      shift 4
    else
      row "$1" "$2" 1 "$bin"
      shift 2
    fi
  done
fi
