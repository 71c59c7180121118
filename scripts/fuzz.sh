#!/usr/bin/env bash
# Runs every fuzz target with libFuzzer (clang, AddressSanitizer, UndefinedBehaviorSanitizer),
# starting from the seed corpus the builders make.
#   scripts/fuzz.sh                  a few seconds per target (what the test command runs)
#   scripts/fuzz.sh --seconds N      N seconds per target
#   scripts/fuzz.sh --minutes N      a long campaign, N minutes per target
#   scripts/fuzz.sh ... TARGET...    only these targets (names without the fuzz_ prefix)
# New corpus entries go to fuzz/corpus-new/<target> (not part of the repository); findings are
# written as crash-*/timeout-* files into fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=5
targets=()
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --minutes) seconds=$(($2 * 60)); shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed; skipping the fuzz run"
  exit 0
fi

build=$root/build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF \
  -DBUILD_VIEWER=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
mapfile -t all < <(sed -n 's/^add_fuzzer(\([a-z_0-9]*\).*/\1/p' fuzz/CMakeLists.txt)
((${#targets[@]})) || targets=("${all[@]}")
cmake --build "$build" --target fuzz-seeds $(printf 'fuzz_%s ' "${targets[@]}")

seeds=$build/seeds
rm -rf "$seeds"
"$build/fuzz/fuzz-seeds" "$seeds" >/dev/null
mkdir -p fuzz/findings
failed=0
for t in "${targets[@]}"; do
  corpus=$root/fuzz/corpus-new/$t
  mkdir -p "$corpus"
  dict=()
  [ -f "fuzz/dictionaries/$t.dict" ] && dict=(-dict="$root/fuzz/dictionaries/$t.dict")
  [ -f "fuzz/dictionaries/$t.dict" ] || { [ -f fuzz/dictionaries/tags.dict ] && dict=(-dict="$root/fuzz/dictionaries/tags.dict"); }
  regressions=()
  [ -d "fuzz/regressions/$t" ] && regressions=("$root/fuzz/regressions/$t")
  log=$build/fuzz-$t.log
  if "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$root/fuzz/findings/$t-" "${dict[@]}" "$corpus" "$seeds/$t" "${regressions[@]}" \
      >"$log" 2>&1; then
    printf 'fuzz %-22s ok   %s\n' "$t" "$(grep -E '^#[0-9]+.*(DONE|pulse)' "$log" | tail -1 | cut -c1-90)"
  else
    printf 'fuzz %-22s FAILED (see %s)\n' "$t" "$log"
    tail -30 "$log"
    failed=1
  fi
done
exit $failed
