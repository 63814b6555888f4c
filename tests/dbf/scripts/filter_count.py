"""filter_count.py TABLE: writes a 1000-record cp1251 table with python3-dbf
(pseudo-random but fixed rows), reads it back with python3-dbfread and prints,
for each filter, the number of live records it accepts, a tab and the
filter in the DBF expression language."""
import datetime
import random
import sys

import dbf
import dbfread

path = sys.argv[1]
rng = random.Random(20260315)
names = ['Иван', 'Пётр', 'Анна', 'Smith', 'ЁЖИК', 'john', 'Мария', 'abc']
cities = ['Москва', 'МОСКВА', 'Тверь', 'London', 'москва ', 'Omsk']
table = dbf.Table(path, 'name C(20); city C(20); code C(6); qty N(5,0); price N(10,2); '
                  'born D; flag L', dbf_type='db3', codepage='cp1251')
table.open(dbf.READ_WRITE)
for i in range(1000):
    code = ''.join(rng.choice('ABXYab') for _ in range(4))
    born = None if rng.random() < 0.1 else datetime.date(1950, 1, 1) + datetime.timedelta(days=rng.randrange(30000))
    table.append((rng.choice(names) + ' ' + str(i % 13), rng.choice(cities), code,
                  rng.randrange(-50, 100), round(rng.uniform(-10, 300), 2), born, rng.random() < 0.5))
table.close()

rows = list(dbfread.DBF(path, encoding='cp1251'))
assert len(rows) == 1000


def text(v):
    return (v or '').rstrip(' ')


def count(test):
    return sum(1 for r in rows if test(r))


filters = [
    ("QTY * PRICE > 500 AND CITY = 'москва' OR NOT FLAG AND SUBSTR(CODE, 1, 2) = 'ab'",
     lambda r: (r['QTY'] * r['PRICE'] > 500 and text(r['CITY']).lower() == 'москва')
     or (not r['FLAG'] and text(r['CODE'])[:2].lower() == 'ab')),
    ("DTOS(BORN) >= '20000101' AND QTY / 3 <> 0",
     lambda r: (r['BORN'].strftime('%Y%m%d') if r['BORN'] else '18991230') >= '20000101'
     and int(r['QTY'] / 3) != 0),
    ("UPPER(NAME) = 'ИВАН*' OR NAME = '*ЁЖИК*'",
     lambda r: text(r['NAME']).upper().startswith('ИВАН') or 'ЁЖИК' in text(r['NAME']).upper()),
    ("PRICE - QTY * 2 < 10 AND CITY <> 'Omsk'",
     lambda r: r['PRICE'] - r['QTY'] * 2 < 10 and text(r['CITY']).lower() != 'omsk'),
    ("STR(QTY, 5) = '   42' OR LOWER(CODE) = 'aabb'",
     lambda r: ('%5d' % r['QTY']) == '   42' or text(r['CODE']).lower() == 'aabb'),
]
for expression, test in filters:
    print('%d\t%s' % (count(test), expression))
