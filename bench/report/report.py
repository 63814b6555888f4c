# The same document as reportbench: 10 000 records on A4 pages of 50 rows
# below a header row at the top margin (38 pixels), three texts a row with a
# line under each, the page number at the foot, written as a PDF file with
# reportlab.  Prints the time in seconds and the page count.
#   python3 report.py OUT.pdf
import sys, time
from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas


def main(out):
    pdfmetrics.registerFont(TTFont('DejaVu', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'))
    start = time.perf_counter()
    px = 0.75  # points per pixel of 1/96 inch
    width, height = A4
    c = canvas.Canvas(out, pagesize=A4)
    rows = (1123 - 38 - 20 - 58) // 20  # between the header and the footer
    line, page = 1, 0
    while line <= 10000:
        page += 1
        c.setFont('DejaVu', 10)

        def row(y, texts):
            top = height - y * px
            c.drawString(42 * px, top - 14 * px, texts[0])
            c.drawString(122 * px, top - 14 * px, texts[1])
            c.drawRightString(718 * px, top - 14 * px, texts[2])
            for x0, x1 in ((40, 120), (120, 520), (520, 720)):
                c.line(x0 * px, top - 20 * px, x1 * px, top - 20 * px)

        row(38, ['№', 'Наименование', 'Сумма'])
        y = 58
        for _ in range(rows):
            if line > 10000:
                break
            row(y, [str(line), 'Строка отчёта номер %d' % line, '%.2f' % (line * 1.5)])
            y += 20
            line += 1
        c.drawRightString(718 * px, height - 1079 * px, 'Страница %d' % page)
        c.showPage()
    c.save()
    print('%.3f\t%d' % (time.perf_counter() - start, page))


if __name__ == '__main__':
    main(sys.argv[1])
