"""Prints DBF values in the form dbftool's dump prints them: one line per
live record, a blank (the deletion flag), then the values separated by tabs."""
import datetime
import decimal


def number(v):
    s = '%.6f' % float(v)
    s = s.rstrip('0').rstrip('.')
    return '0' if s == '-0' else s


def escape(s):
    return (s.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r')
            .replace('\t', '\\t'))


def value(v, kind):
    if v is None:
        return ''
    if kind in 'CMVG':
        if isinstance(v, bytes):
            v = v.decode('latin-1')
        return escape(v.rstrip(' ') if kind == 'C' else v)
    if kind == 'L':
        return 'T' if v else 'F'
    if kind == 'D':
        return v.strftime('%Y%m%d')
    if kind in 'T@':
        return v.strftime('%Y%m%d %H:%M:%S')
    if isinstance(v, (int, float, decimal.Decimal)):
        return number(v)
    if isinstance(v, datetime.date):
        return v.strftime('%Y%m%d')
    return escape(str(v))


def line(values, kinds):
    return ' \t' + '\t'.join(value(v, k) for v, k in zip(values, kinds))
