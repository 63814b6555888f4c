"""The two message shapes of mimebench, read by Python's email package:
prints the milliseconds of reading the message and decoding its parts.
    python3 shapes.py folded|nested COUNT"""
import email
import sys
import time


def shape(nested, count):
    if not nested:
        return 'Subject: start\r\n' + ' x\r\n' * count + 'To: a@b.test\r\n\r\nbody\r\n'
    text, closing = '', ''
    for level in range(15):
        b = 'b%d' % level
        text += 'Content-Type: multipart/mixed; boundary="%s"\r\n\r\n--%s\r\n' % (b, b)
        closing = '\r\n--%s--\r\n' % b + closing
    return text + 'Content-Type: text/plain\r\n\r\n' + 'a\r\n' * count + 'last' + closing


def main():
    text = shape(sys.argv[1] == 'nested', int(sys.argv[2]))
    start = time.perf_counter()
    message = email.message_from_string(text)
    subject = str(message['Subject'])
    decoded = [part.get_payload(decode=True) for part in message.walk() if not part.is_multipart()]
    print(round((time.perf_counter() - start) * 1000))
    assert subject.startswith('start') and len(decoded) == 1


main()
