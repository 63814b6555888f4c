# The peer of strlist_sort.pas: a list of N lines sorted (the lines are lower
# case, so case-insensitive order is code point order); N is the last
# argument (default 100000).
import sys


def main(n):
    lines = []
    k = 0
    for i in range(n):
        k = (k + 7919) % n
        lines.append('line' + str(k))
    lines.sort()
    print(len(lines))
    print(lines[0])
    print(lines[n // 2])
    print(lines[n - 1])


main(int(sys.argv[-1]) if len(sys.argv) > 1 else 100000)
