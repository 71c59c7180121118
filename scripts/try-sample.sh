#!/usr/bin/env bash
# Quick start, first command: set up, build, generate the bundled sample tracks and convert each
# one in its own fresh folder under sample-output/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build -DCMAKE_BUILD_TYPE=Release
cmake --build build --target trackloom make-sample

out=sample-output
rm -rf "$out"
build/tools/make-sample "$out"
for edition in original special 3do; do
  (cd "$out/$edition" && ../../build/trackloom/trackloom AL1.TRK </dev/null >trackloom.log) ||
    echo "trackloom reported a problem for the $edition sample (see $out/$edition/trackloom.log)"
done

echo
echo "Converted the sample tracks into $(pwd)/$out:"
for edition in original special 3do; do
  dir="$out/$edition"
  files=$(find "$dir" -type f ! -name AL1.TRK ! -name 'AL1_001.FAM' ! -name 'AL1_PKT_000' \
          ! -name trackloom.log | wc -l)
  printf '  %-9s %4d files written, e.g. %s\n' "$edition" "$files" \
    "$(cd "$dir" && ls -S ./*.obj 2>/dev/null | head -3 | tr '\n' ' ')"
done
echo "Open $out/original/VirtRdOBJ.obj in a modelling program to see the road."
