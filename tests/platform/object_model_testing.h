// Helpers of the type information, component and method pointer tests:
// comparing the lines a test produces with an oracle program's output and
// checking raised exceptions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "tests/platform/oracle_lines.h"

// Line-by-line comparison that names the first lines that differ.
inline void ExpectOracleLines(const std::string& ARelPath, const std::vector<std::string>& AActual) {
  std::vector<std::string> expected = oracle_lines::ReadLines(ARelPath);
  std::size_t n = std::max(expected.size(), AActual.size());
  int reported = 0;
  for (std::size_t i = 0; i < n && reported < 10; ++i) {
    std::string e = i < expected.size() ? expected[i] : "<none>";
    std::string a = i < AActual.size() ? AActual[i] : "<none>";
    if (e != a) {
      ADD_FAILURE() << ARelPath << " line " << i + 1 << "\n  expected: " << e << "\n  actual:   " << a;
      ++reported;
    }
  }
}

// AAction must raise E (exactly that class), with AMessage when one is given.
template <class E>
void ExpectRaise(const std::function<void()>& AAction, const std::string& AMessage = "") {
  try {
    AAction();
    ADD_FAILURE() << "no exception, expected " << E::StaticClass()->ClassName;
  } catch (const RaisedException& e) {
    EXPECT_STREQ(e.Object()->ClassName(), E::StaticClass()->ClassName);
    if (!AMessage.empty()) {
      EXPECT_EQ(e.Object()->Message(), AMessage);
    }
  }
}
