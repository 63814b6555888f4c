#!/usr/bin/env bash
# Builds a fuzz target of tests/fuzz (clang 14, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer; build/fuzz) and runs it.
#
#   scripts/fuzz.sh TARGET [SECONDS]     one target, 60 seconds by default
#   scripts/fuzz.sh all [SECONDS]        every target in turn (CI)
#
# Targets: lexer compile run project objtext dbf dbfexpr xml json regexpr
# debuglink net images barcodes sheet_xlsx sheet_ods sheet_xls sheet_xml sheet_csv reports.  Each run starts from the target's seeds and the corpus grown
# by earlier runs, which is kept outside the repository in
# $VARNEL_FUZZ_WORK/corpus/TARGET (build/fuzz-work by default).  VARNEL_FUZZ_JOBS=N runs N processes at
# once (libFuzzer's fork mode).  Every input runs under a 2 GB memory limit
# and a time limit of its own.
#
# A finding (a sanitizer report, a crash, a leak, an input over the memory or
# time limit, a file written past the size limit) fails the run: the report
# and the input, as base64, are printed, and the input is kept in
# $VARNEL_FUZZ_WORK/findings/TARGET.  Exit status: 0 no finding, 1 a finding,
# 2 bad usage.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

targets=(lexer compile run project objtext dbf dbfexpr xml json regexpr debuglink net images barcodes
         sheet_xlsx sheet_ods sheet_xls sheet_xml sheet_csv reports)
usage() {
  echo "usage: scripts/fuzz.sh TARGET|all [SECONDS]  (targets: ${targets[*]})" >&2
  exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
seconds="${2:-60}"
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || usage
if [ "$1" = all ]; then
  selected=("${targets[@]}")
else
  [[ " ${targets[*]} " == *" $1 "* ]] || usage
  selected=("$1")
fi

scripts/setup.sh
build="build/fuzz"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVARNEL_FUZZ=ON -DVARNEL_TESTS=OFF -DVARNEL_BIN_DIR="$root/$build/bin" >/dev/null
build_start=$SECONDS
cmake --build "$build" --target "${selected[@]/#/fuzz_}" | grep -v '^\[' || true
echo "fuzz: built in $((SECONDS - build_start)) s"

work="${VARNEL_FUZZ_WORK:-$root/build/fuzz-work}"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$work"
cat tests/lsan.supp tests/fuzz/lsan.supp >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0"

# The folder of a target's seeds and dictionary.
home() {
  case "$1" in
    lexer | compile | run) echo tests/fuzz/script ;;
    *) echo "tests/fuzz/$1" ;;
  esac
}

# Runs one target; prints its figures, or its report and input.
fuzz_one() {
  local target="$1" dir corpus findings log status=0
  dir="$(home "$target")"
  corpus="$work/corpus/$target"
  findings="$work/findings/$target"
  log="$work/logs/$target.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  local args=(-max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=25
              -dict="$dir/$(basename "$dir").dict" -artifact_prefix="$findings/" -print_final_stats=1)
  if [ "${VARNEL_FUZZ_JOBS:-1}" -gt 1 ]; then args+=(-fork="$VARNEL_FUZZ_JOBS"); fi
  local before start=$SECONDS
  before="$(date +%s)"
  "$build/bin/fuzz_$target" "${args[@]}" "$corpus" "$dir/seeds" >"$log" 2>&1 || status=$?
  local inputs rate units files bytes
  inputs="$(grep -aoP 'stat::number_of_executed_units:\s+\K[0-9]+' "$log" | tail -1 || true)"
  [ -n "$inputs" ] || inputs="$(grep -aoP '^#\K[0-9]+' "$log" | tail -1 || true)"
  rate="$(grep -aoP 'stat::average_exec_per_sec:\s+\K[0-9]+' "$log" | tail -1 || true)"
  if [ -z "$rate" ] && [ -n "$inputs" ] && [ "$SECONDS" -gt "$start" ]; then rate=$((inputs / (SECONDS - start))); fi
  units="$(grep -aoP 'corp: \K[0-9]+' "$log" | tail -1 || true)"
  files="$(find "$corpus" -type f | wc -l)"
  bytes="$(find "$corpus" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')"
  if [ "$status" -eq 0 ]; then
    echo "fuzz $target: no finding; $((SECONDS - start)) s, ${inputs:-?} inputs (${rate:-?}/s)," \
      "corpus ${units:-?} inputs ($files files, $bytes bytes kept)"
    return 0
  fi
  echo "fuzz $target: FINDING (status $status) after $((SECONDS - start)) s, ${inputs:-?} inputs"
  echo "----- report -----"
  # The report: from the first sanitizer or fuzzer error line to the end;
  # a long one (deep recursion) is cut to its head and summary.
  local report
  report="$(awk '/^==[0-9]+==|ERROR: libFuzzer|runtime error:|^INFO: a leak/ {on = 1} on' "$log")"
  if [ "$(wc -l <<<"$report")" -gt 80 ]; then
    head -n 60 <<<"$report"
    echo "... ($(wc -l <<<"$report") lines in all, in $log)"
    grep -E '^SUMMARY|^MS:|Test unit written' <<<"$report" || true
  else
    echo "$report"
  fi
  local input
  input="$(find "$findings" -type f -newermt "@$before" | head -n 1)"
  if [ -n "$input" ]; then
    echo "----- input $input ($(stat -c %s "$input") bytes), base64 -----"
    base64 -w 76 "$input"
  else
    echo "----- no input file was written; the end of the log: -----"
    tail -n 40 "$log"
  fi
  echo "------------------"
  return 1
}

failed=()
total_start=$SECONDS
for target in "${selected[@]}"; do
  fuzz_one "$target" || failed+=("$target")
done
echo "fuzz: ${#selected[@]} target(s) in $((SECONDS - total_start)) s"
if ((${#failed[@]})); then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
