"""read_dbfread.py TABLE ENCODING [TABLE ENCODING...]: the live records as
python3-dbfread reads them (each table's after a "== TABLE" line when there
are several)."""
import sys

import dbfread

import canon


def read(name, encoding):
    table = dbfread.DBF(name, encoding=encoding, char_decode_errors='strict')
    kinds = [f.type for f in table.fields if f.name.upper() != '_NULLFLAGS']
    names = [f.name for f in table.fields if f.name.upper() != '_NULLFLAGS']
    for record in table:
        values = [record[n] for n in names]
        if table.header.dbversion in (0x8B, 0x8C):
            # dbfread reads dBase IV memos 8 bytes too long (the length counts
            # the block header); the extra bytes are the block's blank padding.
            values = [v.rstrip(' ') if k == 'M' and isinstance(v, str) else v
                      for v, k in zip(values, kinds)]
        print(canon.line(values, kinds))


pairs = list(zip(sys.argv[1::2], sys.argv[2::2]))
for name, encoding in pairs:
    if len(pairs) > 1:
        print('== ' + name)
    read(name, encoding)
