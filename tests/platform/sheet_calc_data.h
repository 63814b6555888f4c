// The workbook the calculator's Gnumeric tables are worked out on, and the
// shape of their rows.
#pragma once

#include "platform/sheet/fpsheet.h"

namespace sheet_calc_data {

struct TCalcCase {
  const char* Formula;
  const char* Gnumeric;  // as ssconvert's CSV shows it: dates yyyy/mm/dd
};

// Data of "Sheet1": A1:A5 1..5, B1:B4 apple, Banana, cherry, date, C1 TRUE,
// C2 the text "12", D1:F2 1 2 3 / 10 20 30; "Sheet2"!A1:A3 100, 200, "x";
// "My Sheet"!A1 7.  The formulas go to column H from row 1 on.
inline void FillCalcData(TsWorkbook& ABook) {
  TsWorksheet* s = ABook.AddWorksheet("Sheet1");
  const char* fruit[] = {"apple", "Banana", "cherry", "date"};
  for (LongWord r = 0; r < 5; ++r) s->WriteNumber(r, 0, r + 1.0);
  for (LongWord r = 0; r < 4; ++r) s->WriteUTF8Text(r, 1, fruit[r]);
  s->WriteBoolValue(0, 2, true);
  s->WriteUTF8Text(1, 2, "12");
  for (LongWord c = 0; c < 3; ++c) {
    s->WriteNumber(0, 3 + c, c + 1.0);
    s->WriteNumber(1, 3 + c, (c + 1) * 10.0);
  }
  TsWorksheet* s2 = ABook.AddWorksheet("Sheet2");
  s2->WriteNumber(0, 0, 100);
  s2->WriteNumber(1, 0, 200);
  s2->WriteUTF8Text(2, 0, "x");
  ABook.AddWorksheet("My Sheet")->WriteNumber(0, 0, 7);
}

}  // namespace sheet_calc_data
