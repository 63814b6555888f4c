# Ack(2, N); N is the last argument (default 564).
import sys

sys.setrecursionlimit(10000)


def ack(m, n):
    if m == 0:
        return n + 1
    if n == 0:
        return ack(m - 1, 1)
    return ack(m - 1, ack(m, n - 1))


print(ack(2, int(sys.argv[-1]) if len(sys.argv) > 1 else 564))
