// A line chart of 1 000 000 points and a bar chart of 100 categories, each
// drawn into an 800 x 600 picture and written as a PNG file, timed from the
// first point added to the file written.  Prints the best time of each in
// seconds, tab separated: "line", "bar"; with a number of points as its
// second argument it times only the line chart of that many points, whole
// and its drawing alone (the figures of the linearity check).
//   chartbench [RUNS] [POINTS]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/chart/chart.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point AStart) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

// ADraw: the time of drawing and writing alone, the points already added.
double LineChart(int APoints, const std::string& AFile, double* ADraw = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  TOwned<TComponent> owner(new TComponent(nullptr));
  auto* chart = new TChart(owner.get());
  chart->SetBounds(0, 0, 800, 600);
  chart->Title()->SetVisible(true);
  chart->Title()->Text()->SetText("1 000 000 точек\n");
  auto* line = new TLineSeries(owner.get());
  chart->AddSeries(line);
  TListChartSource* list = line->ListSource();
  for (int i = 0; i < APoints; ++i) list->Add(i, std::sin(i * 0.0001) + 0.1 * std::sin(i * 0.37));
  const auto drawn = std::chrono::steady_clock::now();
  chart->SaveToFile(TPortableNetworkGraphic::StaticClass(), AFile);
  if (ADraw) *ADraw = Seconds(drawn);
  return Seconds(start);
}

double BarChart(const std::string& AFile) {
  const auto start = std::chrono::steady_clock::now();
  TOwned<TComponent> owner(new TComponent(nullptr));
  auto* chart = new TChart(owner.get());
  chart->SetBounds(0, 0, 800, 600);
  chart->Title()->SetVisible(true);
  chart->Title()->Text()->SetText("100 категорий\n");
  auto* bar = new TBarSeries(owner.get());
  chart->AddSeries(bar);
  for (int i = 0; i < 100; ++i) bar->Add(10 + (i * 37) % 90, "К" + std::to_string(i));
  chart->SaveToFile(TPortableNetworkGraphic::StaticClass(), AFile);
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  if (argc > 2) {
    double best = 1e9, bestDraw = 1e9;
    for (int r = 0; r < runs; ++r) {
      double draw = 0;
      best = std::min(best, LineChart(std::atoi(argv[2]), dir + "/chartbench-line.png", &draw));
      bestDraw = std::min(bestDraw, draw);
    }
    std::printf("line\t%.4f\t%.4f\n", best, bestDraw);
    return 0;
  }
  double line = 1e9, bar = 1e9;
  for (int r = 0; r < runs; ++r) {
    line = std::min(line, LineChart(1000000, dir + "/chartbench-line.png"));
    bar = std::min(bar, BarChart(dir + "/chartbench-bar.png"));
  }
  std::printf("line\t%.4f\nbar\t%.4f\n", line, bar);
  return 0;
}
