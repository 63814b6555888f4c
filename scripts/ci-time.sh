#!/usr/bin/env bash
# Measures .ci/run as CI runs it: in a clean clone of a revision, optionally
# pinned to some processors and with an empty compiler cache, and prints the
# time of each phase (set-up, each build, each test group, the replays of the
# fuzz inputs, the thread tests under ThreadSanitizer).
#
#   scripts/ci-time.sh [--cpus LIST] [--cold] [--keep] [REVISION]
#
#   --cpus LIST   run pinned to these processors (taskset's list: 0,1)
#   --cold        an empty compiler cache (otherwise the usual one, which the
#                 builds share between clones)
#   --keep        keep the clone (otherwise only the log is kept)
#   REVISION      what to measure (HEAD by default; committed work only)
#
# The clone is made in build/ci-time/varnel, the same place every time (a
# warm cache then serves it as it serves a CI machine's fixed workspace).  The
# log, each line prefixed with the seconds since the start, goes to
# build/ci-time/LABEL.log; the figures are printed at the end.  A failing run
# still prints the phases it reached, and the exit status is .ci/run's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

cpus=""
cold=0
keep=0
rev=HEAD
while [ $# -gt 0 ]; do
  case "$1" in
    --cpus) cpus="$2"; shift 2 ;;
    --cold) cold=1; shift ;;
    --keep) keep=1; shift ;;
    -h | --help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "ci-time: unknown option $1" >&2; exit 2 ;;
    *) rev="$1"; shift ;;
  esac
done

commit="$(git -C "$root" rev-parse --verify "$rev^{commit}")"
label="$(git -C "$root" rev-parse --short "$commit")-${cpus:-all}-$([ $cold = 1 ] && echo cold || echo warm)"
out="$root/build/ci-time"
mkdir -p "$out"
clone="$out/varnel"
log="$out/$label.log"
cleanup() {
  rm -rf "$out/ccache-empty"
  if [ $keep = 0 ]; then rm -rf "$clone"; else echo "ci-time: the clone is in $clone"; fi
}
trap cleanup EXIT

rm -rf "$clone" "$out/ccache-empty"
git clone -q --no-local "$root" "$clone"
git -C "$clone" checkout -q "$commit"
if [ $cold = 1 ]; then
  export CCACHE_DIR="$out/ccache-empty"
  mkdir -p "$CCACHE_DIR"
fi
pin=()
if [ -n "$cpus" ]; then pin=(taskset -c "$cpus"); fi

echo "ci-time: .ci/run of $label in $clone, log $log"
start=$SECONDS
# Each line with the seconds since the start, to the log and the terminal.
set +e
"${pin[@]}" "$clone/.ci/run" 2>&1 |
  perl -MTime::HiRes=time -ne 'BEGIN { $| = 1; $t0 = time } printf "%7.1f %s", time - $t0, $_' |
  tee "$log"
statuses=("${PIPESTATUS[@]}")
set -e
status="${statuses[0]}"
total=$((SECONDS - start))

echo
echo "=== ci-time $label: .ci/run exit $status, $total s in all ==="
# The phases .ci/run and scripts/test.sh announce ("=== phase NAME: N s ===").
grep -aoP '^ *[0-9.]+ === phase \K.*(?= ===$)' "$log" | sed 's/^/  /' || true
# The test groups: ctest's sum of the test times per label (a sum over
# parallel tests, so larger than the wall time of the test phase).
awk '/Label Time Summary:/ { on = 1; next } on && /^ *[0-9.]+ *$/ { on = 0 }
     on && /sec\*proc/ { sub(/^ *[0-9.]+ /, ""); print "  group " $0 }
     on && /Total Test time/ { on = 0 }' "$log"
# The slowest tests.
echo "  slowest tests:"
perl -ne 'printf "%8.2f s  %s\n", $2, $1 if /Test +#\d+: (\S+).* Passed +([\d.]+) sec/' "$log" |
  sort -rn | head -n 12 || true
exit "$status"
