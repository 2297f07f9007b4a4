#!/usr/bin/env bash
# The quick start: builds the programs and the tools only (no tests, no benchmarks), of the large
# capacities (the preset programs: 999 nodes and 1998 elements), into build/programs/bin/, installing with
# apt-get what fieldmesh links where the machine lacks it (Gmsh, Boost.Graph); then runs an example of each
# program, and a mesh made by fieldmesh that only the large capacities hold, from the repository root.  It
# prints what was built and one line per example; the reports are kept in build/programs/try/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
build=build/programs
bin=$build/bin
out=$build/try
mkdir -p "$out"
log=$out/build.log
if ! { cmake --preset programs && cmake --build --preset programs -j "$(nproc)"; } >"$log" 2>&1; then
  tail -40 "$log"
  echo "try.sh: the build failed; its whole log is $log" >&2
  exit 1
fi
capacity=$(grep -m1 '^FC_MXNODE:' "$build/CMakeCache.txt" | cut -d= -f2)
elements=$(grep -m1 '^FC_MXELEM:' "$build/CMakeCache.txt" | cut -d= -f2)
echo "Built the six programs and the tools fieldmesh, fieldcheck, fieldplot and unimat into $bin/,"
echo "for problems of up to $capacity nodes and $elements elements (the build log: $log)."
echo "Each example runs from here; hiorder and hiordtri read their data files from $bin/."

# The outcome of a run whose standard error is in $1: the normal end, or the program's diagnostic.
outcome() {
  if printf '\r\nSTOP \r\n' | cmp -s - "$1"; then
    echo "normal end"
  else
    tr -d '\r' <"$1" | grep -v '^STOP' | grep -m1 . || echo "no message"
  fi
}

# example PROGRAM INPUT NAME [WHAT]: one line saying what ran (WHAT, or the input), how it ended and where
# the whole report is.
example() {
  local program=$1 input=$2 name=$3 what=${4:-$2}
  "$bin/$program" <"$input" >"$out/$name.txt" 2>"$out/$name.err" || true
  printf '  %-9s %-44s %-11s %s\n' "$program" "$what" "$(outcome "$out/$name.err")" "$out/$name.txt"
}

example lintri examples/lintri/chargedtube.in chargedtube
example hiorder examples/hiorder/torsion.in torsion
example hiordtri examples/hiordtri/triangle.in triangle
example satmag examples/satmag/ccore.in ccore
example lin1d examples/lin1d/rod.in rod
example stripq examples/stripq/ratio1.in ratio1

# The coaxial line meshed finer than a build of the default capacities (50 nodes) holds, then drawn.
geometry=examples/fieldmesh/coax.geo
if "$bin/fieldmesh" lintri "$geometry" --fix inner=1 --fix outer=0 --size 0.13 -o "$out/coax.in" 2>"$out/coax-mesh.err"; then
  nodes=$(awk 'NR > 1 && $0 == previous { print NR - 1; exit } { previous = $0 }' "$out/coax.in")
  example lintri "$out/coax.in" coax "coax.geo meshed by fieldmesh: $nodes nodes"
  if "$bin/fieldplot" "$out/coax.txt" -o "$out/coax.svg" 2>"$out/coax-plot.err"; then
    printf '  %-9s %-44s %-11s %s\n' fieldplot "the coaxial line's report" drawn "$out/coax.svg"
  else
    echo "  fieldplot $out/coax.txt: $(head -1 "$out/coax-plot.err")"
  fi
else
  echo "  fieldmesh $geometry: $(head -1 "$out/coax-mesh.err")"
fi
echo "Each program's --help says what it solves; its manual page is in $build/man/."
