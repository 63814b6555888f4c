#!/usr/bin/env bash
# Reads one element of 200 000 attributes and a DTD of 200 000 entities,
# named in descending order, and sets 200 000 attributes in that order
# (SetAttribute), with our reader (release build) and Python 3's minidom:
# best time of three runs and the peak memory of the process.
# Writes the "XML reader: names in descending order" section of
# bench/components.md.
#   bench/xml/run.sh [COUNT]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
count="${1:-200000}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
nice cmake --build build/release -j3 --target xmlbench >/dev/null
# shellcheck source=bench/best_and_peak.sh
source "$root/bench/best_and_peak.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rows=""
for kind in attributes entities set; do
  ours=$(measure build/release/bin/xmlbench "$kind" "$count")
  py=$(measure python3 bench/xml/shapes.py "$kind" "$count")
  rows+="| $kind | $ours | $py |"$'\n'
done
python3 - "$root/bench/components.md" "$(nproc)" "$count" "$rows" <<'PY'
import datetime, os, sys
readme, cores, count, rows = sys.argv[1:]
count = f"{int(count):,}".replace(",", " ")
section = f"""## XML reader: names in descending order

`bench/xml/run.sh` ({datetime.date.today()}, {cores} cores, release build): one element with
{count} attributes, and a DTD of {count} entity declarations, named `z199999` down to
`z000000`, and {count} attributes set on one element in that order (`set`)
(`xmlbench`; Python 3's `xml.dom.minidom` reads the same texts, `bench/xml/shapes.py`).
Best time of three runs and the peak resident memory of the process (the text made included).

| what | ours | ours, peak | minidom | minidom, peak |
|---|---|---|---|---|
{rows}
An element's attributes and a DTD's entities and notations are kept in the
order of their names; the reader appends them and puts them in order once
(n log n), where an insertion each made this order quadratic (102.7 s for
the attributes, the entities not done after 111 s).  `SetAttribute` of a
new name appends too (names are looked up in a table until the map is put
in order at its next read), where it inserted in order (quadratic).
"""
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
PY
