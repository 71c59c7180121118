#!/usr/bin/env bash
# Runs the Windows programs under Wine and the Linux programs on the same inputs (the bundled
# sample of all three editions; the viewer's pictures, streams and archive) and compares what
# they print, their exit codes and every file they write.
#   wine_outputs.sh TRACKLOOM LANTERNFISH_CLI MAKE_SAMPLE FIXTURES WINDOWS_DIR WINEPREFIX WINE
# WINDOWS_DIR holds trackloom.exe and lanternfish-cli.exe. Text outputs and messages are written
# in text mode, so on Windows each line ends in CR LF: a text file must then equal the Linux one
# with every LF turned into CR LF; every other file must be byte-identical. Names the programs
# build from a directory they walk carry Windows' own separator.
set -euo pipefail
trackloom=$1 cli=$2 make_sample=$3 fixtures=$4 windows=$5 prefix=$6 wine=$7
for exe in trackloom.exe lanternfish-cli.exe; do
  [ -f "$windows/$exe" ] || { echo "no $windows/$exe: run scripts/build-windows.sh" >&2; exit 1; }
done
windows=$(cd "$windows" && pwd)
work=$(mktemp -d)
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
wineserver=$(dirname "$(readlink -f "$wine")")/wineserver
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/in"
"$make_sample" "$work/in/sample"
"$fixtures" "$work/in/fixtures"
mkdir -p "$work/in/fixtures/frames"
cp -r "$work/in" "$work/linux"
cp -r "$work/in" "$work/windows"
mkdir -p "$work/results/linux" "$work/results/windows"

# One case a line, run in this order on both sides: name, directory, program, arguments;
# directories after "walks:" are walked by the program (their names get Windows' separator);
# "own text" marks a case whose standard output differs by design.
pictures=$(cd "$work/in/fixtures" && echo pictures/*)
streams=$(cd "$work/in/fixtures" && echo streams/*)
# ffmpeg's stream when the fixtures have one (several strips, inter frames), else the painted one.
encoded=streams/painted.stream
[ -f "$work/in/fixtures/streams/footage.stream" ] && encoded=streams/footage.stream
cels3do="ThreeDOSceneryTextures ThreeDOObjTextures ThreeDO3DobjTextures TRDKcels3DO Textures3DO"
cases=(
  "original|sample/original|trackloom|AL1.TRK"
  "special|sample/special|trackloom|AL1.TRK"
  "3do|sample/3do|trackloom|AL1.TRK"
  "usage|sample|trackloom|"
  "no-track|sample|trackloom|NOPE.TRK"
  "3do-cels|sample/3do|lanternfish-cli|convert $cels3do|walks: $cels3do"
  "pictures|fixtures|lanternfish-cli|convert $pictures"
  "pictures-again|fixtures|lanternfish-cli|convert pictures|walks: pictures"
  "info|fixtures|lanternfish-cli|info $pictures $streams pack.big"
  "frames-round|fixtures|lanternfish-cli|frames streams/painted.stream --count 7"
  "frames-out|fixtures|lanternfish-cli|frames $encoded --out frames"
  "extract|fixtures|lanternfish-cli|extract pack.big pictures/coded1.cel"
  "cli-usage|fixtures|lanternfish-cli|frames --count"
  "version|fixtures|lanternfish-cli|--version"
  "help|fixtures|lanternfish-cli|--help||own text"
)

field() { echo "$1" | cut -d'|' -f"$2"; }

# Linux, in a subshell per case.
for c in "${cases[@]}"; do
  name=$(field "$c" 1) dir=$(field "$c" 2) program=$(field "$c" 3) args=$(field "$c" 4)
  binary=$cli
  [ "$program" = trackloom ] && binary=$trackloom
  # shellcheck disable=SC2086 # the arguments are words without blanks
  (cd "$work/linux/$dir" && "$binary" $args </dev/null >"$work/results/linux/$name.out" \
    2>"$work/results/linux/$name.err"; echo $? >"$work/results/linux/$name.rc") || true
done

# Windows: one batch file under one Wine start, which costs far less than a start per program.
winpath() { echo "Z:$1" | tr / '\\'; }
batch=$work/run.bat
printf '@echo off\r\n' >"$batch"
for c in "${cases[@]}"; do
  name=$(field "$c" 1) dir=$(field "$c" 2) program=$(field "$c" 3) args=$(field "$c" 4)
  result=$(winpath "$work/results/windows/$name")
  {
    printf 'cd /d %s\r\n' "$(winpath "$work/windows/$dir")"
    printf '%s %s <nul >%s.out 2>%s.err\r\n' "$(winpath "$windows/$program.exe")" "$args" \
      "$result" "$result"
    printf '>%s.rc echo %%ERRORLEVEL%%\r\n' "$result"
  } >>"$batch"
done
start=$(date +%s)
"$wine" cmd /c "$(winpath "$batch")" </dev/null >"$work/wine.log" 2>&1 || true
echo "Wine ran ${#cases[@]} cases in $(($(date +%s) - start)) s"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
crlf() { perl -pe 's/\n/\r\n/g' "$1"; }

for c in "${cases[@]}"; do
  name=$(field "$c" 1) walked=$(field "$c" 5)
  linux=$work/results/linux/$name windows_result=$work/results/windows/$name
  if [ ! -f "$windows_result.rc" ]; then
    fail "$name: the Windows program did not run"
    continue
  fi
  rc_linux=$(cat "$linux.rc") rc_windows=$(tr -d '\r\n' <"$windows_result.rc")
  [ "$rc_linux" = "$rc_windows" ] || fail "$name: exit code $rc_windows on Windows, $rc_linux on Linux"
  own=$(field "$c" 6)
  for stream in out err; do
    [ "$stream" = out ] && [ -n "$own" ] && continue
    expected=$(crlf "$linux.$stream" | WALKED=${walked#walks: } perl -pe '
      BEGIN { @walked = split " ", $ENV{WALKED} } for my $d (@walked) { s{\Q$d/\E}{$d\\}g }' |
      od -An -tx1)
    actual=$(od -An -tx1 <"$windows_result.$stream")
    if [ "$expected" != "$actual" ]; then
      fail "$name: standard $stream differs"
      echo "--- Linux:"; cat "$linux.$stream"; echo "--- Windows:"; cat "$windows_result.$stream"
    fi
  done
done

# The Windows build is made without PNG and video libraries, and says so.
grep -q "^Left out of this build" "$work/results/windows/help.out" ||
  fail "the Windows --help does not say what the build leaves out"

# Every file and directory written, on both sides.
(cd "$work/linux" && find . | sort) >"$work/linux.list"
(cd "$work/windows" && find . | sort) >"$work/windows.list"
if ! diff "$work/linux.list" "$work/windows.list" >"$work/list.diff"; then
  fail "the two sides wrote different files"
  cat "$work/list.diff"
fi
same=0 text=0
while read -r file; do
  [ -f "$work/linux/$file" ] && [ -f "$work/windows/$file" ] || continue
  if cmp -s "$work/linux/$file" "$work/windows/$file"; then
    same=$((same + 1))
  elif [[ $file == *.obj || $file == *.mtl || $file == *.txt ]] &&
    crlf "$work/linux/$file" | cmp -s - "$work/windows/$file"; then
    text=$((text + 1))
  else
    fail "$file differs"
  fi
done <"$work/linux.list"
echo "$same files byte-identical, $text text files identical but for CR LF line ends"
[ "$same" -gt 0 ] && [ "$text" -gt 0 ] || fail "too few files compared"

if ((failures)); then
  echo "--- Wine's log:"; cat "$work/wine.log"
  exit 1
fi
echo "Windows and Linux outputs agree ($SECONDS s in all)"
