#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need, only those that are
# missing; then configures the build folder given as $1 (default: build) with the options after it.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev xvfb xauth fonts-dejavu-core
  qt6-multimedia-dev pulseaudio pulseaudio-utils
  ffmpeg libavcodec-dev libavformat-dev libavutil-dev libswresample-dev
  clang libclang-rt-14-dev llvm
  libspng-dev libimagequant-dev
  libcli11-dev
  g++-mingw-w64-x86-64-posix wine64 zip lintian desktop-file-utils man-db file
  nodejs emscripten chromium
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The independent checkers from npm (the glTF validator, puppeteer-core for the web page's tests),
# at the versions package-lock.json pins; puppeteer drives Debian's chromium, so it downloads no
# browser of its own.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
fi

# Compiler outputs are cached across build folders and runs (the caller sets CCACHE_BASEDIR to the
# checkout, so that clones in other folders share the cache).
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
build=${1:-build}
shift || true
cmake -S . -B "$build" -G Ninja "${launcher[@]}" "$@" >/dev/null
