#!/usr/bin/env bash
# The browser tests of the page that bash scripts/playground.sh builds into build/playground/: Debian's
# headless Chromium, driven by playwright-core (tests/playground/package-lock.json, no browser of its own),
# against the native build's programs and fieldplot (build/default/bin) and the recordings of tests/golden.
#
#     bash tests/playground/run.sh [--keep-screenshot]
#
# The screenshot of the page with an example run goes to build/playground-tests/playground.png;
# --keep-screenshot copies it to docs/pictures/playground.png as well.
set -euo pipefail
keep=no
for arg in "$@"; do
  case $arg in
    --keep-screenshot) keep=yes ;;
    *) echo "usage: bash tests/playground/run.sh [--keep-screenshot]" >&2; exit 64 ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cd "$repo"
bash scripts/setup.sh browser
if [ ! -f build/playground/index.html ]; then
  echo "run.sh: no page in build/playground/: run bash scripts/playground.sh first" >&2
  exit 1
fi
# The native programs and fieldplot that the page is compared with, as the sources are now.
[ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build --preset default -j"${FC_JOBS:-2}" --target suite_programs fieldplot >/dev/null
cd "$here"
# The driver only: the browser is Debian's, found on PATH.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error </dev/null
node --test --test-concurrency=1 playground.test.mjs </dev/null
if [ $keep = yes ]; then
  cp "$repo/build/playground-tests/playground.png" "$repo/docs/pictures/playground.png"
  echo "run.sh: docs/pictures/playground.png"
fi
