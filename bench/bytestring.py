# bench/bytestring.pas: N bytes (the last argument, default 800000) of
# Windows-1251 Cyrillic letters read by index; prints the length and sum.
import sys


def main(n):
    s = ('абвгдежзий' * (n // 10)).encode('cp1251')
    total = 0
    for i in range(len(s)):
        total += s[i]
    print(len(s), total)


main(int(sys.argv[-1]) if len(sys.argv) > 1 else 800000)
