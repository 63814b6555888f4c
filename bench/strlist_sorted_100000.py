# The peer of strlist_sorted_100000.pas: a dict of 100000 keys, each looked
# up once; the keys sorted once at the end for the lines printed.
def main():
    keys = {}
    k = 0
    for i in range(100000):
        k = (k + 7919) % 100000
        keys['key' + str(k)] = None
    found = 0
    for i in range(100000):
        if ('key' + str(i)) in keys:
            found += 1
    ordered = sorted(keys)
    print(len(ordered))
    print(found)
    print(ordered[0])
    print(ordered[100000 // 2])
    print(ordered[99999])

main()
