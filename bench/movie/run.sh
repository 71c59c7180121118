#!/usr/bin/env bash
# Configures an optimised benchmark build beside the others and times the video command on a
# 60-second 320 x 240 stream with SDX2 stereo sound, on one core, to MKV and to MP4; each must
# run at least 10 times faster than the movie plays.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON \
  -DBUILD_VIEWER=OFF > /dev/null
cmake --build "$build" --target movie_bench lanternfish-cli -j2
"$build/bench/movie/movie_bench" "$@"
