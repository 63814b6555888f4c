// Times the formula calculator: a sheet of ROWS rows, each with two numbers
// and five formulas (arithmetic on its row, a running total down the
// column, SUM over the rows so far, an IF, a VLOOKUP into a table), best
// of RUNS runs of a whole calculation; then WRITES writes of a number each
// followed by a read of a formula's value under boAutoCalc (a whole
// calculation each).  Then MOVES rows inserted one at a time into the
// middle of the sheet and deleted again (each moving the references of
// the formulas), without a source.
// AT is the row they go in at (default: the middle).
//   calcbench [ROWS] [RUNS] [WRITES] [MOVES] [AT]
// Prints "calc FORMULAS<TAB>SECONDS", "autocalc WRITES<TAB>SECONDS",
// "insert MOVES<TAB>SECONDS" and "delete MOVES<TAB>SECONDS".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/sheet/fpsheet.h"

int main(int argc, char** argv) {
  const LongWord rows = argc > 1 ? static_cast<LongWord>(std::stoul(argv[1])) : 2000;
  const int runs = argc > 2 ? std::stoi(argv[2]) : 3;
  const int writes = argc > 3 ? std::stoi(argv[3]) : 20;
  const int moves = argc > 4 ? std::stoi(argv[4]) : 1000;
  const LongWord at = argc > 5 ? static_cast<LongWord>(std::stoul(argv[5])) : rows / 2;
  using clock = std::chrono::steady_clock;
  auto seconds = [](clock::time_point AStart) { return std::chrono::duration<double>(clock::now() - AStart).count(); };
  auto* book = new TsWorkbook();
  TsWorksheet* s = book->AddWorksheet("S");
  for (LongWord r = 0; r < 20; ++r) {
    s->WriteNumber(r, 10, r * 5.0);
    s->WriteUTF8Text(r, 11, "band " + std::to_string(r));
  }
  for (LongWord r = 0; r < rows; ++r) {
    const std::string n = std::to_string(r + 1), prev = std::to_string(r);
    s->WriteNumber(r, 0, r % 97);
    s->WriteNumber(r, 1, (r * 7) % 13);
    s->WriteFormula(r, 2, "A" + n + "*2+B" + n);
    s->WriteFormula(r, 3, r == 0 ? AnsiString("C1") : "D" + prev + "+C" + n);
    s->WriteFormula(r, 4, "SUM($A$1:A" + n + ")");
    s->WriteFormula(r, 5, "IF(C" + n + ">100,\"big\",\"small\")");
    s->WriteFormula(r, 6, "VLOOKUP(A" + n + ",$K$1:$L$20,2)");
  }
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = clock::now();
    book->CalcFormulas();
    best = std::min(best, seconds(start));
  }
  std::printf("calc %u\t%.3f\n", rows * 5, best);
  {
    TsWorkbook other;
    TsWorksheet* o = other.AddWorksheet("S");
    for (LongWord r = 0; r < rows; ++r)
      for (LongWord c = 0; c < 12; ++c) o->CopyCell(r, c, r, c, s, false);
    const auto insertStart = clock::now();
    for (int i = 0; i < moves; ++i) o->InsertRow(at);
    std::printf("insert %d\t%.3f\n", moves, seconds(insertStart));
    const auto deleteStart = clock::now();
    for (int i = 0; i < moves; ++i) o->DeleteRow(at);
    std::printf("delete %d\t%.3f\n", moves, seconds(deleteStart));
  }
  TsWorkbookSource source(nullptr);
  source.LoadFromWorkbook(book);
  const auto start = clock::now();
  double sum = 0;
  for (int i = 0; i < writes; ++i) {
    s->WriteNumber(0, 0, i);
    sum += s->ReadAsNumber(rows - 1, 3);
  }
  std::printf("autocalc %d\t%.3f\n", writes, seconds(start));
  return sum < 0 ? 1 : 0;
}
