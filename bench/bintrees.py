class Node:
    def __init__(self, left, right):
        self.left = left
        self.right = right

def make(depth):
    if depth == 0:
        return Node(None, None)
    return Node(make(depth - 1), make(depth - 1))

def check(node):
    if node.left is None:
        return 1
    return 1 + check(node.left) + check(node.right)

def main():
    tree = make(16)
    print(check(tree))
    tree = None
    total = 0
    for i in range(16):
        tree = make(12)
        total = total + check(tree)
        tree = None
    print(total)

main()
