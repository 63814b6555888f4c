# bench/arraygrow.pas: a list grown one element at a time (append), N times
# (the last argument, default 100000); prints the sum.
import sys


def main(n):
    a = []
    for i in range(n):
        a.append(i)
    s = 0
    for i in range(n):
        s += a[i]
    print(s)


main(int(sys.argv[-1]) if len(sys.argv) > 1 else 100000)
