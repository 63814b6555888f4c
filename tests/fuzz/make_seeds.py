#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz targets from the project's fixtures.

    tests/fuzz/make_seeds.py DBFTOOL VPRUN

DBFTOOL is a built tools/dbftool (the DBF seeds are tables it makes), VPRUN
a built vprun (it writes the binary and prepared forms of the report seeds).  The
seeds are kept in the repository; run this again when the fixtures or the
input formats change.
"""
import base64
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

FUZZ = pathlib.Path(__file__).resolve().parent
TESTS = FUZZ.parent
UNIT_MARKER = b"\n@@unit\n"
FILE_MARKER = b"-=#=-"
MAX_SCRIPT = 3000


def fresh(folder):
    path = FUZZ / folder / "seeds"
    shutil.rmtree(path, ignore_errors=True)
    path.mkdir(parents=True)
    return path


def script_options(first_line):
    """The option byte of a script from its flags comment (the first run)."""
    m = re.match(r"//\s*(?:vprun|flags):(.*)", first_line)
    flags = m.group(1).split("|")[0] if m else ""
    return (1 if "--pplus" in flags else 0) | (2 if "--russian" in flags else 0)


def script_seeds():
    out = fresh("script")
    sources = sorted((TESTS / "core" / "lexer").glob("*.pas")) + sorted((TESTS / "core" / "scripts").glob("*/*.pas"))
    for src in sources:
        text = src.read_bytes()
        if len(text) > MAX_SCRIPT:
            continue
        first = text.split(b"\n", 1)[0].decode("utf-8", "replace")
        data = bytes([script_options(first)]) + text
        # The units a main program uses follow it, in the order of its uses clause.
        m = re.search(rb"^\s*uses\s+([^;]*);", text, re.M | re.I)
        if m and not text.lstrip().lower().startswith(b"unit"):
            units = {p.stem.lower(): p for p in src.parent.glob("*.pas")}
            for name in m.group(1).split(b","):
                unit = units.get(name.strip().decode("utf-8", "replace").lower())
                if unit:
                    data += UNIT_MARKER + unit.read_bytes()
        (out / f"{src.parent.name}-{src.stem}").write_bytes(data)
    # Scripts that call the data bindings with freed, closed and detached objects.
    for src in sorted((FUZZ / "script" / "data").glob("*.pas")):
        (out / f"data-{src.stem}").write_bytes(b"\0" + src.read_bytes())


def project_seeds():
    out = fresh("project")
    for src in sorted((TESTS / "host" / "projects").glob("*.xml")):
        text = src.read_bytes()
        (out / src.stem).write_bytes(b"\0" + text)
        if src.stem in ("modules", "application"):
            (out / (src.stem + "-packed")).write_bytes(b"\1" + base64.b64encode(text))


# The fixture texts name the reader tests' classes; the target has its own.
OBJTEXT_CLASSES = {b"TTestForm": b"TFuzzForm", b"TTestPanel": b"TFuzzControl",
                   b"TTestButton": b"TFuzzControl", b"TTestFrame": b"TFuzzFrame"}


def objtext_seeds():
    out = fresh("objtext")
    for src in sorted((TESTS / "platform" / "objtext").glob("*.lfm")):
        text = src.read_bytes()
        for old, new in OBJTEXT_CLASSES.items():
            text = text.replace(old, new)
        (out / src.stem).write_bytes(text)
    (out / "values").write_bytes(
        b"object F: TFuzzForm\n  Caption = 'a'#13#10'b'\n  Count = 42\n  Small = -128\n"
        b"  Big = -9223372036854775808\n  Ratio = 1.5E-3\n  Price = 12.3456\n  Letter = 'x'\n"
        b"  Wide = #1055'x'\n  Value = 'text'\n  Color = clBtnFace\n  Tags = ( 'a' 'b' )\n"
        b"  object C: TFuzzControl\n    FocusControl = F\n  end\nend\n")


def dbf_seeds(dbftool):
    out = fresh("dbf")
    work = pathlib.Path(tempfile.mkdtemp())

    def run(*args):
        subprocess.run([dbftool, *map(str, args)], check=True, stdout=subprocess.DEVNULL)

    def piece(path):
        return path.read_bytes() if path.exists() else b""

    # With the option byte of the target (each opens the single-key index).
    tables = [
        ("level3", 3, ["NAME:C:10", "QTY:N:5", "BORN:D", "FLAG:L", "NOTES:M"], "dbt", 1),
        ("level4", 4, ["NAME:C:10", "PRICE:N:10:2", "RATE:F:12:4", "NOTES:M"], "dbt", 1 | 2),
        ("level7", 7, ["NAME:C:8", "ID:+", "N:I", "D:O", "AT:@", "NOTES:M"], "dbt", 1 | 8),
        ("foxpro", 25, ["NAME:C:8", "QTY:N:6:1", "NOTES:M"], "fpt", 1 | 4),
    ]
    for name, level, fields, memo, options in tables:
        table = work / name / "t.dbf"
        table.parent.mkdir()
        run("create", table, level, *fields)
        for i, who in enumerate(["Smith", "Jones", "Ёлкин", "Adams"]):
            run("append", table, f"NAME={who}", *(["NOTES=memo " + who] if i % 2 == 0 else []))
        run("delete", table, 2)
        if level != 3:
            run("index", table, "BYNAME", "NAME")
            if level == 4:
                run("index", table, "BYPRICE", "PRICE", "--descending")
        run("index", table, work / name / "t.ndx", "NAME")
        parts = [piece(table), piece(table.with_suffix("." + memo)), piece(table.with_suffix(".mdx")),
                 piece(work / name / "t.ndx")]
        (out / name).write_bytes(bytes([options]) + FILE_MARKER.join(parts))
    shutil.rmtree(work)


DBF_EXPRESSIONS = [
    "10-4-3", "2*3+4", "(2*3)+4", "100/10/5", "QTY > 5 AND PRICE < 20", "FLAG OR NOT FLAG AND FLAG",
    "7/2.0", "2147483647+1", "BIG+BIG", "BIG/QTY", "1/0.0 > 1", "STR(3.14159, 8, 2)", "STR(PRICE, 10, 3)",
    "STR(0-42, 5)", "STR(BIG)", "DTOS(BORN)", "SUBSTR('HELLO', 2, 3)", "SUBS('HELLO', 0, 2)",
    "UPPER('abc')", "LOWER('ЁЛКА Abc')", "UPPER(NAME) + 'x'", "NAME = 'SMI*'", "NAME < 'T'",
    "CODE = 'ab*c?'", "$FF + 1", "1.5e-3", ".5", "QTY = 7 and FLAG AnD not FLAG", "RATE * 2",
    "NOTES", "NAME + CODE", "QTY/(QTY-7)",
]
DBF7_EXPRESSIONS = ["INT + 1", "AUTO * 2", "DBL / 3", "DTOS(STAMP)", "STR(INT)", "INT > QTY AND FLAG"]


def dbfexpr_seeds():
    out = fresh("dbfexpr")
    for i, text in enumerate(DBF_EXPRESSIONS):
        (out / f"expr{i:02d}").write_bytes(bytes([8 if i % 3 == 0 else 0]) + text.encode())
    (out / "wildcards").write_bytes(b"\x02NAME = 'Sm?th*'")
    for i, text in enumerate(DBF7_EXPRESSIONS):
        (out / f"level7-{i:02d}").write_bytes(b"\x10" + text.encode())


def xml_seeds():
    out = fresh("xml")
    sources = sorted((TESTS / "oracle" / "dataset" / "files").glob("*.xml")) + \
        sorted((TESTS / "host" / "projects").glob("*.xml"))[:6]
    for src in sources:
        (out / f"{src.parent.name}-{src.stem}").write_bytes(src.read_bytes()[:MAX_SCRIPT])
    for name, text in XML_TEXTS.items():
        (out / name).write_bytes(text)


XML_TEXTS = {
    "dtd": b"<?xml version='1.0'?><!DOCTYPE a [<!ELEMENT a (#PCDATA|b)*><!ATTLIST a x CDATA 'd'>"
           b"<!ENTITY e 'text &amp; more'>]><a>&e;<b/>&#1103;</a>",
    "cdata": b"<a b='1' c=\"2\">x<!--c--><![CDATA[<d>]]><?pi data?></a>",
    "koi8": "<?xml version='1.0' encoding='koi8-r'?><a>Привет</a>".encode("koi8-r"),
    "cp1251": "<?xml version='1.0' encoding='windows-1251'?><a t='ё'/>".encode("cp1251"),
    "utf16": "<?xml version='1.0' encoding='UTF-16'?><a>я</a>".encode("utf-16"),
    "namespaces": b"<r xmlns='u:1' xmlns:p='u:2'><p:a p:x='1' xml:space='preserve'> </p:a></r>",
    # Entities naming one another: a chain within the reader's limit and
    # one past it.
    "entities-nested": b"<!DOCTYPE r [<!ENTITY e0 'x<i>y</i>'>" +
                       b"".join(b"<!ENTITY e%d '&e%d;&e%d;'>" % (i, i - 1, i - 1) for i in range(1, 12)) +
                       b"]><r a='1'>&e11;</r>",
    "entities-deep": b"<!DOCTYPE r [<!ENTITY e0 'x'>" +
                     b"".join(b"<!ENTITY e%d '&e%d;'>" % (i, i - 1) for i in range(1, 300)) +
                     b"]><r>&e299;</r>",
}


def json_seeds():
    out = fresh("json")
    for src in sorted((TESTS / "core" / "scripts" / "docs" / "json").glob("*.json")):
        (out / src.stem).write_bytes(src.read_bytes())


REGEXPR_SEEDS = [
    (0, r"(\w+)\s+(\d+)", "one 1 two 22 три 333"),
    (1, r"^пр(и|е)вет$", "ПРИВЕТ\nпревет"),
    (2 | 4, r"^a.b$", "a\nb\naxb"),
    (16, r"a # comment\n b", "ab"),
    (8, r"a+?", "aaaa"),
    (0, r"(?i)(?<=x)y(?=z)|(a)\1", "xYz aa"),
    (32, r"[а-я]+", "Ёлка ель"),
    (0, r"(a+)+$", "aaaaaaaaaaaaaaaaaaaaaab"),
    (0, r"\x{44F}\p{L}{2,}", "яблоко"),
]


def regexpr_seeds():
    out = fresh("regexpr")
    for i, (options, pattern, subject) in enumerate(REGEXPR_SEEDS):
        (out / f"re{i:02d}").write_bytes(bytes([options]) + pattern.encode() + b"\n" + subject.encode())


DEBUGLINK_SEEDS = {
    "session": "5:main=3\n5:Расчёт=12\n8:\n9:\n6:main=3\n4:\n",
    "malformed": "5:=1\n5:a=\n6:x\n7:y\n5:a=b=7\n5:main=99999999999\n",
    "steps": "8:\n8:\n9:\n8:\n",
}


def debuglink_seeds():
    out = fresh("debuglink")
    for name, text in DEBUGLINK_SEEDS.items():
        (out / name).write_bytes(text.encode())


NET_SEEDS = {
    "http": (0, b"HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n"
                b"5\r\nhello\r\n0\r\n\r\n"),
    "http-length": (0, b"HTTP/1.0 301 Moved\r\nLocation: /x\r\nContent-Length: 4\r\n\r\nbody"),
    "mime": (1, b"From: =?UTF-8?B?0JjQstCw0L0=?= <a@b.c>\r\nSubject: =?koi8-r?Q?=F0=D2=C9?=\r\n"
                b"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n--XX\r\n"
                b"Content-Type: text/plain; charset=windows-1251\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                b"=EF=F0=E8=E2=E5=F2\r\n--XX\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
                b"Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"a.bin\"\r\n\r\n"
                b"AAECAwQ=\r\n--XX--\r\n"),
    "imap": (2, b"* 1 FETCH (FLAGS (\\Seen) RFC822 {13}\r\nSubject: x\r\n)\r\nA002 OK FETCH completed\r\n"),
    "ftplist-unix": (3, b"drwxr-xr-x 2 user group 4096 Jan 10 12:00 dir\r\n"
                        b"-rw-r--r-- 1 user group 1234 Mar  5  2021 file.txt\r\n"),
    "ftplist-dos": (3, b"01-10-21  12:00PM       <DIR>          dir\r\n01-10-21  12:00PM                 1234 f.txt\r\n"),
    "headerwords": (4, b"text/plain; charset=\"utf-8\"; name*=UTF-8''%D0%B0.txt =?UTF-8?Q?=D0=B0?= =?bad?X?y?="),
    "http-cookies": (0, b"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Domain=.example.test; Path=/p; Secure; HttpOnly\r\n"
                        b"Set-Cookie: b=2; Domain=co.uk; Max-Age=60;;  ; Path\r\nSet-Cookie: a=; Path=/p\r\n"
                        b"Set-Cookie: =x; Domain=\r\nContent-Length: 0\r\n\r\n"),
    "http-interim": (0, b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n"
                        b"HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 417 Expectation Failed\r\nContent-Length: 2\r\n\r\nno"),
    "imap-braces": (2, b"* OK [ALERT] planned work {tonight}\r\n* LIST () \"/\" {7}\r\nA\r\n* B\r\n"
                       b"* LIST () \"/\" {3+}\r\nbox\r\n* OK {12345678901234}\r\nA002 OK done {soon}\r\n"),
    "ftplist-mlsd": (3, b"type=file;size=5;perm=r; 1 u g 77 Jan 01 2020 shown.txt\r\n"
                        b"type=dir;modify=20200101000000; d\r\ntype=cdir; .\r\n"),
}


def net_seeds():
    out = fresh("net")
    for name, (reader, text) in NET_SEEDS.items():
        (out / name).write_bytes(bytes([reader]) + text)


# (option byte, text): each 2-D kind, PDF417 by text, by length and by raw
# codewords, with sizes fixed or free.
BARCODE_SEEDS = {
    "qr": (0, "ABC\n".encode()),
    "microqr": (1, b"12345"),
    "aztec": (2, "Счёт № 42\n".encode()),
    "rune": (3, b"42"),
    "rune-over": (3, b"1000"),
    "datamatrix": (4, "Счёт".encode("cp1251") + b"\x00\xff"),
    "qr-empty": (0, b""),
    "microqr-long": (1, b"x" * 40),
    "pdf417-text": (5, b"ab1234567890123cd AB\x80CD A;<>\x80B"),
    "pdf417-zero": (6 | 8 | 16, b"AB\x00CD"),
    "pdf417-rect": (5 | 8 | 64, "Счёт № 42 от 15.12.2026".encode()),
    "pdf417-rows": (5 | 32 | 128, bytes(range(256))),
    "pdf417-raw": (7 | 8, b"".join(v.to_bytes(2, "little") for v in [4, 1, 2, 3])),
    "pdf417-raw-bad": (7, b"".join(v.to_bytes(2, "little") for v in [3, 929, 900])),
}


def barcode_seeds():
    out = fresh("barcodes")
    for name, (options, text) in BARCODE_SEEDS.items():
        (out / name).write_bytes(bytes([options]) + text)


# Loads the report SRC, saves it in the binary form (FRF), prepares it and
# saves the prepared pages (LRP).
REPORT_CONVERTER = b"""program conv;
var
  R: TfrReport;
begin
  R := TfrReport.Create(nil);
  R.LoadFromFile(GetEnvironmentVariable('SRC'));
  R.SaveToFile(GetEnvironmentVariable('FRF'));
  R.PrepareReport;
  R.SavePreparedReport(GetEnvironmentVariable('LRP'));
  R.Free;
end.
"""


def lrf(objects):
    """A report file of one A4 page holding OBJECTS: (class, name, top,
    height, extra XML) each, a band when class is a band type."""
    parts = ['<?xml version="1.0" encoding="UTF-8"?><CONFIG><LazReport><Version Value="28"/>'
             '<Pages><Count Value="1"/><Page1><Name Value="Page1"/><PgSize Value="9"/>']
    for n, (kind, name, top, height, extra) in enumerate(objects, 1):
        band = kind.startswith("bt")
        parts.append(f'<Object{n}><ClassName Value="{"TfrBandView" if band else "TfrMemoView"}"/>'
                     f'<Name Value="{name}"/><Size><Left Value="{0 if band else 20}"/><Top Value="{top}"/>'
                     f'<Width Value="{718 if band else 600}"/><Height Value="{height}"/></Size>'
                     + (f'<BandType Value="{kind}"/>' if band else "") + extra + f'</Object{n}>')
    parts.append("</Page1></Pages></LazReport></CONFIG>\n")
    return "".join(parts).encode()


def memo(name, top, text, stretched=False):
    return ("memo", name, top, 20, (f'<Stretched Value="True"/>' if stretched else "")
            + f'<Memo><Value Value="{text}"/></Memo>')


LINES = "&#10;".join(f"Строка {i} [LINE#]" for i in range(1, 121))

# Stretched bands over pages: a page footer that totals its page, rows that
# move to the next page, memos cut at the page's bottom, aggregates naming
# their band, a count asked by a script.
STRETCH_REPORTS = {
    "stretch-rows": (4 | 8, [
        ("btPageHeader", "PageHeader1", 20, 20, ""), memo("Head", 20, "Лист [PAGE#] из [TOTALPAGES]"),
        ("btGroupHeader", "GroupHeader1", 50, 20, '<Condition Value="[LINE#] div 4"/>'),
        memo("Group", 50, "Группа [LINE#]"),
        ("btMasterData", "MasterData1", 80, 20, '<DatasetStr Value="12"/><Stretched Value="True"/>'),
        memo("Row", 80, "&#10;".join(["[LINE#] стр [PAGE#]"] * 9), True),
        ("btGroupFooter", "GroupFooter1", 110, 20, ""), memo("GroupSum", 110, "[SUM([LINE#])] за [COUNT()]"),
        ("btPageFooter", "PageFooter1", 1000, 20, ""),
        ("memo", "Foot", 1000, 20, '<Memo><Value Value="[PAGE#]: [SUM([LINE#])] [COUNT()]"/></Memo>'
         '<Script><Value Value="if [PAGE#] = [TOTALPAGES] then Memo := \'конец\'"/></Script>'),
    ]),
    "stretch-summary": (4, [
        ("btMasterData", "MasterData1", 40, 20, '<DatasetStr Value="3"/>'), memo("Row", 40, "[LINE#]"),
        ("btReportSummary", "Summary1", 80, 20, '<Stretched Value="True"/>'),
        memo("Note", 80, LINES, True),
        ("btPageFooter", "PageFooter1", 1000, 20, ""), memo("Foot", 1000, "[PAGE#] [COUNT(MasterData1)]"),
    ]),
    "stretch-detail": (4, [
        ("btMasterData", "MasterData1", 40, 20, '<DatasetStr Value="4"/><Stretched Value="True"/>'),
        memo("Order", 40, "&#10;".join(["Заказ [LINE#]"] * 30), True),
        ("btDetailData", "DetailData1", 70, 20, '<DatasetStr Value="5"/>'), memo("Line", 70, "[LINE#]"),
        ("btDetailFooter", "DetailFooter1", 100, 20, ""), memo("Lines", 100, "[SUM([LINE#])] [COUNT()]"),
        ("btReportSummary", "Summary1", 130, 20, ""),
        memo("Total", 130, "[SUM([LINE#], DetailData1)] [COUNT(DetailData1)] [COUNT(MasterData1)]"),
    ]),
}


def stretch_report_seeds(out):
    for name, (options, objects) in STRETCH_REPORTS.items():
        (out / f"{name}-lrf").write_bytes(bytes([options]) + lrf(objects))


def report_seeds(vprun):
    """The report fixtures with their data bands over three virtual records:
    as XML (prepared and exported; the barcodes one as PDF too), in the
    binary form (prepared) and their prepared pages; reports of stretched
    bands over pages."""
    out = fresh("reports")
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        conv = tmp / "conv.pas"
        conv.write_bytes(REPORT_CONVERTER)
        for src in sorted((TESTS / "report" / "fixtures").glob("*.lrf")):
            text = re.sub(rb'<DatasetStr Value="[^"]*"/>', b'<DatasetStr Value="3"/>', src.read_bytes())
            (out / f"{src.stem}-lrf").write_bytes(bytes([4 | (8 if src.stem == "barcodes" else 0)]) + text)
            xml = tmp / f"{src.stem}.lrf"
            xml.write_bytes(text)
            env = dict(os.environ, SRC=str(xml), FRF=str(tmp / "out.frf"), LRP=str(tmp / "out.lrp"))
            subprocess.run([vprun, str(conv)], env=env, check=True, stdout=subprocess.DEVNULL)
            (out / f"{src.stem}-frf").write_bytes(b"\x05" + (tmp / "out.frf").read_bytes())
            (out / f"{src.stem}-prepared").write_bytes(b"\x02" + (tmp / "out.lrp").read_bytes())
    stretch_report_seeds(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    script_seeds()
    project_seeds()
    objtext_seeds()
    dbf_seeds(os.path.abspath(sys.argv[1]))
    dbfexpr_seeds()
    xml_seeds()
    json_seeds()
    regexpr_seeds()
    debuglink_seeds()
    net_seeds()
    barcode_seeds()
    report_seeds(os.path.abspath(sys.argv[2]))


if __name__ == "__main__":
    main()
