#!/usr/bin/env bash
# Installs what is needed, makes the release build (binaries in build/bin/) and
# runs the bundled example.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF \
  -DVARNEL_BIN_DIR="$root/build/bin" >/dev/null
cmake --build build/release
exec build/bin/varnel examples/hello/hello.xml
