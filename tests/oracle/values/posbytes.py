# The oracle of tests/core/scripts/values/posbytes.pas: Pos of needles that
# are no UTF-8 in texts that are none, counted as Python's surrogateescape
# decoding counts characters (a byte of no well-formed sequence is one, and
# matches that byte alone).  python3 posbytes.py > ../../core/scripts/values/posbytes.out
def ch(b): return b.decode('utf-8', 'surrogateescape')
texts = ['FFFEFD', '61D062D0B6E28263', 'C080EDA080F09F988080', 'C8C2C0CD20EFF0E8E2E5F2', 'E282ACF09F98',
         'CCE0ECE0', 'D0BCD0B0', '61FF62']
needles = ['EC', 'FE', 'FF', 'C0', 'D0', 'BC', 'D0BC', 'E282', 'E282AC', 'F09F98', '9F98', '80', '8080',
           'A080', 'E0ECE0', 'C0CD20', '62', 'F09F9880']
for t in texts:
    s = ch(bytes.fromhex(t))
    print(t + ': ' + ' '.join(str(s.find(ch(bytes.fromhex(n))) + 1) for n in needles))
