#!/usr/bin/env bash
# Quick start, first command: set up, build, generate the bundled sample tracks and convert each
# one in its own fresh folder under sample-output/; export the demo movie with its sound; list and
# extract the sample disc image, then dump it into ordinary files.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD"
scripts/setup.sh build-release -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=OFF
cmake --build build-release --target trackloom make-sample lanternfish-cli

out=sample-output
rm -rf "$out"
build-release/tools/make-sample "$out"
for edition in original special 3do; do
  (cd "$out/$edition" && ../../build-release/trackloom/trackloom --glb AL1.TRK </dev/null >trackloom.log) ||
    echo "trackloom reported a problem for the $edition sample (see $out/$edition/trackloom.log)"
done

# The 3DO track's cels become the BMP pictures its material files name.
cels=()
for d in "$out"/3do/*/; do cels+=("$d"); done
build-release/lanternfish/cli/lanternfish-cli convert "${cels[@]}" >"$out/3do/lanternfish-cli.log" ||
  echo "lanternfish-cli reported a problem (see $out/3do/lanternfish-cli.log)"

# The demo movie with its SDX2 stereo sound: the archival MKV and the MP4 to share.
movie_status="demo.mkv and demo.mp4 with their sound"
for container in mkv mp4; do
  build-release/lanternfish/cli/lanternfish-cli video "$out/movie/demo.str" "$out/movie/demo.$container" \
    >>"$out/movie/lanternfish-cli.log" 2>&1 || {
    echo "lanternfish-cli could not export demo.$container (see $out/movie/lanternfish-cli.log)"
    movie_status="not every movie (see $out/movie/lanternfish-cli.log)"
  }
done

# The sample 3DO disc image: its tree, then the whole disc unpacked into ext_sample.iso beside it.
cli=build-release/lanternfish/cli/lanternfish-cli
disc_status="listed in $out/disc/list.txt, extracted with its banner screen as PNG into $out/disc/ext_sample.iso"
{ "$cli" list --long "$out/disc/sample.iso" >"$out/disc/list.txt" &&
  "$cli" extract "$out/disc/sample.iso" &&
  "$cli" convert "$out/disc/sample.iso//BannerScreen" --format png; } \
  >"$out/disc/lanternfish-cli.log" 2>&1 || {
  echo "lanternfish-cli reported a problem with the sample disc (see $out/disc/lanternfish-cli.log)"
  disc_status="not listed and extracted (see $out/disc/lanternfish-cli.log)"
}

echo
echo "Converted the sample tracks into $(pwd)/$out:"
for edition in original special 3do; do
  dir="$out/$edition"
  files=$(find "$dir" -type f ! -name AL1.TRK ! -name 'AL1_001.FAM' ! -name 'AL1_PKT_000' \
          ! -name trackloom.log ! -name AL1.glb | wc -l)
  printf '  %-9s %4d files written, e.g. %s\n' "$edition" "$files" \
    "$(cd "$dir" && ls -S ./*.obj 2>/dev/null | head -3 | tr '\n' ' ')"
done
echo "  3do       $(find "$out/3do" -name '*.bmp' | wc -l) cut-out cels turned into the BMP pictures its materials name, by lanternfish-cli"
echo "  movie     $movie_status, by lanternfish-cli video"
echo "  disc      sample.iso $disc_status, by lanternfish-cli list and extract:"
sed 's/^/            /' "$out/disc/list.txt" 2>/dev/null || true
echo "Open $(pwd)/$out/original/AL1.glb in Blender (File > Import > glTF 2.0), a game engine or any"
echo "glTF viewer to see the whole track with its textures in one file (each edition's folder has its"
echo "AL1.glb; the OBJ files beside it, such as Scenery.obj, open in modelling programs),"
echo "and play $out/movie/demo.mp4 in any player."

# Everything on the sample's 3DO disc image as ordinary files, in one command: its index, then
# the summary.
echo
echo "lanternfish-cli dump $out/disc/sample.iso $out/dump:"
"$cli" dump "$out/disc/sample.iso" "$out/dump" --quiet 2>"$out/dump.log" ||
  echo "  some files failed (see $out/dump/index.csv and $out/dump.log)"
