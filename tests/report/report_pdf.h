// What the report tests read back from the PDF files the engine writes:
// the words pdftotext finds, with their pages and boxes (points from the
// page's top left corner; a report pixel is 0.75 point).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace test_support {

struct TPdfWord {
  int Page = 0;  // from 1
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  std::string Text;
};

// Every word of the file, page by page in pdftotext's order; the number of
// pages in APages when given.
inline std::vector<TPdfWord> PdfWords(const std::string& APdf, int* APages = nullptr) {
  const std::string boxes = RunCommand("pdftotext -bbox " + ShellQuote(APdf) + " -");
  std::vector<TPdfWord> words;
  int page = 0;
  for (std::size_t at = 0; (at = boxes.find('<', at)) != std::string::npos; ++at) {
    if (boxes.compare(at, 6, "<page ") == 0) ++page;
    if (boxes.compare(at, 6, "<word ") != 0) continue;
    TPdfWord w;
    w.Page = page;
    if (std::sscanf(boxes.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &w.X0, &w.Y0,
                    &w.X1, &w.Y1) != 4)
      continue;
    const std::size_t start = boxes.find('>', at) + 1;
    w.Text = boxes.substr(start, boxes.find('<', start) - start);
    words.push_back(std::move(w));
  }
  if (APages) *APages = page;
  return words;
}

// The words of each page in reading order: by their line (tops within a
// point), then from the left.
inline std::vector<std::vector<TPdfWord>> PdfPages(const std::string& APdf) {
  int pages = 0;
  std::vector<TPdfWord> words = PdfWords(APdf, &pages);
  std::vector<std::vector<TPdfWord>> out(static_cast<std::size_t>(pages));
  for (TPdfWord& w : words) out[static_cast<std::size_t>(w.Page - 1)].push_back(std::move(w));
  for (auto& page : out)
    std::stable_sort(page.begin(), page.end(), [](const TPdfWord& a, const TPdfWord& b) {
      if (std::fabs(a.Y0 - b.Y0) >= 1) return a.Y0 < b.Y0;
      return a.X0 < b.X0;
    });
  return out;
}

// The words' texts joined by blanks.
inline std::string JoinWords(const std::vector<TPdfWord>& AWords) {
  std::string out;
  for (const TPdfWord& w : AWords) out += (out.empty() ? "" : " ") + w.Text;
  return out;
}

}  // namespace test_support
