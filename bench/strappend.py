# The text of bench/strappend.pas: N pieces "K," (N the last argument,
# default 100000), built the linear Python way (+= on a local) whatever the
# place named first: an attribute or list element grown by += is copied at
# every step in CPython.
import sys


def main(n):
    s = ''
    for i in range(1, n + 1):
        s += str(i) + ','
    print(len(s))


main(int(sys.argv[-1]) if len(sys.argv) > 1 else 100000)
