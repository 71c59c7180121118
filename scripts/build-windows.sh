#!/usr/bin/env bash
# Cross-compiles trackloom.exe and lanternfish-cli.exe for 64-bit Windows with MinGW-w64, linked
# statically, and lays out dist/windows/ (both programs, the README and the licence) and a zip of
# it. The viewer window needs Qt for Windows, which Debian does not package: it is not built here.
#   scripts/build-windows.sh [BUILD_DIR [CMAKE_OPTIONS...]]     (default: build-win)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
shift || true

scripts/setup.sh "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_VIEWER=OFF -DBUILD_TESTING=OFF -DWITH_PNG=OFF "$@"
cmake --build "$build" --target trackloom lanternfish-cli

rm -rf dist/windows
cmake --install "$build" --prefix dist/windows --strip >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=trackloom-lanternfish-$version-windows-x86_64.zip
rm -f "dist/$zip"
(cd dist && zip -qr -X "$zip" windows)
echo "Wrote dist/windows/ ($(cd dist/windows && echo *)) and dist/$zip"
