# The peer of strlist_lookup.pas with Python's own map: a dict from name to
# value and one from name to index.
def main():
    values = {}
    index = {}
    for i in range(1000):
        values['key' + str(i)] = 'value' + str(i)
        index['key' + str(i)] = i
    total = 0
    found = 0
    k = 0
    for i in range(50000):
        k = (k + 7919) % 1000
        total += len(values.get('key' + str(k), ''))
        found += index.get('key' + str(k), -1)
    print(total)
    print(found)

main()
