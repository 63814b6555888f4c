#!/usr/bin/env bash
# The long runs of the tests that have one (VARNEL_SOAK=1), apart from the
# suite that CI runs: a hundred thousand short connections to a script's
# TCP server instead of ten thousand; DBF index operations, packs and
# restructures killed at every one of their writes instead of a spread of
# them; six thousand seeds of damage in an index instead of 240.  Builds the sanitized test build as
# scripts/test.sh does (run that first on a fresh machine: it installs what
# the tests need).
#
#   scripts/soak.sh [CTEST ARGUMENTS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
debug_prefix="-fdebug-prefix-map=$root=."
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON -DVARNEL_UNITY=ON \
  -DCMAKE_CXX_FLAGS="$debug_prefix" -DCMAKE_C_FLAGS="$debug_prefix" \
  -DVARNEL_BIN_DIR="$root/build/test/bin" >/dev/null
cmake --build build/test --target test_host varnel test_dbf dbftool
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export VARNEL_SOAK=1
(cd build/test && ctest --output-on-failure -R 'TcpStormProject|KilledIndexChanges|SeedsInEveryStructure' "$@")
