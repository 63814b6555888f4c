# The peer of strlist_sort_10000.pas: a list of 10000 lines sorted (the lines
# are lower case, so case-insensitive order is code point order).
def main():
    lines = []
    k = 0
    for i in range(10000):
        k = (k + 7919) % 10000
        lines.append('line' + str(k))
    lines.sort()
    print(len(lines))
    print(lines[0])
    print(lines[10000 // 2])
    print(lines[9999])

main()
