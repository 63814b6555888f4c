# Cuts the N words of a text out by position (three in eight of them Cyrillic);
# N is the last argument (default 100000).
import sys

WORDS = ['alpha', 'да', 'beta', 'нет', 'gamma', 'дом', 'x', 'delta']


def main(size):
    text = ''.join(WORDS[i % 8] + ' ' for i in range(size))
    n = len(text)
    count = chars = hits = 0
    i = 0
    while i < n:
        j = i
        while j < n and text[j] != ' ':
            j += 1
        w = text[i:j]
        count += 1
        chars += len(w)
        if w == 'дом':
            hits += 1
        i = j + 1
    print(str(n) + ' ' + str(count) + ' ' + str(chars) + ' ' + str(hits))


main(int(sys.argv[-1]) if len(sys.argv) > 1 else 100000)
