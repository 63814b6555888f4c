"""The work of rows.pas with psycopg2: 100 000 rows inserted in one
transaction, read back; prints the count and the sum of the amounts."""
import datetime
import decimal
import sys


def main(port, rows):
    import psycopg2
    db = psycopg2.connect(host='127.0.0.1', port=port, dbname='bench_py', user='bench', password='secret')
    cursor = db.cursor()
    cursor.execute('create table bench (id integer primary key, name varchar(40), amount numeric(12,2), born date)')
    db.commit()
    base = datetime.date(1899, 12, 30)
    for i in range(1, rows + 1):
        cursor.execute('insert into bench (id, name, amount, born) values (%s, %s, %s, %s)',
                       (i, 'Строка %d' % i, decimal.Decimal(i % 100000) / 100,
                        base + datetime.timedelta(days=40000 + i % 1000)))
    db.commit()
    cursor.execute('select id, name, amount, born from bench order by id')
    n, total = 0, decimal.Decimal(0)
    for row in cursor.fetchall():
        n += 1
        total += row[2]
    print(n, total)


main(int(sys.argv[1]), int(sys.argv[2]))
