#!/usr/bin/env bash
# Quick start, second command: set up, build everything and run every test through ctest; then
# build and test the web page (scripts/test-web.sh); then the same suite in an AddressSanitizer +
# UndefinedBehaviorSanitizer build, and every fuzz target for a few seconds from its seeds (when
# clang is there), one per processor at a time.
#   scripts/run-tests.sh           all four
#   scripts/run-tests.sh --quick   the ordinary build's suite only
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD"
quick=0
[ "${1:-}" = "--quick" ] && quick=1

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# The window's sound test plays into a PulseAudio server and records its null sink: the user's own
# server when one answers, else one started here for the run and stopped at its end.
if command -v pulseaudio >/dev/null && ! pactl info >/dev/null 2>&1 &&
  pulseaudio -D --exit-idle-time=-1 -n --load=module-null-sink \
    --load=module-native-protocol-unix >/dev/null 2>&1; then
  trap 'pactl exit >/dev/null 2>&1 || true' EXIT
fi

echo "== build and test"
scripts/setup.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON
# The Windows programs, cross-compiled; the suite compares them under Wine with this build's.
if [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null; then
  echo "== the Windows programs"
  scripts/build-windows.sh build-win -DWARNINGS_AS_ERRORS=ON
  cmake -S . -B build -DWINDOWS_PROGRAMS_DIR="$PWD/dist/windows" >/dev/null
fi
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure --timeout 900 -j "$jobs")
((quick)) && exit 0

echo "== the web page"
scripts/test-web.sh

echo "== the same suite with AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/setup.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENABLE_SANITIZERS=ON -DWARNINGS_AS_ERRORS=ON
cmake --build build-asan -j "$jobs"
(cd build-asan &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure --timeout 1800 -j "$jobs")

echo "== every fuzz target, briefly"
scripts/fuzz.sh --seconds 10 --jobs "$jobs"
