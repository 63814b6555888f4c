# bench/bytestring.pas: N bytes (the last argument, default 800000) of
# Windows-1251 Cyrillic letters read by index; prints the length and sum.
# "copy" first: each byte cut out as bytes of one, s[i:i + 1]; "back"
# first: a text of N characters mixing UTF-8 letters and such bytes cut
# from its last character back to its first (surrogateescape characters).
import sys


def back(n):
    s = (('абвгд'.encode('utf-8') + 'ежзий'.encode('cp1251')) * (n // 10)).decode('utf-8', 'surrogateescape')
    d, e = 'д', 'е'.encode('cp1251').decode('utf-8', 'surrogateescape')
    nd = ne = 0
    for i in range(len(s) - 1, -1, -1):
        t = s[i:i + 1]
        if t == d:
            nd += 1
        elif t == e:
            ne += 1
    print(len(s), nd, ne)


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


if len(sys.argv) > 2 and sys.argv[-2] == 'back':
    back(int(sys.argv[-1]))
else:
    main(int(sys.argv[-1]) if len(sys.argv) > 1 else 800000, len(sys.argv) > 2 and sys.argv[-2] == 'copy')
