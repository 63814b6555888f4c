"""write_pydbf.py TABLE TYPE CODEPAGE: makes a table with python3-dbf (TYPE db3,
fp or vfp) with text, numbers, dates, logicals and memos, and prints its
records in the canonical form."""
import datetime
import sys

import dbf

import canon

path, kind, codepage = sys.argv[1:4]
fields = 'name C(20); price N(10,2); qty N(5,0); born D; flag L; notes M'
table = dbf.Table(path, fields, dbf_type=kind, codepage=codepage)
table.open(dbf.READ_WRITE)
rows = [
    ('Иван Петров', 12.5, 3, datetime.date(2026, 3, 15), True,
     'Первая строка\nвторая строка'),
    ('Smith', -3.25, 0, datetime.date(1999, 12, 31), False, 'short'),
    ('Ёлка ёж', 0, -7, None, None, 'x' * 700),
    ('', 1234567.89, 99999, datetime.date(2000, 2, 29), True, ''),
]
for row in rows:
    table.append(row)
table.close()
kinds = 'CNNDLM'
for row in rows:
    print(canon.line(list(row), kinds))
