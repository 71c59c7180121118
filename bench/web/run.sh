#!/usr/bin/env bash
# The web page's figures: Cinepak decoding in WebAssembly (node) as a fraction of native speed
# (goal: at least 0.5), the page's transfer size gzip-compressed (goal: under 1 MB), and a 30
# frames a second movie played for ten seconds in headless Chromium (goal: under 1 % late).
#   bench/web/run.sh   (NATIVE_BUILD, default build-bench; WEB_BUILD, default build-web-bench)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
export CCACHE_BASEDIR="$root" NODE_PATH=/usr/share/nodejs
native=${NATIVE_BUILD:-build-bench}
wasm=${WEB_BUILD:-build-web-bench}

cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON \
  -DBUILD_VIEWER=OFF >/dev/null
cmake --build "$native" --target web_cinepak_bench make-web-fixtures -j2 >/dev/null
if [ -f "$wasm/CMakeCache.txt" ]; then
  cmake -S . -B "$wasm" -DBUILD_BENCHMARKS=ON >/dev/null
else
  emcmake cmake -S . -B "$wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON \
    -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$wasm" --target web_cinepak_bench lanternfish-core -j2 >/dev/null

native_fps=$("$native/bench/web/web_cinepak_bench" | sed 's/frames per second: \([0-9.]*\).*/\1/')
wasm_fps=$(node "$wasm/bench/web/web_cinepak_bench.js" | sed 's/frames per second: \([0-9.]*\).*/\1/')
echo "Cinepak 320x240: native $native_fps frames/s, WebAssembly $wasm_fps frames/s, ratio $(
  python3 -c "print(f'{$wasm_fps / $native_fps:.2f}')")"

site="$wasm/site"
BUILD_DIR="$wasm" bash scripts/build-web.sh "$site" >/dev/null
total=0
for f in "$site"/*; do
  size=$(gzip -9 -c "$f" | wc -c)
  total=$((total + size))
  printf '  %-22s %8d bytes, %8d gzip\n' "$(basename "$f")" "$(stat -c %s "$f")" "$size"
done
echo "page transfer size, gzip: $total bytes"

"$native/tests/web/make-web-fixtures" "$wasm"
node bench/web/playback.mjs "$site" "$wasm/movie30.str"
