"""read_pydbf.py TABLE CODEPAGE [TABLE CODEPAGE...]: the live records as
python3-dbf reads them (each table's after a "== TABLE" line when there are
several)."""
import sys

import dbf

import canon


def read(name, codepage):
    table = dbf.Table(name, codepage=codepage)
    table.open(dbf.READ_ONLY)
    kinds = []
    for field in table.field_names:
        info = table.field_info(field)
        kinds.append(chr(info.field_type) if isinstance(info.field_type, int) else str(info.field_type))
    for record in table:
        if dbf.is_deleted(record):
            continue
        print(canon.line(list(record), kinds))
    table.close()


pairs = list(zip(sys.argv[1::2], sys.argv[2::2]))
for name, codepage in pairs:
    if len(pairs) > 1:
        print('== ' + name)
    read(name, codepage)
