#!/usr/bin/env bash
# Dump benchmark: a generated 3DO disc image (300 cels of 64 x 64, four animations of 12 frames,
# two 8-second movies with SDX2 stereo sound, eight sound files) dumped by `lanternfish-cli dump`
# with one worker and with one per processor; the two trees must be equal.
# Then the picture part alone against the floor `convert --format png` of the same cels, and
# `info` of every file of the tree and of every file inside the disc. Prints the median times, the
# speed-up (goal with 2 processors: at least 1.7), the picture ratio (goal: at most 1.3), the
# largest resident memory of a dump (goal: under 256 MiB) and, where strace is installed, how
# often `info` opens one input of each kind (goal: once).
#
#   bench/dump/run.sh [BUILD_DIR] [REPEATS]   (defaults: build-bench, 3)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=${1:-build-bench}
repeats=${2:-3}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON \
    -DBUILD_VIEWER=OFF >/dev/null
else
  cmake -S . -B "$build" -DBUILD_BENCHMARKS=ON >/dev/null
fi
targets=(lanternfish-cli make-bench-cels make-bench-dump)
if cmake --build "$build" --target help | grep -q 'lanternfish-movie:'; then targets+=(lanternfish-movie); fi
cmake --build "$build" --target "${targets[@]}" -j2 >/dev/null
cli="$root/$build/lanternfish/cli/lanternfish-cli"

work=$(mktemp -d "${TMPDIR:-/tmp}/lanternfish-dump-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$root/$build/bench/convert/make-bench-cels" "$work/tree/pictures" 300 64 64
"$root/$build/bench/dump/make-bench-dump" "$work/tree" "$work/disc.iso"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
# Runs a command under GNU time; appends the seconds to the named array and keeps the peak memory.
peak_kb=0
timed() {
  local -n into=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>>"$work/errors" || true
  read -r seconds kb <"$work/time"
  into+=("$seconds")
  if [ "$kb" -gt "$peak_kb" ]; then peak_kb=$kb; fi
}

jobs=$(nproc)
mapfile -t tree_files < <(find "$work/tree" -type f | sort)
mapfile -t disc_files < <("$cli" list "$work/disc.iso" | awk -v d="$work/disc.iso" '$1 == "file" {print d "//" $4}')
one=() all=() pictures=() convert=() info_tree=() info_disc=()
for ((i = 0; i < repeats; i++)); do
  rm -rf "$work/out-1" "$work/out-n" "$work/out-p" "$work/convert"
  sync
  timed one "$cli" dump "$work/disc.iso" "$work/out-1" --jobs 1 --quiet
  timed all "$cli" dump "$work/disc.iso" "$work/out-n" --jobs "$jobs" --quiet
  if ! diff -r -x .lanternfish-dump "$work/out-1" "$work/out-n" >/dev/null; then
    echo "the dumps with 1 and $jobs workers differ" >&2
    exit 1
  fi
  timed pictures "$cli" dump "$work/tree/pictures" "$work/out-p" --jobs 1 --quiet
  cp -r "$work/tree/pictures" "$work/convert"
  sync
  timed convert "$cli" convert --format png "$work/convert"
  timed info_tree "$cli" info "${tree_files[@]}"
  timed info_disc "$cli" info "${disc_files[@]}"
done
if [ -s "$work/errors" ]; then
  echo "messages of the runs:" >&2
  sort -u "$work/errors" | head -20 >&2
fi

echo "load: $(uptime | sed 's/.*load average: //'); $jobs processors"
echo "$(grep -c . "$work/out-1/index.csv") index lines, $(find "$work/out-1" -type f | wc -l) files written"
echo "dump --jobs 1 (s):      ${one[*]}"
echo "dump --jobs $jobs (s):      ${all[*]}"
echo "pictures, dump (s):     ${pictures[*]}"
echo "pictures, convert (s):  ${convert[*]}"
echo "info, ${#tree_files[@]} loose files (s): ${info_tree[*]}"
echo "info, ${#disc_files[@]} files in the disc (s): ${info_disc[*]}"
if command -v strace >/dev/null; then
  opens=""
  for kind in pictures anim movies sound; do
    file=$(find "$work/tree/$kind" -type f | sort | head -1)
    strace -f -qq -e trace=open,openat -o "$work/strace" "$cli" info "$file" >/dev/null 2>&1 || true
    opens+=" $kind $(grep -c "\"$file\"" "$work/strace")"
  done
  echo "opens of one input by info:$opens"
fi
awk -v a="$(printf '%s\n' "${one[@]}" | median)" -v b="$(printf '%s\n' "${all[@]}" | median)" \
  -v p="$(printf '%s\n' "${pictures[@]}" | median)" -v c="$(printf '%s\n' "${convert[@]}" | median)" \
  -v m="$peak_kb" -v j="$jobs" 'BEGIN {
  printf "speed-up with %d workers: %.2f (goal with 2 processors: at least 1.7)\n", j, a / b
  printf "pictures: dump %.2f s, convert %.2f s, ratio %.2f (goal: at most 1.3)\n", p, c, p / c
  printf "largest resident memory: %.0f MiB (goal: under 256)\n", m / 1024
}'
