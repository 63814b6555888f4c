#!/usr/bin/env bash
# Decodes two shapes of message with TMimeMess (release build) and Python
# 3's email package: a Subject folded over 200 000 lines (0.8 MB), and 15
# multiparts nested around a text part of 1 000 000 short lines (3 MB).
# Best time of three runs and the peak memory of the process.  Writes the
# "MIME: folded and nested messages" section of bench/components.md.
#   bench/mime/run.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
nice cmake --build build/release -j3 --target mimebench >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/best_and_peak.sh
source "$root/bench/best_and_peak.sh"
rows=""
for shape in "folded 200000" "nested 1000000"; do
  # shellcheck disable=SC2086
  ours=$(measure build/release/bin/mimebench $shape)
  # shellcheck disable=SC2086
  py=$(measure python3 bench/mime/shapes.py $shape)
  rows+="| ${shape%% *} | $ours | $py |"$'\n'
done
python3 - "$root/bench/components.md" "$(nproc)" "$rows" <<'PY'
import datetime, os, sys
readme, cores, rows = sys.argv[1:]
section = f"""## MIME: folded and nested messages

`bench/mime/run.sh` ({datetime.date.today()}, {cores} cores, release build): `DecodeMessage` of a
message whose Subject is folded over 200 000 lines " x" (0.8 MB), and of 15 `multipart/mixed`
nested around a text part of 1 000 000 lines "a" (3 MB) (`mimebench folded`, `mimebench nested`;
Python 3's `email.message_from_string` with the subject and every part decoded,
`bench/mime/shapes.py`).  Best time of three runs and the peak resident memory of the process
(the message's text and, for ours, its `Lines` included).

| message | ours | ours, peak | Python `email` | Python, peak |
|---|---|---|---|---|
{rows}
Folded lines are joined in one pass; a part read from a message refers to
the message's text (its `Lines`, `PartBody`, `Headers`, `PrePart` and
`PostPart` are made from it when asked for) rather than holding copies of
its lines at every level: before, the folded message had not decoded after
56 s at 572 MB, and the nested one peaked at 1 841 MB.
"""
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
PY
