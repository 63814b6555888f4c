def fail(i):
    raise Exception('bad ' + str(i))


def level4(i):
    fail(i)


def level3(i):
    level4(i)


def level2(i):
    level3(i)


def level1(i):
    level2(i)


def main():
    n = 0
    length = 0
    for i in range(1, 100001):
        try:
            level1(i)
        except Exception as e:
            n += 1
            length += len(str(e))
    print(str(n) + ' ' + str(length))


main()
