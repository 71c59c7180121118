#!/usr/bin/env bash
# Conversion benchmark: builds the full-size synthetic track of each edition, converts it with
# trackloom, and in the same run copies the produced output tree with `cp -r` as the floor (the
# same files and bytes written without any conversion). Prints the median times, their ratio
# (goal: at most 1.5) and the converter's peak resident memory from /usr/bin/time -v (goal: at
# most 64 MiB). Each repeat also converts with --glb in a fresh copy: the time it adds (goal: at
# most 25 %) and the size of the glTF file against the OBJ, MTL and BMP files it is made from.
#
#   bench/track/run.sh [BUILD_DIR] [REPEATS]     (defaults: build-bench, 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=${1:-build-bench}
repeats=${2:-5}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON \
    -DBUILD_VIEWER=OFF >/dev/null
else
  cmake -S . -B "$build" -DBUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target trackloom make-bench-track -j2 >/dev/null
trackloom="$root/$build/trackloom/trackloom"
generator="$root/$build/bench/track/make-bench-track"

work=$(mktemp -d "${TMPDIR:-/tmp}/trackloom-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The clock in ns, read by the shell itself: no process is started around what is timed.
now_ns() { now=$((${EPOCHREALTIME/./} * 1000)); }
# User plus system time in ms from a /usr/bin/time -v report.
cpu_ms() { awk -F': ' '/User time|System time/ {t += $2} END {printf "%d\n", t * 1000}' "$1"; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

status=0
for edition in original 3do; do
  "$generator" "$edition" "$work/input-$edition"
  convert_times=() copy_times=() convert_cpu=() copy_cpu=() peaks=() glb_times=()
  for ((i = 0; i < repeats; i++)); do
    run="$work/run-$edition-$i"
    cp -r "$work/input-$edition" "$run"
    sync
    cd "$run"
    now_ns; start=$now
    /usr/bin/time -v -o "$work/time.txt" "$trackloom" AL1.TRK </dev/null >/dev/null
    now_ns; convert_times+=($((now - start)))
    cd "$root"
    peaks+=("$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")")
    convert_cpu+=("$(cpu_ms "$work/time.txt")")

    # The floor: the output tree alone, copied file for file.
    rm -f "$run/AL1.TRK" "$run/AL1_001.FAM" "$run/AL1_PKT_000"
    sync
    now_ns; start=$now
    /usr/bin/time -v -o "$work/time.txt" cp -r "$run" "$work/floor-$edition-$i"
    now_ns; copy_times+=($((now - start)))
    copy_cpu+=("$(cpu_ms "$work/time.txt")")
    rm -rf "$work/floor-$edition-$i"

    # The same conversion with the glTF file.
    glb_run="$work/glb-$edition-$i"
    cp -r "$work/input-$edition" "$glb_run"
    sync
    cd "$glb_run"
    now_ns; start=$now
    "$trackloom" --glb AL1.TRK </dev/null >/dev/null
    now_ns; glb_times+=($((now - start)))
    cd "$root"
  done
  glb_bytes=$(stat -c %s "$glb_run/AL1.glb")
  source_bytes=$(cd "$glb_run" && find . -type f \( -name '*.obj' -o -name '*.mtl' -o -name '*.bmp' \) \
    ! -name 'Palette*' ! -name 'Objects_test.obj' ! -name 'refPoints024.obj' -print0 |
    du -cb --files0-from=- | tail -1 | cut -f1)
  rm -rf "$work"/glb-"$edition"-*
  files=$(find "$run" -type f | wc -l)
  bytes=$(du -sb "$run" | cut -f1)
  rm -rf "$work"/run-"$edition"-*

  convert=$(printf '%s\n' "${convert_times[@]}" | median)
  copy=$(printf '%s\n' "${copy_times[@]}" | median)
  cpu=$(printf '%s\n' "${convert_cpu[@]}" | median)
  copycpu=$(printf '%s\n' "${copy_cpu[@]}" | median)
  peak=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -1)
  glb=$(printf '%s\n' "${glb_times[@]}" | median)
  awk -v e="$edition" -v c="$convert" -v f="$copy" -v p="$peak" -v n="$files" -v b="$bytes" \
      -v cc="$cpu" -v fc="$copycpu" -v g="$glb" -v gb="$glb_bytes" -v sb="$source_bytes" 'BEGIN {
    ratio = c / f; mem = p / 1024 / 64
    printf "%-8s %4d files, %5.1f MiB written\n", e, n, b / 1048576
    printf "  wall time: conversion %7.1f ms, cp -r floor %7.1f ms, ratio %.2f (goal <= 1.5)\n",
      c / 1e6, f / 1e6, ratio
    printf "  cpu time:  conversion %7d ms, cp -r floor %7d ms, ratio %.2f (user + system)\n",
      cc, fc, (fc > 0 ? cc / fc : 0)
    printf "  peak RSS:  %.1f MiB = %.2f x 64 MiB (goal <= 1)\n", p / 1024, mem
    printf "  --glb:     conversion %7.1f ms, ratio %.2f to the conversion alone (goal <= 1.25)\n",
      g / 1e6, g / c
    printf "  --glb:     AL1.glb %.2f MiB, the OBJ/MTL/BMP files it shows %.2f MiB (%.2f)\n",
      gb / 1048576, sb / 1048576, gb / sb
    exit (ratio <= 1.5 && mem <= 1 && g / c <= 1.25) ? 0 : 1 }' || status=1
done
exit $status
