#!/usr/bin/env bash
# Builds the web page into OUTDIR (default: web-site): the viewer's core compiled to WebAssembly
# with Debian's Emscripten, its worker, the page's module, HTML and CSS. The folder works from any
# static web server; nothing in it talks to a server.
#   scripts/build-web.sh [OUTDIR]     (BUILD_DIR: the Emscripten build folder, default build-web)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-web-site}
build=${BUILD_DIR:-build-web}
export CCACHE_BASEDIR="$root"
# Emscripten's tools need Debian's node modules (acorn) on their path.
export NODE_PATH=/usr/share/nodejs

# Emscripten and node come with the project's set-up (which also configures the native build).
command -v emcmake >/dev/null && command -v node >/dev/null || scripts/setup.sh build

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON \
    "${launcher[@]}" >/dev/null
fi
cmake --build "$build" --target lanternfish-core -j "${WEB_JOBS:-2}"

mkdir -p "$out"
cp web/index.html web/style.css web/lanternfish.js web/worker.js "$out/"
cp "$build/web/lanternfish-core.js" "$build/web/lanternfish-core.wasm" "$out/"
echo "The page is in $out/ (serve it with: bash scripts/serve-web.sh)"
