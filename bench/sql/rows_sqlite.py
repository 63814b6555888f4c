"""The work of rows.pas with Python's sqlite3: 100 000 rows inserted in one
transaction, read back; prints the count and the sum of the amounts."""
import datetime
import decimal
import sys


def main(path, rows):
    import sqlite3
    db = sqlite3.connect(path)
    db.execute('create table bench (id integer primary key, name varchar(40), amount numeric(12,2), born date)')
    base = datetime.date(1899, 12, 30)
    cursor = db.cursor()
    for i in range(1, rows + 1):
        cursor.execute('insert into bench (id, name, amount, born) values (?, ?, ?, ?)',
                       (i, 'Строка %d' % i, str(decimal.Decimal(i % 100000) / 100),
                        (base + datetime.timedelta(days=40000 + i % 1000)).isoformat()))
    db.commit()
    n, total = 0, decimal.Decimal(0)
    for row in db.execute('select id, name, amount, born from bench order by id'):
        n += 1
        total += decimal.Decimal(str(row[2]))
    print(n, total)


main(sys.argv[1], int(sys.argv[2]))
