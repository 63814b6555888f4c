# The same work as walk.pas: parse, walk the records by field name, build
# an array of computed floats and write it.
import json

with open('bench.json', encoding='utf-8') as f:
    text = f.read()
records = json.loads(text)
prices = []
total = years = 0.0
tag_count = houses = 0
for r in records:
    total += r['price']
    tag_count += len(r['tags'])
    houses += r['address']['house']
    for h in r['history']:
        years += h['year']
    prices.append(r['price'] * r['ratio'])
print(len(records))
print(tag_count)
print(houses)
print(round(total))
print(round(years))
print(len(json.dumps(prices)))
