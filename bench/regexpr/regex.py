"""Python's re over the same texts as regexbench:
    regex.py PATTERN MEGABYTES needle|ab
prints the best of three searches in milliseconds and whether it matched."""
import re
import sys
import time

pattern, size, kind = sys.argv[1], int(sys.argv[2]) << 20, sys.argv[3]
if kind == "ab":
    text = ("ab" * (size // 2 + 1))[:size]
else:
    line = "the quick brown fox jumps over the lazy dog 0123456789\n"
    text = line * ((size - 1) // len(line)) + "needle"
regex = re.compile(pattern, re.S)
best = float("inf")
found = False
for _ in range(3):
    start = time.perf_counter()
    found = regex.search(text) is not None
    best = min(best, time.perf_counter() - start)
print("%.2f %d" % (best * 1000, found))
