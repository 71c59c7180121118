#!/usr/bin/env bash
# Runs every fuzz target with libFuzzer (clang, AddressSanitizer, UndefinedBehaviorSanitizer),
# starting from the seeds the builders make, the kept corpus fuzz/corpus/<target> and the kept
# regression inputs fuzz/regressions/<target>.
#   scripts/fuzz.sh                  a few seconds per target (what the test command runs)
#   scripts/fuzz.sh --seconds N      N seconds per target
#   scripts/fuzz.sh --minutes N      a campaign of N minutes per target; implies --merge
#   scripts/fuzz.sh --merge          afterwards merge what the run found into fuzz/corpus/<target>
#   scripts/fuzz.sh --no-merge       leave the kept corpus alone (the default for short runs)
#   scripts/fuzz.sh --merge-only     no fuzzing: minimise fuzz/corpus/<target> with what
#                                    fuzz/corpus-new/<target> holds
#   scripts/fuzz.sh --jobs N         run N targets side by side (default 1)
#   scripts/fuzz.sh --build-jobs N   compile with N jobs (default 2)
#   scripts/fuzz.sh --build DIR      build and seed in DIR (default build-fuzz), so that two
#                                    campaigns can run at once without sharing a seeds folder
#   scripts/fuzz.sh --corpus-kb N    bound of each kept corpus in KiB (default 2000)
#   scripts/fuzz.sh --timeout N      an input running N seconds is a finding (default 10; give
#                                    campaigns at low priority on a busy machine more, since the
#                                    limit counts wall-clock time)
#   scripts/fuzz.sh ... TARGET...    only these targets (names without the fuzz_ prefix)
# New inputs go to fuzz/corpus-new/<target> (not part of the repository). A merge keeps, in
# fuzz/corpus/<target>, the smallest inputs that reach coverage the seeds do not, drops the
# largest ones while the folder exceeds the bound, and then empties fuzz/corpus-new/<target>.
# Findings are written as crash-*/timeout-*/oom-* files into fuzz/findings/ (not part of the
# repository): fix the fault, then keep the input in fuzz/regressions/<target>/ under a name that
# says what it is. Each target's log is DIR/fuzz-<target>.log, its merge's
# DIR/fuzz-<target>-merge.log; the summary gives executions, coverage, features, the kept corpus
# and the findings per target.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=5
jobs=1
buildJobs=2
merge=0
mergeOnly=0
corpusKb=2000
timeout=10
build=$root/build-fuzz
targets=()
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --minutes) seconds=$(($2 * 60)); merge=1; shift 2 ;;
    --merge) merge=1; shift ;;
    --no-merge) merge=0; shift ;;
    --merge-only) merge=1; mergeOnly=1; shift ;;
    --jobs) jobs=$2; shift 2 ;;
    --build-jobs) buildJobs=$2; shift 2 ;;
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --corpus-kb) corpusKb=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    -h|--help) sed -n '2,29p' "$0"; exit 0 ;;
    -*) echo "fuzz: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
((jobs >= 1)) || jobs=1

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed; skipping the fuzz run"
  exit 0
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF \
  -DBUILD_VIEWER=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
mapfile -t all < <(sed -n 's/^add_fuzzer(\([a-z_0-9]*\).*/\1/p' fuzz/CMakeLists.txt)
((${#targets[@]})) || targets=("${all[@]}")
for t in "${targets[@]}"; do
  # A here-string, not a pipe: grep -q leaving early would fail the pipe under pipefail.
  grep -qx "$t" <<<"$(printf '%s\n' "${all[@]}")" || { echo "fuzz: no target $t" >&2; exit 2; }
done
cmake --build "$build" -j "$buildJobs" --target fuzz-seeds $(printf 'fuzz_%s ' "${targets[@]}")

seeds=$build/seeds
rm -rf "$seeds"
"$build/fuzz/fuzz-seeds" "$seeds" >/dev/null
mkdir -p fuzz/findings
for t in "${targets[@]}"; do rm -f "$build/fuzz-$t.status"; done

# Merges the kept corpus and the run's new inputs into a fresh folder that starts with the seeds,
# so that only inputs reaching coverage the seeds miss are kept; then bounds it by size.
merge_one() {
  local t=$1 log=$2
  local kept=$root/fuzz/corpus/$t new=$root/fuzz/corpus-new/$t work=$build/merge-$t
  rm -rf "$work"
  mkdir -p "$work/out" "$kept" "$new"
  # Seeds go in under a prefix of their own, to be told apart and removed after the merge.
  if [ -d "$seeds/$t" ]; then
    for f in "$seeds/$t"/*; do [ -f "$f" ] && cp "$f" "$work/out/seed-$(basename "$f")"; done
  fi
  if ! "$build/fuzz/fuzz_$t" -merge=1 -timeout="$timeout" -rss_limit_mb=2048 -close_fd_mask=2 \
      -artifact_prefix="$root/fuzz/findings/$t-" "$work/out" "$kept" "$new" >"$log" 2>&1; then
    echo "merge of $t failed (see $log)" >&2
    return 1
  fi
  rm -f "$work/out"/seed-*
  # The smallest inputs first: the largest go while the folder exceeds the bound.
  local limit=$((corpusKb * 1024)) total
  total=$(find "$work/out" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
  while ((total > limit)); do
    local largest
    largest=$(find "$work/out" -type f -printf '%s %p\n' | sort -n | tail -1)
    total=$((total - ${largest%% *}))
    rm -f "${largest#* }"
  done
  rm -rf "$kept"
  mv "$work/out" "$kept"
  rm -rf "$work" "$new"
}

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
  [ -d "fuzz/corpus/$t" ] && inputs+=("$root/fuzz/corpus/$t")
  [ -d "$seeds/$t" ] && inputs+=("$seeds/$t")
  [ -d "fuzz/regressions/$t" ] && inputs+=("$root/fuzz/regressions/$t")
  local log=$build/fuzz-$t.log status=$build/fuzz-$t.status result=ok
  : >"$log"
  if ((!mergeOnly)); then
    # The targets' own messages on stderr (the converter warns about every damaged record) are
    # discarded: writing them cost about a sixth of the whole-conversion target's time and grew its
    # log by hundreds of megabytes. libFuzzer's own lines and the sanitizers' reports still reach
    # the log.
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
      -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$root/fuzz/findings/$t-" "${dict[@]}" \
      "${inputs[@]}" >>"$log" 2>&1 || result=FAILED
  fi
  if ((merge)); then merge_one "$t" "$build/fuzz-$t-merge.log" || result=FAILED; fi

  # Crashes, timeouts, memory exhaustion and leaks are findings; a slow unit (an input that took
  # the longest so far, often only because the machine was busy) is counted apart.
  local findings slow kept
  findings=$(find fuzz/findings -maxdepth 1 -newer "$build/fuzz-$t.start" \
    \( -name "$t-crash-*" -o -name "$t-timeout-*" -o -name "$t-oom-*" -o -name "$t-leak-*" \) | wc -l)
  slow=$(find fuzz/findings -maxdepth 1 -name "$t-slow-unit-*" -newer "$build/fuzz-$t.start" | wc -l)
  kept=0
  [ -d "fuzz/corpus/$t" ] && kept=$(find "fuzz/corpus/$t" -type f | wc -l)
  {
    printf 'fuzz %-22s %-6s execs %s (%s/s) cov %s ft %s; kept corpus %s files, %s; findings %s; slow units %s\n' \
      "$t" "$result" \
      "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)" \
      "$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)" \
      "$(grep -oE ' cov: [0-9]+' "$log" | tail -1 | tr -dc 0-9)" \
      "$(grep -oE ' ft: [0-9]+' "$log" | tail -1 | tr -dc 0-9)" \
      "$kept" "$(du -sh "fuzz/corpus/$t" 2>/dev/null | cut -f1)" "$findings" "$slow"
    if ((merge)); then
      sed -n 's/^MERGE-OUTER: \([0-9]* new files.*\)/  merged beyond the seeds: \1/p' \
        "$build/fuzz-$t-merge.log" 2>/dev/null | tail -1 || true
    fi
    if [ "$result" != ok ]; then
      echo "  see $log"
      grep -E '^==[0-9]+==|^SUMMARY|Test unit written' "$log" | tail -6 || true
    fi
  } >"$status"
  [ "$result" = ok ]
}

failed=0
running=0
for t in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
  touch "$build/fuzz-$t.start"
  fuzz_one "$t" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
for t in "${targets[@]}"; do cat "$build/fuzz-$t.status"; done
exit $failed
