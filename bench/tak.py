# Tak(X, Y, Z); X, Y and Z are the last three arguments (default 24 12 6).
import sys


def tak(x, y, z):
    if y < x:
        return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
    return z


x, y, z = (int(a) for a in sys.argv[-3:]) if len(sys.argv) > 3 else (24, 12, 6)
print(tak(x, y, z))
