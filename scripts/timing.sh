#!/bin/sh
# Times every program on its largest input against /bin/true and counts its instructions.
#
#     scripts/timing.sh [--against OTHER_BINDIR] [BUILDDIR] [RUNS]
#     scripts/timing.sh --scale [BUILDDIR] [RUNS]
#
# BUILDDIR (default build/default) is configured and the programs and the timing tool are built in it
# (Release).  bench/timing then runs each program on its largest input interleaved with /bin/true, RUNS
# times (default 300), and prints the median times, the median ratio and the peak resident set; where
# valgrind is installed, callgrind then counts the instructions of one run of each, and of /bin/true.
# With --against, OTHER_BINDIR is the folder of the programs and data files of a second build, already
# built (another state of the code, e.g. a worktree's build/default/bin): each case is then timed and
# counted for both, in the same interleaved run, one row each (bin 1 is BUILDDIR's, bin 2 the other).
# With --scale, BUILDDIR (default build/large) is configured with the large preset's capacities, the
# problems of 121, 441 and 961 nodes of bench/scale are written into it, and lintri, hiorder and satmag
# are timed on each next to FreeFEM on the same problem (RUNS rounds, default 30), with the median ratio
# of each program's time to FreeFEM's.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
other=""
if [ "${1:-}" = --scale ]; then
  build=${2:-$root/build/large}
  runs=${3:-30}
  mkdir -p "$build"
  build=$(cd "$build" && pwd)
  freefem=$(command -v FreeFem++-nw) || { echo "timing.sh: FreeFem++-nw not found: bash scripts/setup.sh installs it" >&2; exit 2; }
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFC_MXNODE=999 -DFC_MXELEM=1998 > /dev/null
  cmake --build "$build" --target lintri hiorder satmag unimat_data timing -j2 > /dev/null
  problems=$build/scale-problems
  python3 "$root/bench/scale/scale.py" generate "$problems"
  set --
  for program in lintri hiorder satmag; do
    for nodes in 121 441 961; do
      # FreeFEM reads its problem from the script's argument; its standard input is the same file, unread.
      set -- "$@" "$program" "$problems/$program-$nodes.in" \
        --bin "$(dirname "$freefem")" --with -nw --with -ne --with -v --with 0 \
        --with "$root/bench/scale/$program.edp" --with "$problems/$program-$nodes" \
        "$(basename "$freefem")" "$problems/$program-$nodes.in"
    done
  done
  exec "$(cat "$build/timing-location.txt")" --runs "$runs" --pairs "$build/bin" "$@"
fi
if [ "${1:-}" = --against ]; then
  [ $# -ge 2 ] || { echo "usage: scripts/timing.sh [--against OTHER_BINDIR] [BUILDDIR] [RUNS]" >&2; exit 2; }
  other=$(cd "$2" && pwd)
  shift 2
fi
build=${1:-$root/build/default}
runs=${2:-300}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
programs=$(cmake -P "$root/cmake/programs.cmake")
cmake --build "$build" --target $programs unimat_data timing -j2 > /dev/null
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
