#!/usr/bin/python3
"""A small TDS 7.x server for the tests of the FreeTDS driver.

Speaks what a DB-Library client needs: prelogin (no encryption), LOGIN7
(one user and password), SQL batches and RPC calls of sp_executesql with
typed parameters, answering with COLMETADATA/ROW/DONE, ERROR, INFO and
ENVCHANGE tokens.  Behind it sits a tiny SQL engine: create/drop table,
insert, select (columns, "null as X", count(*), where with =, like and
"is null", and, order by), update/delete with a where clause,
transactions, the catalog views information_schema.tables and .columns,
@@spid (the process serving the connection: one process for each, so a
test can kill it) and waitfor delay.

The tables live in a pickle file of the data folder (argv[1]), so that
every connection sees them.  Every statement text the server runs is
appended to statements.log there: a value sent as a parameter never shows
up in it.  The user and password are argv[2] and argv[3].  The port is
printed on the first line of the output.
"""

import datetime
import decimal
import fcntl
import os
import pickle
import re
import signal
import socket
import socketserver
import struct
import sys
import time
import uuid

DATA_DIR = sys.argv[1] if len(sys.argv) > 1 else "."
USER = sys.argv[2] if len(sys.argv) > 2 else "varnel"
PASSWORD = sys.argv[3] if len(sys.argv) > 3 else "secret"
SERVER_NAME = "FAKETDS"
STATE_FILE = os.path.join(DATA_DIR, "tables.pickle")
LOG_FILE = os.path.join(DATA_DIR, "statements.log")
# Cyrillic_General_CI_AS: varchar data goes in code page 1251.
COLLATION = bytes([0x19, 0x04, 0xD0, 0x00, 0x00])
CODEPAGE = "cp1251"


class SqlError(Exception):
    def __init__(self, number, message, severity=16):
        super().__init__(message)
        self.number = number
        self.message = message
        self.severity = severity


# --- Encoding helpers --------------------------------------------------------------------------


def ucs2(s):
    return s.encode("utf-16-le")


def b_varchar(s):
    return bytes([len(s)]) + ucs2(s)


def us_varchar(s):
    return struct.pack("<H", len(s)) + ucs2(s)


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise SqlError(102, "Malformed request")
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def byte(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def b_varchar(self):
        return self.take(self.byte() * 2).decode("utf-16-le")


# --- Column types ------------------------------------------------------------------------------

TYPE_RE = re.compile(r"^(\w+)\s*(?:\(\s*(\d+|max)\s*(?:,\s*(\d+)\s*)?\))?$", re.I)
NUMERIC_BYTES = [(9, 5), (19, 9), (28, 13), (38, 17)]


def numeric_size(precision):
    for top, size in NUMERIC_BYTES:
        if precision <= top:
            return size
    return 17


class ColType:
    def __init__(self, text):
        m = TYPE_RE.match(text.strip())
        if not m:
            raise SqlError(2715, "Column, parameter, or variable: cannot find data type %s." % text)
        self.name = m.group(1).lower()
        self.length = None if m.group(2) is None else (8000 if m.group(2).lower() == "max" else int(m.group(2)))
        self.scale = int(m.group(3)) if m.group(3) else 0
        known = ("int", "bigint", "smallint", "tinyint", "bit", "float", "real", "money", "numeric", "decimal",
                 "char", "varchar", "nchar", "nvarchar", "text", "ntext", "datetime", "date", "varbinary",
                 "binary", "image", "sysname", "uniqueidentifier")
        if self.name not in known:
            raise SqlError(2715, "Column, parameter, or variable #1: Cannot find data type %s." % self.name)
        if self.name == "sysname":
            self.name, self.length = "nvarchar", 128
        if self.name in ("numeric", "decimal"):
            self.length = self.length or 18
        if self.name in ("char", "varchar", "nchar", "nvarchar", "varbinary", "binary"):
            self.length = self.length or 1

    def coerce(self, v):
        if v is None:
            return None
        n = self.name
        try:
            if n in ("int", "bigint", "smallint", "tinyint"):
                return int(v)
            if n == "bit":
                return 1 if int(v) else 0
            if n in ("float", "real"):
                return float(v)
            if n == "money":
                return decimal.Decimal(str(v)).quantize(decimal.Decimal("0.0001"))
            if n in ("numeric", "decimal"):
                return decimal.Decimal(str(v)).quantize(decimal.Decimal(1).scaleb(-self.scale))
            if n in ("char", "varchar", "nchar", "nvarchar", "text", "ntext"):
                if isinstance(v, bytes):
                    v = v.decode("latin-1")
                v = str(v)
                if n in ("char", "varchar", "nchar", "nvarchar") and len(v) > self.length:
                    raise SqlError(8152, "String or binary data would be truncated.")
                if n in ("char", "varchar", "text"):
                    try:
                        v.encode(CODEPAGE)
                    except UnicodeEncodeError:
                        v = v.encode(CODEPAGE, "replace").decode(CODEPAGE)
                return v
            if n in ("datetime", "date"):
                if isinstance(v, str):
                    v = datetime.datetime.fromisoformat(v.strip())
                if isinstance(v, datetime.date) and not isinstance(v, datetime.datetime):
                    v = datetime.datetime(v.year, v.month, v.day)
                return v.date() if n == "date" else v
            if n == "uniqueidentifier":
                return uuid.UUID(v) if isinstance(v, str) else uuid.UUID(bytes_le=bytes(v))
            if n in ("varbinary", "binary", "image"):
                if isinstance(v, str):
                    v = v.encode("utf-8")
                if n != "image" and len(v) > self.length:
                    raise SqlError(8152, "String or binary data would be truncated.")
                return bytes(v)
        except (ValueError, TypeError, decimal.InvalidOperation):
            raise SqlError(245, "Conversion failed when converting the value to data type %s." % n)
        return v

    def type_text(self):
        if self.name in ("numeric", "decimal"):
            return "%s(%d,%d)" % (self.name, self.length, self.scale)
        if self.name in ("char", "varchar", "nchar", "nvarchar", "varbinary", "binary"):
            return "%s(%d)" % (self.name, self.length)
        return self.name


def literal_type(v):
    if v is None or isinstance(v, str):
        return ColType("nvarchar(4000)")
    if isinstance(v, bool) or isinstance(v, int):
        return ColType("bigint" if abs(v) > 2**31 - 1 else "int")
    if isinstance(v, float):
        return ColType("float")
    if isinstance(v, decimal.Decimal):
        return ColType("numeric(38,%d)" % max(0, -v.as_tuple().exponent))
    if isinstance(v, datetime.datetime):
        return ColType("datetime")
    if isinstance(v, bytes):
        return ColType("varbinary(8000)")
    return ColType("nvarchar(4000)")


# --- Result encoding ---------------------------------------------------------------------------


class Encoder:
    def __init__(self, version):
        self.version = version

    @property
    def collation(self):
        # Character types carry a collation from TDS 7.1 on.
        return COLLATION if self.tds71 else b""

    @property
    def tds71(self):
        return self.version >= 0x71000000

    @property
    def tds72(self):
        return self.version >= 0x72000000

    @property
    def tds73(self):
        return self.version >= 0x73000000

    def type_info(self, t):
        n = t.name
        if n in ("int", "bigint", "smallint", "tinyint"):
            return bytes([0x26, {"int": 4, "bigint": 8, "smallint": 2, "tinyint": 1}[n]])
        if n == "bit":
            return bytes([0x68, 1])
        if n in ("float", "real"):
            return bytes([0x6D, 8 if n == "float" else 4])
        if n == "money":
            return bytes([0x6E, 8])
        if n in ("numeric", "decimal"):
            return bytes([0x6C if n == "numeric" else 0x6A, numeric_size(t.length), t.length, t.scale])
        if n in ("char", "varchar"):
            return bytes([0xAF if n == "char" else 0xA7]) + struct.pack("<H", t.length) + self.collation
        if n in ("nchar", "nvarchar"):
            return bytes([0xEF if n == "nchar" else 0xE7]) + struct.pack("<H", min(t.length * 2, 8000)) + self.collation
        if n in ("varbinary", "binary"):
            return bytes([0xA5 if n == "varbinary" else 0xAD]) + struct.pack("<H", t.length)
        if n in ("text", "ntext", "image"):
            code = {"text": 0x23, "ntext": 0x63, "image": 0x22}[n]
            out = bytes([code]) + struct.pack("<I", 0x7FFFFFFF)
            if n != "image":
                out += self.collation
            table = "t"
            if self.tds72:
                return out + bytes([1]) + us_varchar(table)
            return out + us_varchar(table)
        if n == "datetime":
            return bytes([0x6F, 8])
        if n == "uniqueidentifier":
            return bytes([0x24, 16])
        if n == "date":
            return bytes([0x28]) if self.tds73 else bytes([0x6F, 8])
        raise SqlError(0, "no wire type for " + n)

    def value(self, t, v):
        n = t.name
        if n in ("int", "bigint", "smallint", "tinyint"):
            size = {"int": 4, "bigint": 8, "smallint": 2, "tinyint": 1}[n]
            if v is None:
                return b"\x00"
            return bytes([size]) + int(v).to_bytes(size, "little", signed=(n != "tinyint"))
        if n == "bit":
            return b"\x00" if v is None else bytes([1, 1 if v else 0])
        if n in ("float", "real"):
            if v is None:
                return b"\x00"
            return bytes([8]) + struct.pack("<d", v) if n == "float" else bytes([4]) + struct.pack("<f", v)
        if n == "money":
            if v is None:
                return b"\x00"
            units = int(decimal.Decimal(v) * 10000)
            return bytes([8]) + struct.pack("<iI", units >> 32, units & 0xFFFFFFFF)
        if n in ("numeric", "decimal"):
            if v is None:
                return b"\x00"
            size = numeric_size(t.length)
            units = int(decimal.Decimal(v).scaleb(t.scale))
            return bytes([size, 1 if units >= 0 else 0]) + abs(units).to_bytes(size - 1, "little")
        if n in ("char", "varchar", "nchar", "nvarchar", "varbinary", "binary"):
            if v is None:
                return b"\xff\xff"
            if n in ("char", "varchar"):
                data = v.encode(CODEPAGE, "replace")
            elif n in ("nchar", "nvarchar"):
                data = ucs2(v)
            else:
                data = v
            return struct.pack("<H", len(data)) + data
        if n in ("text", "ntext", "image"):
            if v is None:
                return b"\x00"
            data = v.encode(CODEPAGE, "replace") if n == "text" else ucs2(v) if n == "ntext" else v
            return bytes([16]) + b"\x01" * 16 + b"\x00" * 8 + struct.pack("<I", len(data)) + data
        if n == "uniqueidentifier":
            return b"\x00" if v is None else bytes([16]) + v.bytes_le
        if n in ("datetime", "date"):
            if v is None:
                return b"\x00"
            if n == "date" and self.tds73:
                days = (v - datetime.date(1, 1, 1)).days
                return bytes([3]) + days.to_bytes(3, "little")
            if not isinstance(v, datetime.datetime):
                v = datetime.datetime(v.year, v.month, v.day)
            delta = v - datetime.datetime(1900, 1, 1)
            ticks = round((delta.seconds + delta.microseconds / 1e6) * 300)
            return bytes([8]) + struct.pack("<iI", delta.days, ticks)
        raise SqlError(0, "no wire value for " + n)

    def colmetadata(self, columns):
        out = bytes([0x81]) + struct.pack("<H", len(columns))
        for name, t in columns:
            out += struct.pack("<I" if self.tds72 else "<H", 0) + struct.pack("<H", 0x0009)
            out += self.type_info(t) + b_varchar(name)
        return out

    def row(self, columns, values):
        return bytes([0xD1]) + b"".join(self.value(t, v) for (_, t), v in zip(columns, values))

    def done(self, token=0xFD, status=0, count=None):
        if count is not None:
            status |= 0x10
        rows = count or 0
        return bytes([token]) + struct.pack("<HH", status, 0xC1) + struct.pack(
            "<Q" if self.tds72 else "<I", rows)

    def message(self, token, number, text, severity, state=1):
        body = struct.pack("<IBB", number, state, severity) + us_varchar(text) + b_varchar(SERVER_NAME) + b_varchar("")
        body += struct.pack("<I" if self.tds72 else "<H", 1)
        return bytes([token]) + struct.pack("<H", len(body)) + body

    def envchange(self, kind, new, old=b""):
        body = bytes([kind]) + new + old
        return bytes([0xE3]) + struct.pack("<H", len(body)) + body


# --- Tables ------------------------------------------------------------------------------------


class Database:
    """The tables: name -> {"columns": [(name, ColType, nullable)], "rows": [[...]]}."""

    def __init__(self):
        self.tables = {}
        self.in_transaction = False
        # The savepoints of the transaction: their tables by name.
        self.savepoints = {}

    def load(self):
        if not self.in_transaction:
            try:
                with open(STATE_FILE, "rb") as f:
                    self.tables = pickle.load(f)
            except FileNotFoundError:
                self.tables = {}

    def save(self):
        if not self.in_transaction:
            tmp = STATE_FILE + ".%d" % os.getpid()
            with open(tmp, "wb") as f:
                pickle.dump(self.tables, f)
            os.replace(tmp, STATE_FILE)

    def table(self, name):
        key = unquote(name).lower()
        if key.startswith("dbo."):
            key = key[4:]
        if key in ("information_schema.tables", "information_schema.columns", "information_schema.routines"):
            return self.catalog(key)
        if key not in self.tables:
            raise SqlError(208, "Invalid object name '%s'." % unquote(name))
        return self.tables[key]

    def catalog(self, key):
        sysname = ColType("nvarchar(128)")
        if key.endswith("routines"):
            # No procedures here.
            return {"name": key, "columns": [("ROUTINE_CATALOG", sysname, True), ("ROUTINE_SCHEMA", sysname, True),
                                             ("ROUTINE_NAME", sysname, False), ("ROUTINE_TYPE", sysname, True)],
                    "rows": []}
        if key.endswith("tables"):
            cols = [("TABLE_CATALOG", sysname, True), ("TABLE_SCHEMA", sysname, True),
                    ("TABLE_NAME", sysname, False), ("TABLE_TYPE", ColType("varchar(10)"), True)]
            rows = [["fake", "dbo", t["name"], "BASE TABLE"] for t in self.tables.values()]
        else:
            cols = [("TABLE_CATALOG", sysname, True), ("TABLE_SCHEMA", sysname, True),
                    ("TABLE_NAME", sysname, False), ("COLUMN_NAME", sysname, True),
                    ("ORDINAL_POSITION", ColType("int"), True), ("IS_NULLABLE", ColType("varchar(3)"), True),
                    ("DATA_TYPE", sysname, True), ("CHARACTER_MAXIMUM_LENGTH", ColType("int"), True),
                    ("NUMERIC_PRECISION", ColType("tinyint"), True), ("NUMERIC_SCALE", ColType("int"), True)]
            rows = []
            for t in self.tables.values():
                for i, (name, ct, nullable) in enumerate(t["columns"]):
                    chars = ct.length if ct.name in ("char", "varchar", "nchar", "nvarchar", "varbinary",
                                                     "binary") else None
                    numeric = ct.name in ("numeric", "decimal")
                    rows.append(["fake", "dbo", t["name"], name, i + 1, "YES" if nullable else "NO", ct.name, chars,
                                 ct.length if numeric else None, ct.scale if numeric else None])
        return {"name": key, "columns": cols, "rows": rows}


def unquote(name):
    parts = []
    for part in re.findall(r"\[(?:[^\]]|\]\])*\]|\"[^\"]*\"|[^.]+", name.strip()):
        if part.startswith("["):
            part = part[1:-1].replace("]]", "]")
        elif part.startswith('"'):
            part = part[1:-1]
        parts.append(part)
    return ".".join(parts)


# --- The SQL engine ----------------------------------------------------------------------------

TOKEN_RE = re.compile(r"""\s*(?:
    (?P<str>N?'(?:[^']|'')*')
  | (?P<bin>0x[0-9A-Fa-f]*)
  | (?P<num>\d+\.\d*|\d+)
  | (?P<param>@[A-Za-z_]\w*)
  | (?P<var>@@\w+)
  | (?P<ident>\[(?:[^\]]|\]\])*\](?:\.\[(?:[^\]]|\]\])*\]|\.\w+)*|[A-Za-z_#][\w$#]*(?:\.\w+|\.\[(?:[^\]]|\]\])*\])*)
  | (?P<op><>|!=|<=|>=|[(),*=<>;+-])
)""", re.X)


def tokenize(sql):
    tokens, pos = [], 0
    sql = sql.rstrip().rstrip(";")
    while pos < len(sql):
        if sql[pos:].strip() == "":
            break
        m = TOKEN_RE.match(sql, pos)
        if not m:
            raise SqlError(102, "Incorrect syntax near '%s'." % sql[pos:pos + 10].strip())
        kind = m.lastgroup
        text = m.group(kind)
        tokens.append((kind, text))
        pos = m.end()
    return tokens


class Parser:
    def __init__(self, tokens, params):
        self.t = tokens
        self.i = 0
        self.params = params

    def peek(self, k=0):
        return self.t[self.i + k] if self.i + k < len(self.t) else (None, None)

    def word(self, k=0):
        kind, text = self.peek(k)
        return text.lower() if kind == "ident" else None

    def next(self):
        tok = self.peek()
        if tok[0] is None:
            raise SqlError(102, "Incorrect syntax near the end of the statement.")
        self.i += 1
        return tok

    def expect(self, text):
        kind, got = self.next()
        if (got or "").lower() != text:
            raise SqlError(102, "Incorrect syntax near '%s'." % got)

    def accept(self, text):
        if (self.peek()[1] or "").lower() == text:
            self.i += 1
            return True
        return False

    def ident(self):
        kind, text = self.next()
        if kind != "ident":
            raise SqlError(102, "Incorrect syntax near '%s'." % text)
        return text

    def value(self):
        """A literal, a parameter or a variable."""
        kind, text = self.next()
        if kind == "str":
            return text[text.index("'") + 1:-1].replace("''", "'")
        if kind == "bin":
            return bytes.fromhex(text[2:])
        if kind == "num":
            return decimal.Decimal(text) if "." in text else int(text)
        if kind == "op" and text == "-":
            v = self.value()
            return -v
        if kind == "param":
            name = text.lower()
            if name not in self.params:
                raise SqlError(137, "Must declare the scalar variable \"%s\"." % text)
            return self.params[name]
        if kind == "var":
            name = text.lower()
            if name == "@@spid":
                return os.getpid()
            if name == "@@version":
                return "Fake TDS server 1.0 (a test double speaking TDS 7)"
            if name == "@@trancount":
                return 1 if DB.in_transaction else 0
            raise SqlError(137, "Must declare the scalar variable \"%s\"." % text)
        if kind == "ident" and text.lower() == "null":
            return None
        raise SqlError(102, "Incorrect syntax near '%s'." % text)

    def done(self):
        if self.peek()[0] is not None:
            raise SqlError(102, "Incorrect syntax near '%s'." % self.peek()[1])


def like(value, pattern):
    if value is None or pattern is None:
        return False
    rx = "".join(".*" if c == "%" else "." if c == "_" else re.escape(c) for c in str(pattern))
    return re.fullmatch(rx, str(value), re.I | re.S) is not None


def where_clause(p, columns):
    """Conditions joined by "and": a function of a row."""
    conds = []
    names = [c[0].lower() for c in columns]

    def column(name):
        key = unquote(name).lower()
        if key not in names:
            raise SqlError(207, "Invalid column name '%s'." % unquote(name))
        return names.index(key)

    while True:
        idx = column(p.ident())
        if p.accept("is"):
            negate = p.accept("not")
            p.expect("null")
            conds.append(lambda r, i=idx, n=negate: (r[i] is not None) if n else (r[i] is None))
        elif p.accept("like"):
            pattern = p.value()
            conds.append(lambda r, i=idx, v=pattern: like(r[i], v))
        else:
            kind, op = p.next()
            if op not in ("=", "<>", "!=", "<", ">", "<=", ">="):
                raise SqlError(102, "Incorrect syntax near '%s'." % op)
            v = columns[idx][1].coerce(p.value())

            def cmp(r, i=idx, v=v, op=op):
                a = r[i]
                if a is None or v is None:
                    return False
                return {"=": a == v, "<>": a != v, "!=": a != v, "<": a < v, ">": a > v, "<=": a <= v,
                        ">=": a >= v}[op]
            conds.append(cmp)
        if not p.accept("and"):
            break
    return lambda r: all(c(r) for c in conds)


def run_statement(sql, params):
    """Runs one statement: (columns, rows) of a query, or (None, affected count)."""
    DB.load()
    p = Parser(tokenize(sql), params)
    # Assignments of parameters lead the statement: "set @P1 = N''; ...".
    while p.word() == "set" and p.peek(1)[0] == "param":
        p.next()
        name = p.next()[1].lower()
        if name not in params:
            raise SqlError(137, "Must declare the scalar variable \"%s\"." % name)
        p.expect("=")
        params[name] = p.value()
        p.expect(";")
    verb = p.word()
    if verb is None:
        raise SqlError(102, "Incorrect syntax near '%s'." % (p.peek()[1] or ""))
    p.next()
    if verb == "save":
        # A savepoint: the tables as they are, by name.
        p.accept("transaction") or p.accept("tran")
        name = p.ident().lower()
        p.done()
        if not DB.in_transaction:
            raise SqlError(628, "Cannot issue SAVE TRANSACTION when there is no active transaction.")
        DB.savepoints[name] = pickle.dumps(DB.tables)
        return None, None
    if verb in ("begin", "commit", "rollback"):
        p.accept("transaction") or p.accept("tran") or p.accept("work")
        if verb == "rollback" and p.peek()[0] is not None:
            # Back to a savepoint; the transaction goes on.
            name = p.ident().lower()
            p.done()
            if not DB.in_transaction or name not in DB.savepoints:
                raise SqlError(3708, "Cannot roll back %s. No transaction or savepoint of that name was found." % name)
            DB.tables = pickle.loads(DB.savepoints[name])
            return None, None
        p.done()
        if verb == "begin":
            DB.savepoints = {}
            DB.in_transaction = True
            DB.snapshot = pickle.dumps(DB.tables)
        elif not DB.in_transaction:
            raise SqlError(3902 if verb == "commit" else 3903,
                           "The %s TRANSACTION request has no corresponding BEGIN TRANSACTION." % verb.upper())
        else:
            DB.in_transaction = False
            if verb == "rollback":
                DB.tables = pickle.loads(DB.snapshot)
            DB.save()
        return None, None
    if verb == "set":
        return None, None
    if verb == "waitfor":
        p.expect("delay")
        h, m, s = (int(x) for x in str(p.value()).split(":"))
        time.sleep(h * 3600 + m * 60 + s)
        return None, None
    if verb == "create":
        p.expect("table")
        name = unquote(p.ident())
        if name.lower() in DB.tables:
            raise SqlError(2714, "There is already an object named '%s' in the database." % name)
        p.expect("(")
        columns, keys = [], []
        while True:
            col = unquote(p.ident())
            type_text = p.ident()
            if p.accept("("):
                type_text += "(" + str(p.next()[1])
                if p.accept(","):
                    type_text += "," + str(p.next()[1])
                p.expect(")")
                type_text += ")"
            nullable = True
            key = False
            while p.peek()[1] not in (",", ")"):
                w = p.ident().lower()
                if w == "not":
                    p.expect("null")
                    nullable = False
                elif w == "primary":
                    p.expect("key")
                    nullable = False
                    key = True
                elif w != "null":
                    raise SqlError(102, "Incorrect syntax near '%s'." % w)
            columns.append((col, ColType(type_text), nullable))
            if key:
                keys.append(len(columns) - 1)
            if not p.accept(","):
                break
        p.expect(")")
        p.done()
        DB.tables[name.lower()] = {"name": name, "columns": columns, "rows": [], "key": keys}
        DB.save()
        return None, None
    if verb == "drop":
        p.expect("table")
        name = unquote(p.ident())
        DB.table(name)
        del DB.tables[name.lower()]
        DB.save()
        return None, None
    if verb == "insert":
        p.expect("into")
        table = DB.table(p.ident())
        columns = table["columns"]
        names = [c[0].lower() for c in columns]
        targets = list(range(len(columns)))
        if p.accept("("):
            targets = []
            while True:
                key = unquote(p.ident()).lower()
                if key not in names:
                    raise SqlError(207, "Invalid column name '%s'." % key)
                targets.append(names.index(key))
                if not p.accept(","):
                    break
            p.expect(")")
        p.expect("values")
        p.expect("(")
        row = [None] * len(columns)
        for n, idx in enumerate(targets):
            if n:
                p.expect(",")
            row[idx] = columns[idx][1].coerce(p.value())
        p.expect(")")
        p.done()
        for (name, _, nullable), v in zip(columns, row):
            if v is None and not nullable:
                raise SqlError(515, "Cannot insert the value NULL into column '%s', table '%s'; column does not "
                               "allow nulls. INSERT fails." % (name, table["name"]), 16)
        for k in table.get("key", []):
            if any(r[k] == row[k] for r in table["rows"]):
                raise SqlError(2627, "Violation of PRIMARY KEY constraint 'PK_%s'. Cannot insert duplicate key in "
                               "object 'dbo.%s'. The duplicate key value is (%s)." % (table["name"], table["name"],
                                                                                      row[k]), 14)
        table["rows"].append(row)
        DB.save()
        return None, 1
    if verb in ("update", "delete"):
        if verb == "delete":
            p.accept("from")
        table = DB.table(p.ident())
        columns = table["columns"]
        names = [c[0].lower() for c in columns]
        changes = []
        if verb == "update":
            p.expect("set")
            while True:
                key = unquote(p.ident()).lower()
                if key not in names:
                    raise SqlError(207, "Invalid column name '%s'." % key)
                p.expect("=")
                changes.append((names.index(key), columns[names.index(key)][1].coerce(p.value())))
                if not p.accept(","):
                    break
        test = where_clause(p, columns) if p.accept("where") else (lambda r: True)
        p.done()
        hit = [r for r in table["rows"] if test(r)]
        if verb == "delete":
            table["rows"] = [r for r in table["rows"] if not test(r)]
        else:
            for r in hit:
                for idx, v in changes:
                    r[idx] = v
        DB.save()
        return None, len(hit)
    if verb == "select":
        items = []
        while True:
            if p.accept("*"):
                items.append(("*", None))
            elif p.word() == "count" and p.peek(1)[1] == "(":
                p.next(), p.expect("("), p.expect("*"), p.expect(")")
                items.append(("count", None))
            elif p.peek()[0] == "ident" and p.peek(1)[1] == "(":
                # replace(a, b, c) and coalesce(a, b...) over columns and values.
                func = p.ident().lower()
                if func not in ("replace", "coalesce"):
                    raise SqlError(195, "'%s' is not a recognized built-in function name." % func)
                p.expect("(")
                args = []
                while True:
                    if p.peek()[0] == "ident" and p.word() != "null":
                        args.append(("column", unquote(p.ident())))
                    else:
                        args.append(("value", p.value()))
                    if not p.accept(","):
                        break
                p.expect(")")
                items.append(("call", (func, args)))
            elif p.peek()[0] == "ident" and p.word() != "null":
                items.append(("column", unquote(p.ident())))
            else:
                items.append(("value", p.value()))
            alias = None
            if p.accept("as"):
                alias = unquote(p.ident())
            items[-1] = items[-1] + (alias,)
            if not p.accept(","):
                break
        if not p.accept("from"):
            p.done()
            cols, row = [], []
            for n, (kind, v, alias) in enumerate(items):
                if kind != "value":
                    raise SqlError(207, "Invalid column name '%s'." % v)
                cols.append((alias or "", literal_type(v)))
                row.append(v)
            return cols, [row]
        table = DB.table(p.ident())
        columns = table["columns"]
        names = [c[0].lower() for c in columns]
        rows = table["rows"]
        if p.accept("where"):
            test = where_clause(p, columns)
            rows = [r for r in rows if test(r)]
        if p.accept("order"):
            p.expect("by")
            keys = []
            while True:
                kind, text = p.next()
                idx = int(text) - 1 if kind == "num" else names.index(unquote(text).lower()) \
                    if unquote(text).lower() in names else None
                if idx is None:
                    raise SqlError(207, "Invalid column name '%s'." % text)
                desc = p.accept("desc")
                p.accept("asc")
                keys.append((idx, desc))
                if not p.accept(","):
                    break
            for idx, desc in reversed(keys):
                rows = sorted(rows, key=lambda r: (r[idx] is not None, r[idx] if r[idx] is not None else 0),
                              reverse=desc)
        p.done()
        out_cols, getters = [], []
        for kind, v, alias in items:
            if kind == "*":
                for i, (name, ct, _) in enumerate(columns):
                    out_cols.append((name, ct))
                    getters.append(lambda r, i=i: r[i])
            elif kind == "count":
                return [(alias or "", ColType("int"))], [[len(rows)]]
            elif kind == "call":
                func, args = v
                getters_of_args, arg_type = [], None
                for akind, av in args:
                    if akind == "column":
                        if av.lower() not in names:
                            raise SqlError(207, "Invalid column name '%s'." % av)
                        i = names.index(av.lower())
                        arg_type = arg_type or columns[i][1]
                        getters_of_args.append(lambda r, i=i: r[i])
                    else:
                        getters_of_args.append(lambda r, av=av: av)
                if func == "replace":
                    def call(r, g=getters_of_args):
                        a, b, c = (f(r) for f in g)
                        return None if a is None else str(a).replace(str(b), str(c))
                    arg_type = ColType("nvarchar(4000)")
                else:
                    def call(r, g=getters_of_args):
                        return next((x for x in (f(r) for f in g) if x is not None), None)
                out_cols.append((alias or "", arg_type or ColType("int")))
                getters.append(call)
            elif kind == "column":
                if v.lower() not in names:
                    raise SqlError(207, "Invalid column name '%s'." % v)
                i = names.index(v.lower())
                out_cols.append((alias or columns[i][0], columns[i][1]))
                getters.append(lambda r, i=i: r[i])
            else:
                out_cols.append((alias or "", literal_type(v)))
                getters.append(lambda r, v=v: v)
        return out_cols, [[g(r) for g in getters] for r in rows]
    raise SqlError(2812 if verb == "exec" else 102, "Incorrect syntax near '%s'." % verb)


DB = Database()


# --- RPC parameters ----------------------------------------------------------------------------

FIXED = {0x1F: 0, 0x30: 1, 0x32: 1, 0x34: 2, 0x38: 4, 0x3A: 4, 0x3B: 4, 0x3C: 8, 0x3D: 8, 0x3E: 8, 0x7A: 4,
         0x7F: 8}


def decode_value(code, info, raw):
    """A parameter value of wire type code (raw bytes, None for NULL) as a Python value."""
    if raw is None:
        return None
    if code in (0x30, 0x34, 0x38, 0x7F, 0x26):
        return int.from_bytes(raw, "little", signed=(code != 0x30 and not (code == 0x26 and len(raw) == 1)))
    if code in (0x32, 0x68):
        return raw[0] != 0
    if code in (0x3B, 0x3E, 0x6D):
        return struct.unpack("<f" if len(raw) == 4 else "<d", raw)[0]
    if code in (0x3C, 0x7A, 0x6E):
        if len(raw) == 4:
            units = struct.unpack("<i", raw)[0]
        else:
            high, low = struct.unpack("<iI", raw)
            units = (high << 32) | low
        return decimal.Decimal(units).scaleb(-4)
    if code in (0x6A, 0x6C, 0x37, 0x3F):
        units = int.from_bytes(raw[1:], "little")
        return decimal.Decimal(units if raw[0] else -units).scaleb(-info.get("scale", 0))
    if code in (0x3D, 0x3A, 0x6F):
        if len(raw) == 4:
            days, minutes = struct.unpack("<HH", raw)
            return datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days, minutes=minutes)
        days, ticks = struct.unpack("<iI", raw)
        return datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days, milliseconds=round(ticks * 10 / 3))
    if code == 0x28:
        return datetime.date(1, 1, 1) + datetime.timedelta(days=int.from_bytes(raw, "little"))
    if code in (0xE7, 0xEF, 0x63):
        return raw.decode("utf-16-le")
    if code in (0xA7, 0xAF, 0x23, 0x27, 0x2F):
        return raw.decode(CODEPAGE, "replace")
    return bytes(raw)


def read_param(r, collations):
    name = r.b_varchar()
    r.byte()  # status
    code = r.byte()
    info = {}
    if code in FIXED:
        raw = r.take(FIXED[code]) if FIXED[code] else None
    elif code in (0x26, 0x68, 0x6D, 0x6E, 0x6F, 0x24, 0x25, 0x2D, 0x27, 0x2F):
        r.byte()
        n = r.byte()
        raw = r.take(n) if n else None
        if code in (0x25, 0x2D, 0x27, 0x2F) and n == 0:
            raw = b""
    elif code in (0x6A, 0x6C, 0x37, 0x3F):
        r.byte()
        info["precision"] = r.byte()
        info["scale"] = r.byte()
        n = r.byte()
        raw = r.take(n) if n else None
    elif code == 0x28:
        n = r.byte()
        raw = r.take(n) if n else None
    elif code in (0xA5, 0xAD, 0xA7, 0xAF, 0xE7, 0xEF):
        maxlen = r.u16()
        if code in (0xA7, 0xAF, 0xE7, 0xEF) and collations:
            r.take(5)
        if maxlen == 0xFFFF:
            total = struct.unpack("<Q", r.take(8))[0]
            if total == 0xFFFFFFFFFFFFFFFF:
                raw = None
            else:
                chunks = []
                while True:
                    n = r.u32()
                    if n == 0:
                        break
                    chunks.append(r.take(n))
                raw = b"".join(chunks)
        else:
            n = r.u16()
            raw = None if n == 0xFFFF else r.take(n)
    elif code in (0x22, 0x23, 0x63):
        r.u32()
        if code != 0x22 and collations:
            r.take(5)
        n = r.u32()
        raw = None if n == 0xFFFFFFFF else r.take(n)
    else:
        raise SqlError(8016, "The incoming tabular data stream (TDS) remote procedure call (RPC) protocol stream "
                             "is incorrect. Parameter type 0x%02X is not supported here." % code)
    return name, decode_value(code, info, raw)


# --- The connection ----------------------------------------------------------------------------


class Handler(socketserver.BaseRequestHandler):
    def recv_exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.request.recv(n - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def read_message(self):
        payload, kind = b"", None
        while True:
            header = self.recv_exact(8)
            kind, status, length = header[0], header[1], struct.unpack(">H", header[2:4])[0]
            payload += self.recv_exact(length - 8)
            if status & 0x01:
                return kind, payload

    def send_message(self, data, kind=0x04):
        size = 4096 - 8
        chunks = [data[i:i + size] for i in range(0, len(data), size)] or [b""]
        for n, chunk in enumerate(chunks):
            last = n == len(chunks) - 1
            self.request.sendall(struct.pack(">BBHHBB", kind, 1 if last else 0, len(chunk) + 8, 0, (n + 1) % 256, 0)
                                 + chunk)

    def handle(self):
        signal.signal(signal.SIGTERM, signal.SIG_DFL)
        try:
            if not self.login():
                return
            while True:
                kind, payload = self.read_message()
                if kind == 0x01:
                    self.batch(payload)
                elif kind == 0x03:
                    self.rpc(payload)
                elif kind == 0x06:
                    self.send_message(self.enc.done(status=0x20))
                else:
                    self.send_message(self.enc.message(0xAA, 102, "Unsupported request", 16) +
                                      self.enc.done(status=0x02))
        except (EOFError, ConnectionError):
            pass

    def login(self):
        kind, payload = self.read_message()
        if kind == 0x12:
            # Prelogin: version, no encryption, no instance, no thread id, no MARS.
            options = [(0x00, bytes([15, 0, 0x07, 0xD0, 0, 0])), (0x01, b"\x02"), (0x02, b"\x00"),
                       (0x03, b""), (0x04, b"\x00")]
            offset = len(options) * 5 + 1
            head, body = b"", b""
            for code, value in options:
                head += struct.pack(">BHH", code, offset + len(body), len(value))
                body += value
            self.send_message(head + b"\xff" + body)
            kind, payload = self.read_message()
        if kind != 0x10:
            return False
        r = Reader(payload)
        r.take(4)
        version = struct.unpack("<I", r.take(4))[0]
        # The version field is little-endian in the login of 7.1 and later.
        self.enc = Encoder(version if version >= 0x70000000 else 0x70000000)
        fields = []
        for n in range(9):
            r.pos = 36 + n * 4
            offset, length = struct.unpack("<HH", r.take(4))
            fields.append(payload[offset:offset + length * 2])
        user = fields[1].decode("utf-16-le")
        password = bytes(((b ^ 0xA5) >> 4) | (((b ^ 0xA5) & 0x0F) << 4) for b in fields[2]).decode("utf-16-le")
        database = fields[8].decode("utf-16-le") or "master"
        enc = self.enc
        if user != USER or password != PASSWORD:
            self.send_message(enc.message(0xAA, 18456, "Login failed for user '%s'." % user, 14) +
                              enc.done(status=0x02))
            return False
        ack_version = {0x70: 0x07000000, 0x71: 0x07010000}.get(version >> 24, version)
        loginack = bytes([1]) + struct.pack(">I", ack_version) + b_varchar("Microsoft SQL Server") + \
            bytes([15, 0, 0x07, 0xD0])
        out = enc.envchange(1, b_varchar(database), b_varchar("master"))
        out += enc.message(0xAB, 5701, "Changed database context to '%s'." % database, 0, 2)
        if version >= 0x71000000:
            out += enc.envchange(7, bytes([5]) + COLLATION, b"\x00")
        else:
            out += enc.envchange(3, b_varchar(CODEPAGE), b_varchar("iso_1"))
        out += enc.envchange(4, b_varchar("4096"), b_varchar("4096"))
        out += bytes([0xAD]) + struct.pack("<H", len(loginack)) + loginack
        out += enc.done()
        self.send_message(out)
        self.database = database
        return True

    def skip_headers(self, payload):
        if self.enc.tds72 and len(payload) >= 4:
            return payload[struct.unpack("<I", payload[:4])[0]:]
        return payload

    def log(self, sql):
        with open(LOG_FILE, "a", encoding="utf-8") as f:
            fcntl.flock(f, fcntl.LOCK_EX)
            f.write(sql.replace("\n", " ") + "\n")

    def answer(self, sql, params, in_proc):
        """The tokens of one statement."""
        enc = self.enc
        self.log(sql)
        done_token = 0xFF if in_proc else 0xFD
        # Inside a procedure call more tokens follow (DONE_MORE).
        more = 0x01 if in_proc else 0
        try:
            with open(STATE_FILE + ".lock", "a") as lock:
                fcntl.flock(lock, fcntl.LOCK_EX)
                columns, result = run_statement(sql, params)
        except SqlError as e:
            return enc.message(0xAA, e.number, e.message, e.severity) + enc.done(done_token, status=0x02 | more), False
        if columns is None:
            return enc.done(done_token, status=more, count=result), True
        out = enc.colmetadata(columns)
        for row in result:
            out += enc.row(columns, row)
        return out + enc.done(done_token, status=more, count=len(result)), True

    def batch(self, payload):
        sql = self.skip_headers(payload).decode("utf-16-le")
        out, _ = self.answer(sql, {}, False)
        self.send_message(out)

    def rpc(self, payload):
        r = Reader(self.skip_headers(payload))
        n = r.u16()
        proc = "sp_executesql" if n == 0xFFFF and r.u16() == 10 else None
        if proc is None and n != 0xFFFF:
            proc = r.take(n * 2).decode("utf-16-le")
        r.u16()  # option flags
        params = []
        try:
            while r.pos < len(r.data):
                params.append(read_param(r, self.enc.tds71))
        except SqlError as e:
            self.send_message(self.enc.message(0xAA, e.number, e.message, 16) + self.enc.done(0xFE, status=0x02))
            return
        if (proc or "").lower() != "sp_executesql" or not params:
            self.send_message(self.enc.message(0xAA, 2812, "Could not find stored procedure '%s'." % proc, 16) +
                              self.enc.done(0xFE, status=0x02))
            return
        sql = params[0][1] or ""
        declared = params[1][1] if len(params) > 1 else ""
        values = {}
        for name, value in params[2:]:
            values[name.lower()] = value
        # Every declared parameter has to come with a value.
        for decl in filter(None, (d.strip() for d in (declared or "").split(","))):
            pname = decl.split()[0].lower()
            if pname not in values:
                self.send_message(self.enc.message(0xAA, 8178, "The parameterized query '(%s)' expects the "
                                                   "parameter '%s', which was not supplied." % (declared, pname), 16)
                                  + self.enc.done(0xFE, status=0x02))
                return
        out, ok = self.answer(sql, values, True)
        out += bytes([0x79]) + struct.pack("<i", 0 if ok else -6)
        out += self.enc.done(0xFE, status=0 if ok else 0x02)
        self.send_message(out)


class Server(socketserver.ForkingMixIn, socketserver.TCPServer):
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
