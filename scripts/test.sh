#!/usr/bin/env bash
# The test suite, as CI runs it (.ci/run):
#
#   scripts/test.sh [CTEST ARGUMENTS]
#
# installs what is needed (scripts/setup.sh --tests), checks the includes and
# link lines against the layering table, makes the release programs with
# every warning an error and runs a script through the release vprun, makes
# the test build with AddressSanitizer and UndefinedBehaviorSanitizer
# (binaries in build/test/bin/) and runs every test (a compiler warning in
# our code fails each build) while every file is compiled on its own
# without making code beside them (scripts/check-alone.py); then the thread
# tests again under ThreadSanitizer.  Arguments go to the first ctest run
# (scripts/test.sh -R Dbf).  Each phase ends with a line "=== phase NAME: N s ==="
# (scripts/ci-time.sh reads them).
#
#   scripts/test.sh --quick CTEST ARGUMENTS
#
# the loop of an edit: no set-up, no layering check, no release build and no
# ThreadSanitizer half; builds only the test programs that the selection
# (-R REGEX, -L LABEL) needs (scripts/test-targets.py), in build/quick, whose
# files are compiled one by one (an edit recompiles that file alone), and
# runs the selected tests there under the same sanitizers.
#
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL bound the jobs of the
# builds (all processors by default) and of ctest (twice the processors).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

quick=0
if [ "${1:-}" = "--quick" ]; then
  quick=1
  shift
fi

phase_start=$SECONDS
phase_done() {
  echo "=== phase $1: $((SECONDS - phase_start)) s ==="
  phase_start=$SECONDS
}

# The compiler cache serves any clone of the tree: paths below the tree are
# hashed relative to it, and the debug information names them so.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# The cache is keyed on the compiler's own list of the headers (-MD) rather
# than on a preprocessed copy: a file it has not seen is compiled once, not
# preprocessed first and then compiled.
export CCACHE_DEPEND=1
debug_prefix="-fdebug-prefix-map=$root=."

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
# Twice as many test jobs as processors: most tests wait on servers,
# displays and the processes they start.
ctest_jobs="${CTEST_PARALLEL_LEVEL:-$(($(nproc) * 2))}"
# One compile job per processor (ninja alone would start two more): the
# batches are large, and on two processors four of them at once took far
# longer than two.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# The sanitizer build in folder $1: batches of sixteen files, or with "alone"
# as $2 each file on its own.
configure_sanitized() {
  local unity=ON
  if [ "${2:-}" = alone ]; then unity=OFF; fi
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON -DVARNEL_UNITY="$unity" \
    -DVARNEL_WERROR=ON -DCMAKE_CXX_FLAGS="$debug_prefix" -DCMAKE_C_FLAGS="$debug_prefix" \
    -DVARNEL_BIN_DIR="$root/$1/bin" >/dev/null
}

# ctest starts the longest tests first by the times it kept of earlier runs.
# A build that has none (a clean clone) gets those of tests/test-costs.txt,
# in which the display tests, which run one at a time, come first of all:
# their chain then runs beside the others instead of after them.
seed_costs() {
  local kept="$1/Testing/Temporary/CTestCostData.txt"
  if [ ! -f "$kept" ]; then
    mkdir -p "$(dirname "$kept")"
    cp tests/test-costs.txt "$kept"
  fi
}

if [ $quick = 1 ]; then
  # (A selection that matches no test stops here.)
  selected="$(scripts/test-targets.py "$@")"
  mapfile -t targets <<<"$selected"
  configure_sanitized build/quick alone
  if [ -n "$selected" ]; then
    echo "test: building ${targets[*]}"
    cmake --build build/quick --target "${targets[@]}"
  fi
  phase_done "build (AddressSanitizer, UndefinedBehaviorSanitizer, files one by one)"
  seed_costs build/quick
  (cd build/quick && ctest --output-on-failure -j"$ctest_jobs" "$@")
  phase_done "tests"
  exit 0
fi

scripts/setup.sh --tests
phase_done setup

# The includes must follow the layering table of docs/architecture.md.
scripts/check-layers.py
phase_done "layering check"

# Every source file of the tree and every header compiled on its own,
# without making code: the builds below compile in batches, where a file
# that forgets an include is fed by the files before it in its batch.  The
# check runs beside the tests, at the lowest priority: many tests wait on
# servers, displays and other processes, and it takes the processor time
# they leave.  Here only its compile commands are made.
cmake -S . -B build/alone -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_UNITY=OFF \
  -DVARNEL_BIN_DIR="$root/build/alone/bin" >/dev/null
configure_sanitized build/test

# The compile check needs no built file: it runs from here on at the lowest
# priority, on what the builds and the tests leave of the processors.
nice -n 19 scripts/check-alone.py build/alone --built build/test >build/alone/check.log 2>&1 &
alone_pid=$!
trap 'kill "$alone_pid" 2>/dev/null || true' EXIT

# The release programs, where the optimiser finds what the test builds do
# not (g++ 12 warns there alone of some overflows): every warning an error.
# Their files are compiled in batches, as the test builds' are (the same
# functions meet the optimiser, in well under half the time).
# The release vprun then runs a script to its expected output.
cmake -S . -B build/release-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_WERROR=ON -DVARNEL_UNITY=ON \
  -DVARNEL_BIN_DIR="$root/build/release-check/bin" >/dev/null
cmake --build build/release-check
script=tests/core/scripts/programs/shapes
build/release-check/bin/vprun "$script.pas" | diff -u "$script.out" -
# The invariant checks of the test builds are compiled out of the release.
if nm -C build/release-check/bin/varnel build/release-check/bin/vprun | grep -q InvariantBroken; then
  echo "test: the release programs hold the invariant checks of the test builds" >&2
  exit 1
fi
phase_done "build (release, warnings as errors)"

cmake --build build/test
phase_done "build (AddressSanitizer, UndefinedBehaviorSanitizer)"

tests_status=0
seed_costs build/test
(cd build/test && ctest --output-on-failure -j"$ctest_jobs" "$@") || tests_status=$?
phase_done "tests"
alone_status=0
wait "$alone_pid" || alone_status=$?
cat build/alone/check.log
phase_done "compile check (each file on its own, beside the builds and the tests)"
if [ "$tests_status" != 0 ] || [ "$alone_status" != 0 ]; then exit 1; fi

# The thread tests again under ThreadSanitizer, in a build of their own
# (only what they need is built).
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_TSAN=ON -DVARNEL_UNITY=ON -DVARNEL_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$debug_prefix" -DCMAKE_C_FLAGS="$debug_prefix" \
  -DVARNEL_BIN_DIR="$root/build/tsan/bin" >/dev/null
cmake --build build/tsan --target test_threads
phase_done "build (ThreadSanitizer)"

TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" build/tsan/bin/test_threads
phase_done "thread tests (ThreadSanitizer)"
