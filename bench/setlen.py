def main():
    s = b'abc'
    s = s + bytes(100000000 - len(s))
    print(len(s))
    s = s[:10]
    print(len(s))

main()
