# The peer of objects.pas: a chain of 1 000 000 instances of a class with two
# fields.
class Link:
    def __init__(self, prev, value):
        self.prev = prev
        self.value = value

def main():
    last = None
    for i in range(1000000):
        last = Link(last, i % 7)
    s = 0
    link = last
    while link is not None:
        s += link.value
        link = link.prev
    print(s)

main()
