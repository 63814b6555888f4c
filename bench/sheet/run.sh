#!/usr/bin/env bash
# Builds the release program and times writing and reading a sheet of
# 100 000 rows x 10 cells (five numbers, five Cyrillic texts a row) as XLSX
# and ODS, against openpyxl doing the same with XLSX (its normal and its
# read-only reading) and odfpy (python3-odf) reading and writing ODS; ODS is
# also set against openpyxl's XLSX figures, the nearest Python has to the
# same work.  Writes the figures into the "Spreadsheets" section of
# bench/components.md.
#   bench/sheet/run.sh [ROWS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rows="${1:-100000}"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target sheetbench >/dev/null
bin="$root/build/release/bin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/sheetbench" "$work" "$rows" 3 >"$work/ours.txt"

/usr/bin/python3 - "$work" "$rows" "$(nproc)" "$root/bench/components.md" <<'PY'
import datetime, os, sys, time
import openpyxl
from odf.opendocument import OpenDocumentSpreadsheet, load
from odf.table import Table, TableRow, TableCell
from odf.text import P
work, rows, cores, readme = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
ours = dict(line.rstrip('\n').split('\t', 1) for line in open(os.path.join(work, 'ours.txt')))

def best(f, runs=2):
    t = 1e9
    for _ in range(runs):
        start = time.perf_counter(); f(); t = min(t, time.perf_counter() - start)
    return t

def write():
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet('Данные')
    for r in range(rows):
        ws.append([r * 10.0 + c + 0.25 for c in range(5)] + ['Строка %d-%d' % (r, c) for c in range(5, 10)])
    wb.save(os.path.join(work, 'theirs.xlsx'))

def read(read_only):
    def go():
        wb = openpyxl.load_workbook(os.path.join(work, 'ours.xlsx'), read_only=read_only)
        n = sum(1 for row in wb.worksheets[0].iter_rows(values_only=True) for v in row if v is not None)
        assert n == rows * 10, n
    return go

def odf_write():
    doc = OpenDocumentSpreadsheet()
    table = Table(name='Данные')
    for r in range(rows):
        tr = TableRow()
        for c in range(10):
            if c < 5:
                v = r * 10.0 + c + 0.25
                cell = TableCell(valuetype='float', value=v)
                cell.addElement(P(text=str(v)))
            else:
                cell = TableCell(valuetype='string')
                cell.addElement(P(text='Строка %d-%d' % (r, c)))
            tr.addElement(cell)
        table.addElement(tr)
    doc.spreadsheet.addElement(table)
    doc.save(os.path.join(work, 'theirs.ods'))

def odf_read():
    doc = load(os.path.join(work, 'ours.ods'))
    n = 0
    for cell in doc.spreadsheet.getElementsByType(TableCell):
        if cell.getAttribute('valuetype') is not None:
            n += 1
    assert n == rows * 10, n

py_write = best(write)
py_read = best(read(False))
py_read_only = best(read(True))
odf_w = best(odf_write, 1)
odf_r = best(odf_read, 1)
x = lambda k: float(ours[k])
section = f"""## Spreadsheets

`bench/sheet/run.sh` ({datetime.date.today()}, {cores} cores, release build): a sheet of
{rows} rows x 10 cells (five numbers and five Cyrillic texts a row), best of several runs, seconds.
Python's figures are openpyxl 3 (`write_only` for writing) on the same data and on our file
(openpyxl has no ODS: its XLSX figures stand beside our ODS ones), and odfpy (python3-odf, one
run) writing the same data as ODS and reading our ODS file.

| work | ours | openpyxl | openpyxl read-only | odfpy | ours faster by (than the fastest of them) |
|---|---|---|---|---|---|
| write XLSX | {x('xlsx write'):.3f} | {py_write:.3f} | | | {py_write / x('xlsx write'):.1f}x |
| read XLSX | {x('xlsx read'):.3f} | {py_read:.3f} | {py_read_only:.3f} | | {min(py_read, py_read_only) / x('xlsx read'):.1f}x |
| write ODS | {x('ods write'):.3f} | {py_write:.3f} (XLSX) | | {odf_w:.3f} | {min(py_write, odf_w) / x('ods write'):.1f}x |
| read ODS | {x('ods read'):.3f} | {py_read:.3f} (XLSX) | {py_read_only:.3f} (XLSX) | {odf_r:.3f} | {min(py_read, py_read_only, odf_r) / x('ods read'):.1f}x |
"""
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
PY
