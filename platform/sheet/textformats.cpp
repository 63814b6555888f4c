// The text formats of the spreadsheet model beside CSV: Excel 2003 XML
// (SpreadsheetML: every worksheet, values with their types, column widths,
// merges), HTML tables (every worksheet a table of the cells' shown texts)
// and the two wiki tables (the first worksheet; "|| a || b ||" header rows
// and "| a | b |" rows, and MediaWiki's "{| ... |}" tables).  Read texts
// become the values they read as; limits are those of the other formats.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/sheet/sheetspans.h"
#include "platform/xml/xmlscan.h"

namespace fpsheet_io {

namespace {

// Turns a workbook into HTML, wiki and SpreadsheetML texts and fills one from them. The readers
// check the size, clear the workbook and then add worksheets; HTML and wiki cells go through
// PutText as shown texts, while the XML reader gathers a cell's parts from scanner callbacks and
// writes a typed value when the cell ends. The HTML and wiki writers share ForEachRow, which hands
// over full rows of texts. The XML writer and reader are mirror images: they share the tables of
// patterns, border sides and line styles, and a pair of converters between A1 and R1C1 formulas,
// so a change on one side needs its match on the other.
constexpr Int64 kMaxTextBytes = Int64(100) << 20;

void CheckTextSize(const AnsiString& AData, const char* AWhat) {
  // A text of exactly 104857600 bytes still passes. The message gets its 100 by shifting the same
  // constant back, so the two cannot drift apart.
  if (static_cast<Int64>(AData.size()) > kMaxTextBytes)
    ReadFail(AnsiString("The ") + AWhat + " text is bigger than the limit of " + std::to_string(kMaxTextBytes >> 20) +
             " MiB");
}

const TsWorksheet* FirstSheet(const TsWorkbook& ABook) {
  const TsWorksheet* sheet = ABook.GetFirstWorksheet();
  // Callers use the result without a null test, or call this for the exception alone.
  if (!sheet) RaiseNew<EFPSpreadsheet>("The workbook has no worksheet to write");
  return sheet;
}

// Each row of the worksheet, from the first, as its cells' shown texts
// (empty cells empty).
template <class F>
void ForEachRow(const TsWorkbook& ABook, const TsWorksheet& ASheet, F ARow) {
  // A worksheet without cells gives no rows at all, so ARow is not called and HTML shows a table
  // with just its caption.
  if (ASheet.Cells().empty()) return;
  const LongWord lastRow = ASheet.GetLastRowIndex(), lastCol = ASheet.GetLastColIndex();
  // One iterator runs through the cells once for the whole worksheet. This depends on Cells()
  // being ordered by row: a cell of an earlier row met late would hold the iterator there, and the
  // cells behind it would be lost.
  auto it = ASheet.Cells().begin();
  for (LongWord r = 0; r <= lastRow; ++r) {
    // Rows come out equally wide, with gaps as empty texts. With just B1 and C2 filled, lastCol is
    // 2, and the rows are "", b, "" and "", "", c.
    std::vector<AnsiString> texts(lastCol + 1);
    for (; it != ASheet.Cells().end() && it->second.Row == r; ++it)
      texts[it->second.Col] = TsWorksheet::ReadAsUTF8Text(it->second, &ABook);
    ARow(texts);
  }
}

// A text put into the cell as the value it reads as, counted against the limits.
void PutText(TsWorksheet* ASheet, TReadCount& ACount, LongWord ARow, LongWord ACol, const AnsiString& AText) {
  // Comes before the limits, so empty cells beyond the last column neither fail the reading nor
  // count as cells.
  if (AText.empty()) return;
  if (ARow > MaxSheetRow || ACol > MaxSheetCol)
    ReadFail("Cell " + std::to_string(ARow + 1) + ":" + std::to_string(ACol + 1) + " is outside the worksheet's limits");
  CountCell(ACount);
  ASheet->WriteCellValueAsString(ARow, ACol, AText);
}

// --- HTML -----------------------------------------------------------------------------------------

AnsiString HtmlDecode(std::string_view AText) {
  // One pass from left to right, and decoded characters are not looked at again: "&amp;lt;" gives
  // the text "&lt;", not "<". An ampersand that starts no known entity is copied alone, and the
  // loop goes on with the characters after it, so the text stays as it was.
  AnsiString out;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '&') {
      out += AText[i];
      continue;
    }
    const std::size_t semi = AText.find(';', i);
    // A semicolon more than 10 characters on does not belong to this ampersand. The longest
    // numeric form needed, "&#x10FFFF;", has its semicolon 9 characters on.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += '&';
      continue;
    }
    const std::string_view name = AText.substr(i + 1, semi - i - 1);
    LongWord code = 0;
    if (name == "amp") code = '&';
    else if (name == "lt") code = '<';
    else if (name == "gt") code = '>';
    else if (name == "quot") code = '"';
    else if (name == "apos") code = '\'';
    else if (name == "nbsp") code = 0xA0;
    else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      for (char c : name.substr(hex ? 2 : 1)) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : hex && std::isxdigit(static_cast<unsigned char>(c)) ? (std::tolower(c) - 'a' + 10)
                                                                             : -1;
        // Testing the range before the next digit keeps the product inside 32 bits, however many
        // digits follow. For "&#x41;" code goes 4, then 4 * 16 + 1 = 65, the letter A. A wrong
        // digit gives the replacement character for the whole entity.
        if (d < 0 || code > 0x10FFFF) {
          code = 0xFFFD;
          break;
        }
        code = code * (hex ? 16 : 10) + static_cast<LongWord>(d);
      }
      // Zero must not leave this branch, since the test below takes it for an unknown name. "&#0;"
      // and "&#x;" therefore give U+FFFD too.
      if (code == 0 || code > 0x10FFFF) code = 0xFFFD;
    }
    if (code == 0) {
      out += '&';
      continue;
    }
    // The code point as UTF-8 in one to four bytes, by its size. "&nbsp;" is 0xA0 and takes two:
    // 0xC0 | 2 = 0xC2, then 0x80 | 0x20 = 0xA0.
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    // Stops on the semicolon; the loop's own step goes past it.
    i = semi;
  }
  return out;
}

AnsiString TrimSpaces(const AnsiString& AText) {
  // A text of nothing but spaces comes back empty, as a meets b in the first loop and the second
  // has nothing left to do.
  std::size_t a = 0, b = AText.size();
  while (a < b && std::isspace(static_cast<unsigned char>(AText[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(AText[b - 1]))) --b;
  return AText.substr(a, b - a);
}

}  // namespace

AnsiString WriteHTML(const TsWorkbook& ABook) {
  // Called for its exception alone: a workbook without worksheets is refused before any text is
  // built.
  FirstSheet(ABook);
  AnsiString out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n";
  for (const TsWorksheet* sheet = ABook.GetFirstWorksheet(); sheet; sheet = ABook.GetNextWorksheet(sheet)) {
    out += "<table border=\"1\">\n<caption>" + XmlEscape(sheet->Name(), true) + "</caption>\n";
    ForEachRow(ABook, *sheet, [&](const std::vector<AnsiString>& ATexts) {
      out += "<tr>";
      for (const AnsiString& t : ATexts) out += "<td>" + XmlEscape(t, true) + "</td>";
      out += "</tr>\n";
    });
    out += "</table>\n";
  }
  return out + "</body>\n</html>\n";
}

void ReadHTML(TsWorkbook& ABook, const AnsiString& AData) {
  // The size is checked before the workbook is cleared, so a text that is too big leaves the old
  // contents in place. A failure further on leaves the workbook cleared or partly filled.
  CheckTextSize(AData, "HTML");
  ABook.Clear();
  TsWorksheet* sheet = nullptr;
  TReadCount cells;
  LongWord row = 0, col = 0;
  bool inCell = false, inCaption = false, rowOpen = false;
  AnsiString text, caption;
  const std::string_view s(AData);
  // Ends the open cell, if there is one. End tags may be missing in HTML, so this is called from
  // whatever can follow a cell: another cell, a row tag, the table's end or the end of the text.
  // The inCell test makes a second call harmless. The column advances for an empty cell too, which
  // keeps the later ones in their places.
  auto finishCell = [&] {
    if (!inCell) return;
    inCell = false;
    if (sheet) PutText(sheet, cells, row, col, TrimSpaces(HtmlDecode(text)));
    ++col;
  };
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '<') {
      // A run of text up to the next tag. It is kept inside a cell or a caption and dropped
      // elsewhere, such as the line breaks between rows. Entities are decoded when the cell or
      // caption ends, on the joined text.
      const std::size_t next = s.find('<', i);
      const std::size_t stop = next == std::string_view::npos ? s.size() : next;
      if (inCell) text.append(s.substr(i, stop - i));
      if (inCaption) caption.append(s.substr(i, stop - i));
      i = stop;
      continue;
    }
    // Comments are taken out before the search for ">", since they may hold tags. One that is not
    // closed swallows the rest of the text.
    if (s.substr(i, 4) == "<!--") {
      const std::size_t end = s.find("-->", i + 4);
      i = end == std::string_view::npos ? s.size() : end + 3;
      continue;
    }
    const std::size_t end = s.find('>', i);
    // A "<" without a ">" ends the reading; what an open cell has gathered so far is still written
    // after the loop.
    if (end == std::string_view::npos) break;
    std::string_view tag = s.substr(i + 1, end - i - 1);
    i = end + 1;
    const bool closing = !tag.empty() && tag[0] == '/';
    if (closing) tag.remove_prefix(1);
    // The name is the leading letters and digits, so "br/" and "td align=..." give "br" and "td";
    // attributes are not read.
    std::size_t n = 0;
    while (n < tag.size() && std::isalnum(static_cast<unsigned char>(tag[n]))) ++n;
    const AnsiString name = LowerCase(AnsiString(tag.substr(0, n)));
    if (name == "table" && !closing) {
      if (ABook.GetWorksheetCount() >= MaxWorksheets)
        ReadFail("The file has more than " + std::to_string(MaxWorksheets) + " tables");
      sheet = ABook.AddWorksheet("Sheet" + std::to_string(ABook.GetWorksheetCount() + 1));
      row = 0;
      col = 0;
      rowOpen = false;
    } else if (name == "caption") {
      inCaption = !closing;
      // The caption becomes the worksheet's name when it has text and no worksheet has that name
      // yet; otherwise "Sheet1" and the like stay.
      if (closing && sheet && !TrimSpaces(caption).empty() && !ABook.GetWorksheetByName(TrimSpaces(HtmlDecode(caption))))
        sheet->SetName(TrimSpaces(HtmlDecode(caption)));
      caption.clear();
    } else if (name == "tr") {
      finishCell();
      if (!closing) {
        // The row advances once, whether or not rows are closed. In "<tr><td>a<tr><td>b" the
        // second tag finds row 0 still open and moves to row 1. With "</tr>" between them the end
        // tag has already advanced and cleared rowOpen, so the next "<tr>" adds nothing.
        if (rowOpen) ++row;
        rowOpen = true;
        col = 0;
      } else if (rowOpen) {
        ++row;
        rowOpen = false;
      }
    } else if (name == "td" || name == "th") {
      finishCell();
      if (!closing) {
        inCell = true;
        text.clear();
      }
    } else if (name == "br" && inCell) {
      text += '\n';
    } else if (name == "table" && closing) {
      // The last cell is written while sheet is still set. After that, cells outside a table have
      // nowhere to go and are dropped until the next table starts.
      finishCell();
      sheet = nullptr;
    }
  }
  // The text may end inside a cell.
  finishCell();
  if (ABook.GetWorksheetCount() == 0) ReadFail("The HTML text holds no table");
}

// --- Wiki tables --------------------------------------------------------------------------------------

AnsiString WriteWikiPipes(const TsWorkbook& ABook) {
  const TsWorksheet* sheet = FirstSheet(ABook);
  AnsiString out;
  ForEachRow(ABook, *sheet, [&](const std::vector<AnsiString>& ATexts) {
    // The row opens with a bar, and each cell closes with one. A bar inside a text is written as
    // "&#124;", as a bare one would read back as two cells; ReadWikiPipes decodes it after
    // splitting the line.
    out += "|";
    for (const AnsiString& t : ATexts)
      out += ' ' + StringReplace(Utf8Replaced(t), "|", "&#124;", rfReplaceAll) + " |";
    out += "\n";
  });
  return out;
}

AnsiString WriteWikiMedia(const TsWorkbook& ABook) {
  const TsWorksheet* sheet = FirstSheet(ABook);
  AnsiString out = "{| border=\"1\" cellpadding=\"2\" class=\"wikitable sortable\"\n";
  bool first = true;
  ForEachRow(ABook, *sheet, [&](const std::vector<AnsiString>& ATexts) {
    // The row mark stands between rows, not before the first one, which follows the table's
    // opening line directly.
    if (!first) out += "|-\n";
    first = false;
    out += "|";
    for (std::size_t i = 0; i < ATexts.size(); ++i)
      out += (i ? " || " : " ") + StringReplace(Utf8Replaced(ATexts[i]), "|", "&#124;", rfReplaceAll);
    out += "\n";
  });
  return out + "|}\n";
}

namespace {

// The cells of a row line: ASeparator between cells ("||", or "|" for the
// pipes format), the line's leading marker already taken off.
std::vector<AnsiString> SplitCells(std::string_view ALine, std::string_view ASeparator) {
  std::vector<AnsiString> cells;
  std::size_t at = 0;
  // There is one more cell than there are separators, and the pieces are trimmed. An empty line
  // gives one empty cell, and "a|" gives "a" and an empty one, because at may equal the line's
  // length. ReadWikiPipes takes the closing separator off first for that reason.
  while (at <= ALine.size()) {
    const std::size_t next = ALine.find(ASeparator, at);
    const std::string_view piece = ALine.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
    cells.push_back(TrimSpaces(AnsiString(piece)));
    if (next == std::string_view::npos) break;
    at = next + ASeparator.size();
  }
  return cells;
}

template <class F>
void ForEachLine(const AnsiString& AData, F ALine) {
  std::size_t at = 0;
  while (at < AData.size()) {
    std::size_t end = AData.find('\n', at);
    if (end == AnsiString::npos) end = AData.size();
    // The view points into AData, so a callback must copy what it keeps. Lines may end in LF or CR
    // LF, and a line break at the very end adds no empty line.
    std::string_view line(AData.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ALine(line);
    at = end + 1;
  }
}

}  // namespace

void ReadWikiPipes(TsWorkbook& ABook, const AnsiString& AData) {
  CheckTextSize(AData, "wiki table");
  ABook.Clear();
  TsWorksheet* sheet = ABook.AddWorksheet("Sheet1");
  TReadCount cells;
  LongWord row = 0;
  ForEachLine(AData, [&](std::string_view ALine) {
    while (!ALine.empty() && std::isspace(static_cast<unsigned char>(ALine.front()))) ALine.remove_prefix(1);
    while (!ALine.empty() && std::isspace(static_cast<unsigned char>(ALine.back()))) ALine.remove_suffix(1);
    // Other lines are passed over without taking up a row, so table lines with text between them
    // land on consecutive rows.
    if (ALine.empty() || ALine[0] != '|') return;
    // "|| a || b ||" (a header row) or "| a | b |".
    const bool header = ALine.substr(0, 2) == "||";
    const std::string_view sep = header ? "||" : "|";
    ALine.remove_prefix(sep.size());
    // "| a | b |" is " a | b |" after the marker and " a | b " after this, which splits into a and
    // b. Left in place, the last bar would add an empty third cell. The length test covers a line
    // that was nothing but its marker.
    if (ALine.size() >= sep.size() && ALine.substr(ALine.size() - sep.size()) == sep) ALine.remove_suffix(sep.size());
    const std::vector<AnsiString> texts = SplitCells(ALine, sep);
    for (std::size_t c = 0; c < texts.size(); ++c)
      PutText(sheet, cells, row, static_cast<LongWord>(c), HtmlDecode(texts[c]));
    // A row whose cells are empty still takes its place, so blank rows in the table stay blank
    // rows in the worksheet.
    ++row;
  });
}

void ReadWikiMedia(TsWorkbook& ABook, const AnsiString& AData) {
  CheckTextSize(AData, "wiki table");
  ABook.Clear();
  TsWorksheet* sheet = ABook.AddWorksheet("Sheet1");
  TReadCount cells;
  LongWord row = 0, col = 0;
  bool inTable = false, rowUsed = false;
  // The state lives outside the callback because a row may be spread over lines: "| a || b" on one
  // line and "| a", "| b" on two give the same cells. The column runs on until a "|-" line resets
  // it. Text outside "{|" and "|}" is passed over.
  ForEachLine(AData, [&](std::string_view ALine) {
    while (!ALine.empty() && std::isspace(static_cast<unsigned char>(ALine.front()))) ALine.remove_prefix(1);
    if (ALine.substr(0, 2) == "{|") {
      inTable = true;
      return;
    }
    if (!inTable || ALine.empty()) return;
    // The marks "|}", "|-" and "|+" must be tested before the plain "|" of a cell line, which they
    // also begin with.
    if (ALine.substr(0, 2) == "|}") {
      inTable = false;
      return;
    }
    if (ALine.substr(0, 2) == "|-") {
      // The row advances only if it has had a cell line, so a "|-" right after "{|", or two in a
      // row, leaves no blank row.
      if (rowUsed) ++row;
      rowUsed = false;
      col = 0;
      return;
    }
    if (ALine.substr(0, 2) == "|+") return;  // a caption
    if (ALine[0] != '|' && ALine[0] != '!') return;
    // A line of header cells begins with "!" and parts them with "!!"; their texts are stored like
    // those of other cells.
    const std::string_view sep = ALine[0] == '!' ? "!!" : "||";
    ALine.remove_prefix(1);
    for (AnsiString text : SplitCells(ALine, sep)) {
      // "style | text": the text after the attributes.
      const std::size_t bar = text.find('|');
      if (bar != AnsiString::npos) text = TrimSpaces(text.substr(bar + 1));
      // The column is counted even when PutText skips an empty text, so later cells keep their
      // columns.
      PutText(sheet, cells, row, col++, HtmlDecode(text));
    }
    rowUsed = true;
  });
}

// --- Excel 2003 XML -----------------------------------------------------------------------------------

namespace {

// The fill patterns (in the order of TsFillStyle), border sides (TsCellBorder)
// and line styles (TsLineStyle: style and weight) of SpreadsheetML.
constexpr const char* kXmlPatterns[] = {"None",           "Solid",          "Gray75",        "Gray50",
                                        "Gray25",         "Gray125",        "Gray0625",      "HorzStripe",
                                        "VertStripe",     "DiagStripe",     "ReverseDiagStripe", "ThinHorzStripe",
                                        "ThinVertStripe", "ThinDiagStripe", "ThinReverseDiagStripe", "ThickDiagCross",
                                        "ThinDiagCross",  "DiagCross",      "ThinHorzCross"};
// Indexed by TsCellBorder when writing, and searched by name when reading, with the index cast
// back to the border. The entries must keep the order of that type.
constexpr const char* kXmlSides[] = {"Top", "Left", "Right", "Bottom", "DiagonalRight", "DiagonalLeft"};
// A style word alone does not tell the line: "Continuous" stands here with the weights 1, 2, 3 and
// 0, each another TsLineStyle. Reading therefore has to match both the word and the weight.
constexpr std::pair<const char*, int> kXmlLines[] = {
    {"Continuous", 1}, {"Continuous", 2}, {"Dash", 1},     {"Dot", 1},        {"Continuous", 3},
    {"Double", 3},     {"Continuous", 0}, {"Dash", 2},     {"DashDot", 1},    {"DashDot", 2},
    {"DashDotDot", 1}, {"DashDotDot", 2}, {"SlantDashDot", 2}};
// The named formats of SpreadsheetML and the format texts they stand for.
constexpr std::pair<const char*, const char*> kXmlNamedFormats[] = {
    {"General", "General"},      {"General Number", "General"}, {"General Date", "dd.mm.yyyy hh:mm"},
    {"Long Date", "dd mmmm yyyy"}, {"Medium Date", "dd-mmm-yy"}, {"Short Date", "dd.mm.yyyy"},
    {"Long Time", "hh:mm:ss"},   {"Medium Time", "h:mm AM/PM"}, {"Short Time", "hh:mm"},
    {"Currency", "#,##0.00"},    {"Euro Currency", "#,##0.00 \"€\""}, {"Fixed", "0.00"},
    {"Standard", "#,##0.00"},    {"Percent", "0.00%"},          {"Scientific", "0.00E+00"},
    {"Yes/No", "\"Yes\";\"Yes\";\"No\""}, {"True/False", "\"True\";\"True\";\"False\""},
    {"On/Off", "\"On\";\"On\";\"Off\""}};

AnsiString XmlColor(TsColor AColor) { return "#" + HexRGB(AColor); }

// The Style element's children for a cell format (empty: no style).
AnsiString XmlStyleBody(const TsWorkbook& ABook, const TCell& ACell) {
  // The text also serves as the key under which WriteExcelXML shares styles, so cells of equal
  // formatting must give equal text, with elements and attributes in a fixed order. A field counts
  // only if UsedFormattingFields names it.
  const TsCellFormat& f = ACell.Format;
  const TsUsedFormattingFields& u = f.UsedFormattingFields;
  AnsiString out;
  AnsiString align;
  if (u.Contains(uffHorAlign) && f.HorAlignment != haDefault)
    align += AnsiString(" ss:Horizontal=\"") + (f.HorAlignment == haLeft ? "Left" : f.HorAlignment == haCenter ? "Center" : "Right") + "\"";
  if (u.Contains(uffVertAlign) && f.VertAlignment != vaDefault)
    align += AnsiString(" ss:Vertical=\"") + (f.VertAlignment == vaTop ? "Top" : f.VertAlignment == vaCenter ? "Center" : "Bottom") + "\"";
  if (u.Contains(uffWordWrap)) align += " ss:WrapText=\"1\"";
  if (u.Contains(uffTextRotation) && f.TextRotation != trHorizontal)
    align += f.TextRotation == rtStacked ? AnsiString(" ss:VerticalText=\"1\"")
                                         : AnsiString(" ss:Rotate=\"") + (f.TextRotation == rt90DegreeClockwiseRotation ? "-90" : "90") + "\"";
  if (!align.empty()) out += "<Alignment" + align + "/>";
  // The bits are tested too, so that a format with the field set but no side chosen writes no
  // empty Borders element.
  if (u.Contains(uffBorder) && f.Border.Bits()) {
    out += "<Borders>";
    for (Integer b = cbNorth; b <= cbDiagDown; ++b) {
      if (!f.Border.Contains(static_cast<TsCellBorder>(b))) continue;
      const TsCellBorderStyle& st = f.BorderStyles[b];
      const auto& [line, weight] = kXmlLines[st.LineStyle];
      out += AnsiString("<Border ss:Position=\"") + kXmlSides[b] + "\" ss:LineStyle=\"" + line + "\" ss:Weight=\"" +
             std::to_string(weight) + "\"" + (HasColor(st.Color) ? " ss:Color=\"" + XmlColor(st.Color) + "\"" : AnsiString()) + "/>";
    }
    out += "</Borders>";
  }
  if (u.Contains(uffFont))
    if (const TsFont* font = ABook.GetFont(f.FontIndex)) {
      out += "<Font ss:FontName=\"" + XmlEscape(font->FontName) + "\" ss:Size=\"" + NumberText(font->Size) + "\"";
      if (HasColor(font->Color)) out += " ss:Color=\"" + XmlColor(font->Color) + "\"";
      if (font->Style.Contains(fssBold)) out += " ss:Bold=\"1\"";
      if (font->Style.Contains(fssItalic)) out += " ss:Italic=\"1\"";
      if (font->Style.Contains(fssUnderline)) out += " ss:Underline=\"Single\"";
      if (font->Style.Contains(fssStrikeOut)) out += " ss:StrikeThrough=\"1\"";
      if (font->Position != fpNormal)
        out += AnsiString(" ss:VerticalAlign=\"") + (font->Position == fpSuperscript ? "Superscript" : "Subscript") + "\"";
      out += "/>";
    }
  if (u.Contains(uffBackground) && f.Background.Style != fsNoFill) {
    const TsFillPattern& fill = f.Background;
    // In the file ss:Color is the colour that covers the area. For a solid fill that is the
    // model's FgColor; for a pattern it is BgColor, and FgColor goes to ss:PatternColor.
    // StyleElement undoes the same swap.
    const TsColor back = fill.Style == fsSolidFill ? fill.FgColor : fill.BgColor;
    out += "<Interior";
    if (HasColor(back)) out += " ss:Color=\"" + XmlColor(back) + "\"";
    out += AnsiString(" ss:Pattern=\"") + kXmlPatterns[fill.Style] + "\"";
    if (fill.Style != fsSolidFill && HasColor(fill.FgColor)) out += " ss:PatternColor=\"" + XmlColor(fill.FgColor) + "\"";
    out += "/>";
  }
  AnsiString format;
  // "General" is treated as no format, so a date cell that has it falls to the branch below and
  // gets the short date and time format.
  if (u.Contains(uffNumberFormat) && !f.NumberFormatStr.empty() && f.NumberFormatStr != "General")
    format = FileNumberFormat(f.NumberFormatStr);
  else if (ACell.ContentType == cctDateTime)
    format = BuildNumberFormatString(nfShortDateTime);  // a date shows as one
  if (!format.empty()) out += "<NumberFormat ss:Format=\"" + XmlEscape(format) + "\"/>";
  return out;
}

// A cell's formula in R1C1 form ("=SUM(R[-2]C:R[-1]C)"): references are
// relative to the cell unless they were absolute ("$A$1" is "R1C1").
AnsiString FormulaToR1C1(const TCell& ACell) {
  TFormulaRewrite rules;
  rules.IsWordChar = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '$'; };
  rules.Quotes = "\"'";
  rules.WholeRanges = true;  // ("A:A" as "R1C:R1048576C")
  rules.Ref = [&ACell](const AnsiString& ARef, const AnsiString&, const AnsiString& ASheet) {
    LongWord row = 0, col = 0;
    ParseCellString(ARef, row, col);
    // A "$" at the start fixes the column; one found from the second character on fixes the row.
    // "A$1" fixes the row alone, "$A1" the column alone.
    const bool colAbs = !ARef.empty() && ARef[0] == '$';
    const bool rowAbs = ARef.find('$', 1) != AnsiString::npos;
    auto part = [](char AName, bool AAbs, LongWord AAt, LongWord AFrom) {
      if (AAbs) return AName + std::to_string(AAt + 1);
      // Signed and wide, as references up and to the left give negative distances. In cell B3, A1
      // becomes "R[-2]C[-1]" and B1, in the same column, "R[-2]C".
      const Int64 d = Int64(AAt) - Int64(AFrom);
      return d == 0 ? AnsiString(1, AName) : AName + ("[" + std::to_string(d) + "]");
    };
    return ExcelReference(part('R', rowAbs, row, ACell.Row) + part('C', colAbs, col, ACell.Col), ASheet);
  };
  // A reference over several worksheets ("Jan:Mar!R[1]C[1]"): its cells
  // alone, held in a quoted mark past the rewriting of the rest.
  std::vector<AnsiString> spans;
  const AnsiString marked = RewriteSheetSpans(ACell.FormulaValue, [&](const TSheetSpan& ASpan) {
    // The cells are rewritten here on their own and the finished reference is set aside. The mark
    // is a quoted text holding its index, so the pass over the rest does not take the R1C1 text
    // for references again.
    spans.push_back(SheetSpanInFormula(ASpan.First, ASpan.Last) + "!" + RewriteFormula(ASpan.Cells, rules));
    return "\"\x01" + std::to_string(spans.size() - 1) + "\x01\"";
  });
  AnsiString text = RewriteFormula(marked, rules);
  for (std::size_t k = 0; k < spans.size(); ++k) {
    // The closing \x01 belongs to the search, so mark 1 is not found inside mark 10.
    const AnsiString mark = "\"\x01" + std::to_string(k) + "\x01\"";
    if (const std::size_t at = text.find(mark); at != AnsiString::npos) text.replace(at, mark.size(), spans[k]);
  }
  return "=" + text;
}

// A formula of R1C1 form in A1 form (without "=") for the cell at ARow,
// ACol; a reference outside the worksheet stays as it is (a name).
AnsiString FormulaFromR1C1(std::string_view AText, LongWord ARow, LongWord ACol) {
  if (!AText.empty() && AText[0] == '=') AText.remove_prefix(1);
  AnsiString out;
  auto isWord = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '.'; };
  std::size_t i = 0;
  // One part ("R", "R5", "R[-2]"): its index, and whether it is absolute.
  auto part = [&](std::size_t& AAt, char AName, LongWord AFrom, LongWord AMax, Int64& AIndex, bool& AAbs) {
    // A part that does not fit returns false with AAt and AIndex untouched, so the caller can copy
    // the text as it is. The letter may be in either case.
    if (AAt >= AText.size() || std::toupper(static_cast<unsigned char>(AText[AAt])) != AName) return false;
    std::size_t k = AAt + 1;
    AAbs = false;
    Int64 v = 0;
    if (k < AText.size() && AText[k] == '[') {
      // (The bracket is looked for among the few characters a number
      // takes, not to the end of the text.)
      const std::size_t found = AText.substr(k, 10).find(']');
      // Ten characters are just enough for the longest distance between two rows, "[-1048575]",
      // brackets included.
      if (found == std::string_view::npos) return false;
      const std::size_t close = k + found;
      const std::string_view num = AText.substr(k + 1, close - k - 1);
      auto r = std::from_chars(num.data(), num.data() + num.size(), v);
      // The number must fill the brackets: "[]" and "[2x]" are refused.
      if (r.ec != std::errc() || r.ptr != num.data() + num.size()) return false;
      v += AFrom;
      k = close + 1;
    } else if (k < AText.size() && std::isdigit(static_cast<unsigned char>(AText[k]))) {
      // At most nine digits are taken, so the value cannot overflow. A tenth is left standing, and
      // the caller then finds a digit where a "C" or the end of the word should be.
      std::size_t e = k;
      while (e < AText.size() && std::isdigit(static_cast<unsigned char>(AText[e])) && e - k < 9) ++e;
      std::from_chars(AText.data() + k, AText.data() + e, v);
      // Written indexes count from 1, so "R0" is no row; the step below turns the number into the
      // model's index from 0.
      if (v < 1) return false;
      --v;
      AAbs = true;
      k = e;
    } else {
      // The letter alone means the cell's own row or column.
      v = AFrom;
    }
    // A relative part can point before the first row or past the last one; the reference then
    // stays in the text as written.
    if (v < 0 || v > AMax) return false;
    AIndex = v;
    AAt = k;
    return true;
  };
  while (i < AText.size()) {
    const char c = AText[i];
    if (c == '"') {
      i = CopyQuoted(AText, i, out);
      continue;
    }
    // Tried at the start of a word only, so the end of a longer name is not taken for a reference.
    if (isWord(c) && (i == 0 || !isWord(AText[i - 1]))) {
      std::size_t k = i;
      Int64 row = 0, col = 0;
      bool rowAbs = false, colAbs = false;
      // Works on the copy k, so a failed try leaves i at the start of the word. For cell B3,
      // "R[-2]C" gives row 2 - 2 = 0 and column 1, thus "B1", while "R1C1" gives "$A$1". What
      // follows must not continue the word or open a bracket: "RC2X" is a name, and "RC(" a
      // function. "RATE(" fails earlier, at the missing "C".
      if (part(k, 'R', ARow, MaxSheetRow, row, rowAbs) && part(k, 'C', ACol, MaxSheetCol, col, colAbs) &&
          (k >= AText.size() || (!isWord(AText[k]) && AText[k] != '('))) {
        out += (colAbs ? "$" : "") + GetColString(static_cast<LongWord>(col)) + (rowAbs ? "$" : "") + std::to_string(row + 1);
        i = k;
        continue;
      }
      // Copies the whole word, so the scan does not restart in the middle of it.
      std::size_t j = i;
      while (j < AText.size() && isWord(AText[j])) ++j;
      out.append(AText.substr(i, j - i));
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  return WholeRangesIn(out);
}

}  // namespace

AnsiString WriteExcelXML(const TsWorkbook& ABook) {
  FirstSheet(ABook);
  CheckXmlTexts(ABook, "an Excel 2003 XML file");
  std::map<AnsiString, AnsiString> styles;  // style body -> ID
  // The worksheets are built in a text of their own, because the styles are found while their
  // cells are written but have to stand before them in the file.
  AnsiString sheets;
  for (const TsWorksheet* sheet = ABook.GetFirstWorksheet(); sheet; sheet = ABook.GetNextWorksheet(sheet)) {
    CheckArrayFormulas(*sheet, "an Excel 2003 XML file", MaxSheetRow, MaxSheetCol);
    AnsiString& out = sheets;
    out += " <Worksheet ss:Name=\"" + XmlEscape(sheet->Name()) + "\">\n  <Table>\n";
    // The factor 5.25 turns a column width into the file's unit, so 12 is written as 63; the
    // reader divides by the same number. Change both together.
    for (const auto& [col, width] : sheet->ColWidths())
      out += "   <Column ss:Index=\"" + std::to_string(col + 1) + "\" ss:Width=\"" + NumberText(width * 5.25) + "\"/>\n";
    // The cells, and the first cells of merged ranges that hold nothing.
    std::map<QWord, const TCell*> positions;
    // The map's key holds the row in its upper 32 bits and the column in the lower ones, so going
    // through it gives rows in order and cells in order within a row. A merged range whose first
    // cell is missing gets a null entry, as its size can be written only on a Cell element.
    for (const auto& [key, cell] : sheet->Cells()) positions[key] = &cell;
    TCell blank;
    for (const TsCellRange& m : sheet->MergedRanges())
      if (!positions.count(TsWorksheet::Key(m.Row1, m.Col1))) positions[TsWorksheet::Key(m.Row1, m.Col1)] = nullptr;
    bool rowOpen = false;
    LongWord row = 0;
    for (const auto& [key, found] : positions) {
      // Takes the key apart again: C2 is 1 in the upper half and 2 in the lower. The blank cell
      // needs its position because the code below reads it from the cell, found or not.
      blank.Row = static_cast<LongWord>(key >> 32);
      blank.Col = static_cast<LongWord>(key & 0xFFFFFFFFu);
      const TCell& cell = found ? *found : blank;
      // A row element opens when the row changes. It carries its own index, from 1, so rows
      // without cells are left out.
      if (!rowOpen || cell.Row != row) {
        if (rowOpen) out += "   </Row>\n";
        row = cell.Row;
        rowOpen = true;
        out += "   <Row ss:Index=\"" + std::to_string(row + 1) + "\">\n";
      }
      out += "    <Cell ss:Index=\"" + std::to_string(cell.Col + 1) + "\"";
      LongWord r1, c1, r2, c2;
      // The size goes on the range's first cell and counts the cells beyond it: A1:C1 is written
      // as MergeAcross 2, with no MergeDown.
      if (sheet->FindMergedRange(cell.Row, cell.Col, r1, c1, r2, c2) && r1 == cell.Row && c1 == cell.Col) {
        if (c2 > c1) out += " ss:MergeAcross=\"" + std::to_string(c2 - c1) + "\"";
        if (r2 > r1) out += " ss:MergeDown=\"" + std::to_string(r2 - r1) + "\"";
      }
      if (const AnsiString body = XmlStyleBody(ABook, cell); !body.empty()) {
        // The new ID is worked out from the number of styles before anything is added, so the
        // first body gets s21 and the second s22. If the body is known already, the entry and its
        // ID stay as they are and the new text is dropped.
        auto [it, added] = styles.try_emplace(body, "s" + std::to_string(styles.size() + 21));
        out += " ss:StyleID=\"" + it->second + "\"";
      }
      if (cell.HasFormula()) out += " ss:Formula=\"" + XmlEscape(FormulaToR1C1(cell)) + "\"";
      if (cell.IsArrayFormula()) {
        // The array's range from its first cell ("RC:R[2]C", "RC" for one cell).
        auto offset = [](char AName, LongWord ADelta) {
          return ADelta == 0 ? AnsiString(1, AName) : AName + ("[" + std::to_string(ADelta) + "]");
        };
        const AnsiString last = offset('R', cell.ArrayRows - 1) + offset('C', cell.ArrayCols - 1);
        out += " ss:ArrayRange=\"RC" + (last == "RC" ? AnsiString() : ":" + last) + "\"";
      }
      out += ">";
      switch (cell.ContentType) {
        case cctNumber: out += "<Data ss:Type=\"Number\">" + NumberText(cell.NumberValue) + "</Data>"; break;
        case cctUTF8String: out += "<Data ss:Type=\"String\">" + XmlEscape(cell.UTF8StringValue) + "</Data>"; break;
        case cctBool: out += AnsiString("<Data ss:Type=\"Boolean\">") + (cell.BoolValue ? "1" : "0") + "</Data>"; break;
        case cctError: out += "<Data ss:Type=\"Error\">" + XmlEscape(ErrorValueText(cell.ErrorValue)) + "</Data>"; break;
        case cctDateTime: {
          // A time or a duration is the day of its serial in Excel's
          // calendar (0 is 1899-12-31, 1.5 is 1900-01-01 12:00).
          TDateTime shown = cell.DateTimeValue;
          const bool timeOnly = IsTimeOnlyFormat(FormatTextOf(cell.Format));
          if (shown < 0 && timeOnly) {
            // A negative duration is no day of the calendar: its count of
            // days, which the format shows.
            out += "<Data ss:Type=\"Number\">" + NumberText(shown) + "</Data>";
            break;
          }
          // A time below one day is moved one day on: 0.5 becomes 1.5, which in TDateTime, counted
          // from 1899-12-30, is 1899-12-31 at 12:00. Other dates skip this line and are written as
          // they are. The reader undoes the shift with ExcelSerialOf.
          if (shown >= 0 && timeOnly) shown = shown < 1 ? shown + 1 : DateTimeOfExcelSerial(shown);
          out += "<Data ss:Type=\"DateTime\">" + FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss.zzz", shown) + "</Data>";
          break;
        }
        default:
          // A formula without a value yet: spreadsheet programs read the
          // formula only beside a value, and calculate it.
          if (cell.HasFormula()) out += "<Data ss:Type=\"String\"></Data>";
          break;
      }
      const AnsiString comment = sheet->ReadComment(cell.Row, cell.Col);
      if (!comment.empty()) out += "<Comment><Data>" + XmlEscape(comment) + "</Data></Comment>";
      out += "</Cell>\n";
    }
    if (rowOpen) out += "   </Row>\n";
    out += "  </Table>\n";
    if (WrittenHidden(ABook, *sheet))
      out += "  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">"
             "<Visible>SheetHidden</Visible></WorksheetOptions>\n";
    out += " </Worksheet>\n";
  }
  AnsiString out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
      "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n";
  if (!styles.empty()) {
    std::vector<std::pair<AnsiString, AnsiString>> byId;
    for (const auto& [body, id] : styles) byId.emplace_back(id, body);
    // The map is ordered by style body, so the list is sorted again by the number in the ID. As
    // texts, "s100" would come before "s21".
    std::sort(byId.begin(), byId.end(), [](const auto& A, const auto& B) {
      return std::stoi(A.first.substr(1)) < std::stoi(B.first.substr(1));
    });
    out += " <Styles>\n";
    for (const auto& [id, body] : byId) out += "  <Style ss:ID=\"" + id + "\">" + body + "</Style>\n";
    out += " </Styles>\n";
  }
  return out + sheets + "</Workbook>\n";
}

void ReadExcelXML(TsWorkbook& ABook, const AnsiString& AData) {
  CheckTextSize(AData, "Excel XML");
  ABook.Clear();
  struct TScan : TXMLScanHandler {
    // The scanner's callbacks drive this as a state machine. The opening tag of a cell stores its
    // attributes, Data and Comment add their texts, and the closing tag writes the cell, when all
    // its parts are known. Sheet is null outside a worksheet, and the tests for it make stray
    // elements harmless.
    TsWorkbook* Book = nullptr;
    TsWorksheet* Sheet = nullptr;
    TReadCount Cells;
    // The current cell, counted from 0, though the file counts from 1. They live on between
    // elements, since rows and cells without an index follow the one before.
    LongWord Row = 0, Col = 0;
    bool RowSeen = false, InData = false, InComment = false, InVisible = false;
    AnsiString Type, Value, Comment, Formula, ArrayRange, CellStyle, Visible;
    // The styles: a cell format and its font.
    struct TStyle {
      TsCellFormat Format;
      // Without a Font element the cell's font is left alone. The values below stand in for
      // attributes that a Font element leaves out.
      bool HasFont = false;
      AnsiString FontName = "Arial";
      Single FontSize = 10;
      TsFontStyles FontStyle;
      TsColor FontColor = scBlack;
      TsFontPosition FontPosition = fpNormal;
    };
    std::map<AnsiString, TStyle> Styles;
    // The style being read, or null outside one. It points into the map, whose entries keep their
    // addresses when others are added.
    TStyle* Style = nullptr;
    static bool Flag(const char* AValue) { return AValue && (std::string_view(AValue) == "1" || SameText(AValue, "true")); }
    static TsColor Color(const char* AValue, TsColor ADefault) {
      TsColor c;
      return AValue && ColorFromHex(AValue, c) ? c : ADefault;
    }
    // Called for the elements inside an open Style. A field is marked as used only when the file
    // gives a value known here; otherwise what was copied from a parent style stays.
    void StyleElement(std::string_view n, const char** A) {
      TsCellFormat& f = Style->Format;
      if (n == "Alignment") {
        const AnsiString h = Attr(A, "Horizontal") ? Attr(A, "Horizontal") : "";
        if (h == "Left" || h == "Center" || h == "Right") {
          f.HorAlignment = h == "Left" ? haLeft : h == "Center" ? haCenter : haRight;
          f.UsedFormattingFields.Include(uffHorAlign);
        }
        const AnsiString v = Attr(A, "Vertical") ? Attr(A, "Vertical") : "";
        if (v == "Top" || v == "Center" || v == "Bottom") {
          f.VertAlignment = v == "Top" ? vaTop : v == "Center" ? vaCenter : vaBottom;
          f.UsedFormattingFields.Include(uffVertAlign);
        }
        if (Flag(Attr(A, "WrapText"))) f.UsedFormattingFields.Include(uffWordWrap);
        const char* rotate = Attr(A, "Rotate");
        if (Flag(Attr(A, "VerticalText"))) {
          f.TextRotation = rtStacked;
          f.UsedFormattingFields.Include(uffTextRotation);
        } else if (rotate && (std::string_view(rotate) == "90" || std::string_view(rotate) == "-90")) {
          f.TextRotation = rotate[0] == '-' ? rt90DegreeClockwiseRotation : rt90DegreeCounterClockwiseRotation;
          f.UsedFormattingFields.Include(uffTextRotation);
        }
      } else if (n == "Border") {
        const char* position = Attr(A, "Position");
        const char* line = Attr(A, "LineStyle");
        if (!position || (line && std::string_view(line) == "None")) return;
        for (Integer b = cbNorth; b <= cbDiagDown; ++b) {
          if (std::string_view(position) != kXmlSides[b]) continue;
          const char* weight = Attr(A, "Weight");
          const int w = weight ? std::atoi(weight) : 1;
          // A pair missing from the table, such as "Dash" with weight 3, becomes a thin line, so
          // the border itself is kept. A missing style counts as "Continuous" and a missing weight
          // as 1.
          TsLineStyle style = lsThin;
          for (Integer l = 0; l < static_cast<Integer>(std::size(kXmlLines)); ++l)
            if (std::string_view(line ? line : "Continuous") == kXmlLines[l].first && w == kXmlLines[l].second) style = static_cast<TsLineStyle>(l);
          f.Border.Include(static_cast<TsCellBorder>(b));
          f.BorderStyles[b].LineStyle = style;
          f.BorderStyles[b].Color = Color(Attr(A, "Color"), scBlack);
          f.UsedFormattingFields.Include(uffBorder);
        }
      } else if (n == "Font") {
        Style->HasFont = true;
        if (const char* name = Attr(A, "FontName")) Style->FontName = name;
        Double size = 0;
        // A size that is no number, or not between 0 and 1000, leaves the default or the parent's
        // size.
        if (const char* sz = Attr(A, "Size"); sz && ParseNumber(sz, size) && size > 0 && size < 1000) Style->FontSize = static_cast<Single>(size);
        Style->FontColor = Color(Attr(A, "Color"), scBlack);
        if (Flag(Attr(A, "Bold"))) Style->FontStyle.Include(fssBold);
        if (Flag(Attr(A, "Italic"))) Style->FontStyle.Include(fssItalic);
        if (Flag(Attr(A, "StrikeThrough"))) Style->FontStyle.Include(fssStrikeOut);
        if (const char* u = Attr(A, "Underline"); u && std::string_view(u) != "None") Style->FontStyle.Include(fssUnderline);
        if (const char* v = Attr(A, "VerticalAlign"))
          Style->FontPosition = std::string_view(v) == "Superscript" ? fpSuperscript : std::string_view(v) == "Subscript" ? fpSubscript : fpNormal;
      } else if (n == "Interior") {
        const char* pattern = Attr(A, "Pattern");
        TsFillStyle style = fsNoFill;
        for (Integer p = 0; p < static_cast<Integer>(std::size(kXmlPatterns)); ++p)
          if (pattern && std::string_view(pattern) == kXmlPatterns[p]) style = static_cast<TsFillStyle>(p);
        const TsColor color = Color(Attr(A, "Color"), scTransparent);
        // A colour without a pattern is read as a solid fill. An unknown pattern name leaves the
        // style at fsNoFill, and the element is ignored.
        if (!pattern && HasColor(color)) style = fsSolidFill;
        if (style == fsNoFill) return;
        f.Background.Style = style;
        if (style == fsSolidFill) {
          f.Background.FgColor = color;
        } else {
          f.Background.BgColor = color;
          f.Background.FgColor = Color(Attr(A, "PatternColor"), scBlack);
        }
        f.UsedFormattingFields.Include(uffBackground);
      } else if (n == "NumberFormat") {
        const char* format = Attr(A, "Format");
        if (!format || !*format) return;
        AnsiString text = format;
        // Names such as "Short Date" are replaced by their format text first, so that the test for
        // "General" also catches "General Number".
        for (const auto& [name, code] : kXmlNamedFormats)
          if (text == name) text = code;
        if (text == "General") return;
        f.NumberFormatStr = text;
        f.NumberFormat = NumberFormatOf(text);
        f.UsedFormattingFields.Include(uffNumberFormat);
      }
    }
    static std::string_view Local(std::string_view AName) {
      // Cuts the namespace prefix, so "ss:Cell" and "Cell" are the same element.
      const std::size_t colon = AName.rfind(':');
      return colon == std::string_view::npos ? AName : AName.substr(colon + 1);
    }
    static const char* Attr(const char** A, const char* AName) {
      // The prefixed name is tried first, then the bare one; null if neither is there.
      const char* v = XMLAttr(A, AnsiString("ss:") + AName);
      return v ? v : XMLAttr(A, AName);
    }
    static LongWord Index(const char* AText, LongWord AMax, const char* AWhat) {
      // Returns the number as written, counted from 1, which leaves 0 free to mean that the
      // attribute is missing or empty. A written "0" is refused. The test against AMax before each
      // multiplication stops long digit strings before they can overflow, and AMax itself is an
      // index from 0, hence the v - 1 at the end.
      LongWord v = 0;
      if (!AText || !*AText) return 0;
      for (const char* p = AText; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)) || v > AMax) ReadFail(AnsiString("A ") + AWhat + " index \"" + AText + "\" is no index inside the limits");
        v = v * 10 + static_cast<LongWord>(*p - '0');
      }
      if (v == 0 || v - 1 > AMax) ReadFail(AnsiString("A ") + AWhat + " index \"" + AText + "\" is no index inside the limits");
      return v;
    }
    void StartElement(std::string_view AName, const char** A) override {
      const std::string_view n = Local(AName);
      if (n == "Style") {
        const char* id = Attr(A, "ID");
        Style = id ? &Styles[id] : nullptr;
        // The parent's whole format is copied before the child elements are read, so they override
        // it. This works for a parent that stands earlier in the file; an unknown one is ignored.
        if (const char* parent = Attr(A, "Parent"); Style && parent)
          if (auto it = Styles.find(parent); it != Styles.end() && &it->second != Style) *Style = it->second;
        return;
      }
      // While a style is open its elements go no further, so the tests below see only what stands
      // outside styles.
      if (Style) {
        StyleElement(n, A);
        return;
      }
      if (n == "Worksheet") {
        if (Book->GetWorksheetCount() >= MaxWorksheets)
          ReadFail("The workbook has more than " + std::to_string(MaxWorksheets) + " worksheets");
        const char* name = Attr(A, "Name");
        AnsiString sheetName = name && *name ? name : "Sheet" + std::to_string(Book->GetWorksheetCount() + 1);
        // A name already taken gets the worksheet's number: a second "Data" that is the second
        // worksheet becomes "Data (2)".
        if (Book->GetWorksheetByName(sheetName)) sheetName += " (" + std::to_string(Book->GetWorksheetCount() + 1) + ")";
        Sheet = Book->AddWorksheet(sheetName);
        RowSeen = false;
        Row = 0;
      } else if (n == "Row" && Sheet) {
        const LongWord index = Index(Attr(A, "Index"), MaxSheetRow, "row");
        // Without an index the row follows the last one, or is the first of the worksheet. That
        // step can run past the limit, which Index does not see, so the row is tested again below.
        Row = index ? index - 1 : (RowSeen ? Row + 1 : 0);
        if (Row > MaxSheetRow) ReadFail("Row " + std::to_string(Row + 1) + " is outside the worksheet's limits");
        RowSeen = true;
        Col = 0;
      } else if (n == "Cell" && Sheet) {
        const LongWord index = Index(Attr(A, "Index"), MaxSheetCol, "column");
        if (index) Col = index - 1;
        if (Col > MaxSheetCol) ReadFail("Column " + std::to_string(Col + 1) + " is outside the worksheet's limits");
        const LongWord across = Index(Attr(A, "MergeAcross"), MaxSheetCol, "merge") ;
        const LongWord down = Index(Attr(A, "MergeDown"), MaxSheetRow, "merge");
        // A merge reaching outside the worksheet is dropped, while the cell itself is still read.
        if ((across || down) && Col + across <= MaxSheetCol && Row + down <= MaxSheetRow)
          Sheet->MergeCells(Row, Col, Row + down, Col + across);
        // Cleared for each cell, because EndElement tells from empty fields that a value, comment
        // or formula was not given.
        Type.clear();
        Value.clear();
        Comment.clear();
        const char* formula = Attr(A, "Formula");
        Formula = formula ? formula : "";
        const char* array = Attr(A, "ArrayRange");
        ArrayRange = array ? array : "";
        const char* style = Attr(A, "StyleID");
        CellStyle = style ? style : "";
      } else if (n == "Data" && Sheet) {
        // A comment has a Data element of its own; it must not change the type of the cell around
        // it.
        if (InComment) return;
        InData = true;
        const char* type = Attr(A, "Type");
        Type = type ? type : "String";
      } else if (n == "Comment") {
        InComment = true;
      } else if (n == "Visible" && Sheet) {
        // The worksheet's options: SheetHidden, SheetVeryHidden or SheetVisible.
        InVisible = true;
        Visible.clear();
      } else if (n == "Column" && Sheet) {
        const LongWord index = Index(Attr(A, "Index"), MaxSheetCol, "column");
        const char* width = Attr(A, "Width");
        Double w = 0;
        // A column without an index is passed over, as no running column number is kept for these
        // elements.
        if (index && width && ParseNumber(width, w) && w >= 0 && w < 10000)
          Sheet->WriteColWidth(index - 1, static_cast<Single>(w / 5.25));
      }
    }
    void EndElement(std::string_view AName) override {
      const std::string_view n = Local(AName);
      if (n == "Style") Style = nullptr;
      if (n == "Data") InData = false;
      if (n == "Comment") InComment = false;
      if (n == "Cell" && Sheet) {
        auto style = CellStyle.empty() ? Styles.end() : Styles.find(CellStyle);
        // The writer puts an empty String beside a formula that has no value. Dropping the type
        // keeps it from being stored as an empty text, so the cell is marked cctFormula further
        // down.
        if (!Formula.empty() && Type == "String" && Value.empty()) Type.clear();  // no value yet
        // A cell without a value still comes into being if it has a formula or a known style, so
        // it counts against the limits. Cells with a value are counted in the next branch, so none
        // counts twice.
        if (Type.empty() && (!Formula.empty() || style != Styles.end())) CountCell(Cells);
        if (!Type.empty()) {
          CountCell(Cells);
          Double v = 0;
          // A Number that cannot be parsed fails this test and falls through to the last branch,
          // which keeps it as text. A DateTime that cannot be read is kept as text as well.
          if (Type == "Number" && ParseNumber(Value, v)) {
            Sheet->WriteNumber(Row, Col, v);
          } else if (Type == "Boolean") {
            Sheet->WriteBoolValue(Row, Col, Value == "1" || SameText(Value, "true"));
          } else if (Type == "Error") {
            Sheet->WriteErrorValue(Row, Col, ErrorValueFromText(Value));
          } else if (Type == "DateTime") {
            TDateTime d = 0;
            if (Value.size() >= 10 && TryISO(Value, d))
              Sheet->WriteDateTime(Row, Col, d);
            else
              Sheet->WriteUTF8Text(Row, Col, Value);
          } else {
            Sheet->WriteUTF8Text(Row, Col, Value);
          }
        }
        if (style != Styles.end()) {
          TCell* cell = Sheet->GetCell(Row, Col);
          // Replaces the cell's whole format, so the font index has to be set after it. The shared
          // style holds the font's properties, not an index.
          cell->Format = style->second.Format;
          if (style->second.HasFont) {
            const TStyle& st = style->second;
            // An equal font is looked for first, so cells sharing a style do not add a font each.
            Integer font = Book->FindFont(st.FontName, st.FontSize, st.FontStyle, st.FontColor, st.FontPosition);
            if (font < 0) font = Book->AddFont(st.FontName, st.FontSize, st.FontStyle, st.FontColor, st.FontPosition);
            cell->Format.FontIndex = font;
            cell->Format.UsedFormattingFields.Include(uffFont);
          }
          // A number under a date format is a date's serial; the day of a
          // time or duration is its serial in Excel's calendar.
          const std::string_view format = FormatTextOf(cell->Format);
          if (cell->ContentType == cctNumber && IsDateTimeFormat(format) && !SerialIsNoDay(cell->NumberValue, format)) {
            const Double v = cell->NumberValue;
            cell->ContentType = cctDateTime;
            cell->DateTimeValue = DateTimeOfFileSerial(v, format);
          } else if (cell->ContentType == cctDateTime && IsTimeOnlyFormat(format)) {
            // Undoes the writer's shift: 1899-12-31T12:00 was read as 1.5 and becomes the time 0.5
            // again.
            cell->DateTimeValue = ExcelSerialOf(cell->DateTimeValue);
          }
        }
        if (!Formula.empty()) {
          TCell* cell = Sheet->GetCell(Row, Col);
          // Relative references are resolved against this cell. The value written above stays
          // beside the formula as its result.
          cell->FormulaValue = FormulaFromR1C1(Formula, Row, Col);
          if (cell->ContentType == cctEmpty) cell->ContentType = cctFormula;  // (no value yet)
          if (!ArrayRange.empty()) {
            // An array formula's range, in R1C1 form from the cell.
            const AnsiString range = FormulaFromR1C1(ArrayRange, Row, Col);
            LongWord r1, c1, r2, c2;
            // The range has to start at the cell that holds the formula. In B3, "RC:R[2]C" becomes
            // B3:B5, which gives 4 - 2 + 1 = 3 rows and 1 column.
            if (!ParseCellRangeString(range, r1, c1, r2, c2) || r1 != Row || c1 != Col || r2 < r1 || c2 < c1)
              ReadFail("\"" + ArrayRange + "\" is no array formula's range of the cell " +
                       TsWorksheet::CellPosToText(Row, Col));
            cell->ArrayRows = r2 - r1 + 1;
            cell->ArrayCols = c2 - c1 + 1;
          }
        }
        if (!Comment.empty()) Sheet->WriteComment(Row, Col, Comment);
        // A following cell without an index takes the next column.
        ++Col;
      }
      if (n == "Visible" && InVisible) {
        InVisible = false;
        if (Sheet && (Visible == "SheetHidden" || Visible == "SheetVeryHidden")) Sheet->IncludeOption(soHidden);
      }
      if (n == "Worksheet") Sheet = nullptr;
    }
    void Text(std::string_view AText) override {
      // Texts are appended, so one that arrives in pieces is joined. Visible stops growing once it
      // holds 64 characters, as the words it is compared with are short. Text outside these
      // elements, such as indentation, is dropped.
      if (InVisible) {
        if (Visible.size() < 64) Visible.append(AText);
      } else if (InComment && Sheet) Comment.append(AText);
      else if (InData) Value.append(AText);
    }
    static bool TryISO(const AnsiString& AText, TDateTime& AValue) {
      int y = 0, mo = 0, d = 0, h = 0, mi = 0;
      double s = 0;
      // Three numbers are enough, so a date without a time is read as midnight; seconds may have a
      // fraction.
      if (std::sscanf(AText.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf", &y, &mo, &d, &h, &mi, &s) < 3) return false;
      if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
          s >= 60)
        return false;
      TDateTime date = 0;
      // The test above lets day 31 pass in any month; a date that does not exist, such as 30
      // February, is refused here.
      if (!TryEncodeDate(static_cast<Word>(y), static_cast<Word>(mo), static_cast<Word>(d), date)) return false;
      // Before 1899-12-30 a date-time counts its day back and its time forward.
      const Double time = (h * 3600.0 + mi * 60.0 + s) / 86400.0;
      // For example, 1899-12-29 is day -1, and 06:00 is 0.25 of a day, so the value is -1.25, not
      // -0.75.
      AValue = date < 0 ? date - time : date + time;
      return true;
    }
  } scan;
  scan.Book = &ABook;
  ScanXMLText(AData, scan, "Excel XML");
  // Well-formed XML of another kind also ends here, since its elements match nothing above.
  if (ABook.GetWorksheetCount() == 0) ReadFail("The Excel XML text holds no worksheet");
}

}  // namespace fpsheet_io
