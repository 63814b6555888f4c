# Fib(N); N is the last argument (default 27).
import sys


def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


print(fib(int(sys.argv[-1]) if len(sys.argv) > 1 else 27))
