// The rows a dataset shows, by their NAME field: what the filter tests
// compare.
#pragma once

#include <string>

#include "platform/dataset/dataset.h"

namespace test_support {

// The NAME of each row from the first to the last, joined by commas.
inline std::string Names(TDataSet* ADataSet) {
  std::string s;
  ADataSet->First();
  while (!ADataSet->Eof()) {
    if (!s.empty()) s += ",";
    s += ADataSet->FieldByName("NAME")->AsString();
    ADataSet->Next();
  }
  return s;
}

}  // namespace test_support
