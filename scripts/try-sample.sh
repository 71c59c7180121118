#!/usr/bin/env bash
# Quick start, first command: set up, build, generate the bundled sample tracks and convert each
# one in its own fresh folder under sample-output/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build-release -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=OFF
cmake --build build-release --target trackloom make-sample lanternfish-cli

out=sample-output
rm -rf "$out"
build-release/tools/make-sample "$out"
for edition in original special 3do; do
  (cd "$out/$edition" && ../../build-release/trackloom/trackloom AL1.TRK </dev/null >trackloom.log) ||
    echo "trackloom reported a problem for the $edition sample (see $out/$edition/trackloom.log)"
done

# The 3DO track's cels become the BMP pictures its material files name.
cels=()
for d in "$out"/3do/*/; do cels+=("$d"); done
build-release/lanternfish/cli/lanternfish-cli convert "${cels[@]}" >"$out/3do/lanternfish-cli.log" ||
  echo "lanternfish-cli reported a problem (see $out/3do/lanternfish-cli.log)"

echo
echo "Converted the sample tracks into $(pwd)/$out:"
for edition in original special 3do; do
  dir="$out/$edition"
  files=$(find "$dir" -type f ! -name AL1.TRK ! -name 'AL1_001.FAM' ! -name 'AL1_PKT_000' \
          ! -name trackloom.log | wc -l)
  printf '  %-9s %4d files written, e.g. %s\n' "$edition" "$files" \
    "$(cd "$dir" && ls -S ./*.obj 2>/dev/null | head -3 | tr '\n' ' ')"
done
echo "  3do       $(find "$out/3do" -name '*.bmp' | wc -l) cut-out cels turned into the BMP pictures its materials name, by lanternfish-cli"
echo "Open $out/original/VirtRdOBJ.obj or Scenery.obj in a modelling program to see the track."
