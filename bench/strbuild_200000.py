def main():
    s = ''
    for i in range(1, 200000 + 1):
        s += str(i) + ','
    print(len(s))

main()
