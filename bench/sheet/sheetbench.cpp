// Times writing and reading a sheet of ROWS x 10 cells (five numbers and
// five Cyrillic texts a row) as XLSX and ODS files, best of RUNS runs.
//   sheetbench DIR [ROWS] [RUNS]
// Writes DIR/ours.xlsx and DIR/ours.ods; prints "xlsx write", "xlsx read",
// "ods write" and "ods read", each with its seconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/sheet/fpsheet.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sheetbench DIR [ROWS] [RUNS]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const LongWord rows = argc > 2 ? static_cast<LongWord>(std::stoul(argv[2])) : 100000;
  const int runs = argc > 3 ? std::stoi(argv[3]) : 3;
  using clock = std::chrono::steady_clock;
  auto seconds = [](clock::time_point AStart) { return std::chrono::duration<double>(clock::now() - AStart).count(); };
  TsWorkbook book;
  TsWorksheet* sheet = book.AddWorksheet("Данные");
  for (LongWord r = 0; r < rows; ++r)
    for (LongWord c = 0; c < 10; ++c) {
      if (c < 5)
        sheet->WriteNumber(r, c, r * 10.0 + c + 0.25);
      else
        sheet->WriteUTF8Text(r, c, "Строка " + std::to_string(r) + "-" + std::to_string(c));
    }
  const struct {
    const char* Name;
    TsSpreadsheetFormat Format;
    const char* File;
  } formats[] = {{"xlsx", sfOOXML, "ours.xlsx"}, {"ods", sfOpenDocument, "ours.ods"}};
  for (const auto& f : formats) {
    double write = 1e9, read = 1e9;
    for (int i = 0; i < runs; ++i) {
      auto start = clock::now();
      book.WriteToFile(dir + "/" + f.File, f.Format, true);
      write = std::min(write, seconds(start));
      start = clock::now();
      TsWorkbook back;
      back.ReadFromFile(dir + "/" + f.File, f.Format);
      read = std::min(read, seconds(start));
      if (back.GetFirstWorksheet()->GetCellCount() != rows * 10) return 1;
    }
    std::printf("%s write\t%.3f\n%s read\t%.3f\n", f.Name, write, f.Name, read);
  }
  return 0;
}
