#!/usr/bin/env bash
# Builds the release machine and times script projects whose stored form
# holds many sibling labels (each a field of the form's class): 10 000 and
# 100 000 labels placed by Left/Top, the same aligned alTop, and the same
# inside a panel.  Each run creates the form, frees it and ends; the best of
# RUNS runs (default 3) counts, on the display or on an Xvfb of its own.
#   bench/manyforms/run.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF \
  -DVARNEL_BIN_DIR="$root/build/bin" >/dev/null
cmake --build build/release --target varnel >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for n in 10000 100000; do
  python3 bench/manyforms/gen.py "$work/placed_$n.xml" "$n"
  python3 bench/manyforms/gen.py "$work/aligned_$n.xml" "$n" alTop
  python3 bench/manyforms/gen.py "$work/panel_$n.xml" "$n" panel
done
runner=()
if ! { [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; }; then
  runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
"${runner[@]}" python3 - "$root/build/bin/varnel" "$work" "${RUNS:-3}" <<'PY'
import os, subprocess, sys, time
varnel, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
for name in ['placed_10000', 'placed_100000', 'aligned_10000', 'aligned_100000', 'panel_10000',
             'panel_100000']:
    best = 1e9
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([varnel, os.path.join(work, name + '.xml')], check=True, env=dict(os.environ, HOME=work))
        best = min(best, time.perf_counter() - start)
    print(f'{name:<16} {best:8.2f} s')
PY
