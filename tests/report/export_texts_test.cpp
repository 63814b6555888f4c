// The texts of the exports: every kind of character a memo or a field may
// hold (tab, line breaks, NUL, control characters, DEL, U+0085, U+2028,
// U+FFFE, a half of a surrogate pair, bytes of another code page, a very
// long word, right-to-left text) read back from the text file, the CSV file
// (Python's csv module), the HTML page (html5lib, which parses as browsers
// do) and the PDF file (pdftotext).  The expected values are what those
// programs read from the files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/report/report.h"
#include "tests/report/report_views.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

const std::string kLongWord(200, 'x');

const struct TExportTextCase {
  std::string Text;
  std::string Txt;   // the lines of the text file, from the text's column
  std::string Csv;   // the field as Python's csv reads it (ascii())
  std::string Html;  // the text of the view's box as html5lib reads it (ascii())
  std::string Pdf;   // the text as pdftotext -raw gives it
} kCases[] = {
    {"a\tb", "a\tb", "'a\\tb'", "'a\\tb'", "a b"},
    {"a\rb", "a\n           b", "'a b'", "'a\\nb'", "a\nb"},
    {"a\nb", "a\n           b", "'a b'", "'a\\nb'", "a\nb"},
    {std::string("a\0b", 3), std::string("a\0b", 3), "'a\\x00b'", "'a\\ufffdb'", "a\uFFFDb"},
    {"c\x01" "d\x1F" "e\x0B" "f\x0C" "g", "c\x01" "d\x1F" "e\x0B" "f g", "'c\\x01d\\x1fe\\x0bf\\x0cg'",
     "'c\\x01d\\x1fe\\x0bf\\x0cg'", "c d e f g"},
    {"e\x7F" "f", "e\x7F" "f", "'e\\x7ff'", "'e\\x7ff'", "e f"},
    {"g\u0085h", "g\u0085h", "'g\\x85h'", "'g\\x85h'", "g h"},
    {"i\u2028j", "i\u2028j", "'i\\u2028j'", "'i\\u2028j'", "i\nj"},
    {"k\uFFFEl", "k\uFFFEl", "'k\\ufffel'", "'k\\ufffel'", "k l"},
    {"m\xED\xA0\x80n", "m\uFFFDn", "'m\\ufffdn'", "'m\\ufffdn'", "m\uFFFDn"},
    // "Привет" in code page 1251, as a DBF table without its code page holds it.
    {"\xCF\xF0\xE8\xE2\xE5\xF2 DBF", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD DBF",
     "'\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd DBF'", "'\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd DBF'",
     "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD DBF"},
    // A word longer than its box: cut at the box's width (75 columns of the
    // text file, as much as fits a line of the PDF page).
    {kLongWord,
     kLongWord.substr(0, 75) + "\n           " + kLongWord.substr(75, 75) + "\n           " + kLongWord.substr(150),
     "'" + kLongWord + "'", "'" + kLongWord + "'",
     kLongWord.substr(0, 74) + "\n" + kLongWord.substr(74, 74) + "\n" + kLongWord.substr(148)},
    // A right-to-left line: pdftotext gives its words left to right as
    // drawn, each in embedding marks.
    {"שלום עולם 123", "שלום עולם 123", "'\\u05e9\\u05dc\\u05d5\\u05dd \\u05e2\\u05d5\\u05dc\\u05dd 123'",
     "'\\u05e9\\u05dc\\u05d5\\u05dd \\u05e2\\u05d5\\u05dc\\u05dd 123'", "123 \u202Bעולם\u202C \u202Bשלום\u202C"},
    {"x;y \"q\" <&>", "x;y \"q\" <&>", "'x;y \"q\" <&>'", "'x;y \"q\" <&>'", "x;y \"q\" <&>"},
};

// The report of the cases, a row each: its key ("K0") and its text.
TOwned<TfrReport> CasesReport() {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  const Integer n = static_cast<Integer>(std::size(kCases));
  AddBand(page, btReportTitle, 0, 60 * n);
  for (Integer i = 0; i < n; ++i) {
    AddMemo(page, 10, 60 * i, 80, 50, "K" + std::to_string(i));
    AddMemo(page, 100, 60 * i, 600, 50, kCases[i].Text);
  }
  return report;
}

// AText cut at the keys "K0"... that begin its lines (the key with blanks
// after it up to AWidth characters, one at least): the part of each case,
// without the line ends after it.
std::vector<std::string> Parts(const std::string& AText, std::size_t AWidth) {
  std::vector<std::string> out;
  auto key = [&](std::size_t i) {
    std::string k = "\nK" + std::to_string(i);
    return k + std::string(AWidth > k.size() ? AWidth - (k.size() - 1) : 1, ' ');
  };
  const std::string text = "\n" + AText;
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const std::size_t at = text.find(key(i));
    if (at == std::string::npos) {
      out.emplace_back("(missing)");
      continue;
    }
    const std::size_t from = at + key(i).size();
    const std::size_t to = text.find(key(i + 1), from);
    std::string part = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    while (!part.empty() && (part.back() == '\n' || part.back() == '\f')) part.pop_back();
    out.push_back(part);
  }
  return out;
}

// "K0\t'text'" lines as a Python script prints them: the parts of the cases.
std::vector<std::string> KeyedLines(const std::string& AOut) {
  std::vector<std::string> out(std::size(kCases), "(missing)");
  std::size_t at = 0;
  while (at < AOut.size()) {
    std::size_t end = AOut.find('\n', at);
    if (end == std::string::npos) end = AOut.size();
    const std::string line = AOut.substr(at, end - at);
    const std::size_t tab = line.find('\t');
    if (line.size() > 1 && line[0] == 'K' && tab != std::string::npos) {
      const std::size_t i = std::stoul(line.substr(1, tab - 1));
      if (i < out.size()) out[i] = line.substr(tab + 1);
    }
    at = end + 1;
  }
  return out;
}

TEST(ReportExportTexts, EveryKindOfCharacterReadsBack) {
  auto report = CasesReport();
  ASSERT_TRUE(report->PrepareReport());
  TTempDir dir;
  const std::string txt = dir.File("/texts.txt"), csv = dir.File("/texts.csv"), htm = dir.File("/texts.htm"),
                    pdf = dir.File("/texts.pdf");
  for (const std::string& f : {txt, csv, htm, pdf}) report->ExportTo(f);

  // The text file: each text from its column (8 pixels a character).
  const std::vector<std::string> lines = Parts(ReadFileBytes(txt), 11);
  for (std::size_t i = 0; i < std::size(kCases); ++i) EXPECT_EQ(lines[i], kCases[i].Txt) << "txt " << i;

  // The HTML page holds no character a browser would not read back as
  // written: no raw control character, NUL, surrogate half or stray byte.
  const std::string html = ReadFileBytes(htm);
  for (const std::string& raw : {std::string(1, '\0'), std::string("\x01"), std::string("\x0C"), std::string("\x1F"),
                                std::string("\xED\xA0\x80"), std::string("\xCF\xF0")})
    EXPECT_EQ(html.find(raw), std::string::npos) << static_cast<int>(static_cast<unsigned char>(raw[0]));

  if (HaveProgram("python3")) {
    const std::string read = RunCommand(
        "python3 -c 'import csv, sys\n"
        "for row in csv.reader(open(sys.argv[1], encoding=\"utf-8\", newline=\"\"), delimiter=\";\"):\n"
        "    print(row[0] + \"\\t\" + ascii(row[1]))' " +
        ShellQuote(csv));
    const std::vector<std::string> fields = KeyedLines(read);
    for (std::size_t i = 0; i < std::size(kCases); ++i) EXPECT_EQ(fields[i], kCases[i].Csv) << "csv " << i;
  }
  if (HavePythonModule("html5lib")) {
    const std::string read = RunCommand(
        "/usr/bin/python3 -c 'import html5lib, sys\n"
        "doc = html5lib.parse(open(sys.argv[1], \"rb\").read(), namespaceHTMLElements=False)\n"
        "texts = [\"\".join(d.itertext()) for d in doc.iter(\"div\") if d.get(\"class\") != \"page\"]\n"
        "for k, t in zip(texts[0::2], texts[1::2]): print(k + \"\\t\" + ascii(t))' " +
        ShellQuote(htm));
    const std::vector<std::string> texts = KeyedLines(read);
    for (std::size_t i = 0; i < std::size(kCases); ++i) EXPECT_EQ(texts[i], kCases[i].Html) << "html " << i;
  }
  if (HaveProgram("pdftotext")) {
    const std::vector<std::string> shown = Parts(RunCommand("pdftotext -raw " + ShellQuote(pdf) + " -"), 0);
    for (std::size_t i = 0; i < std::size(kCases); ++i) EXPECT_EQ(shown[i], kCases[i].Pdf) << "pdf " << i;
  }
}

}  // namespace
