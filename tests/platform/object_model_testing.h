// Helpers of the type information, component and method pointer tests:
// reading the outputs of the Pascal oracle programs kept under tests/oracle/,
// comparing lines a test produces with them, checking raised exceptions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/exceptions.h"

// The lines of tests/oracle/<ARelPath>, without line ends.
inline std::vector<std::string> OracleLines(const std::string& ARelPath) {
  std::ifstream in(std::string(VARNEL_TEST_DIR) + "/oracle/" + ARelPath, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing oracle output " << ARelPath;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Line-by-line comparison that names the first lines that differ.
inline void ExpectOracleLines(const std::string& ARelPath, const std::vector<std::string>& AActual) {
  std::vector<std::string> expected = OracleLines(ARelPath);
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
