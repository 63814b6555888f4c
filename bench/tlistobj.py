# Reads N items out of a list of 1 000 objects by index and calls a method of
# each (TItem(L.Items[I]).Total).  N is the last argument (default 500000;
# read in whole rounds of the 1 000).
import sys


class Item:
    def __init__(self, price, qty):
        self.price = price
        self.qty = qty

    def total(self):
        return self.price * self.qty


def main(n):
    items = []
    for i in range(1000):
        items.append(Item(i % 100, i % 7 + 1))
    total = 0
    for k in range(n // 1000):
        for i in range(len(items)):
            total += items[i].total()
    print(total)


main(int(sys.argv[-1]) if len(sys.argv) > 1 else 500000)
