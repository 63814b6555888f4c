# The peer of strlist_sort_100000.pas: a list of 100000 lines sorted (the lines
# are lower case, so case-insensitive order is code point order).
def main():
    lines = []
    k = 0
    for i in range(100000):
        k = (k + 7919) % 100000
        lines.append('line' + str(k))
    lines.sort()
    print(len(lines))
    print(lines[0])
    print(lines[100000 // 2])
    print(lines[99999])

main()
