// A report of 10 000 records (a page header, a data band of three texts with
// a frame, a page footer with the page number; 200 A4 pages) prepared and
// written as a PDF file.  Prints the best time of RUNS runs in seconds, tab
// separated: "prepare", "pdf", "total", and the page count as "pages".
//   reportbench OUT.pdf [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/report/report.h"

namespace {

constexpr int kRecords = 10000;

double Seconds(std::chrono::steady_clock::time_point AStart) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

void Memo(TfrPage* APage, Integer AX, Integer AY, Integer AWidth, const char* AText, TAlignment AAlign,
          bool AFrame) {
  auto* m = new TfrMemoView(APage);
  m->x = AX;
  m->y = AY;
  m->dx = AWidth;
  m->dy = 20;
  m->Alignment = AAlign;
  m->WordWrap = false;
  m->Memo()->SetText(AText);
  if (AFrame) m->Frames = TfrFrameBorders{frbBottom};
}

void Band(TfrPage* APage, TfrBandType AType, Integer AY, const char* ADataSet) {
  auto* b = new TfrBandView(APage);
  b->BandType = AType;
  b->DataSet = ADataSet;
  b->y = AY;
  b->dy = 20;
}

TfrReport* MakeReport() {
  auto* report = new TfrReport(nullptr);
  report->Pages()->Add();
  TfrPage* page = report->Pages()->Pages(0);
  Band(page, btPageHeader, 40, "");
  Memo(page, 40, 40, 80, "№", taLeftJustify, true);
  Memo(page, 120, 40, 400, "Наименование", taLeftJustify, true);
  Memo(page, 520, 40, 200, "Сумма", taRightJustify, true);
  Band(page, btMasterData, 70, "10000");
  Memo(page, 40, 70, 80, "[LINE#]", taLeftJustify, true);
  Memo(page, 120, 70, 400, "Строка отчёта номер [LINE#]", taLeftJustify, true);
  Memo(page, 520, 70, 200, "[FORMATFLOAT('0.00', [LINE#] * 1.5)]", taRightJustify, true);
  Band(page, btPageFooter, 1060, "");
  Memo(page, 520, 1060, 200, "Страница [PAGE#]", taRightJustify, false);
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: reportbench OUT.pdf [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  double prepare = 1e9, pdf = 1e9, total = 1e9;
  int pages = 0;
  for (int r = 0; r < runs; ++r) {
    TOwned<TfrReport> report(MakeReport());
    const auto start = std::chrono::steady_clock::now();
    report->PrepareReport();
    const double p = Seconds(start);
    const auto mid = std::chrono::steady_clock::now();
    report->ExportToPDF(argv[1]);
    const double e = Seconds(mid);
    prepare = std::min(prepare, p);
    pdf = std::min(pdf, e);
    total = std::min(total, p + e);
    pages = report->EMFPages()->Count();
  }
  std::printf("prepare\t%.3f\npdf\t%.3f\ntotal\t%.3f\npages\t%d\n", prepare, pdf, total, pages);
  return 0;
}
