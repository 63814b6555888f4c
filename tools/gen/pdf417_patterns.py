#!/usr/bin/env python3
"""Writes platform/pdf417/pdf417_patterns.cpp: the bar-space patterns of the
929 PDF417 codewords in the clusters 0, 3 and 6.  Run from the repository
root with the zint program installed (Debian package zint):
    python3 tools/gen/pdf417_patterns.py > platform/pdf417/pdf417_patterns.cpp

The patterns are the symbology's own table.  They are read back from symbols
that the zint barcode library draws: binary data whose length is a multiple
of six, so that its codewords are known without zint (the length
descriptor, the byte latch 924, five base-900 digits for every six bytes,
the pads 900, then the error correction over GF(929), worked out here), and
the row indicators, known from the size of the symbol.  Each row's cluster
is fixed by its number, so every codeword drawn gives one pattern of one
cluster; symbols are drawn until every codeword of every cluster has been
seen.  A codeword seen twice must have the same pattern both times, and each
cluster must come out as 929 different patterns of four bars and four spaces
(one to six modules each, 17 in all) whose bar widths give the cluster.
"""
import random
import subprocess
import sys
import tempfile

MOD = 929


def coefficients(k):
    """g(x) = (x - 3)(x - 3^2)...(x - 3^k) mod 929, lowest order first, the
    leading 1 left out."""
    g = [1]
    for i in range(1, k + 1):
        root = pow(3, i, MOD)
        product = [0] * (len(g) + 1)
        for j, c in enumerate(g):
            product[j + 1] = (product[j + 1] + c) % MOD
            product[j] = (product[j] - c * root) % MOD
        g = product
    return g[:-1]


def correction(data, level):
    """The error-correction codewords of data, first to last as they follow it."""
    k = 2 << level
    a = coefficients(k)
    e = [0] * k
    for d in data:
        t = d + e[0]
        for j in range(k):
            p = t * a[k - 1 - j] % MOD
            e[j] = ((e[j + 1] if j + 1 < k else 0) + MOD - p) % MOD
    return [(MOD - x) % MOD for x in e]


def base900(group):
    value = int.from_bytes(group, 'big')
    digits = []
    for _ in range(5):
        digits.append(value % 900)
        value //= 900
    return digits[::-1]


def cluster_of(pattern):
    widths = []
    bit, run = 1, 0
    for i in range(16, -1, -1):
        b = (pattern >> i) & 1
        if b == bit:
            run += 1
        else:
            widths.append(run)
            bit, run = b, 1
    widths.append(run)
    if len(widths) != 8 or pattern >> 16 != 1 or pattern & 1 or any(w < 1 or w > 6 for w in widths):
        return None
    bars = widths[0::2]
    return (bars[0] - bars[1] + bars[2] - bars[3] + 9) % 9


def draw(data, columns, level, work):
    path = f'{work}/data.bin'
    with open(path, 'wb') as f:
        f.write(data)
    out = subprocess.run(['zint', '-b', '55', '--binary', f'--secure={level}', f'--cols={columns}',
                          '--dump', '-i', path], check=True, capture_output=True, text=True).stdout
    lines = [line.split() for line in out.split('\n') if line.strip()]
    # zint widens a symbol that would need more than 90 rows: the columns
    # drawn are those that fill the row's bytes.
    drawn = (8 * len(lines[0]) - 69) // 17
    return drawn, [''.join(f'{int(h, 16):08b}' for h in line)[:17 * drawn + 69] for line in lines]


def main():
    rng = random.Random(417)
    table = [dict() for _ in range(3)]
    seen_patterns = [dict() for _ in range(3)]
    symbols = 0
    with tempfile.TemporaryDirectory() as work:
        while any(len(t) < MOD for t in table):
            columns = rng.randint(1, 12)
            level = rng.randint(0, 5)
            groups = rng.randint(1, 60)
            data = bytes(rng.randint(128, 255) for _ in range(6 * groups))
            columns, rows = draw(data, columns, level, work)
            symbols += 1
            r_count = len(rows)
            k = 2 << level
            words = [0, 924]
            for g in range(groups):
                words += base900(data[6 * g:6 * g + 6])
            pads = r_count * columns - k - len(words)
            if pads < 0:
                sys.exit('zint drew a symbol smaller than its codewords')
            words += [900] * pads
            words[0] = len(words)
            words += correction(words, level)
            for r, row in enumerate(rows):
                cluster = r % 3
                base = 30 * (r // 3)
                indicators = [
                    (base + (r_count - 1) // 3, base + columns - 1),
                    (base + 3 * level + (r_count - 1) % 3, base + (r_count - 1) // 3),
                    (base + columns - 1, base + 3 * level + (r_count - 1) % 3),
                ][cluster]
                cells = [indicators[0]] + words[r * columns:(r + 1) * columns] + [indicators[1]]
                for c, value in enumerate(cells):
                    pattern = int(row[17 + 17 * c:34 + 17 * c], 2)
                    if cluster_of(pattern) != 3 * cluster:
                        sys.exit(f'pattern {pattern:05x} of codeword {value} is not of cluster {3 * cluster}')
                    known = table[cluster].setdefault(value, pattern)
                    owner = seen_patterns[cluster].setdefault(pattern, value)
                    if known != pattern or owner != value:
                        sys.exit(f'codeword {value} of cluster {3 * cluster} drawn two ways')
    out = sys.stdout
    out.write('// Generated by tools/gen/pdf417_patterns.py: do not edit.\n')
    out.write('//\n')
    out.write('// The bar-space patterns of the PDF417 codewords 0 to 928 in the clusters\n')
    out.write('// 0, 3 and 6, each the 17 modules of the codeword with the leftmost in bit\n')
    out.write('// 16 (a bar is 1).  They are the symbology\'s own table, read back from\n')
    out.write(f'// {symbols} symbols drawn by the zint barcode library (zint 2.11, Robin Stuart\n')
    out.write('// and contributors, BSD licence) and checked as the generator says.\n')
    out.write('#include "platform/pdf417/pdf417_patterns.h"\n\n')
    out.write('namespace vp_detail {\n\n')
    out.write('const std::uint32_t PDF417Patterns[3][929] = {\n')
    for cluster in range(3):
        out.write(f'  {{  // cluster {3 * cluster}\n')
        values = [table[cluster][v] for v in range(MOD)]
        for i in range(0, MOD, 8):
            out.write('    ' + ', '.join(f'0x{p:05x}' for p in values[i:i + 8]) + ',\n')
        out.write('  },\n')
    out.write('};\n\n')
    out.write('}  // namespace vp_detail\n')


main()
