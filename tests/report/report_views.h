// The pages, bands and views that the report tests place by hand.
#pragma once

#include <string>

#include "platform/report/report.h"
#include "platform/rtl/exceptions.h"

namespace test_support {

// The class and message of the exception that AFunc raises; "" when none.
template <class F>
std::string ErrorOf(F&& AFunc) {
  try {
    AFunc();
  } catch (RaisedException& e) {
    return e.Object()->ClassName() + std::string(": ") + e.Object()->Message();
  }
  return "";
}

// A new empty page of AReport.
inline TfrPage* AddPage(TfrReport* AReport) {
  AReport->Pages()->Add();
  return AReport->Pages()->Pages(AReport->Pages()->Count() - 1);
}

// A view of class V on APage at (AX, AY), ADx wide and ADy high.
template <class V>
V* AddView(TfrPage* APage, Integer AX, Integer AY, Integer ADx, Integer ADy) {
  auto* view = new V(APage);
  view->x = AX;
  view->y = AY;
  view->dx = ADx;
  view->dy = ADy;
  return view;
}

// A band of AType on APage, ADy high at AY, over ADataSet.
inline TfrBandView* AddBand(TfrPage* APage, TfrBandType AType, Integer AY, Integer ADy,
                            const AnsiString& ADataSet = "") {
  auto* band = AddView<TfrBandView>(APage, 0, AY, 0, ADy);
  band->BandType = AType;
  band->DataSet = ADataSet;
  return band;
}

// A memo of AText on APage at (AX, AY), ADx wide and ADy high.
inline TfrMemoView* AddMemo(TfrPage* APage, Integer AX, Integer AY, Integer ADx, Integer ADy, const AnsiString& AText) {
  auto* memo = AddView<TfrMemoView>(APage, AX, AY, ADx, ADy);
  memo->Memo()->SetText(AText);
  return memo;
}

}  // namespace test_support
