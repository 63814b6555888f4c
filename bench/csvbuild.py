def main():
    n = 160000
    parts = []
    for i in range(1, n + 1):
        parts.append(str(i) + ';' + format(i * 1.37 + 0.25, '.2f') + '\n')
    s = ''.join(parts)
    print(str(n) + ' ' + str(len(s)))

main()
