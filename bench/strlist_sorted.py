# The peer of strlist_sorted.pas: a dict of N keys, each looked up once; the
# keys sorted once at the end for the lines printed.  N is the last argument
# (default 100000).
import sys


def main(n):
    keys = {}
    k = 0
    for i in range(n):
        k = (k + 7919) % n
        keys['key' + str(k)] = None
    found = 0
    for i in range(n):
        if ('key' + str(i)) in keys:
            found += 1
    ordered = sorted(keys)
    print(len(ordered))
    print(found)
    print(ordered[0])
    print(ordered[n // 2])
    print(ordered[n - 1])


main(int(sys.argv[-1]) if len(sys.argv) > 1 else 100000)
