#!/usr/bin/env bash
# Runs every fuzz target with libFuzzer (clang, AddressSanitizer, UndefinedBehaviorSanitizer),
# starting from the seed corpus the builders make.
#   scripts/fuzz.sh                  a few seconds per target (what the test command runs)
#   scripts/fuzz.sh --seconds N      N seconds per target
#   scripts/fuzz.sh --minutes N      a long campaign, N minutes per target
#   scripts/fuzz.sh --jobs N         run N targets side by side (default 1)
#   scripts/fuzz.sh --build DIR      build and seed in DIR (default build-fuzz), so that two
#                                    campaigns can run at once without sharing a seeds folder
#   scripts/fuzz.sh ... TARGET...    only these targets (names without the fuzz_ prefix)
# New corpus entries go to fuzz/corpus-new/<target> (not part of the repository); findings are
# written as crash-*/timeout-*/oom-* files into fuzz/findings/. Each target's log is
# DIR/fuzz-<target>.log; the summary line shows its executions, coverage and features.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=5
jobs=1
build=$root/build-fuzz
targets=()
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --minutes) seconds=$(($2 * 60)); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --build) build=$(realpath -m "$2"); shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    -*) echo "fuzz: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
((jobs >= 1)) || jobs=1

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed; skipping the fuzz run"
  exit 0
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF \
  -DBUILD_VIEWER=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
mapfile -t all < <(sed -n 's/^add_fuzzer(\([a-z_0-9]*\).*/\1/p' fuzz/CMakeLists.txt)
((${#targets[@]})) || targets=("${all[@]}")
for t in "${targets[@]}"; do
  printf '%s\n' "${all[@]}" | grep -qx "$t" || { echo "fuzz: no target $t" >&2; exit 2; }
done
cmake --build "$build" -j 2 --target fuzz-seeds $(printf 'fuzz_%s ' "${targets[@]}")

seeds=$build/seeds
rm -rf "$seeds"
"$build/fuzz/fuzz-seeds" "$seeds" >/dev/null
mkdir -p fuzz/findings
for t in "${targets[@]}"; do rm -f "$build/fuzz-$t.status"; done

# One target's run; its summary goes to DIR/fuzz-<target>.status for the report below.
fuzz_one() {
  local t=$1
  local corpus=$root/fuzz/corpus-new/$t
  mkdir -p "$corpus"
  local dict=()
  if [ -f "fuzz/dictionaries/$t.dict" ]; then
    dict=(-dict="$root/fuzz/dictionaries/$t.dict")
  elif [ -f fuzz/dictionaries/tags.dict ]; then
    dict=(-dict="$root/fuzz/dictionaries/tags.dict")
  fi
  local inputs=("$corpus")
  [ -d "$seeds/$t" ] && inputs+=("$seeds/$t")
  [ -d "fuzz/regressions/$t" ] && inputs+=("$root/fuzz/regressions/$t")
  local log=$build/fuzz-$t.log status=$build/fuzz-$t.status
  if "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$root/fuzz/findings/$t-" "${dict[@]}" \
      "${inputs[@]}" >"$log" 2>&1; then
    printf 'fuzz %-22s ok   %s\n' "$t" \
      "$(grep -E '^#[0-9]+.*(DONE|pulse|REDUCE|NEW)' "$log" | tail -1 | cut -c1-90)" >"$status"
  else
    { printf 'fuzz %-22s FAILED (see %s)\n' "$t" "$log"
      grep -E '^==[0-9]+==|^SUMMARY|Test unit written|^#[0-9]+' "$log" | tail -6; } >"$status"
    return 1
  fi
}

failed=0
running=0
for t in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
for t in "${targets[@]}"; do cat "$build/fuzz-$t.status"; done
exit $failed
