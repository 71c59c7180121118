#!/usr/bin/env bash
# Builds the Debian package from the build folder given as $1 (its binaries as they are built),
# unpacks it into a scratch root and checks what a user gets: the dependencies taken from the
# linked libraries, the installed programs running from there, every manual page rendering
# without a warning, the desktop entry, and no lintian errors or warnings (when lintian is
# installed).
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
deb=$(ls "$scratch"/cpack/*.deb)
echo "package: $(basename "$deb")"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6; do
  [[ $depends == *"$library "* ]] || fail "Depends lacks $library"
done
viewer=0
[ -x "$root/usr/bin/lanternfish" ] && viewer=1
if ((viewer)); then
  [[ $depends == *"libqt6widgets6 "* ]] || fail "Depends lacks libqt6widgets6 for the viewer"
fi

# The installed programs run from the scratch root.
version=$("$root/usr/bin/lanternfish-cli" --version) || fail "lanternfish-cli --version exits $?"
[[ $version == "lanternfish-cli "* ]] || fail "lanternfish-cli --version printed '$version'"
set +e
usage=$("$root/usr/bin/trackloom" </dev/null)
status=$?
set -e
[ "$status" -eq 1 ] || fail "trackloom without a track exits $status, not 1"
[[ $usage == "Usage: Trackloom inputfile"* ]] || fail "trackloom usage printed '$usage'"

# The movie encoder is a module of its own, loaded from where the package puts it: the installed
# program exports the bundled sample's demo movie.
if "$root/usr/bin/lanternfish-cli" --help | grep -q '^  video '; then
  if [ -x "$build/tools/make-sample" ]; then
    "$build/tools/make-sample" "$scratch/sample" >/dev/null
    "$root/usr/bin/lanternfish-cli" video "$scratch/sample/movie/demo.str" "$scratch/demo.mkv" \
      >"$scratch/video.log" 2>&1 || fail "the installed video command failed: $(cat "$scratch/video.log")"
  else
    echo "make-sample is not built: the installed video command is not tried"
  fi
fi

# Every manual page renders without a warning from the formatter.
pages=(trackloom lanternfish-cli)
((viewer)) && pages+=(lanternfish)
for page in "${pages[@]}"; do
  file=$root/usr/share/man/man1/$page.1.gz
  if [ ! -f "$file" ]; then
    fail "no manual page $page.1.gz"
    continue
  fi
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null) || fail "man -l $page.1.gz failed"
  [ -z "$warnings" ] || fail "man -l $page.1.gz warns: $warnings"
  [ -n "$(MANWIDTH=80 man -l "$file" 2>/dev/null | grep -F "$page")" ] ||
    fail "man -l $page.1.gz renders no page naming $page"
done

for doc in README.md LICENSE copyright changelog.gz; do
  [ -f "$root/usr/share/doc/trackloom-lanternfish/$doc" ] || fail "no share/doc/.../$doc"
done
# Every picture the installed README shows is installed where its link points.
docs=$root/usr/share/doc/trackloom-lanternfish
if [ -f "$docs/README.md" ]; then
  for picture in $(sed -n 's/.*!\[[^]]*\](\([^)]*\)).*/\1/p' "$docs/README.md"); do
    [ -f "$docs/$picture" ] || fail "the README shows $picture, which is not installed"
  done
fi

if ((viewer)); then
  desktop=$root/usr/share/applications/lanternfish.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects lanternfish.desktop"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon.svg"
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$root/usr/bin/$exec" ] || fail "the desktop entry starts $exec, which is not installed"
fi

if command -v lintian >/dev/null; then
  lintian --pedantic --display-info "$deb" >"$scratch/lintian.log" 2>&1 || true
  grep -E '^[IWEP]: ' "$scratch/lintian.log" || true
  if grep -q '^[EW]: ' "$scratch/lintian.log"; then fail "lintian reports errors or warnings"; fi
else
  echo "lintian is not installed: its check is left out"
fi

((failures == 0)) || exit 1
echo "package checks passed"
