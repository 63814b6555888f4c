// The font name of a memo in the HTML export: a name holding a quote, a
// backslash, a semicolon, a brace, an angle bracket, an ampersand or a line
// break stays one CSS string of its style attribute, and the declarations
// after it stay whole.  html5lib reads the attribute as browsers do; the
// script below reads the declarations as CSS reads a string (its escapes,
// a raw line break ending it as a bad string).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/report/report.h"
#include "tests/report/report_views.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

const struct TFontNameCase {
  std::string Name;
  std::string Read;  // the font-family as CSS reads it (ascii()), then the size and colour read after it
} kFontNameCases[] = {
    {"Times New Roman", "'Times New Roman' 10pt #000000"},
    {"O'Brien Sans", "\"O'Brien Sans\" 10pt #000000"},
    {"Say \"Hi\"", "'Say \"Hi\"' 10pt #000000"},
    {"Back\\slash", "'Back\\\\slash' 10pt #000000"},
    {"Semi;colon", "'Semi;colon' 10pt #000000"},
    {"Brace}Font{", "'Brace}Font{' 10pt #000000"},
    {"Less<than>", "'Less<than>' 10pt #000000"},
    {"Amp&amp;Font", "'Amp&amp;Font' 10pt #000000"},
    {"Line\nBreak", "'Line\\nBreak' 10pt #000000"},
    {"Tab\tFont", "'Tab\\tFont' 10pt #000000"},
    {"x\\27 y", "'x\\\\27 y' 10pt #000000"},
    {"Шрифт «Ёж»", "'\\u0428\\u0440\\u0438\\u0444\\u0442 \\xab\\u0401\\u0436\\xbb' 10pt #000000"},
};

// Reads each memo box's style: "K<i>" keys, then font-family, font-size, color.
const char* const kReadStyles = R"PY(import html5lib, sys, re
doc = html5lib.parse(open(sys.argv[1], "rb").read(), namespaceHTMLElements=False)
def css_string(s, i):
    q = s[i]; i += 1; out = ""
    while i < len(s):
        c = s[i]
        if c == q: return out, i + 1
        if c == "\n": return None, i
        if c == "\\":
            i += 1
            m = re.match(r"[0-9a-fA-F]{1,6}", s[i:])
            if m:
                out += chr(int(m.group(0), 16)); i += len(m.group(0))
                if i < len(s) and s[i] in " \t\n": i += 1
                continue
            if i < len(s) and s[i] == "\n": i += 1; continue
        out += s[i]; i += 1
    return None, i
def declarations(s):
    out = {}; i = 0
    while i < len(s):
        j = s.index(":", i); name = s[i:j].strip(); i = j + 1
        if s[i] in "'\"":
            value, i = css_string(s, i)
            if value is None: return None
        else:
            j = s.find(";", i); j = len(s) if j < 0 else j
            value = s[i:j]; i = j
        out[name] = value
        if i < len(s):
            if s[i] != ";": return None
            i += 1
    return out
divs = [d for d in doc.iter("div") if d.get("class") != "page"]
for k, v in zip(divs[0::2], divs[1::2]):
    d = declarations(v.get("style"))
    print("".join(k.itertext()) + "\t" + ("(broken)" if d is None else ascii(d.get("font-family")) + " " + d.get("font-size", "-") + " " + d.get("color", "-")))
)PY";

TEST(ReportExportFontNames, EveryCharacterOfAFontNameStaysInItsCssString) {
  auto report = MakeOwned<TfrReport>(nullptr);
  TfrPage* page = AddPage(report.get());
  const Integer n = static_cast<Integer>(std::size(kFontNameCases));
  AddBand(page, btReportTitle, 0, 30 * n);
  for (Integer i = 0; i < n; ++i) {
    AddMemo(page, 10, 30 * i, 80, 25, "K" + std::to_string(i));
    TfrMemoView* memo = AddMemo(page, 100, 30 * i, 400, 25, "text");
    memo->Font.Name = kFontNameCases[i].Name;
  }
  ASSERT_TRUE(report->PrepareReport());
  TTempDir dir;
  const std::string htm = dir.File("/fonts.htm");
  report->ExportTo(htm);
  const std::string html = ReadFileBytes(htm);
  // No raw line break or tab inside a style attribute.
  for (std::size_t at = html.find("style=\""); at != std::string::npos; at = html.find("style=\"", at + 1)) {
    const std::string style = html.substr(at, html.find('"', at + 7) - at);
    EXPECT_EQ(style.find_first_of("\n\t"), std::string::npos) << style;
  }
  if (!HavePythonModule("html5lib")) GTEST_SKIP() << "python3-html5lib is not installed";
  const std::string script = dir.Write("styles.py", kReadStyles);
  int status = 0;
  const std::string out = RunProgram({"/usr/bin/python3", script, htm}, &status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> lines(std::size(kFontNameCases), "(missing)");
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    const std::size_t tab = line.find('\t');
    if (line.size() > 1 && line[0] == 'K' && tab != std::string::npos) {
      const std::size_t i = std::stoul(line.substr(1, tab - 1));
      if (i < lines.size()) lines[i] = line.substr(tab + 1);
    }
    at = end + 1;
  }
  for (std::size_t i = 0; i < std::size(kFontNameCases); ++i) EXPECT_EQ(lines[i], kFontNameCases[i].Read) << i;
}

}  // namespace
