#!/usr/bin/env bash
# Configures an optimised benchmark build beside the others and runs the Cinepak benchmark:
# our decoder and libavcodec's on the same colour clips with inter frames, single-threaded, at
# 320x240 and 640x480, then the ratio of their frame rates.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON \
  -DBUILD_VIEWER=OFF > /dev/null
cmake --build "$build" --target cinepak_bench -j2
"$build/bench/cinepak/cinepak_bench" --benchmark_min_time=1 "$@"
