# The same two charts with matplotlib (Agg backend): a line of 1 000 000
# points and 100 bars, each an 800 x 600 PNG, timed from the first point
# made to the file written.  Prints the best time of each in seconds, tab
# separated: "line", "bar".
#   python3 chart.py [RUNS]
import math, os, sys, tempfile, time
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt

runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
out = tempfile.gettempdir()


def line_chart():
    start = time.perf_counter()
    xs = list(range(1000000))
    ys = [math.sin(i * 0.0001) + 0.1 * math.sin(i * 0.37) for i in xs]
    fig = plt.figure(figsize=(8, 6), dpi=100)
    ax = fig.add_subplot()
    ax.set_title("1 000 000 точек")
    ax.plot(xs, ys, linewidth=1)
    fig.savefig(os.path.join(out, "chart-line.png"))
    plt.close(fig)
    return time.perf_counter() - start


def bar_chart():
    start = time.perf_counter()
    labels = ["К%d" % i for i in range(100)]
    values = [10 + (i * 37) % 90 for i in range(100)]
    fig = plt.figure(figsize=(8, 6), dpi=100)
    ax = fig.add_subplot()
    ax.set_title("100 категорий")
    ax.bar(range(100), values, color="red")
    ax.set_xticks(range(0, 100, 10), labels[::10])
    fig.savefig(os.path.join(out, "chart-bar.png"))
    plt.close(fig)
    return time.perf_counter() - start


line = min(line_chart() for _ in range(runs))
bar = min(bar_chart() for _ in range(runs))
print("line\t%.4f\nbar\t%.4f" % (line, bar))
