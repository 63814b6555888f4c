// Reading the outputs the oracle programs under tests/oracle/ printed: lines
// of tab-separated fields whose texts are escaped as \\ \t \n \r \xHH, or
// (the date, routine and file-name programs) as %XX.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "tests/support/paths.h"

namespace oracle_lines {

inline std::vector<std::string> ReadLines(const std::string& ARelativePath) {
  std::ifstream in(std::string(TestDir()) + "/oracle/" + ARelativePath, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing oracle output " << ARelativePath;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> SplitTabs(const std::string& ALine) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = ALine.find('\t', start);
    fields.push_back(ALine.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

inline std::string Escape(const std::string& S) {
  static const char digits[] = "0123456789ABCDEF";
  std::string r;
  for (char c : S) {
    auto u = static_cast<unsigned char>(c);
    if (c == '\\') r += "\\\\";
    else if (c == '\t') r += "\\t";
    else if (c == '\n') r += "\\n";
    else if (c == '\r') r += "\\r";
    else if (u < 32) r += std::string("\\x") + digits[u >> 4] + digits[u & 15];
    else r += c;
  }
  return r;
}

inline std::string Unescape(const std::string& S) {
  std::string r;
  for (std::size_t i = 0; i < S.size(); ++i) {
    if (S[i] != '\\' || i + 1 >= S.size()) {
      r += S[i];
      continue;
    }
    char k = S[++i];
    if (k == 't') r += '\t';
    else if (k == 'n') r += '\n';
    else if (k == 'r') r += '\r';
    else if (k == 'x' && i + 2 < S.size()) {
      r += static_cast<char>(std::stoi(S.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else r += k;
  }
  return r;
}

inline std::string Join(const std::vector<std::string>& AFields, std::size_t AFrom = 0) {
  std::string r;
  for (std::size_t i = AFrom; i < AFields.size(); ++i) {
    if (i > AFrom) r += '\t';
    r += AFields[i];
  }
  return r;
}

// A field of the programs that write bytes as %XX.
inline std::string UnescapePercent(const std::string& S) {
  std::string r;
  for (std::size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '%' && i + 2 < S.size()) {
      r += static_cast<char>(std::stoi(S.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      r += S[i];
    }
  }
  return r;
}

// The lines of such a program's output, each as its unescaped fields.
inline std::vector<std::vector<std::string>> ReadPercentFields(const std::string& ARelativePath) {
  std::vector<std::vector<std::string>> lines;
  for (const std::string& line : ReadLines(ARelativePath)) {
    std::vector<std::string> fields = SplitTabs(line);
    for (std::string& field : fields) field = UnescapePercent(field);
    lines.push_back(std::move(fields));
  }
  return lines;
}

}  // namespace oracle_lines
