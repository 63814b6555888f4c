# The peer of strlist_sort_1000000.pas: a list of 1000000 lines sorted (the lines
# are lower case, so case-insensitive order is code point order).
def main():
    lines = []
    k = 0
    for i in range(1000000):
        k = (k + 7919) % 1000000
        lines.append('line' + str(k))
    lines.sort()
    print(len(lines))
    print(lines[0])
    print(lines[1000000 // 2])
    print(lines[999999])

main()
