#!/usr/bin/env bash
# Configures an optimised benchmark build beside the others and times make-cel's work on a
# 320 x 240 picture (packed, 8 bits per pixel, coded) on one core; the goal is under 20 ms.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON \
  -DBUILD_VIEWER=OFF > /dev/null
cmake --build "$build" --target make_cel_bench -j2
OMP_NUM_THREADS=1 taskset -c 0 "$build/bench/make_cel/make_cel_bench" --benchmark_min_time=1 "$@"
