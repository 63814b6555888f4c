// The text formats of the spreadsheet model beside CSV: Excel 2003 XML
// (SpreadsheetML: every worksheet, values with their types, column widths,
// merges), HTML tables (every worksheet a table of the cells' shown texts)
// and the two wiki tables (the first worksheet; "|| a || b ||" header rows
// and "| a | b |" rows, and MediaWiki's "{| ... |}" tables).  Read texts
// become the values they read as; limits are those of the other formats.
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/xml/xmlscan.h"

namespace fpsheet_io {

namespace {

constexpr Int64 kMaxTextBytes = Int64(100) << 20;

void CheckTextSize(const AnsiString& AData, const char* AWhat) {
  if (static_cast<Int64>(AData.size()) > kMaxTextBytes)
    ReadFail(AnsiString("The ") + AWhat + " text is bigger than the limit of " + std::to_string(kMaxTextBytes >> 20) +
             " MiB");
}

const TsWorksheet* FirstSheet(const TsWorkbook& ABook) {
  const TsWorksheet* sheet = ABook.GetFirstWorksheet();
  if (!sheet) RaiseNew<EFPSpreadsheet>("The workbook has no worksheet to write");
  return sheet;
}

// Each row of the worksheet, from the first, as its cells' shown texts
// (empty cells empty).
template <class F>
void ForEachRow(const TsWorkbook& ABook, const TsWorksheet& ASheet, F ARow) {
  if (ASheet.Cells().empty()) return;
  const LongWord lastRow = ASheet.GetLastRowIndex(), lastCol = ASheet.GetLastColIndex();
  auto it = ASheet.Cells().begin();
  for (LongWord r = 0; r <= lastRow; ++r) {
    std::vector<AnsiString> texts(lastCol + 1);
    for (; it != ASheet.Cells().end() && it->second.Row == r; ++it)
      texts[it->second.Col] = TsWorksheet::ReadAsUTF8Text(it->second, &ABook);
    ARow(texts);
  }
}

// A text put into the cell as the value it reads as, counted against the limits.
void PutText(TsWorksheet* ASheet, Int64& ACount, LongWord ARow, LongWord ACol, const AnsiString& AText) {
  if (AText.empty()) return;
  if (ARow > MaxSheetRow || ACol > MaxSheetCol)
    ReadFail("Cell " + std::to_string(ARow + 1) + ":" + std::to_string(ACol + 1) + " is outside the worksheet's limits");
  CountCell(ACount);
  ASheet->WriteCellValueAsString(ARow, ACol, AText);
}

// --- HTML -----------------------------------------------------------------------------------------

AnsiString HtmlDecode(std::string_view AText) {
  AnsiString out;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '&') {
      out += AText[i];
      continue;
    }
    const std::size_t semi = AText.find(';', i);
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
        if (d < 0 || code > 0x10FFFF) {
          code = 0xFFFD;
          break;
        }
        code = code * (hex ? 16 : 10) + static_cast<LongWord>(d);
      }
      if (code == 0 || code > 0x10FFFF) code = 0xFFFD;
    }
    if (code == 0) {
      out += '&';
      continue;
    }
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
    i = semi;
  }
  return out;
}

AnsiString TrimSpaces(const AnsiString& AText) {
  std::size_t a = 0, b = AText.size();
  while (a < b && std::isspace(static_cast<unsigned char>(AText[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(AText[b - 1]))) --b;
  return AText.substr(a, b - a);
}

}  // namespace

AnsiString WriteHTML(const TsWorkbook& ABook) {
  FirstSheet(ABook);
  AnsiString out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n";
  for (const TsWorksheet* sheet = ABook.GetFirstWorksheet(); sheet; sheet = ABook.GetNextWorksheet(sheet)) {
    out += "<table border=\"1\">\n<caption>" + XmlEscape(sheet->Name()) + "</caption>\n";
    ForEachRow(ABook, *sheet, [&](const std::vector<AnsiString>& ATexts) {
      out += "<tr>";
      for (const AnsiString& t : ATexts) out += "<td>" + XmlEscape(t) + "</td>";
      out += "</tr>\n";
    });
    out += "</table>\n";
  }
  return out + "</body>\n</html>\n";
}

void ReadHTML(TsWorkbook& ABook, const AnsiString& AData) {
  CheckTextSize(AData, "HTML");
  ABook.Clear();
  TsWorksheet* sheet = nullptr;
  Int64 cells = 0;
  LongWord row = 0, col = 0;
  bool inCell = false, inCaption = false, rowOpen = false;
  AnsiString text, caption;
  const std::string_view s(AData);
  auto finishCell = [&] {
    if (!inCell) return;
    inCell = false;
    if (sheet) PutText(sheet, cells, row, col, TrimSpaces(HtmlDecode(text)));
    ++col;
  };
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '<') {
      const std::size_t next = s.find('<', i);
      const std::size_t stop = next == std::string_view::npos ? s.size() : next;
      if (inCell) text.append(s.substr(i, stop - i));
      if (inCaption) caption.append(s.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (s.substr(i, 4) == "<!--") {
      const std::size_t end = s.find("-->", i + 4);
      i = end == std::string_view::npos ? s.size() : end + 3;
      continue;
    }
    const std::size_t end = s.find('>', i);
    if (end == std::string_view::npos) break;
    std::string_view tag = s.substr(i + 1, end - i - 1);
    i = end + 1;
    const bool closing = !tag.empty() && tag[0] == '/';
    if (closing) tag.remove_prefix(1);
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
      if (closing && sheet && !TrimSpaces(caption).empty() && !ABook.GetWorksheetByName(TrimSpaces(HtmlDecode(caption))))
        sheet->SetName(TrimSpaces(HtmlDecode(caption)));
      caption.clear();
    } else if (name == "tr") {
      finishCell();
      if (!closing) {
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
      finishCell();
      sheet = nullptr;
    }
  }
  finishCell();
  if (ABook.GetWorksheetCount() == 0) ReadFail("The HTML text holds no table");
}

// --- Wiki tables --------------------------------------------------------------------------------------

AnsiString WriteWikiPipes(const TsWorkbook& ABook) {
  const TsWorksheet* sheet = FirstSheet(ABook);
  AnsiString out;
  ForEachRow(ABook, *sheet, [&](const std::vector<AnsiString>& ATexts) {
    out += "|";
    for (const AnsiString& t : ATexts) out += " " + StringReplace(t, "|", "&#124;", rfReplaceAll) + " |";
    out += "\n";
  });
  return out;
}

AnsiString WriteWikiMedia(const TsWorkbook& ABook) {
  const TsWorksheet* sheet = FirstSheet(ABook);
  AnsiString out = "{| border=\"1\" cellpadding=\"2\" class=\"wikitable sortable\"\n";
  bool first = true;
  ForEachRow(ABook, *sheet, [&](const std::vector<AnsiString>& ATexts) {
    if (!first) out += "|-\n";
    first = false;
    out += "|";
    for (std::size_t i = 0; i < ATexts.size(); ++i)
      out += (i ? " || " : " ") + StringReplace(ATexts[i], "|", "&#124;", rfReplaceAll);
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
  Int64 cells = 0;
  LongWord row = 0;
  ForEachLine(AData, [&](std::string_view ALine) {
    while (!ALine.empty() && std::isspace(static_cast<unsigned char>(ALine.front()))) ALine.remove_prefix(1);
    while (!ALine.empty() && std::isspace(static_cast<unsigned char>(ALine.back()))) ALine.remove_suffix(1);
    if (ALine.empty() || ALine[0] != '|') return;
    // "|| a || b ||" (a header row) or "| a | b |".
    const bool header = ALine.substr(0, 2) == "||";
    const std::string_view sep = header ? "||" : "|";
    ALine.remove_prefix(sep.size());
    if (ALine.size() >= sep.size() && ALine.substr(ALine.size() - sep.size()) == sep) ALine.remove_suffix(sep.size());
    const std::vector<AnsiString> texts = SplitCells(ALine, sep);
    for (std::size_t c = 0; c < texts.size(); ++c)
      PutText(sheet, cells, row, static_cast<LongWord>(c), HtmlDecode(texts[c]));
    ++row;
  });
}

void ReadWikiMedia(TsWorkbook& ABook, const AnsiString& AData) {
  CheckTextSize(AData, "wiki table");
  ABook.Clear();
  TsWorksheet* sheet = ABook.AddWorksheet("Sheet1");
  Int64 cells = 0;
  LongWord row = 0, col = 0;
  bool inTable = false, rowUsed = false;
  ForEachLine(AData, [&](std::string_view ALine) {
    while (!ALine.empty() && std::isspace(static_cast<unsigned char>(ALine.front()))) ALine.remove_prefix(1);
    if (ALine.substr(0, 2) == "{|") {
      inTable = true;
      return;
    }
    if (!inTable || ALine.empty()) return;
    if (ALine.substr(0, 2) == "|}") {
      inTable = false;
      return;
    }
    if (ALine.substr(0, 2) == "|-") {
      if (rowUsed) ++row;
      rowUsed = false;
      col = 0;
      return;
    }
    if (ALine.substr(0, 2) == "|+") return;  // a caption
    if (ALine[0] != '|' && ALine[0] != '!') return;
    const std::string_view sep = ALine[0] == '!' ? "!!" : "||";
    ALine.remove_prefix(1);
    for (AnsiString text : SplitCells(ALine, sep)) {
      // "style | text": the text after the attributes.
      const std::size_t bar = text.find('|');
      if (bar != AnsiString::npos) text = TrimSpaces(text.substr(bar + 1));
      PutText(sheet, cells, row, col++, HtmlDecode(text));
    }
    rowUsed = true;
  });
}

// --- Excel 2003 XML -----------------------------------------------------------------------------------

AnsiString WriteExcelXML(const TsWorkbook& ABook) {
  FirstSheet(ABook);
  AnsiString out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
      "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n";
  for (const TsWorksheet* sheet = ABook.GetFirstWorksheet(); sheet; sheet = ABook.GetNextWorksheet(sheet)) {
    out += " <Worksheet ss:Name=\"" + XmlEscape(sheet->Name()) + "\">\n  <Table>\n";
    for (const auto& [col, width] : sheet->ColWidths())
      out += "   <Column ss:Index=\"" + std::to_string(col + 1) + "\" ss:Width=\"" + NumberText(width * 5.25) + "\"/>\n";
    // The cells, and the first cells of merged ranges that hold nothing.
    std::map<QWord, const TCell*> positions;
    for (const auto& [key, cell] : sheet->Cells()) positions[key] = &cell;
    TCell blank;
    for (const TsCellRange& m : sheet->MergedRanges())
      if (!positions.count(TsWorksheet::Key(m.Row1, m.Col1))) positions[TsWorksheet::Key(m.Row1, m.Col1)] = nullptr;
    bool rowOpen = false;
    LongWord row = 0;
    for (const auto& [key, found] : positions) {
      blank.Row = static_cast<LongWord>(key >> 32);
      blank.Col = static_cast<LongWord>(key & 0xFFFFFFFFu);
      const TCell& cell = found ? *found : blank;
      if (!rowOpen || cell.Row != row) {
        if (rowOpen) out += "   </Row>\n";
        row = cell.Row;
        rowOpen = true;
        out += "   <Row ss:Index=\"" + std::to_string(row + 1) + "\">\n";
      }
      out += "    <Cell ss:Index=\"" + std::to_string(cell.Col + 1) + "\"";
      LongWord r1, c1, r2, c2;
      if (sheet->FindMergedRange(cell.Row, cell.Col, r1, c1, r2, c2) && r1 == cell.Row && c1 == cell.Col) {
        if (c2 > c1) out += " ss:MergeAcross=\"" + std::to_string(c2 - c1) + "\"";
        if (r2 > r1) out += " ss:MergeDown=\"" + std::to_string(r2 - r1) + "\"";
      }
      out += ">";
      switch (cell.ContentType) {
        case cctNumber: out += "<Data ss:Type=\"Number\">" + NumberText(cell.NumberValue) + "</Data>"; break;
        case cctUTF8String: out += "<Data ss:Type=\"String\">" + XmlEscape(cell.UTF8StringValue) + "</Data>"; break;
        case cctBool: out += AnsiString("<Data ss:Type=\"Boolean\">") + (cell.BoolValue ? "1" : "0") + "</Data>"; break;
        case cctError: out += "<Data ss:Type=\"Error\">" + XmlEscape(ErrorValueText(cell.ErrorValue)) + "</Data>"; break;
        case cctDateTime:
          out += "<Data ss:Type=\"DateTime\">" + FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss.zzz", cell.DateTimeValue) +
                 "</Data>";
          break;
        default: break;
      }
      const AnsiString comment = sheet->ReadComment(cell.Row, cell.Col);
      if (!comment.empty()) out += "<Comment><Data>" + XmlEscape(comment) + "</Data></Comment>";
      out += "</Cell>\n";
    }
    if (rowOpen) out += "   </Row>\n";
    out += "  </Table>\n </Worksheet>\n";
  }
  return out + "</Workbook>\n";
}

void ReadExcelXML(TsWorkbook& ABook, const AnsiString& AData) {
  CheckTextSize(AData, "Excel XML");
  ABook.Clear();
  struct TScan : TXMLScanHandler {
    TsWorkbook* Book = nullptr;
    TsWorksheet* Sheet = nullptr;
    Int64 Cells = 0;
    LongWord Row = 0, Col = 0;
    bool RowSeen = false, InData = false, InComment = false;
    AnsiString Type, Value, Comment;
    static std::string_view Local(std::string_view AName) {
      const std::size_t colon = AName.rfind(':');
      return colon == std::string_view::npos ? AName : AName.substr(colon + 1);
    }
    static const char* Attr(const char** A, const char* AName) {
      const char* v = XMLAttr(A, AnsiString("ss:") + AName);
      return v ? v : XMLAttr(A, AName);
    }
    static LongWord Index(const char* AText, LongWord AMax, const char* AWhat) {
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
      if (n == "Worksheet") {
        if (Book->GetWorksheetCount() >= MaxWorksheets)
          ReadFail("The workbook has more than " + std::to_string(MaxWorksheets) + " worksheets");
        const char* name = Attr(A, "Name");
        AnsiString sheetName = name && *name ? name : "Sheet" + std::to_string(Book->GetWorksheetCount() + 1);
        if (Book->GetWorksheetByName(sheetName)) sheetName += " (" + std::to_string(Book->GetWorksheetCount() + 1) + ")";
        Sheet = Book->AddWorksheet(sheetName);
        RowSeen = false;
        Row = 0;
      } else if (n == "Row" && Sheet) {
        const LongWord index = Index(Attr(A, "Index"), MaxSheetRow, "row");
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
        if ((across || down) && Col + across <= MaxSheetCol && Row + down <= MaxSheetRow)
          Sheet->MergeCells(Row, Col, Row + down, Col + across);
        Type.clear();
        Value.clear();
        Comment.clear();
      } else if (n == "Data" && Sheet) {
        if (InComment) return;
        InData = true;
        const char* type = Attr(A, "Type");
        Type = type ? type : "String";
      } else if (n == "Comment") {
        InComment = true;
      } else if (n == "Column" && Sheet) {
        const LongWord index = Index(Attr(A, "Index"), MaxSheetCol, "column");
        const char* width = Attr(A, "Width");
        Double w = 0;
        if (index && width && ParseNumber(width, w) && w >= 0 && w < 10000)
          Sheet->WriteColWidth(index - 1, static_cast<Single>(w / 5.25));
      }
    }
    void EndElement(std::string_view AName) override {
      const std::string_view n = Local(AName);
      if (n == "Data") InData = false;
      if (n == "Comment") InComment = false;
      if (n == "Cell" && Sheet) {
        if (!Type.empty()) {
          CountCell(Cells);
          Double v = 0;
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
        if (!Comment.empty()) Sheet->WriteComment(Row, Col, Comment);
        ++Col;
      }
      if (n == "Worksheet") Sheet = nullptr;
    }
    void Text(std::string_view AText) override {
      if (InComment && Sheet) Comment.append(AText);
      else if (InData) Value.append(AText);
    }
    static bool TryISO(const AnsiString& AText, TDateTime& AValue) {
      int y = 0, mo = 0, d = 0, h = 0, mi = 0;
      double s = 0;
      if (std::sscanf(AText.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf", &y, &mo, &d, &h, &mi, &s) < 3) return false;
      if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
          s >= 60)
        return false;
      TDateTime date = 0;
      if (!TryEncodeDate(static_cast<Word>(y), static_cast<Word>(mo), static_cast<Word>(d), date)) return false;
      AValue = date + (h * 3600.0 + mi * 60.0 + s) / 86400.0;
      return true;
    }
  } scan;
  scan.Book = &ABook;
  ScanXMLText(AData, scan, "Excel XML");
  if (ABook.GetWorksheetCount() == 0) ReadFail("The Excel XML text holds no worksheet");
}

}  // namespace fpsheet_io
