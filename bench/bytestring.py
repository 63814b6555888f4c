# bench/bytestring.pas: N bytes (the last argument, default 800000) of
# Windows-1251 Cyrillic letters read by index; prints the length and sum.
# "copy" first: each byte cut out as bytes of one, s[i:i + 1].
import sys


def main(n, copy):
    s = ('абвгдежзий' * (n // 10)).encode('cp1251')
    total = 0
    if copy:
        for i in range(len(s)):
            t = s[i:i + 1]
            total += t[0]
    else:
        for i in range(len(s)):
            total += s[i]
    print(len(s), total)


main(int(sys.argv[-1]) if len(sys.argv) > 1 else 800000, len(sys.argv) > 2 and sys.argv[-2] == 'copy')
