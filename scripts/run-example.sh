#!/usr/bin/env bash
# Installs what the build and the examples need (scripts/setup.sh, without
# the test suite's servers and tools), makes the release build (binaries in
# build/bin/) and runs the bundled examples: the project without forms, the
# one on an SQLite file, then, when a display can be opened, the forms
# example (it runs until its window is closed).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF \
  -DVARNEL_BIN_DIR="$root/build/bin" >/dev/null
cmake --build build/release
build/bin/varnel examples/hello/hello.xml
build/bin/varnel examples/sqlite/sqlite.xml
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  exec build/bin/varnel examples/forms/forms.xml
fi
echo "No display: the forms example (build/bin/varnel examples/forms/forms.xml) needs one; not run." >&2
