#!/usr/bin/env python3
"""Writes dbf/xdbf_collations_tables.cpp: the sort-weight tables of the index
collations, one per national order and code page.  Run from the repository root:
    python3 tools/gen/collations.py > dbf/xdbf_collations_tables.cpp

Each byte value of the code page is decoded and given a sort key:
  control characters first (by byte), then spaces, punctuation and symbols (by
  byte), then the digits, then the Latin letters in the language's alphabet,
  then the letters of other scripts (by code point), last the bytes without a
  character (by byte).
A Latin letter sorts by its base letter, then by its accent (the plain letter
first), then by case.  Letters that a language keeps apart from their base
(Swedish a with ring, Czech c with caron...) take their own place after the
letter named in the language's table.  In the dBase tables every byte has its
own weight (a small letter just before its capital); in the FoxPro tables a
capital has the weight of its small letter.
"""
import unicodedata

# Kamenicky (code page 895, also numbered 867): its own upper half up to
# 0xAF, then the characters of code page 437.
KAMENICKY = ('ČüéďäĎŤčěĚĹÍľĺÄÁ'
             'ÉžŽôöÓůÚýÖÜŠĽÝŘť'
             'áíóúňŇŮÔšřŕŔ¼§«»')

# Characters the weight tables treat as symbols although Unicode files them
# as letters.
SYMBOL_LETTERS = {'\u00b5', '\u0192'}  # micro sign, florin sign

# Letters without a decomposition: their base letter and their rank among the
# letter's variants (after every accent).
SPECIAL_BASES = {
    'æ': ('a', 90), 'ª': ('a', 99), 'ß': ('s', 90), 'ø': ('o', 90), 'œ': ('o', 91),
    'º': ('o', 99), 'ð': ('d', 90), 'đ': ('d', 91), 'ł': ('l', 90), 'ı': ('i', 90),
    'ŀ': ('l', 91), 'ħ': ('h', 90), 'ŧ': ('t', 90), 'ĸ': ('k', 90), 'ŋ': ('n', 90),
    'þ': ('z', 95),
}

ACCENT_ORDER = ['\u0301', '\u0300', '\u0302', '\u0308', '\u0303', '\u030a', '\u0327',
                '\u030c', '\u0328', '\u0306', '\u030b', '\u0307', '\u0304', '\u031b']

# Per language: letters (small) that sort as letters of their own after the
# named letter, in the order listed, and letters that sort as variants of
# another letter.
LANGUAGES = {
    'generic': ({}, {}),
    'german': ({}, {}),
    'spanish': ({'ñ': 'n'}, {}),
    'swedish': ({'å': 'z', 'ä': 'z', 'ö': 'z'}, {'æ': 'ä', 'ø': 'ö', 'ü': 'y'}),
    'finnish': ({'å': 'z', 'ä': 'z', 'ö': 'z'}, {'æ': 'ä', 'ø': 'ö', 'ü': 'y'}),
    'danish': ({'æ': 'z', 'ø': 'z', 'å': 'z'}, {'ä': 'æ', 'ö': 'ø', 'ü': 'y'}),
    'czech': ({'č': 'c', 'ř': 'r', 'š': 's', 'ž': 'z'}, {}),
    'croatian': ({'č': 'c', 'ć': 'c', 'đ': 'd', 'š': 's', 'ž': 'z'}, {}),
    'polish': ({'ą': 'a', 'ć': 'c', 'ę': 'e', 'ł': 'l', 'ń': 'n', 'ó': 'o', 'ś': 's',
                'ź': 'z', 'ż': 'z'}, {}),
    'slovenian': ({'č': 'c', 'š': 's', 'ž': 'z'}, {}),
    'turkish': ({'ç': 'c', 'ğ': 'g', 'ı': 'h', 'ö': 'o', 'ş': 's', 'ü': 'u'}, {}),
    'portuguese': ({}, {}),
    'french': ({}, {}),
}

# The tables: name, code page ('kamenicky' or a Python codec), language,
# case-insensitive.
TABLES = [
    ('T1', 'cp1252', 'spanish_west', False),
    ('T3', 'cp437', 'german', False),
    ('T4', 'cp437', 'spanish', False),
    ('T5', 'cp437', 'finnish', False),
    ('T6', 'cp437', 'generic', False),
    ('T7', 'cp737', 'generic', False),
    ('T8', 'cp437', 'swedish', False),
    ('T10', 'cp850', 'french', False),
    ('T11', 'cp850', 'german', False),
    ('T12', 'cp850', 'generic', False),
    ('T13', 'cp850', 'portuguese', False),
    ('T14', 'cp850', 'swedish', False),
    ('T16', 'cp852', 'czech', False),
    ('T17', 'cp852', 'croatian', False),
    ('T18', 'cp852', 'polish', False),
    ('T19', 'cp852', 'slovenian', False),
    ('T20', 'cp857', 'turkish', False),
    ('T21', 'cp860', 'portuguese', False),
    ('T22', 'cp863', 'french', False),
    ('T23', 'cp865', 'danish', False),
    ('T25', 'kamenicky', 'czech', False),
    ('T26', 'cp874', 'generic', False),
    ('T27', 'cp932', 'generic', False),
    ('T28', 'cp936', 'generic', False),
    ('T30', 'kamenicky', 'czech', True),
    ('T31', 'cp1250', 'czech', True),
    ('T32', 'cp437', 'german', True),
    ('T33', 'cp1252', 'german', True),
    ('T34', 'cp437', 'danish', True),
    ('T35', 'cp850', 'danish', True),
    ('T36', 'cp1252', 'danish', True),
]
# The western Windows table serves Spanish too without a letter of its own.
LANGUAGES['spanish_west'] = ({}, {})

ALPHABET = 'abcdefghijklmnopqrstuvwxyz'


def decode(codepage, b):
    if b < 0x80:
        return chr(b)
    if codepage == 'kamenicky':
        if b < 0xB0:
            return KAMENICKY[b - 0x80]
        codepage = 'cp437'
    try:
        c = bytes([b]).decode(codepage)
    except UnicodeDecodeError:
        return None
    return c if len(c) == 1 else None


def letter_parts(c, language):
    """(base letter, variant rank) of a Latin letter in the language, or None."""
    small = c.lower() if not (language == 'turkish' and c == 'I') else 'ı'
    if language == 'turkish' and c == 'İ':
        small = 'i'
    own, variants = LANGUAGES[language]
    if small in variants:
        small = variants[small]
        rank = 50
    else:
        rank = 0
    if small in own:
        return small, rank
    if small in SPECIAL_BASES:
        base, special = SPECIAL_BASES[small]
        return base, rank + special
    decomposed = unicodedata.normalize('NFD', small)
    base = decomposed[0]
    if base not in ALPHABET:
        return None
    marks = decomposed[1:]
    for m in marks:
        rank += 1 + (ACCENT_ORDER.index(m) if m in ACCENT_ORDER else len(ACCENT_ORDER))
    return base, rank


def alphabet_position(base, language):
    own, _ = LANGUAGES[language]
    if base in own:
        anchor = own[base]
        # Letters kept apart follow their anchor in the order of the table.
        order = [k for k, v in own.items() if v == anchor]
        return (ALPHABET.index(anchor), 1 + order.index(base))
    return (ALPHABET.index(base), 0)


def sort_key(codepage, language, b, ignore_case):
    c = decode(codepage, b)
    if c is None:
        return (9, b)
    cat = unicodedata.category(c)
    if cat == 'Cc':
        return (0, b)
    if '0' <= c <= '9':
        return (2, ord(c))
    if cat.startswith('L') and c not in SYMBOL_LETTERS:
        case = 0 if ignore_case else (1 if c.isupper() or (language == 'turkish' and c == 'I') else 0)
        parts = letter_parts(c, language)
        if parts is not None:
            base, rank = parts
            return (3, alphabet_position(base, language), rank, case)
        small = c.lower()
        base = unicodedata.normalize('NFD', small)[0]
        marks = len(unicodedata.normalize('NFD', small)) - 1
        if small == 'ς':  # final sigma is a form of sigma
            base, marks = 'σ', 1
        return (4, ord(base), marks, case)
    return (1, b)


def weights(codepage, language, ignore_case):
    keys = [sort_key(codepage, language, b, ignore_case) for b in range(256)]
    if ignore_case:
        distinct = sorted(set(keys))
        rank = {k: i for i, k in enumerate(distinct)}
        return [rank[k] for k in keys]
    order = sorted(range(256), key=lambda b: (keys[b], b))
    w = [0] * 256
    for i, b in enumerate(order):
        w[b] = i
    return w


def main():
    tables = {name: weights(cp, lang, ci) for name, cp, lang, ci in TABLES}
    t1 = tables['T1']
    assert [t1[ord(x)] for x in 'abcdABCD'] == [0x7F, 0x90, 0x92, 0x96, 0x80, 0x91, 0x93, 0x97]
    for name, _, _, ci in TABLES:
        if ci:
            assert tables[name][ord('a')] == tables[name][ord('A')]
    print('// Generated by tools/gen/collations.py; do not edit.')
    print('#include "dbf/xdbf_collations.h"')
    print()
    print('namespace vp_detail {')
    for name, cp, lang, ci in TABLES:
        print('// %s: code page %s, %s order%s.' % (name, cp[2:] if cp.startswith('cp') else '895',
                                                  lang.replace('_', ' '),
                                                  ', capitals weigh as small letters' if ci else ''))
        print('const Byte Collation%s[256] = {' % name)
        w = tables[name]
        for row in range(0, 256, 16):
            print('  ' + ' '.join('0x%02X,' % v for v in w[row:row + 16]))
        print('};')
    print('}  // namespace vp_detail')


main()
