// The export filters: the prepared pages written as a text file, an HTML
// page, a CSV table or a PDF file.  The filters are known to the engine by
// the extension of the file (frExportFilters); the components TfrTextExport,
// TfrHTMExport, TfrCSVExport and TlrCairoExport name them on a form.
//
// Text and CSV place the texts of the page on a grid: a text line belongs to
// a row by its height on the page (lines closer than a third of a row share
// it; a larger gap leaves empty rows in the text export), to a column by its
// distance from the left (one character is 8 pixels).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/graphics/graphics.h"
#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/fileutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(TfrTextExport)
VP_IMPLEMENT_CLASS(TfrHTMExport)
VP_IMPLEMENT_CLASS(TfrCSVExport)
VP_IMPLEMENT_CLASS(TlrCairoExport)

namespace {

constexpr double kCharPx = 8;  // one character of the text grid
constexpr double kRowPx = 20;  // one row of the text grid

// The code points of a UTF-8 text, each kept as its bytes.
std::vector<AnsiString> Glyphs(const AnsiString& AText) {
  std::vector<AnsiString> out;
  for (std::size_t i = 0; i < AText.size();) {
    const auto c = static_cast<unsigned char>(AText[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    n = std::min(n, AText.size() - i);
    out.push_back(AText.substr(i, n));
    i += n;
  }
  return out;
}

// A line broken into pieces of at most AWidth characters, at blanks where
// there are some.
std::vector<AnsiString> Wrap(const AnsiString& ALine, Integer AWidth) {
  std::vector<AnsiString> out;
  const std::vector<AnsiString> g = Glyphs(ALine);
  if (static_cast<Integer>(g.size()) <= AWidth || AWidth <= 0) {
    out.push_back(ALine);
    return out;
  }
  std::size_t at = 0;
  while (at < g.size()) {
    std::size_t end = std::min(g.size(), at + static_cast<std::size_t>(AWidth));
    if (end < g.size()) {
      std::size_t blank = end;
      while (blank > at && g[blank] != " ") --blank;
      if (blank > at) end = blank;
    }
    AnsiString piece;
    for (std::size_t i = at; i < end; ++i) piece += g[i];
    out.push_back(TrimRight(piece));
    at = end;
    while (at < g.size() && g[at] == " ") ++at;
  }
  return out;
}

// The text of a view as the exports show it; false for a view without text.
bool ViewText(const TfrView* V, vp_detail::TfrExportText& AText) {
  if (!V->ExportText(AText)) return false;
  // The files are UTF-8: bytes of another code page go as U+FFFD.
  AText.Text = Utf8Replaced(AText.Text);
  while (!AText.Text.empty() && (AText.Text.back() == '\n' || AText.Text.back() == '\r')) AText.Text.pop_back();
  return true;
}

Integer LinePx(const vp_detail::TfrExportText& AText) {
  const Integer size = std::max<Integer>(AText.FontSize, 1);
  return std::max<Integer>(1, static_cast<Integer>(std::lround(size * 96.0 / 72.0 * 1.2)));
}

// One text of a page: its place and its line.
struct TGridItem {
  double Y = 0;
  Integer Left = 0, Right = 0;  // columns: first, and one past the last
  TAlignment Alignment = taLeftJustify;
  AnsiString Text;
  Integer Row = 0;
};

// Gives each item its row (items closer than a third of a row share one;
// with AGaps a gap of several rows keeps that many) and puts them in order,
// row by row and left to right.
void AssignRows(std::vector<TGridItem>& AItems, bool AGaps) {
  std::stable_sort(AItems.begin(), AItems.end(), [](const TGridItem& a, const TGridItem& b) {
    return a.Y < b.Y || (a.Y == b.Y && a.Left < b.Left);
  });
  Integer row = -1;
  double rowY = 0;
  for (TGridItem& it : AItems) {
    if (row < 0) {
      row = 0;
      rowY = it.Y;
    } else if (it.Y - rowY >= kRowPx / 3) {
      row += AGaps ? std::max<Integer>(1, static_cast<Integer>(std::lround((it.Y - rowY) / kRowPx))) : 1;
      rowY = it.Y;
    }
    it.Row = row;
  }
  // Within a row, left to right (the tops of a row's texts differ a little).
  std::stable_sort(AItems.begin(), AItems.end(), [](const TGridItem& a, const TGridItem& b) {
    return a.Row < b.Row || (a.Row == b.Row && a.Left < b.Left);
  });
}

// The text lines of every text view of a page, in grid columns counted
// from AOrigin pixels.
std::vector<TGridItem> PageLines(const TfrPreparedPage& APage, double AOrigin) {
  std::vector<TGridItem> items;
  for (const auto& v : APage.Views) {
    vp_detail::TfrExportText text;
    if (!v->Visible || !ViewText(v.get(), text) || text.Text.empty()) continue;
    const Integer left = std::max<Integer>(0, static_cast<Integer>(std::lround((v->x - AOrigin) / kCharPx)));
    const Integer right =
        std::max<Integer>(left + 1, static_cast<Integer>(std::lround((v->x + v->dx - AOrigin) / kCharPx)));
    TStringList lines;
    lines.SetText(text.Text);
    std::vector<AnsiString> shown;
    for (Integer i = 0; i < lines.Count(); ++i) {
      const AnsiString line = TrimRight(lines.Strings(i));
      if (text.WordWrap)
        for (const AnsiString& piece : Wrap(line, right - left)) shown.push_back(piece);
      else
        shown.push_back(line);
    }
    const Integer lh = LinePx(text);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (shown[i].empty()) continue;
      TGridItem it;
      it.Y = v->y + static_cast<double>(i) * lh;
      it.Left = left;
      it.Right = right;
      it.Alignment = text.Alignment;
      it.Text = shown[i];
      items.push_back(std::move(it));
    }
  }
  return items;
}

// The left edge of the leftmost text of the pages.
double TextOrigin(TfrEMFPages* APages) {
  double origin = -1;
  for (Integer p = 0; p < APages->Count(); ++p)
    for (const auto& v : APages->Pages(p).Views) {
      vp_detail::TfrExportText text;
      if (v->Visible && ViewText(v.get(), text) && !text.Text.empty() && (origin < 0 || v->x < origin)) origin = v->x;
    }
  return std::max(origin, 0.0);
}

std::ofstream OpenOut(const AnsiString& AFileName) {
  std::ofstream out(AFileName.c_str(), std::ios::binary | std::ios::trunc);
  if (!out) RaiseNew<EFCreateError>(Format("Cannot create file \"%s\"", {AFileName}));
  return out;
}

void CloseOut(std::ofstream& AOut, const AnsiString& AFileName) {
  AOut.close();
  if (!AOut) RaiseNew<EFCreateError>(Format("Cannot write file \"%s\"", {AFileName}));
}

void CheckPages(TfrReport* AReport) {
  if (AReport->EMFPages()->Count() == 0) RaiseNew<EfrError>("The report has no prepared pages to export");
}

// --- Text ---

void ExportText(TfrReport* AReport, const AnsiString& AFileName) {
  CheckPages(AReport);
  TfrEMFPages* pages = AReport->EMFPages();
  const double origin = TextOrigin(pages);
  std::ostringstream out;
  for (Integer p = 0; p < pages->Count(); ++p) {
    if (p > 0) out << "\f\n";
    std::vector<TGridItem> items = PageLines(pages->Pages(p), origin);
    AssignRows(items, true);
    std::vector<std::vector<AnsiString>> grid;
    for (const TGridItem& it : items) {
      if (static_cast<Integer>(grid.size()) <= it.Row) grid.resize(it.Row + 1);
      std::vector<AnsiString>& row = grid[it.Row];
      const std::vector<AnsiString> g = Glyphs(it.Text);
      const Integer n = static_cast<Integer>(g.size()), width = it.Right - it.Left;
      Integer at = it.Left;
      if (it.Alignment == taRightJustify && n < width)
        at = it.Right - n;
      else if (it.Alignment == taCenter && n < width)
        at = it.Left + (width - n) / 2;
      if (static_cast<Integer>(row.size()) < at + n) row.resize(at + n, " ");
      // A form feed in a text would read as the end of a page.
      for (Integer i = 0; i < n; ++i) row[at + i] = g[i] == "\f" ? AnsiString(" ") : g[i];
    }
    for (const auto& row : grid) {
      AnsiString line;
      for (const AnsiString& g : row) line += g;
      out << TrimRight(line) << "\n";
    }
  }
  std::ofstream file = OpenOut(AFileName);
  file << out.str();
  CloseOut(file, AFileName);
}

// --- CSV ---

AnsiString CsvCell(const AnsiString& AText) {
  if (AText.find_first_of(";\"\r\n") == AnsiString::npos) return AText;
  AnsiString q = "\"";
  for (char c : AText) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

void ExportCSV(TfrReport* AReport, const AnsiString& AFileName) {
  CheckPages(AReport);
  TfrEMFPages* pages = AReport->EMFPages();
  std::ostringstream out;
  for (Integer p = 0; p < pages->Count(); ++p) {
    // One cell per text view, its lines joined by blanks.
    std::vector<TGridItem> items;
    for (const auto& v : pages->Pages(p).Views) {
      vp_detail::TfrExportText text;
      if (!v->Visible || !ViewText(v.get(), text)) continue;
      TStringList lines;
      lines.SetText(text.Text);
      AnsiString joined;
      for (Integer i = 0; i < lines.Count(); ++i) {
        const AnsiString line = Trim(lines.Strings(i));
        if (line.empty()) continue;
        if (!joined.empty()) joined += " ";
        joined += line;
      }
      if (joined.empty()) continue;
      TGridItem it;
      it.Y = v->y;
      it.Left = v->x;
      it.Text = joined;
      items.push_back(std::move(it));
    }
    AssignRows(items, false);
    for (std::size_t i = 0; i < items.size();) {
      std::size_t j = i;
      AnsiString line;
      for (; j < items.size() && items[j].Row == items[i].Row; ++j) {
        if (j > i) line += ';';
        line += CsvCell(items[j].Text);
      }
      out << line << "\r\n";
      i = j;
    }
  }
  std::ofstream file = OpenOut(AFileName);
  file << out.str();
  CloseOut(file, AFileName);
}

// --- HTML ---

void HtmlView(std::ostringstream& out, const TfrView* V) {
  vp_detail::TfrHtmlBox box;
  V->HtmlBox(box);
  out << "<div style=\"" << box.Style << "\">" << box.Inner << "</div>\n";
}

void ExportHTML(TfrReport* AReport, const AnsiString& AFileName) {
  CheckPages(AReport);
  TfrEMFPages* pages = AReport->EMFPages();
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" << vp_detail::frHtmlEscape(AReport->Title)
      << "</title>\n<style>\nbody{background:#808080;margin:0}\n"
         ".page{position:relative;background:#ffffff;margin:10px auto;overflow:hidden}\n"
         ".page div{position:absolute;overflow:hidden;box-sizing:border-box;white-space:pre-wrap;padding:1px 2px}\n"
         "</style>\n</head>\n<body>\n";
  for (Integer p = 0; p < pages->Count(); ++p) {
    TfrPreparedPage& page = pages->Pages(p);
    out << "<div class=\"page\" id=\"page" << p + 1 << "\" style=\"width:" << page.Width << "px;height:" << page.Height
        << "px\">\n";
    for (const auto& v : page.Views)
      if (v->Visible) HtmlView(out, v.get());
    out << "</div>\n";
  }
  out << "</body>\n</html>\n";
  std::ofstream file = OpenOut(AFileName);
  file << out.str();
  CloseOut(file, AFileName);
}

void ExportPDF(TfrReport* AReport, const AnsiString& AFileName) { AReport->ExportToPDF(AFileName); }

std::vector<TfrExportFilterInfo>& Filters() {
  static std::vector<TfrExportFilterInfo> filters{
      {"Text file (*.txt)", "*.txt", &ExportText},
      {"HTML file (*.htm)", "*.htm;*.html", &ExportHTML},
      {"CSV File (*.csv)", "*.csv", &ExportCSV},
      {"PDF file (*.pdf)", "*.pdf", &ExportPDF},
  };
  return filters;
}

}  // namespace

// --- HTML of the views ---

AnsiString vp_detail::frHtmlEscape(const AnsiString& AText) { return HtmlEscaped(AText); }

AnsiString vp_detail::frCssString(const AnsiString& AText) {
  AnsiString out = "'";
  for (const char ch : AText) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) continue;  // (CSS has no escape for it)
    if (c < 0x20 || c == 0x7F || std::strchr("'\"\\<>&;{}", ch)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%x ", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "'";
}

AnsiString vp_detail::frCssColor(TColor AColor) {
  const LongInt rgb = ColorToRGB(AColor, 0);
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<unsigned>(rgb & 0xFF),
                static_cast<unsigned>((rgb >> 8) & 0xFF), static_cast<unsigned>((rgb >> 16) & 0xFF));
  return buf;
}

AnsiString vp_detail::frBase64(const AnsiString& AData) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  AnsiString out;
  std::size_t i = 0;
  for (; i + 2 < AData.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(AData[i]) << 16) | (static_cast<unsigned char>(AData[i + 1]) << 8) |
                       static_cast<unsigned char>(AData[i + 2]);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  if (i < AData.size()) {
    unsigned n = static_cast<unsigned char>(AData[i]) << 16;
    if (i + 1 < AData.size()) n |= static_cast<unsigned char>(AData[i + 1]) << 8;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < AData.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

const char* vp_detail::frFrameCss(TfrFrameStyle AStyle) {
  switch (AStyle) {
    case frsDash:
    case frsDashDot:
    case frsDashDotDot:
      return "dashed";
    case frsDot:
      return "dotted";
    case frsDouble:
      return "double";
    default:
      return "solid";
  }
}

namespace {

// A CSS border's width, style and colour, after its property's name.
AnsiString BorderCss(const TfrView* V) {
  return Format(":%dpx %s %s;", {std::max<Integer>(1, std::lround(V->FrameWidth)), vp_detail::frFrameCss(V->FrameStyle),
                                 vp_detail::frCssColor(V->FrameColor)});
}

}  // namespace

void vp_detail::TfrHtmlBox::Outline(const TfrView* V) { Style += "border" + BorderCss(V); }

// The place and the fill of a view.
void vp_detail::TfrHtmlBox::Place(const TfrView* V) {
  Style = Format("left:%dpx;top:%dpx;width:%dpx;height:%dpx;", {V->x, V->y, V->dx, V->dy});
  if (V->FillColor == clNone) return;
  Style += "background:";
  Style += frCssColor(V->FillColor);
  Style += ';';
}

void vp_detail::TfrHtmlBox::Borders(const TfrView* V) {
  if (V->Frames.Bits() == 0 || V->FrameWidth <= 0) return;
  const AnsiString border = BorderCss(V);
  if (V->Frames.Contains(frbLeft)) Style += "border-left" + border;
  if (V->Frames.Contains(frbTop)) Style += "border-top" + border;
  if (V->Frames.Contains(frbRight)) Style += "border-right" + border;
  if (V->Frames.Contains(frbBottom)) Style += "border-bottom" + border;
}

// A view's box: its place, fill and frame.
void TfrView::HtmlBox(vp_detail::TfrHtmlBox& ABox) const {
  ABox.Place(this);
  ABox.Borders(this);
}

const std::vector<TfrExportFilterInfo>& frExportFilters() { return Filters(); }

const TfrExportFilterInfo* frFindExportFilter(const AnsiString& AFileName, const std::vector<TfrExportFilterInfo>& AFilters) {
  const AnsiString ext = LowerCase(ExtractFileExt(AFileName));
  if (ext.size() < 2) return nullptr;
  for (const TfrExportFilterInfo& f : AFilters) {
    TStringList masks;
    masks.SetDelimiter(';');
    masks.SetStrictDelimiter(true);
    masks.SetDelimitedText(f.Extension);
    for (Integer i = 0; i < masks.Count(); ++i)
      if (LowerCase(masks.Strings(i)) == "*" + ext) return &f;
  }
  return nullptr;
}

const TfrExportFilterInfo* frFindExportFilter(const AnsiString& AFileName) {
  return frFindExportFilter(AFileName, Filters());
}

std::vector<TfrExportFilterInfo> frSaveFilters(const TfrReport* AReport) {
  std::vector<TfrExportFilterInfo> out = Filters();
  if (!AReport || !AReport->Options.Contains(roHideDefaultFilter))
    out.push_back({"Prepared report (*.frp)", "*.frp",
                   [](TfrReport* R, const AnsiString& AFileName) { R->SavePreparedReport(AFileName); }});
  return out;
}

void TfrReport::ExportTo(const AnsiString& AFileName) {
  const TfrExportFilterInfo* f = frFindExportFilter(AFileName);
  if (!f) RaiseNew<EfrError>(Format("No export filter for \"%s\"", {AFileName}));
  f->Export(this, AFileName);
}
