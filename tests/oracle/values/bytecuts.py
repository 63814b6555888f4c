# The oracle of tests/core/scripts/values/bytecuts.pas: its expected output,
# characters counted as Python's surrogateescape decoding counts them (a byte
# of no well-formed sequence is one).  python3 bytecuts.py > ../../core/scripts/values/bytecuts.out
def ch(b): return b.decode('utf-8', 'surrogateescape')
def by(s): return s.encode('utf-8', 'surrogateescape')
def copy(s, k, n):
    if k < 1 or k > len(s) or n == 0: return ''
    return s[k-1:] if n < 0 else s[k-1:k-1+n]
def delete(s, k, n):
    c = copy(s, k, n)
    if not c: return s
    return s[:k-1] + s[k-1+len(c):]
def insert(sub, s, p):
    if p < 1 or p > len(s) + 1: return s
    return s[:p-1] + sub + s[p-1:]
hx = lambda s: by(s).hex().upper()
texts = [bytes.fromhex('FFFEFD'), b'a' + bytes.fromhex('D0') + b'b' + bytes.fromhex('D0B6E282') + b'c',
         bytes.fromhex('C080EDA080F09F988080'), bytes.fromhex('C8C2C0CD') + b' ' + bytes.fromhex('EFF0E8E2E5F2'),
         bytes.fromhex('E282ACF09F98')]
for i, t in enumerate(texts):
    s = ch(t)
    print(f'{i}: {len(s)} chars')
    for n in (1, 2, 5, -1):
        print(f'  {n}: ' + ''.join(hx(copy(s, k, n)) + '|' for k in range(0, len(s) + 2)))
    out = ''
    for k in range(0, len(s) + 2):
        out += hx(delete(s, k, 2)) + '|' + hx(insert('-', s, k)) + '|'
    print('  cuts: ' + out)
s1 = ch(texts[1]); long = s1 * 400
print(f'long: {len(long)} True True')
print('long tail: ' + hx(copy(long, len(long) - 3, 3)) + ' ' + hx(copy(long, 2790, -1)))
for i, t in enumerate(texts):
    s = ch(t) * 300
    f = s
    for k in range(len(f), 0, -1):
        if k % 3 == 0: f = delete(f, k, 1)
    print(f'back {i}: {len(s)} True {len(f)} ' + hx(copy(f, 1, 4)) + ' ' + hx(copy(f, len(f) - 3, 4)))
s = delete(long, 2000, 3); s = insert('xy', s, 1000)
print(f'long cut: {len(s)} ' + hx(copy(s, 998, 6)) + ' ' + hx(copy(s, 1999, 4)))
