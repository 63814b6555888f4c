# Walks a text of N characters by index; N is the last argument (default 100000).
import sys


def main(n):
    s = 'abcd,efgh ' * (n // 10)
    letters = 0
    commas = 0
    for i in range(len(s)):
        if s[i] == ',':
            commas += 1
        elif s[i] != ' ':
            letters += 1
    print(str(len(s)) + ' ' + str(letters) + ' ' + str(commas))


main(int(sys.argv[-1]) if len(sys.argv) > 1 else 100000)
