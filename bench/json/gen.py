"""Writes a JSON file of about SIZE megabytes (default 20): an array of
records with nested objects and arrays, integers, floats, Booleans, nulls
and Cyrillic strings.  The same seed gives the same file."""
import json
import random
import sys

path = sys.argv[1]
size = int(sys.argv[2]) if len(sys.argv) > 2 else 20
rng = random.Random(24)
words = ['Москва', 'Санкт-Петербург', 'ёлка', 'журнал', 'книга', 'дом', 'улица', 'Новосибирск',
         'Екатеринбург', 'река', 'поле', 'город', 'сад', 'мост', 'school', 'data', 'value']
records = []
total = 0
i = 0
while total < size * 1024 * 1024:
    record = {
        'id': i,
        'name': ' '.join(rng.choice(words) for _ in range(rng.randint(1, 4))),
        'price': round(rng.uniform(0, 100000), 2),
        'ratio': rng.random(),
        'active': rng.random() < 0.5,
        'note': None,
        'tags': [rng.choice(words) for _ in range(rng.randint(0, 5))],
        'address': {'city': rng.choice(words), 'house': rng.randint(1, 300),
                    'geo': [rng.uniform(-90, 90), rng.uniform(-180, 180)]},
        'history': [{'year': rng.randint(1990, 2025), 'sum': rng.randint(-10**9, 10**9)}
                    for _ in range(rng.randint(0, 3))],
    }
    text = json.dumps(record, ensure_ascii=False)
    total += len(text.encode('utf-8')) + 2
    records.append(record)
    i += 1
with open(path, 'w', encoding='utf-8') as f:
    json.dump(records, f, ensure_ascii=False)
