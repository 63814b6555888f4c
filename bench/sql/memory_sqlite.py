"""The work of memory.pas with Python's sqlite3: the rows of one integer
column fetched into a list (fetchall, kept) or iterated (not kept); prints
VmRSS (KB) before, after the fetch and after the walk, the count and the
sum."""
import sqlite3
import sys


def rss():
    with open('/proc/self/status') as status:
        for line in status:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return 0


def main(path, mode):
    db = sqlite3.connect(path)
    before = rss()
    cursor = db.execute('select v from numbers')
    if mode == 'cached':
        rows = cursor.fetchall()
        opened = rss()
        n, total = len(rows), sum(row[0] for row in rows)
    else:
        opened = rss()
        n = total = 0
        for row in cursor:
            n += 1
            total += row[0]
    print(mode, before, opened, rss(), n, total)


main(sys.argv[1], sys.argv[2])
