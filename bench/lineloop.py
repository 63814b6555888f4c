def main():
    s = ''.join('line number %d with a little text to parse on it\n' % i for i in range(1, 20001))
    n = 0
    total = 0
    p = s.find('\n')
    while p >= 0:
        t = s[:p]
        s = s[p + 1:]
        n += 1
        total += len(t)
        p = s.find('\n')
    print(n)
    print(total)

main()
