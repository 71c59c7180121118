#!/usr/bin/env bash
# Converts the full-size synthetic track of each edition with two trackloom binaries and checks
# that both write the same files with the same bytes (a speed change must not change the output).
#
#   bench/track/compare_outputs.sh OLD_TRACKLOOM NEW_TRACKLOOM [BUILD_DIR]   (default: build-bench)
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
cd "$(dirname "$0")/../.."
build=${3:-build-bench}
cmake --build "$build" --target make-bench-track -j2 >/dev/null
generator="$(pwd)/$build/bench/track/make-bench-track"

work=$(mktemp -d "${TMPDIR:-/tmp}/trackloom-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Every file of a tree with its SHA-256, in name order.
digest() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

status=0
for edition in original 3do; do
  "$generator" "$edition" "$work/input-$edition"
  for side in old new; do
    cp -r "$work/input-$edition" "$work/$side-$edition"
    binary=$old
    [ "$side" = new ] && binary=$new
    (cd "$work/$side-$edition" && "$binary" AL1.TRK </dev/null >"$work/$side-$edition.out" 2>&1) ||
      true
    digest "$work/$side-$edition" >"$work/$side-$edition.sha"
  done
  if cmp -s "$work/old-$edition.sha" "$work/new-$edition.sha" &&
     cmp -s "$work/old-$edition.out" "$work/new-$edition.out"; then
    echo "$edition: identical ($(wc -l <"$work/new-$edition.sha") files, same console output)"
  else
    echo "$edition: DIFFERENT"
    diff "$work/old-$edition.sha" "$work/new-$edition.sha" | head -20 || true
    diff "$work/old-$edition.out" "$work/new-$edition.out" | head -5 || true
    status=1
  fi
done
exit $status
