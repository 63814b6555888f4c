#include "platform/rtl/codepages.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/rtl/unicode.h"

using vp_detail::CodePageTableCount;
using vp_detail::CodePageTables;
using vp_detail::TCodePageTable;

namespace {

const TCodePageTable* FindTable(int ACodePage) {
  for (const TCodePageTable& t : CodePageTables)
    if (t.CodePage == ACodePage) return &t;
  return nullptr;
}

// Character -> byte of one code page's upper half, sorted by character.
using TReverseTable = std::vector<std::pair<char16_t, unsigned char>>;

const TReverseTable& ReverseTable(const TCodePageTable* ATable) {
  static const auto tables = [] {
    std::array<TReverseTable, CodePageTableCount> all;
    for (int i = 0; i < CodePageTableCount; ++i) {
      for (int b = 0; b < 128; ++b)
        if (CodePageTables[i].Upper[b] != vp_detail::UndefinedByte)
          all[i].emplace_back(CodePageTables[i].Upper[b], static_cast<unsigned char>(0x80 + b));
      std::sort(all[i].begin(), all[i].end());
    }
    return all;
  }();
  return tables[ATable - CodePageTables];
}

}  // namespace

bool IsSupportedCodePage(int ACodePage) { return FindTable(ACodePage) != nullptr; }

AnsiString CodePageToUtf8(std::string_view ABytes, int ACodePage) {
  const TCodePageTable* table = FindTable(ACodePage);
  if (!table) return AnsiString(ABytes);
  AnsiString result;
  result.reserve(ABytes.size() * 2);
  for (char c : ABytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80)
      result += c;
    else if (char16_t u = table->Upper[b - 0x80]; u != vp_detail::UndefinedByte)
      Utf8Append(result, u);
    else
      result += '?';
  }
  return result;
}

AnsiString Utf8ToCodePage(std::string_view AText, int ACodePage) {
  const TCodePageTable* table = FindTable(ACodePage);
  if (!table) return AnsiString(AText);
  const TReverseTable& reverse = ReverseTable(table);
  AnsiString result;
  result.reserve(AText.size());
  const char* p = AText.data();
  const char* end = p + AText.size();
  while (p < end) {
    char32_t c = Utf8Decode(p, end);
    if (c < 0x80) {
      result += static_cast<char>(c);
      continue;
    }
    auto it = std::partition_point(reverse.begin(), reverse.end(),
                                   [c](const auto& AEntry) { return AEntry.first < c; });
    result += (it != reverse.end() && it->first == c) ? static_cast<char>(it->second) : '?';
  }
  return result;
}
