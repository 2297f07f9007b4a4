#!/bin/sh
# Records the outputs that the comparison test holds every build to:
#
#     tests/golden/record.sh BINDIR [NODES]
#
# BINDIR holds the six programs and the universal matrix files; NODES is the capacity of that build (50
# unless given), and a case marked nodes=N in cases.txt is recorded only by a build of N nodes.  For each
# case of cases.txt the program
# runs in BINDIR on the input, and its standard output, standard error and exit status are written to
# golden/PROGRAM/NAME.out, .err and .status.  The recorded outputs were made once, by the programs as
# they stood before any change made for speed (see README.md); record again only for a deliberate change
# of output, never to make the comparison pass.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bindir=$(cd "$1" && pwd)
nodes=${2:-50}
grep -v '^#' "$here/cases.txt" | while read -r program input build_of; do
  [ -n "$program" ] || continue
  [ -z "$build_of" ] || [ "$build_of" = "nodes=$nodes" ] || continue
  name=$(basename "$input" .in)
  mkdir -p "$here/golden/$program"
  stem="$here/golden/$program/$name"
  status=0
  (cd "$bindir" && "./$program" < "$root/$input" > "$stem.out" 2> "$stem.err") || status=$?
  echo "$status" > "$stem.status"
  echo "$program $input: status $status, $(wc -l < "$stem.out") lines"
done
