#!/bin/sh
# Times every program on its largest input against /bin/true and counts its instructions.
#
#     scripts/timing.sh [--against OTHER_BINDIR] [BUILDDIR] [RUNS]
#     scripts/timing.sh --scale [--against OTHER_BINDIR] [BUILDDIR] [RUNS]
#
# BUILDDIR (default build/default) is configured and the programs and the timing tool are built in it
# (Release).  bench/timing then runs each program on its largest input interleaved with /bin/true, RUNS
# times (default 300), and prints the median times, the median ratio and the peak resident set; where
# valgrind is installed, callgrind then counts the instructions of one run of each, and of /bin/true.
# With --against, OTHER_BINDIR is the folder of the programs and data files of a second build, already
# built (another state of the code, e.g. a worktree's build/default/bin): each case is then timed and
# counted for both, in the same interleaved run, one row each (bin 1 is BUILDDIR's, bin 2 the other).
# With --scale, BUILDDIR (default build/large) is configured with the large preset's capacities, the
# problems of 121, 441 and 961 nodes of bench/scale are written into it, and, where the build has
# fieldmesh (Gmsh), those of 900 to 999 nodes of the Gmsh geometries (bench/scale/scale.py gmsh); lintri,
# hiorder and satmag are timed on each next to FreeFEM on the same problem (RUNS rounds, default 30),
# with the median ratio of each program's time to FreeFEM's.  With --against as well, each problem is
# also solved by the program of OTHER_BINDIR (a large build of another state of the code), next to
# FreeFEM again, in the same rounds.  The folders of programs are timed as copies made afresh for the
# run (BUILDDIR/scale-bin/1 and 2): a program whose file the linker has just written starts slower.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
other=""
if [ "${1:-}" = --scale ]; then
  shift
  if [ "${1:-}" = --against ]; then
    [ $# -ge 2 ] || { echo "usage: scripts/timing.sh --scale [--against OTHER_BINDIR] [BUILDDIR] [RUNS]" >&2; exit 2; }
    other=$(cd "$2" && pwd)
    shift 2
  fi
  build=${1:-$root/build/large}
  runs=${2:-30}
  mkdir -p "$build"
  build=$(cd "$build" && pwd)
  freefem=$(command -v FreeFem++-nw) || { echo "timing.sh: FreeFem++-nw not found: bash scripts/setup.sh installs it" >&2; exit 2; }
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFC_MXNODE=999 -DFC_MXELEM=1998 > /dev/null
  cmake --build "$build" --target lintri hiorder satmag unimat_data timing -j2 > /dev/null
  problems=$build/scale-problems
  python3 "$root/bench/scale/scale.py" generate "$problems"
  names="lintri-121 lintri-441 lintri-961 hiorder-121 hiorder-441 hiorder-961 satmag-121 satmag-441 satmag-961"
  if cmake --build "$build" --target fieldmesh -j2 > /dev/null 2>&1; then
    python3 "$root/bench/scale/scale.py" gmsh "$problems" "$build/bin/fieldmesh" > /dev/null
    names="$names lintri-lshape lintri-coax hiorder-lshape hiorder-coax satmag-coax"
  else
    echo "timing.sh: this build has no fieldmesh (Gmsh): the problems of the Gmsh geometries are left out" >&2
  fi
  copies=$build/scale-bin
  rm -rf "$copies"
  mkdir -p "$copies"
  cp -r "$build/bin" "$copies/1"
  [ -z "$other" ] || cp -r "$other" "$copies/2"
  set --
  for name in $names; do
    program=${name%%-*}
    for bindir in "$copies/1" ${other:+"$copies/2"}; do
      # FreeFEM reads its problem from the script's argument; its standard input is the same file, unread.
      set -- "$@" --bin "$bindir" "$program" "$problems/$name.in" \
        --bin "$(dirname "$freefem")" --with -nw --with -ne --with -v --with 0 \
        --with "$root/bench/scale/$program.edp" --with "$problems/$name" \
        "$(basename "$freefem")" "$problems/$name.in"
    done
  done
  exec "$(cat "$build/timing-location.txt")" --runs "$runs" --pairs "$copies/1" "$@"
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
