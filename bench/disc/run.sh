#!/usr/bin/env bash
# Disc extraction benchmark: generates a 3DO disc image of about 330 MB holding 3,200 files in 32
# folders (in a temporary folder, removed afterwards), extracts it with `lanternfish-cli extract`,
# and in the same run copies the extracted tree with `cp -r` as the floor (the same bytes read from
# the page cache and written as files). Prints the median times, their ratio (goal: at most 1.3)
# and the extraction's peak memory as /usr/bin/time reports it (goal: under 64 MiB).
#
#   bench/disc/run.sh [BUILD_DIR] [REPEATS] [raw]   (defaults: build-bench, 3, a cooked image)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=${1:-build-bench}
repeats=${2:-3}
layout=${3:-cooked}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON \
    -DBUILD_VIEWER=OFF >/dev/null
else
  cmake -S . -B "$build" -DBUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target lanternfish-cli make-bench-disc -j2 >/dev/null
cli="$root/$build/lanternfish/cli/lanternfish-cli"
generator="$root/$build/bench/disc/make-bench-disc"

work=$(mktemp -d "${TMPDIR:-/tmp}/lanternfish-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The clock in ns, read by the shell itself: no process is started around what is timed.
now_ns() { now=$((${EPOCHREALTIME/./} * 1000)); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

image="$work/disc.img"
if [ "$layout" = raw ]; then "$generator" "$image" 32 100 raw; else "$generator" "$image" 32 100; fi
# Both jobs read from the page cache: the image read once before, the tree just written.
cat "$image" >/dev/null
extract_times=() copy_times=() peak_kib=0
for ((i = 0; i < repeats; i++)); do
  rm -rf "$work/ext_disc.img"
  sync
  now_ns; start=$now
  /usr/bin/time -v -o "$work/time.txt" "$cli" extract "$image" >/dev/null
  now_ns; extract_times+=($((now - start)))
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  ((rss > peak_kib)) && peak_kib=$rss
  extracted=$(find "$work/ext_disc.img" -type f | wc -l)
  if [ "$extracted" -ne 3200 ]; then
    echo "only $extracted of 3200 files extracted" >&2
    exit 1
  fi

  sync
  now_ns; start=$now
  cp -r "$work/ext_disc.img" "$work/copy"
  now_ns; copy_times+=($((now - start)))
  rm -rf "$work/copy"
done

extract_ns=$(printf '%s\n' "${extract_times[@]}" | median)
copy_ns=$(printf '%s\n' "${copy_times[@]}" | median)
echo "load: $(uptime | sed 's/.*load average: //'); $(stat -c %s "$image") bytes, $layout"
echo "extract runs (ms): $(printf '%s\n' "${extract_times[@]}" | awk '{printf "%.0f ", $1 / 1e6}')"
echo "cp -r runs (ms):   $(printf '%s\n' "${copy_times[@]}" | awk '{printf "%.0f ", $1 / 1e6}')"
awk -v e="$extract_ns" -v c="$copy_ns" -v p="$peak_kib" 'BEGIN {
  printf "extract: %.1f ms   cp -r: %.1f ms   ratio: %.2f (goal: at most 1.3)\n", e / 1e6, c / 1e6, e / c
  printf "peak memory of the extraction: %.1f MiB (goal: under 64 MiB)\n", p / 1024
  exit (e / c <= 1.3 && p < 64 * 1024) ? 0 : 1
}'
