def main():
    total = 0
    count = 0
    for i in range(1, 100001):
        line = str(i) + ';C' + str(i % 7) + ';' + str(i % 1000)
        p = line.find(';')
        id_ = int(line[:p])
        rest = line[p + 1:]
        p = rest.find(';')
        code = rest[:p]
        amount = int(rest[p + 1:])
        if code == 'C3':
            count += 1
        total = total + amount + id_ % 2
    print(total)
    print(count)

main()
