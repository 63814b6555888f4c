"""read_pydbf.py TABLE CODEPAGE: the live records as python3-dbf reads them."""
import sys

import dbf

import canon

table = dbf.Table(sys.argv[1], codepage=sys.argv[2])
table.open(dbf.READ_ONLY)
kinds = []
for name in table.field_names:
    info = table.field_info(name)
    kinds.append(chr(info.field_type) if isinstance(info.field_type, int) else str(info.field_type))
for record in table:
    if dbf.is_deleted(record):
        continue
    print(canon.line(list(record), kinds))
table.close()
