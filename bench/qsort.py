import sys
sys.setrecursionlimit(10000)
def main():
    N = 100000
    a = [0] * N
    def sort(l, r):
        i, j = l, r
        pivot = a[(l + r) // 2]
        while True:
            while a[i] < pivot:
                i += 1
            while a[j] > pivot:
                j -= 1
            if i <= j:
                a[i], a[j] = a[j], a[i]
                i += 1
                j -= 1
            if i > j:
                break
        if l < j:
            sort(l, j)
        if i < r:
            sort(i, r)
    seed = 12345
    for i in range(N):
        seed = (seed * 1103 + 12345) % 1000003
        a[i] = seed
    sort(0, N - 1)
    print(all(a[i - 1] <= a[i] for i in range(1, N)))
    print(a[0])
    print(a[N - 1])

main()
