#!/usr/bin/env bash
# The Debian package: built by the preset package in a release tree of its own under WORK, installed with
# dpkg -i, every program run from /usr/bin on every example in the folder of the installed data files and
# compared with the recorded run, every command's manual page found by man, then removed with dpkg -r, which
# leaves none of its files behind.
#
#   debian_package.sh test SOURCE WORK SUITE VERSION "COMMAND;COMMAND..."
#   debian_package.sh remove WORK SUITE
#
# Installing needs root: without it, or with the suite's package installed already (which the test would
# replace and remove), the test is skipped (status 77).  A lock in /tmp keeps two runs of the test, from two
# build trees, from installing and removing at the same time.  The package is removed however the test
# ends; should the test be killed before, "remove" (the test's cleanup fixture) removes what the test
# installed, known by the mark WORK/installed, and nothing else.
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

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing the package with dpkg -i needs root"
  exit 77
fi

remove_left_over
rm -rf "$work"
mkdir -p "$work/empty"
tree="$work/tree"
(cd "$source" && cmake --preset package -B "$tree") >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$tree" -j 4 >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; exit 1; }
(cd "$tree" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb="$tree/${suite}_${version}_$(dpkg --print-architecture).deb"

lock
if installed; then
  echo "SKIPPED: the package $suite is installed on this machine already; the test would replace it"
  exit 77
fi
trap 'dpkg -r "$suite" >/dev/null 2>&1 && rm -f "$work/installed"' EXIT
touch "$work/installed"
dpkg -i "$deb" >"$work/dpkg-install.log" 2>&1 || { cat "$work/dpkg-install.log"; exit 1; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for command in "${commands[@]}"; do
  page=$(man -w "$command" 2>&1) || true
  [ "$page" = "/usr/share/man/man1/$command.1" ] || fail "man -w $command: $page"
  said=$("/usr/bin/$command" --version 2>&1) || true
  [ "$said" = "$command ($suite) $version" ] || fail "/usr/bin/$command --version: $said"
done

golden="$source/tests/golden/golden"
# The examples of the programs: examples/<program>/*.in (the tools' examples have folders of their own).
for input in "$source"/examples/*/*.in; do
  program=$(basename "$(dirname "$input")")
  [ -d "$golden/$program" ] || continue
  name=$(basename "$input" .in)
  actual="$work/$program-$name"
  status=0
  (cd "/usr/share/$suite" && "/usr/bin/$program" <"$input" >"$actual.out" 2>"$actual.err") || status=$?
  [ "$status" = "$(cat "$golden/$program/$name.status")" ] || fail "$program on $name: status $status"
  cmp -s "$actual.out" "$golden/$program/$name.out" || fail "$program on $name: the report differs from the recorded one"
  cmp -s "$actual.err" "$golden/$program/$name.err" || fail "$program on $name: standard error differs from the recorded one"
done

for program in hiorder hiordtri; do
  status=0
  said=$(cd "$work/empty" && "/usr/bin/$program" </dev/null 2>&1) || status=$?
  case "$said" in
    *"the installed copies are in /usr/share/$suite: run the program there"*) ;;
    *) fail "$program without data files does not name /usr/share/$suite: $said" ;;
  esac
  [ "$status" = 4 ] || fail "$program without data files: status $status"
done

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
echo "installed, run and removed $deb"
