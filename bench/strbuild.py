# Builds a string of N pieces "K,"; N is the last argument (default 100000).
import sys


def main(n):
    s = ''
    for i in range(1, n + 1):
        s += str(i) + ','
    print(len(s))


main(int(sys.argv[-1]) if len(sys.argv) > 1 else 100000)
