#!/usr/bin/env bash
# Builds the release program and sets the peak memory of reading three
# files against Gnumeric's (ssconvert to CSV), /usr/bin/time's maximum
# resident size: an ODS of 543 bytes whose one row of 20 cells of one text
# is repeated 100 000 times (2 000 000 cells), an XLSX of 204 KB whose
# 100 000 cells show one shared string of 20 000 characters, and an XLSX of
# 1 000 000 ISO dates (t="d", as openpyxl's iso_dates writes them).  The
# goal: at most twice Gnumeric's.  Writes the figures into the section
# "Spreadsheets: memory of a file read" of bench/components.md.
#   bench/sheet/memory.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target sheetread >/dev/null
bin="$root/build/release/bin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'PY'
import datetime, os, sys, zipfile
work = sys.argv[1]

def ods(path, cols, rows, text):
    content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content '
               'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
               'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
               'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"><office:body>'
               '<office:spreadsheet><table:table table:name="S"><table:table-row table:number-rows-repeated="%d">'
               '<table:table-cell table:number-columns-repeated="%d" office:value-type="string"><text:p>%s</text:p>'
               '</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>'
               '</office:document-content>') % (rows, cols, text)
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.spreadsheet')
        z.writestr('content.xml', content)

def xlsx(path, sheet, strings=None, styles=None):
    rels = '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
    if strings is not None:
        rels += '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
    if styles is not None:
        rels += '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                   '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
                   '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>')
        z.writestr('_rels/.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr('xl/workbook.xml', '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                   'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr('xl/_rels/workbook.xml.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + rels + '</Relationships>')
        if strings is not None:
            z.writestr('xl/sharedStrings.xml', strings)
        if styles is not None:
            z.writestr('xl/styles.xml', styles)
        z.writestr('xl/worksheets/sheet1.xml', '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + sheet + '</sheetData></worksheet>')

def col(c):
    return chr(65 + c)

ods(os.path.join(work, 'rows.ods'), 20, 100000, 'Повторяющийся текст')
big = ('Повтор ' * 3000)[:20000]
xlsx(os.path.join(work, 'shared.xlsx'),
     ''.join('<row r="%d">%s</row>' % (r + 1, ''.join('<c r="%s%d" t="s"><v>0</v></c>' % (col(c), r + 1) for c in range(10))) for r in range(10000)),
     strings='<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="100000" uniqueCount="1"><si><t>%s</t></si></sst>' % big)
d0 = datetime.datetime(2024, 1, 1)
xlsx(os.path.join(work, 'dates.xlsx'),
     ''.join('<row r="%d">%s</row>' % (r + 1, ''.join('<c r="%s%d" t="d" s="1"><v>%s</v></c>' % (col(c), r + 1, (d0 + datetime.timedelta(hours=r * 10 + c)).isoformat()) for c in range(10))) for r in range(100000)),
     styles='<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy-mm-dd hh:mm:ss"/></numFmts>'
            '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts><fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
            '<borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="2"><xf/><xf numFmtId="164" applyNumberFormat="1"/></cellXfs></styleSheet>')
PY

rows=""
for file in rows.ods shared.xlsx dates.xlsx; do
  size=$(stat -c %s "$work/$file")
  ours=$(/usr/bin/time -f %M "$bin/sheetread" "$work/$file" 2>&1 >/dev/null | tail -1)
  theirs=$(HOME="$work" /usr/bin/time -f %M ssconvert "$work/$file" "$work/out.csv" 2>&1 >/dev/null | tail -1)
  rows+="| \`$file\` ($size bytes) | $((ours / 1024)) | $((theirs / 1024)) | $(awk "BEGIN { printf \"%.2f\", $ours / $theirs }") |"$'\n'
done

/usr/bin/python3 - "$root/bench/components.md" "$(nproc)" "$rows" <<'PY'
import datetime, os, sys
readme, cores, rows = sys.argv[1], sys.argv[2], sys.argv[3]
section = f"""## Spreadsheets: memory of a file read

`bench/sheet/memory.sh` ({datetime.date.today()}, {cores} cores, release build): the peak resident
memory of reading a file (`sheetread`) against Gnumeric's `ssconvert` reading it to CSV, MiB
(`/usr/bin/time -f %M`).  Goal: at most twice Gnumeric's.  A text that many cells show is held once
(the shared string of the XLSX, the text of the ODS's repeated cells), so the files' cells cost what
their places cost.  Before, when each cell held its own copy (2026-12-17): `rows.ods` 647 MiB,
`shared.xlsx` 3 580 MiB, `dates.xlsx` 391 MiB.

| file | ours | Gnumeric | ours / Gnumeric |
|---|---|---|---|
{rows}"""
sys.path.insert(0, os.path.dirname(os.path.abspath(readme)))
from readme_section import put_section
put_section(readme, section)
print(section)
PY
