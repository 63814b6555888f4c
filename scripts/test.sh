#!/usr/bin/env bash
# Installs what is needed, makes the test build with AddressSanitizer and
# UndefinedBehaviorSanitizer (binaries in build/test/bin/) and runs every test,
# after checking the includes against the layering table.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/setup.sh
# The includes must follow the layering table of docs/architecture.md.
scripts/check-layers.py
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON \
  -DVARNEL_BIN_DIR="$root/build/test/bin" >/dev/null
cmake --build build/test
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
(cd build/test && ctest --output-on-failure -j"$(nproc)" "$@")
# The thread tests again under ThreadSanitizer, in a build of their own
# (only what they need is built).
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_TSAN=ON \
  -DVARNEL_BIN_DIR="$root/build/tsan/bin" >/dev/null
cmake --build build/tsan --target test_threads
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" build/tsan/bin/test_threads
