#!/usr/bin/env bash
# Builds the Debian package of the three programs into dist/ and runs lintian on it.
#   scripts/build-package.sh              configures and builds the Release folder build-release
#   scripts/build-package.sh BUILD_DIR    packages the programs of an existing build folder as built
# Install it with: sudo apt install ./dist/trackloom-lanternfish_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-}
if [ -z "$build" ]; then
  build=build-release
  scripts/setup.sh "$build" -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=OFF
fi
targets=(trackloom lanternfish-cli compressed_docs)
grep -q '^BUILD_VIEWER:BOOL=ON' "$build/CMakeCache.txt" && targets+=(lanternfish)
cmake --build "$build" --target "${targets[@]}"

mkdir -p dist
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
for deb in "$scratch"/*.deb; do
  mv -f "$deb" dist/
  echo "Wrote dist/$(basename "$deb")"
  if command -v lintian >/dev/null; then
    lintian --pedantic --display-info "dist/$(basename "$deb")" 2>/dev/null || true
  fi
done
