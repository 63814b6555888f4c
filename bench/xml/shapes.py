"""The texts of xmlbench read by Python's minidom: prints the milliseconds.
    python3 shapes.py attributes|entities COUNT"""
import sys
import time
import xml.dom.minidom


def main():
    entities = sys.argv[1] == 'entities'
    count = int(sys.argv[2])
    names = ['z%06d' % i for i in range(count - 1, -1, -1)]
    if entities:
        text = '<!DOCTYPE dtd [' + ''.join("<!ENTITY %s 'v'>\n" % n for n in names) + ']><dtd/>'
    else:
        text = '<r' + ''.join(' %s="v"' % n for n in names) + '/>'
    start = time.perf_counter()
    doc = xml.dom.minidom.parseString(text)
    read = doc.doctype.entities.length if entities else doc.documentElement.attributes.length
    print(round((time.perf_counter() - start) * 1000))
    assert read == count


main()
