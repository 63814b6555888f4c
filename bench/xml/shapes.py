"""The texts of xmlbench read by Python's minidom: prints the milliseconds.
    python3 shapes.py attributes|entities|set COUNT
("set": setAttribute of COUNT names on one element, in descending order.)"""
import sys
import time
import xml.dom.minidom


def main():
    entities = sys.argv[1] == 'entities'
    count = int(sys.argv[2])
    names = ['z%06d' % i for i in range(count - 1, -1, -1)]
    if sys.argv[1] == 'set':
        doc = xml.dom.minidom.Document()
        root = doc.appendChild(doc.createElement('r'))
        start = time.perf_counter()
        for n in names:
            root.setAttribute(n, 'v')
        read = root.attributes.length
        print(round((time.perf_counter() - start) * 1000))
        assert read == count
        return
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
