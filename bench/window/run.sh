#!/usr/bin/env bash
# Configures an optimised build of the window beside the others and plays a 320 x 240 movie of
# about 30 frames a second with stereo sound for 60 s (or the seconds given) in the real window
# under Xvfb, into a PulseAudio null sink (the user's own server when one runs); reports the
# process's CPU time as a share of one core (goal under 10 %) and the latest frame (goal: none
# more than 50 ms late).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build-bench-window}"
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON > /dev/null
cmake --build "$build" --target window_bench -j2
QT_QPA_PLATFORM=xcb "$root/tests/app/with_pulseaudio.sh" \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/window/window_bench" "$@"
