def fail(i):
    raise Exception('bad ' + str(i))


def main():
    n = 0
    length = 0
    for i in range(1, 100001):
        try:
            fail(i)
        except Exception as e:
            n += 1
            length += len(str(e))
    print(str(n) + ' ' + str(length))


main()
