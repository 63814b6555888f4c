"""The work of read.pas with Python's sqlite3: every value of every row of
the table read by iterating the cursor ('forward') or from fetchall()
('cached'); prints the count and the sums of what was read."""
import sqlite3
import sys


def main(path, mode):
    db = sqlite3.connect(path)
    cursor = db.execute('select id, name, amount, born from bench')
    rows = cursor.fetchall() if mode == 'cached' else cursor
    n = ids = chars = 0
    total = 0.0
    days = 0
    for row in rows:
        n += 1
        ids += row[0]
        chars += len(row[1])
        total += row[2]
        days += len(row[3])
    print(n, ids, chars, round(total, 2), days)


main(sys.argv[1], sys.argv[2])
