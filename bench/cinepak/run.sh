#!/usr/bin/env bash
# Configures an optimised benchmark build beside the others and runs the Cinepak benchmark: our
# decoder and libavcodec's on the same frames, single-threaded, for ten kinds of footage (colour
# with inter frames at 320x240 and 640x480, key frames only, grey, 4 and 6 strips, high-motion
# lavfi sources), then each ratio of their frame rates and the geometric mean. The encoded clips
# are kept in the build folder, so later runs only measure.
#
#   bench/cinepak/run.sh [RUNS] [benchmark options...]    (BUILD_DIR: default build-bench)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
runs=${1:-1}
shift || true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON \
  -DBUILD_VIEWER=OFF > /dev/null
cmake --build "$build" --target cinepak_bench -j2
for ((i = 1; i <= runs; i++)); do
  echo "run $i of $runs, load: $(uptime | sed 's/.*load average: //')"
  "$build/bench/cinepak/cinepak_bench" --clip_cache="$build/cinepak-clips" \
    --benchmark_color=false --benchmark_min_time=0.5 "$@" | grep -E 'ours .*ratio|^geometric'
done
