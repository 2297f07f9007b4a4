#!/usr/bin/env bash
# The Debian package, built by the preset package in a release tree of its own under WORK:
#   - its contents, listed with dpkg-deb -c: every command in /usr/bin, a compressed manual page per
#     command, the eight data files, the copyright and the changelog (whose first entry is the suite's
#     version) under /usr/share/doc/<suite>/, the lintian overrides, and nothing outside /usr;
#   - the tree unpacked with dpkg-deb -x into a folder of its own, run from an empty folder: hiorder reads
#     the data files of the unpacked tree and names its folders, lintri of the package solves a problem of
#     900 nodes and refuses one of 1000 naming the 999 it holds and no build to make;
#   - lintian, which must report no error (its output is kept in WORK/lintian.txt);
#   - as root, installed with dpkg -i: every program run from /usr/bin in an empty folder on every example
#     gives the recorded run, every command's manual page found by man, then removed with dpkg -r, which
#     leaves none of its files behind.
#
#   debian_package.sh test SOURCE WORK SUITE VERSION "COMMAND;COMMAND..."
#   debian_package.sh remove WORK SUITE
#
# Installing needs root: without it, or with the suite's package installed already (which the test would
# replace and remove), the test ends after the checks of the unpacked tree as skipped (status 77).  A lock
# in /tmp keeps two runs of the test, from two build trees, from installing and removing at the same time.
# The package is removed however the test ends; should the test be killed before, "remove" (the test's
# cleanup fixture) removes what the test installed, known by the mark WORK/installed, and nothing else.
set -euo pipefail

lock() {
  exec 9>"/tmp/$suite-dpkg-test.lock"
  flock 9
}

installed() { dpkg-query -W -f='${Status}' "$suite" 2>/dev/null | grep -q ' installed$'; }

remove_left_over() {
  [ -e "$work/installed" ] || return 0
  lock
  if installed; then dpkg -r "$suite"; fi
  rm "$work/installed"
}

if [ "$1" = remove ]; then
  work=$2 suite=$3
  remove_left_over
  exit 0
fi

source=$2 work=$3 suite=$4 version=$5
IFS=';' read -r -a commands <<<"$6"
read -r -a programs <<<"$(cmake -P "$source/cmake/programs.cmake")"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

remove_left_over
rm -rf "$work"
mkdir -p "$work/empty"
tree="$work/tree"
(cd "$source" && cmake --preset package -B "$tree") >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$tree" -j 4 >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; exit 1; }
(cd "$tree" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb="$tree/${suite}_${version}_$(dpkg --print-architecture).deb"

# The contents.
dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | grep -v '/$' | sort >"$work/contents.txt"
expected=()
for command in "${commands[@]}"; do expected+=("/usr/bin/$command" "/usr/share/man/man1/$command.1.gz"); done
for file in QTRIA1 QTRIA2 QTRIA3 QTRIA4 TTRIA1 TTRIA2 TTRIA3 TTRIA4; do expected+=("/usr/share/$suite/$file.DAT"); done
expected+=("/usr/share/doc/$suite/copyright" "/usr/share/doc/$suite/changelog.gz" "/usr/share/lintian/overrides/$suite")
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/contents.txt" || fail "the package lacks $path"
done
if grep -v '^/usr/' "$work/contents.txt"; then fail "the package holds the files above outside /usr"; fi

unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"
for command in "${commands[@]}"; do
  page="$unpacked/usr/share/man/man1/$command.1.gz"
  # The gzip header: gzip -9 sets its extra flags (the ninth byte) to 2; -n leaves out the name (a flag of
  # the fourth byte) and the time (bytes 5 to 8).
  [ "$(od -An -tu1 -j8 -N1 "$page" | tr -d ' ')" = 2 ] || fail "$command.1.gz is not compressed at the highest level"
  [ "$(od -An -tu1 -j3 -N1 "$page" | tr -d ' ')" = 0 ] || fail "$command.1.gz holds a name"
  [ "$(od -An -tu4 -j4 -N4 "$page" | tr -d ' ')" = 0 ] || fail "$command.1.gz holds a time"
  man -l "$page" 2>&1 | head -1 | grep -q "^${command^^}(1)" || fail "man -l $command.1.gz does not render the page"
done
changelog=$(gzip -dc "$unpacked/usr/share/doc/$suite/changelog.gz")
[[ "$changelog" == "$suite ($version) "* ]] || fail "the changelog's first entry is not $suite $version: ${changelog%%$'\n'*}"
grep -q '^Copyright: ' "$unpacked/usr/share/doc/$suite/copyright" || fail "the copyright file names no holder"
dpkg-deb -f "$deb" Description | grep -q "hold 999 nodes and 1998 elements" ||
  fail "the package's description does not name its capacities"

# The unpacked tree, run from an empty folder, takes its own data files and names its own folders.
bin="$unpacked/usr/bin"
status=0
(cd "$work/empty" && "$bin/hiorder" <"$source/examples/hiorder/torsion.in" >"$work/torsion.out" 2>/dev/null) || status=$?
[ "$status" = 0 ] && cmp -s "$work/torsion.out" "$source/tests/golden/golden/hiorder/torsion.out" ||
  fail "hiorder of the unpacked package in an empty folder: status $status, or a report other than the recorded one"
help=$("$bin/hiorder" --help)
[[ "$help" == *"each one that is not there from $unpacked/usr/share/$suite."* ]] ||
  fail "hiorder --help of the unpacked package does not name its data folder: $help"
[[ "$help" == *"Manual page: man hiorder ($unpacked/usr/share/man/man1/hiorder.1.gz)"* ]] ||
  fail "hiorder --help of the unpacked package does not name its manual page: $help"

# A grid of C by R nodes one apart, numbered row by row, each square cut into two triangles, without
# source, its left side held at 0 and its right side at C - 1: the potential is x.
grid() {
  local columns=$1 rows=$2 i j n
  for ((j = 0; j < rows; j++)); do for ((i = 0; i < columns; i++)); do echo "$i $j"; done; done
  echo "$((columns - 1)) $((rows - 1))"
  for ((j = 0; j < rows - 1; j++)); do
    for ((i = 0; i < columns - 1; i++)); do
      n=$((j * columns + i + 1))
      echo "$n $((n + 1)) $((n + columns + 1)) 0."
      echo "$n $((n + columns + 1)) $((n + columns)) 0."
    done
  done
  echo "$n $((n + columns + 1)) $((n + columns)) 0."
  for ((j = 0; j < rows; j++)); do
    echo "$((j * columns + 1)) 0."
    echo "$((j * columns + columns)) $((columns - 1))."
  done
  echo "$((rows * columns)) $((columns - 1))."
}
grid 30 30 >"$work/grid900.in"
status=0
(cd "$work/empty" && "$bin/lintri" <"$work/grid900.in" >"$work/grid900.out" 2>"$work/grid900.err") || status=$?
# Every row of the final table: the potential equals x to the rounding of a single-precision solve.
rows=$(awk '/Final solution/ {table = 1} table && NF == 4 && $1 ~ /^[0-9]+$/ {
              d = $4 - $2; if (d < 0) d = -d; if (d < 1e-3) good++ } END {print good + 0}' "$work/grid900.out")
[ "$status" = 0 ] && [ "$rows" = 900 ] ||
  fail "lintri of the package on a grid of 900 nodes: status $status, $rows of 900 potentials equal to x ($(cat "$work/grid900.err"))"
grid 40 25 >"$work/grid1000.in"
status=0
refusal=$(cd "$work/empty" && "$bin/lintri" <"$work/grid1000.in" 2>&1 >/dev/null) || status=$?
[ "$status" = 1 ] && [[ "$refusal" == *"node 1000 is more than the 999 nodes this build holds"* ]] &&
  [[ "$refusal" != *"cmake"* ]] ||
  fail "lintri of the package on a grid of 1000 nodes: status $status: $refusal"

# lintian: status 0 and no error (a lintian that is missing or cannot read the package reports no tag
# either, but another status).  It warns when run as root, which says nothing of the package.  It leaves a
# file of its cache behind in its temporary folder at every run, so that folder is one of the test's own.
mkdir "$work/tmp"
status=0
TMPDIR="$work/tmp" lintian "$deb" >"$work/lintian.txt" 2>&1 || status=$?
if [ "$status" != 0 ] || grep -q '^E: ' "$work/lintian.txt"; then
  fail "lintian: status $status: $(cat "$work/lintian.txt")"
fi

if [ "$(id -u)" -ne 0 ]; then
  ((failures == 0)) || { echo "$failures failures"; exit 1; }
  echo "SKIPPED: the contents and the unpacked tree are right; installing the package with dpkg -i needs root"
  exit 77
fi

lock
if installed; then
  echo "SKIPPED: the package $suite is installed on this machine already; the test would replace it"
  exit 77
fi
trap 'dpkg -r "$suite" >/dev/null 2>&1 && rm -f "$work/installed"' EXIT
touch "$work/installed"
dpkg -i "$deb" >"$work/dpkg-install.log" 2>&1 || { cat "$work/dpkg-install.log"; exit 1; }

for command in "${commands[@]}"; do
  page=$(man -w "$command" 2>&1) || true
  [ "$page" = "/usr/share/man/man1/$command.1.gz" ] || fail "man -w $command: $page"
  said=$("/usr/bin/$command" --version 2>&1) || true
  [ "$said" = "$command ($suite) $version" ] || fail "/usr/bin/$command --version: $said"
done

golden="$source/tests/golden/golden"
# The examples of the programs, each run in the empty folder: hiorder and hiordtri read the installed
# data files.  The examples of the tools have folders of their own.
for input in "$source"/examples/*/*.in; do
  program=$(basename "$(dirname "$input")")
  [ -d "$golden/$program" ] || continue
  name=$(basename "$input" .in)
  actual="$work/$program-$name"
  status=0
  (cd "$work/empty" && "/usr/bin/$program" <"$input" >"$actual.out" 2>"$actual.err") || status=$?
  [ "$status" = "$(cat "$golden/$program/$name.status")" ] || fail "$program on $name: status $status"
  cmp -s "$actual.out" "$golden/$program/$name.out" || fail "$program on $name: the report differs from the recorded one"
  cmp -s "$actual.err" "$golden/$program/$name.err" || fail "$program on $name: standard error differs from the recorded one"
done
left=$(ls -A "$work/empty")
[ -z "$left" ] || fail "the programs left $left in the folder they ran in"
help=$(/usr/bin/hiordtri --help)
[[ "$help" == *"each one that is not there from /usr/share/$suite."* ]] || fail "hiordtri --help: $help"

dpkg -r "$suite" >"$work/dpkg-remove.log" 2>&1 || fail "dpkg -r $suite: $(cat "$work/dpkg-remove.log")"
trap - EXIT
installed || rm "$work/installed"
! installed || fail "$suite still installed after dpkg -r"
while read -r path; do
  [ -d "$path" ] || [ ! -e "$path" ] || fail "$path left behind by dpkg -r"
done < <(dpkg-deb -c "$deb" | awk '{print substr($6, 2)}')

if ((failures)); then
  echo "$failures failures"
  exit 1
fi
echo "built, checked, installed, run and removed $deb"
