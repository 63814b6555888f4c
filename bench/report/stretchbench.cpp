// One stretched memo of N short lines in a stretched title band, which goes
// on over as many A4 pages as it needs (a page header and footer on each),
// prepared; for each N of the command line prints N, the best time of RUNS
// runs in seconds and the page count, tab separated.
//   stretchbench [RUNS] N...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/report/report.h"

namespace {

TfrReport* MakeReport(int ALines) {
  auto* report = new TfrReport(nullptr);
  report->Pages()->Add();
  TfrPage* page = report->Pages()->Pages(0);
  auto band = [page](TfrBandType AType, Integer AY, bool AStretched) {
    auto* b = new TfrBandView(page);
    b->BandType = AType;
    b->y = AY;
    b->dy = 20;
    b->Stretched = AStretched;
  };
  auto memo = [page](Integer AY, const std::string& AText, bool AStretched) {
    auto* m = new TfrMemoView(page);
    m->x = 40;
    m->y = AY;
    m->dx = 600;
    m->dy = 20;
    m->Stretched = AStretched;
    m->Memo()->SetText(AText);
  };
  band(btPageHeader, 40, false);
  memo(40, "Примечания", false);
  std::string text;
  for (int i = 1; i <= ALines; ++i) text += "Строка примечания номер " + std::to_string(i) + "\n";
  band(btReportTitle, 70, true);
  memo(70, text, true);
  band(btPageFooter, 1060, false);
  memo(1060, "Страница [PAGE#]", false);
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: stretchbench RUNS LINES...\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  for (int a = 2; a < argc; ++a) {
    const int lines = std::atoi(argv[a]);
    double best = 1e9;
    int pages = 0;
    for (int r = 0; r < runs; ++r) {
      TOwned<TfrReport> report(MakeReport(lines));
      const auto start = std::chrono::steady_clock::now();
      report->PrepareReport();
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      pages = report->EMFPages()->Count();
    }
    std::printf("%d\t%.3f\t%d\n", lines, best, pages);
  }
  return 0;
}
