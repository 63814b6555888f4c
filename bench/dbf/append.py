"""The appends of append.pas with python3-dbf: FOLDER/append_py.dbf (NAME
C(20), NUM N(10,0), AMOUNT N(12,2)) made and COUNT records appended one by
one, the names in the same order; prints the milliseconds of the appends.

    python3 append.py FOLDER COUNT
"""
import sys
import time

import dbf


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    table = dbf.Table(folder + "/append_py.dbf", "name C(20); num N(10,0); amount N(12,2)", dbf_type="db3")
    table.open(dbf.READ_WRITE)
    start = time.perf_counter()
    for i in range(1, count + 1):
        table.append(("N%d" % ((i * 7919) % 1000003 + 1000000), i, i / 4))
    took = time.perf_counter() - start
    table.close()
    print("appends %d ms" % round(took * 1000))


main()
