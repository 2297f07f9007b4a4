#!/bin/sh
# The examples: fieldmesh makes each problem from its geometry, the program solves it and fieldplot draws
# the report.  From the repository root, after the build:
#
#     sh examples/fieldmesh/run.sh build/programs/bin [OUT]
#
# writes NAME.in (the problem), NAME.txt (the report) and NAME.svg (the picture) for each example into OUT
# (default: examples/fieldmesh, where they are kept), and fails unless each program comes to a normal end
# without an error report.  The programs run from the
# folder of the programs, where hiorder and hiordtri find their data files.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$1" && pwd)
out=${2:-$here}
mkdir -p "$out"
out=$(cd "$out" && pwd)

example() {
  name=$1 program=$2
  shift 2
  "$bin/fieldmesh" "$program" "$here/$name.geo" "$@" -o "$out/$name.in"
  (cd "$bin" && "./$program" < "$out/$name.in" > "$out/$name.txt" 2> "$out/$name.err")
  if ! printf '\r\nSTOP \r\n' | cmp -s - "$out/$name.err" || grep -q Error "$out/$name.txt"; then
    echo "run.sh: $program did not come to a normal end on $name.in" >&2
    exit 1
  fi
  rm "$out/$name.err"
  "$bin/fieldplot" "$out/$name.txt" -o "$out/$name.svg"
}

example coax lintri --fix inner=1 --fix outer=0
example lshape hiordtri --order 2 --fix re-entrant=0 --fix outer=0 --source section=2
example ccore satmag --fix box=0 --material iron=1 --source coil-out=0.01 --source coil-in=-0.01
