class Box:
    def __init__(self):
        self.items = [0] * 40000


def main():
    b = Box()
    for i in range(1000000):
        b.items[i % 40000] = i
    total = 0
    for i in range(40000):
        total += b.items[i] % 7
    print(total)

main()
