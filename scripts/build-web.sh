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

missing=()
for p in emscripten nodejs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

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
