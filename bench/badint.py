def main():
    bad = 0
    total = 0
    for i in range(1, 100001):
        s = str(i) if i % 10 == 0 else str(i) + '?'
        try:
            v = int(s)
        except ValueError:
            v = 0
            bad += 1
        total += v
    print(str(bad) + ' ' + str(total))


main()
