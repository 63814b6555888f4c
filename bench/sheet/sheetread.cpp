// Reads a spreadsheet file (its format found from the content) and prints
// its worksheets' cell count: the program whose peak memory memory.sh sets
// against Gnumeric's reading the same file.
//   sheetread FILE
#include <cstdio>
#include <exception>

#include "platform/sheet/fpsheet.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sheetread FILE\n");
    return 2;
  }
  try {
    TsWorkbook book;
    book.ReadFromFile(argv[1]);
    Int64 cells = 0;
    for (Integer i = 0; i < book.GetWorksheetCount(); ++i) cells += book.GetWorksheetByIndex(i)->GetCellCount();
    std::printf("%lld cells\n", static_cast<long long>(cells));
  } catch (const RaisedException& e) {
    std::fprintf(stderr, "%s\n", e.Object()->Message().c_str());
    return 1;
  }
  return 0;
}
