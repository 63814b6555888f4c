def main():
    a = [0] * 40000
    for i in range(1000000):
        a[i % 40000] = i
    total = 0
    for i in range(40000):
        total += a[i] % 7
    print(total)

main()
