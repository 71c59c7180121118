#!/usr/bin/env bash
# Conversion benchmark for the viewer: builds 1,000 small synthetic cels (mixed depths, packed and
# unpacked; 64 x 64 unless a size is given), converts them with `lanternfish-cli convert`, and in
# the same run copies the 1,000 BMP files it wrote through the same atomic writer as the floor
# (`copy-atomically`: the same bytes read and written, each under a temporary name renamed over
# its target, without any recognising or decoding). Prints the median times, their ratio (goal: at
# most 1.2) and, apart, the time the tool takes to start and exit doing nothing.
#
#   bench/convert/run.sh [BUILD_DIR] [REPEATS] [WIDTH HEIGHT]   (defaults: build-bench, 5, 64 64)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=${1:-build-bench}
repeats=${2:-5}
width=${3:-64}
height=${4:-64}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON \
    -DBUILD_VIEWER=OFF >/dev/null
else
  cmake -S . -B "$build" -DBUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target lanternfish-cli make-bench-cels copy-atomically -j2 >/dev/null
cli="$root/$build/lanternfish/cli/lanternfish-cli"
generator="$root/$build/bench/convert/make-bench-cels"
copier="$root/$build/bench/convert/copy-atomically"

work=$(mktemp -d "${TMPDIR:-/tmp}/lanternfish-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The clock in ns, read by the shell itself: no process is started around what is timed.
now_ns() { now=$((${EPOCHREALTIME/./} * 1000)); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

"$generator" "$work/cels" 1000 "$width" "$height"
convert_times=() copy_times=() start_times=()
for ((i = 0; i < repeats; i++)); do
  run="$work/run-$i"
  cp -r "$work/cels" "$run"
  sync
  now_ns; start=$now
  "$cli" convert "$run" >/dev/null
  now_ns; convert_times+=($((now - start)))
  now_ns; start=$now
  "$cli" --help >/dev/null
  now_ns; start_times+=($((now - start)))
  converted=$(find "$run" -name '*.bmp' | wc -l)
  if [ "$converted" -ne 1000 ]; then
    echo "only $converted of 1000 cels converted" >&2
    exit 1
  fi

  # The floor: the 1,000 BMP files, copied through the atomic writer into a fresh folder.
  mkdir "$work/floor-src-$i" "$work/floor-dst-$i"
  mv "$run"/*.bmp "$work/floor-src-$i/"
  rm -rf "$run"
  sync
  now_ns; start=$now
  "$copier" "$work/floor-src-$i" "$work/floor-dst-$i"
  now_ns; copy_times+=($((now - start)))
  rm -rf "$work/floor-src-$i" "$work/floor-dst-$i"
done

convert_ns=$(printf '%s\n' "${convert_times[@]}" | median)
copy_ns=$(printf '%s\n' "${copy_times[@]}" | median)
start_ns=$(printf '%s\n' "${start_times[@]}" | median)
echo "load: $(uptime | sed 's/.*load average: //'); ${width}x${height} cels"
echo "convert runs (ms): $(printf '%s\n' "${convert_times[@]}" | awk '{printf "%.0f ", $1 / 1e6}')"
echo "copy runs (ms):    $(printf '%s\n' "${copy_times[@]}" | awk '{printf "%.0f ", $1 / 1e6}')"
awk -v c="$convert_ns" -v f="$copy_ns" -v s="$start_ns" 'BEGIN {
  printf "convert: %.1f ms   floor (atomic copy): %.1f ms   ratio: %.2f (goal: at most 1.2)\n",
         c / 1e6, f / 1e6, c / f
  printf "of which starting and ending the tool: %.1f ms\n", s / 1e6
  exit (c / f <= 1.2) ? 0 : 1
}'
