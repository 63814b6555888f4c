#!/usr/bin/env bash
# Installs what is needed, makes the test build with AddressSanitizer and
# UndefinedBehaviorSanitizer (binaries in build/test/bin/) and runs every test,
# after checking the includes and link lines against the layering table
# (a compiler warning in our code fails the build); then the thread
# tests again under ThreadSanitizer.  Arguments go to the first ctest run
# (scripts/test.sh -R Dbf).  Each phase ends with a line
# "=== phase NAME: N s ===" (scripts/ci-time.sh reads them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

phase_start=$SECONDS
phase_done() {
  echo "=== phase $1: $((SECONDS - phase_start)) s ==="
  phase_start=$SECONDS
}

scripts/setup.sh
phase_done setup

# The includes must follow the layering table of docs/architecture.md.
scripts/check-layers.py
phase_done "layering check"

# The compiler cache serves any clone of the tree: paths below the tree are
# hashed relative to it, and the debug information names them so.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# The cache is keyed on the compiler's own list of the headers (-MD) rather
# than on a preprocessed copy: a file it has not seen is compiled once, not
# preprocessed first and then compiled.
export CCACHE_DEPEND=1
debug_prefix="-fdebug-prefix-map=$root=."

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON -DVARNEL_UNITY=ON -DVARNEL_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$debug_prefix" -DCMAKE_C_FLAGS="$debug_prefix" \
  -DVARNEL_BIN_DIR="$root/build/test/bin" >/dev/null
cmake --build build/test
phase_done "build (AddressSanitizer, UndefinedBehaviorSanitizer)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
(cd build/test && ctest --output-on-failure -j"$(nproc)" "$@")
phase_done "tests"

# The thread tests again under ThreadSanitizer, in a build of their own
# (only what they need is built).
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_TSAN=ON -DVARNEL_UNITY=ON -DVARNEL_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$debug_prefix" -DCMAKE_C_FLAGS="$debug_prefix" \
  -DVARNEL_BIN_DIR="$root/build/tsan/bin" >/dev/null
cmake --build build/tsan --target test_threads
phase_done "build (ThreadSanitizer)"

TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" build/tsan/bin/test_threads
phase_done "thread tests (ThreadSanitizer)"
