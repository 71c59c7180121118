#!/usr/bin/env bash
# Line and branch coverage of the readers and decoders (clang source-based coverage): builds the
# suite with coverage in its own folder, runs every test (which replays every fuzz target over its
# seeds, kept corpus and regression inputs), and prints the figures per source file.
#   scripts/coverage.sh                    build, run, report
#   scripts/coverage.sh --build DIR        build in DIR (default build-coverage)
#   scripts/coverage.sh --jobs N           compile and test with N jobs (default 2)
#   scripts/coverage.sh --report-only      report from the last run's profiles
#   scripts/coverage.sh --uncovered PCT    also list the uncovered lines of every file under PCT %
#                                          of its lines
#   scripts/coverage.sh ... PATH...        report these source folders or files (default: the
#                                          viewer's formats, stream and archive code and the
#                                          converter's readers)
# A test that fails does not stop the report; its failures are listed at the end. Not a gate.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=$root/build-coverage
jobs=2
run=1
uncovered=""
paths=()
while (($#)); do
  case "$1" in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --report-only) run=0; shift ;;
    --uncovered) uncovered=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    -*) echo "coverage: unknown option $1" >&2; exit 2 ;;
    *) paths+=("$1"); shift ;;
  esac
done
((${#paths[@]})) || paths=(lanternfish/formats lanternfish/stream lanternfish/archive
  lanternfish/show trackloom)

# The tools of the installed clang: llvm-profdata and llvm-cov of the same version.
version=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
profdata=$(command -v "llvm-profdata-$version" || command -v llvm-profdata || true)
llvmcov=$(command -v "llvm-cov-$version" || command -v llvm-cov || true)
if [ -z "$profdata" ] || [ -z "$llvmcov" ]; then
  echo "coverage: llvm-profdata and llvm-cov are needed (Debian package llvm)" >&2
  exit 2
fi

profiles=$build/profiles
failures=$build/failed-tests.txt
if ((run)); then
  flags="-fprofile-instr-generate -fcoverage-mapping"
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DBUILD_VIEWER=OFF -DBUILD_FUZZERS=OFF -DBUILD_TESTING=ON -DWARNINGS_AS_ERRORS=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
  # A target that does not build leaves its tests out; the rest is still measured.
  cmake --build "$build" -j "$jobs" -- -k 0 || echo "coverage: some targets did not build" >&2
  rm -rf "$profiles"
  mkdir -p "$profiles"
  # One profile per process: the tests start the command-line programs many times.
  LLVM_PROFILE_FILE="$profiles/%p-%m.profraw" \
    ctest --test-dir "$build" -j "$jobs" --output-on-failure >"$build/ctest.log" 2>&1 || true
  grep -E '^\s*[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess|Exception)' "$build/ctest.log" \
    >"$failures" || true
  grep -E 'tests passed|tests failed' "$build/ctest.log" || true
fi

# A process the suite kills on purpose (the interrupted-conversion test) leaves a cut profile:
# it is skipped with a warning rather than spoiling the merge.
"$profdata" merge -sparse --failure-mode=all "$profiles"/*.profraw -o "$build/coverage.profdata"

# Every program the suite ran: the test suites, the fuzz replays and the two executables.
mapfile -t objects < <(find "$build" -type f -perm -u+x \
  \( -name '*_tests' -o -name 'fuzz_*' -o -name lanternfish-cli -o -name trackloom \) | sort)
objectArgs=("${objects[0]}")
for o in "${objects[@]:1}"; do objectArgs+=(-object "$o"); done
sources=()
for p in "${paths[@]}"; do
  if [ -d "$p" ]; then
    mapfile -t -O "${#sources[@]}" sources < <(find "$root/$p" -name '*.cpp' -o -name '*.h' | sort)
  else
    sources+=("$root/$p")
  fi
done

# File, lines covered of lines, line %, branches covered of branches, branch %.
"$llvmcov" report -instr-profile="$build/coverage.profdata" -show-branch-summary \
  "${objectArgs[@]}" "${sources[@]}" >"$build/coverage-report.txt"
printf '%-52s %17s %8s %17s %8s\n' "file" "lines" "lines %" "branches" "branch %"
awk -v root="$root/" '
  NR > 2 && NF >= 13 && $1 != "TOTAL" && $1 !~ /^-+$/ {
    file = $1; sub(root, "", file)
    # Columns: regions (3), functions (3), lines (3), branches (3).
    lines = $8; lmiss = $9; lpct = $10; br = $11; bmiss = $12; bpct = $13
    printf "%-52s %8d of %6d %8s %8d of %6d %8s\n", file, lines - lmiss, lines, lpct,
      br - bmiss, br, bpct
  }
  $1 == "TOTAL" {
    printf "%-52s %8d of %6d %8s %8d of %6d %8s\n", "total", $8 - $9, $8, $10, $11 - $12, $11, $13
  }' "$build/coverage-report.txt"

if [ -n "$uncovered" ]; then
  awk -v limit="$uncovered" 'NR > 2 && NF >= 13 && $1 != "TOTAL" && $1 !~ /^-+$/ {
      pct = $10; sub("%", "", pct); if (pct + 0 < limit) print $1 }' \
    "$build/coverage-report.txt" | while read -r file; do
    case "$file" in /*) ;; *) file=$root/$file ;; esac
    echo
    echo "== uncovered lines of ${file#"$root"/}"
    "$llvmcov" show -instr-profile="$build/coverage.profdata" "${objectArgs[@]}" "$file" |
      awk -F'|' 'NF >= 3 && $2 ~ /^ *0$/ { printf "%6d: %s\n", $1, substr($0, index($0, $3)) }'
  done
fi

if [ -s "$failures" ]; then
  echo
  echo "coverage: some tests failed in the coverage build (see $build/ctest.log):"
  cat "$failures"
fi
