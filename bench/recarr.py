# Records and a list of them: N rounds (the last argument, default 10) over
# 32 000 objects of three fields, each round adding to every pts[i].tag and
# summing cross(pts[i], pts[i + 1]) (Python passes the objects themselves).
import sys


class Pt:
    __slots__ = ("x", "y", "tag")

    def __init__(self):
        self.x = 0
        self.y = 0
        self.tag = 0


def cross(a, b):
    return a.x * b.y - a.y * b.x


def main(n):
    pts = [Pt() for _ in range(32000)]
    for i in range(32000):
        pts[i].x = i
        pts[i].y = i % 7
        pts[i].tag = 0
    total = 0
    for r in range(1, n + 1):
        for i in range(32000):
            pts[i].tag = pts[i].tag + pts[i].y + r
        for i in range(31999):
            total += cross(pts[i], pts[i + 1])
    for i in range(32000):
        total += pts[i].tag
    print(total)


main(int(sys.argv[-1]) if len(sys.argv) > 1 else 10)
