#!/usr/bin/env bash
# Times a regular expression over generated texts of 1, 10 and 100 MB, a
# repeated group over up to 32 MB, a search that grows with the square of
# the text (ours stops it), and a walk over every match of a text of 1 and
# 10 MB with ExecPos: TRegExpr
# (release build), the platform's engine compiled by fpc, and Python 3's
# re.  Writes the "Regular expressions" section of bench/components.md.
#   bench/regexpr/run.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
nice cmake --build build/release -j3 --target regexbench >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
have_fpc=0
if command -v fpc >/dev/null && (cd "$work" && fpc -O2 "$root/bench/regexpr/regex.pp" -o"$work/regex" >/dev/null); then
  have_fpc=1
fi
# One figure: milliseconds, "no match", "error", "stopped after" the
# milliseconds the step limit took, or "> 120 s".
run() {
  local out rc=0
  out=$(timeout 120 "$@" 2>/dev/null) || rc=$?
  if [ "$rc" -ne 0 ]; then
    [ "$rc" -eq 124 ] && echo "> 120 s" || echo "error"
    return
  fi
  case "$out" in
    error*) echo "error" ;;
    stopped*) echo "stopped after ${out#stopped }" ;;
    *" 0") echo "${out% 0} (no match)" ;;
    *) echo "${out% 1}" ;;
  esac
}
rows=""
for case in '.*needle|needle' 'needle|needle' '(a|b)+$|ab'; do
  pattern="${case%|*}"
  kind="${case##*|}"
  for mb in 1 10 100; do
    ours=$(run build/release/bin/regexbench "$pattern" "$mb" "$kind")
    fpc_ms="(no fpc)"
    [ "$have_fpc" = 1 ] && fpc_ms=$(run "$work/regex" "$pattern" "$mb" "$kind")
    py=$(run python3 bench/regexpr/regex.py "$pattern" "$mb" "$kind")
    rows+="| \`${pattern//|/\\|}\` | $mb MB | $ours | $fpc_ms | $py |"$'\n'
  done
done
for mb in 1 10 32; do
  ours=$(run build/release/bin/regexbench '(?:ab|cd)+$' "$mb" abcd)
  fpc_ms="(no fpc)"
  [ "$have_fpc" = 1 ] && fpc_ms=$(run "$work/regex" '(?:ab|cd)+$' "$mb" abcd)
  py=$(run python3 bench/regexpr/regex.py '(?:ab|cd)+$' "$mb" abcd)
  rows+="| \`(?:ab\\|cd)+\$\` | $mb MB | $ours | $fpc_ms | $py |"$'\n'
done
# A peer past 120 s at 1 MB is not run over more.
fpc_ms="(no fpc)"
py=""
for mb in 1 16; do
  ours=$(run build/release/bin/regexbench '(\s|\w)*@' "$mb" needle)
  if [ "$have_fpc" = 1 ] && [ "$fpc_ms" != "> 120 s" ]; then fpc_ms=$(run "$work/regex" '(\s|\w)*@' "$mb" needle); fi
  [ "$py" != "> 120 s" ] && py=$(run python3 bench/regexpr/regex.py '(\s|\w)*@' "$mb" needle)
  rows+="| \`(\\s\\|\\w)*@\` | $mb MB | $ours | $fpc_ms | $py |"$'\n'
done
for mb in 1 10; do
  ours=$(run build/release/bin/regexbench '\d+' "$mb" walk)
  fpc_ms="(no fpc)"
  [ "$have_fpc" = 1 ] && fpc_ms=$(run "$work/regex" '\d+' "$mb" walk)
  py=$(run python3 bench/regexpr/regex.py '\d+' "$mb" walk)
  rows+="| \`\\d+\`, walked with \`ExecPos\` | $mb MB | $ours | $fpc_ms | $py |"$'\n'
done
python3 - "$root/bench/components.md" "$(nproc)" "$rows" <<'PY'
import datetime, os, sys
readme, cores, rows = sys.argv[1:]
section = f"""## Regular expressions

`bench/regexpr/run.sh` ({datetime.date.today()}, {cores} cores, release build): `Exec` of a pattern
(modifier s on, as by default) over a generated text, best of three runs, milliseconds.
`.*needle` and `needle` run over lines of text ending in "needle", `(a|b)+$` over "abab...";
the walk goes over lines of Cyrillic and Latin text, one match a line (20 000 a megabyte), each
`ExecPos` from the end of the last match (Python: `search(text, pos)`).

| pattern | text | ours (TRegExpr, PCRE2) | fpc 3.2.2 `RegExpr` | Python 3 `re` |
|---|---|---|---|---|
{rows}
`.*needle`: with the s modifier "." takes anything, so `.*` goes to the end
of the text at once and steps back to the needle, as in Python. What
remains of our time is taking the text in: `Exec` keeps its own copy of
the input and checks it for UTF-8 while it copies (one pass at memory
speed). Python's strings are decoded already, so its search does nothing
that grows with the text. `needle` passes over the whole text in all three.
`(a|b)+$`: a group of single characters repeats as a class, with no
backtracking point per character; fpc's engine runs out of its stack
("error"). `(?:ab|cd)+$` over "abcd...": a group of longer branches keeps a
backtracking point an iteration; the JIT stack grows with the text (up to
32 bytes a byte of it, 1 GiB at most), so 32 MB complete. A search whose
stack goes past 64 MB takes a stack of its own and gives it back at its
end, so each search pays for the stack's pages again. Python keeps about
64 bytes a byte of the text here. `(\\s|\\w)*@` over the lines with no "@":
from each start the group goes to the end of the text and back, a search
that grows with the square of the text. Ours stops it at the step limit
(16 steps a byte of the text, over all the starts of a search), in a time
that grows with the text; "> 120 s" at 1 MB is not run over more.
The walk costs the same for each match wherever it is in the text (ten
times the text, ten times the time): `ExecPos` finds the byte of
a character position through marks made once per text.
"""
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
PY
