"""Python's re over the same texts as regexbench:
    regex.py PATTERN MEGABYTES needle|ab|abcd|walk
prints the best of three searches (or walks over every match, each search
from the end of the last match) in milliseconds and whether it matched."""
import re
import sys
import time

pattern, size, kind = sys.argv[1], int(sys.argv[2]) << 20, sys.argv[3]
if kind == "ab":
    text = ("ab" * (size // 2 + 1))[:size]
elif kind == "abcd":
    text = ("abcd" * (size // 4 + 1))[:size]
elif kind == "walk":
    line = "строка текста, line of text 0123456789\n"
    text = line * ((size - 1) // len(line.encode()))
else:
    line = "the quick brown fox jumps over the lazy dog 0123456789\n"
    text = line * ((size - 1) // len(line)) + "needle"
regex = re.compile(pattern, re.S)
best = float("inf")
found = False
for _ in range(3):
    start = time.perf_counter()
    match = regex.search(text)
    found = match is not None
    if kind == "walk":
        while match:
            match = regex.search(text, match.end())
    best = min(best, time.perf_counter() - start)
print("%.2f %d" % (best * 1000, found))
