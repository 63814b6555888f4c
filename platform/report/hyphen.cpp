// Hyphenation of memo texts (TfrMemoView.WordBreak): libhyphen, opened at
// the first hyphenated text, with the Russian and English patterns of the
// system's hyphenation dictionaries (/usr/share/hyphen).  The places where
// a word may be broken become soft hyphens (U+00AD): Pango breaks a line
// there and shows the hyphen, and nowhere else.  Without the library or the
// patterns texts stay as they are.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/report/report_internal.h"
#include "platform/rtl/dynlibs.h"
#include "platform/rtl/exceptions.h"

namespace {

struct THyphenDict;

struct THyphenLib {
  THyphenDict* (*hnj_hyphen_load)(const char* fn) = nullptr;
  void (*hnj_hyphen_free)(THyphenDict* dict) = nullptr;
  int (*hnj_hyphen_hyphenate2)(THyphenDict* dict, const char* word, int word_size, char* hyphens,
                               char* hyphenated_word, char*** rep, int** pos, int** cut) = nullptr;
};

// The Russian patterns are in KOI8-R, the English ones in ASCII: a word
// goes to them in their letters, lower case, one byte a letter.
struct THyphenation {
  THyphenLib Lib;
  THyphenDict* Russian = nullptr;
  THyphenDict* English = nullptr;

  THyphenation() {
    static constexpr vp_detail::TLazySymbol kSymbols[] = {
        {"hnj_hyphen_load"}, {"hnj_hyphen_free"}, {"hnj_hyphen_hyphenate2"}};
    vp_detail::TLazyLibrary library{{"libhyphen.so.0", "libhyphen.so"}};
    vp_detail::TLazyFailure failure;
    if (!vp_detail::TryOpenLazyLibraries({&library, 1}, kSymbols, Lib, failure)) {
      Lib = THyphenLib();
      return;
    }
    Russian = Lib.hnj_hyphen_load("/usr/share/hyphen/hyph_ru_RU.dic");
    English = Lib.hnj_hyphen_load("/usr/share/hyphen/hyph_en_US.dic");
  }
  ~THyphenation() {
    if (Russian) Lib.hnj_hyphen_free(Russian);
    if (English) Lib.hnj_hyphen_free(English);
  }
};

THyphenation& Hyphenation() {
  static THyphenation h;
  return h;
}

// KOI8-R of the Russian letters а..я (U+0430..U+044F) and ё.
const unsigned char kKoi8[32] = {0xC1, 0xC2, 0xD7, 0xC7, 0xC4, 0xC5, 0xD6, 0xDA, 0xC9, 0xCA, 0xCB,
                                 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD2, 0xD3, 0xD4, 0xD5, 0xC6, 0xC8,
                                 0xC3, 0xDE, 0xDB, 0xDD, 0xDF, 0xD9, 0xD8, 0xDC, 0xC0, 0xD1};
constexpr unsigned char kKoi8Yo = 0xA3;

// The letter at AText[AAt] (its length in ALength): 1 a Latin letter
// (ASCII lower case in AByte), 2 a Russian one (KOI8-R lower case), 0 none.
int Letter(const AnsiString& AText, std::size_t AAt, std::size_t& ALength, unsigned char& AByte) {
  const auto c = static_cast<unsigned char>(AText[AAt]);
  ALength = 1;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    AByte = static_cast<unsigned char>(c | 0x20);
    return 1;
  }
  if ((c == 0xD0 || c == 0xD1) && AAt + 1 < AText.size()) {
    const unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(AText[AAt + 1]) & 0x3F);
    ALength = 2;
    if (cp >= 0x410 && cp <= 0x42F) {
      AByte = kKoi8[cp - 0x410];
      return 2;
    }
    if (cp >= 0x430 && cp <= 0x44F) {
      AByte = kKoi8[cp - 0x430];
      return 2;
    }
    if (cp == 0x401 || cp == 0x451) {
      AByte = kKoi8Yo;
      return 2;
    }
  }
  ALength = 1;
  return 0;
}

constexpr int kMinLeft = 2, kMinRight = 2;
constexpr std::size_t kMaxWord = 100;

}  // namespace

AnsiString vp_detail::frHyphenate(const AnsiString& AText) {
  THyphenation& h = Hyphenation();
  if (!h.Russian && !h.English) return AText;
  AnsiString out;
  out.reserve(AText.size() + AText.size() / 4);
  std::size_t at = 0;
  while (at < AText.size()) {
    std::size_t len = 0;
    unsigned char byte = 0;
    const int script = Letter(AText, at, len, byte);
    if (!script) {
      out.append(AText, at, len);
      at += len;
      continue;
    }
    // A word: letters of one script; where each letter ends in the text.
    std::string word;
    std::vector<std::size_t> ends;
    std::size_t end = at;
    while (end < AText.size()) {
      std::size_t l = 0;
      unsigned char b = 0;
      if (Letter(AText, end, l, b) != script) break;
      word.push_back(static_cast<char>(b));
      end += l;
      ends.push_back(end);
    }
    THyphenDict* dict = script == 2 ? h.Russian : h.English;
    const int n = static_cast<int>(word.size());
    if (!dict || n < kMinLeft + kMinRight || word.size() > kMaxWord) {
      out.append(AText, at, end - at);
      at = end;
      continue;
    }
    std::vector<char> hyphens(word.size() + 5, '0');
    std::vector<char> hyphenated(word.size() * 3 + 10, '\0');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    const int failed =
        h.Lib.hnj_hyphen_hyphenate2(dict, word.data(), n, hyphens.data(), hyphenated.data(), &rep, &pos, &cut);
    if (rep) {
      for (int i = 0; i < n; ++i) std::free(rep[i]);
      std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    std::size_t from = at;
    for (int i = 0; i < n; ++i) {
      out.append(AText, from, ends[i] - from);
      from = ends[i];
      if (!failed && (hyphens[i] & 1) && i + 1 >= kMinLeft && n - (i + 1) >= kMinRight) out += "\xC2\xAD";
    }
    at = end;
  }
  return out;
}
