#!/usr/bin/env bash
# Builds the playground, the suite in a web page, into build/playground/: static files only, which any
# static file server serves, for example
#
#     bash scripts/playground.sh && python3 -m http.server -d build/playground
#
# The programs, fieldcheck and fieldplot are the WebAssembly modules of the
# preset wasm; the WASI host library is the one locked in playground/package-lock.json, installed with
# npm ci and copied beside the page.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh wasm
bash scripts/setup.sh playground

cmake --preset wasm >/dev/null
cmake --build --preset wasm -j"${FC_JOBS:-2}"
(cd playground && npm ci --no-audit --no-fund --silent)

out=build/playground
rm -rf "$out"
mkdir -p "$out/modules" "$out/data" "$out/vendor/browser_wasi_shim"
cp playground/index.html playground/style.css "$out/"
for f in playground/*.js; do cp "$f" "$out/"; done
for m in lintri hiorder hiordtri satmag lin1d stripq fieldcheck fieldplot; do
  [ -f "build/wasm/bin/$m.wasm" ] || { echo "playground.sh: build/wasm/bin/$m.wasm was not built" >&2; exit 1; }
  cp "build/wasm/bin/$m.wasm" "$out/modules/"
done
cp build/wasm/bin/*.DAT "$out/data/"
shim=playground/node_modules/@bjorn3/browser_wasi_shim
cp "$shim"/dist/*.js "$shim"/LICENSE-MIT "$shim"/LICENSE-APACHE "$shim"/package.json "$out/vendor/browser_wasi_shim/"
node playground/manifest.mjs "$root" "$out"
# The assembled host runs the modules as the programs run at home (file mode, data files, statuses).
node --test playground/tests/ >"build/playground-host-tests.log" 2>&1 || {
  cat build/playground-host-tests.log >&2
  echo "playground.sh: the tests of the page's WASI host failed" >&2
  exit 1
}
echo "playground.sh: the page is in $out ($(du -sh "$out" | cut -f1)); serve it with: python3 -m http.server -d $out"
