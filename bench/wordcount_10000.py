# Cuts the 10000 words of a text out by position (three in eight of them Cyrillic).
WORDS = ['alpha', 'да', 'beta', 'нет', 'gamma', 'дом', 'x', 'delta']


def main():
    text = ''.join(WORDS[i % 8] + ' ' for i in range(10000))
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


main()
