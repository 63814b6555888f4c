// XLSX (Office Open XML spreadsheets): written part by part as text, read
// with the streaming XML scanner from the parts the relationships name.
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_map>

#include "platform/sheet/fpsheetio.h"
#include "platform/sheet/xlsformula.h"
#include "platform/xml/xmlscan.h"
#include "platform/zip/zipmem.h"

namespace fpsheet_io {

namespace {

// The main namespace is the default one of the workbook, worksheet, comments, shared strings and
// styles parts, and kRelNS is bound to the prefix "r", which the r:id attributes need. kPkgRelNS
// belongs to the .rels parts alone. kRelType ends in a slash because Rel appends the short type
// name to it; ReadRelations goes the other way and keeps what follows the last slash.
constexpr const char* kMainNS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPkgRelNS = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Indexed by TsLineStyle in both directions: BorderId looks the name up by the style's number, and
// ReadStyles compares names up to lsSlantDashDot and casts the position back. The order must
// therefore follow the enumeration, and a style added to one has to be added to the other.
constexpr const char* kLineStyles[] = {"thin",         "medium",           "dashed",     "dotted",  "thick",
                                       "double",       "hair",             "mediumDashed", "dashDot", "mediumDashDot",
                                       "dashDotDot",   "mediumDashDotDot", "slantDashDot"};
// Indexed by TsFillStyle, as kLineStyles is by its enumeration: FillId takes the name by number
// and ReadStyles casts the position found, up to fsThinHatchHor, back to a style. Moving an entry
// changes what is written and what is read.
constexpr const char* kPatterns[] = {"none",           "solid",          "darkGray",       "mediumGray",
                                     "lightGray",      "gray125",        "gray0625",       "darkHorizontal",
                                     "darkVertical",   "darkUp",         "darkDown",       "lightHorizontal",
                                     "lightVertical",  "lightUp",        "lightDown",      "darkTrellis",
                                     "lightTrellis",   "darkGrid",       "lightGrid"};
// The leading blank lets calls be chained straight onto an open tag. The value is escaped here, so
// callers pass plain text; escaping it before would double the entities. The name goes in as it
// stands.
AnsiString Attr(const char* AName, const AnsiString& AValue) {
  return AnsiString(" ") + AName + "=\"" + XmlEscape(AValue) + "\"";
}

// The file's colours have four bytes with the alpha first; FF makes the colour opaque. Callers
// test HasColor beforehand or put a real colour in its place.
AnsiString ARGB(TsColor AColor) { return "FF" + HexRGB(AColor); }


// --- Writing -----------------------------------------------------------------------------

struct TStyleTables {
  // An entry's position is its identity: the id is 164 plus the index, and StylesPart counts the
  // ids up again from the same 164. Entries may be appended but not removed or reordered once an
  // id has been handed out.
  std::vector<AnsiString> NumFmts;  // custom format texts, ids from 164
  // The format reserves the first two fills for "none" and "gray125", so a fill from a cell starts
  // at index 2. Index 0 is also what XfId writes for a format without a background.
  std::vector<AnsiString> Fills{"<fill><patternFill patternType=\"none\"/></fill>",
                                "<fill><patternFill patternType=\"gray125\"/></fill>"};
  // Index 0 is the border without lines, which XfId names for cells that have no border.
  std::vector<AnsiString> Borders{"<border><left/><right/><top/><bottom/><diagonal/></border>"};
  // Index 0 is the default cell format: a cell element without an "s" attribute means this one, so
  // it has to stay the first entry.
  std::vector<AnsiString> Xfs{"<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"};
  // From an element's complete XML text to its index in the list. The maps start out empty
  // although three of the lists do not; the methods put the preset entries in before the first
  // lookup.
  std::unordered_map<AnsiString, Integer> FillIndex, BorderIndex, XfIndex, NumFmtIndex;

  // Returns the index of AText in AList, appending it if it is new. The list's size before the
  // append is offered as the index: with two entries in the list a new text gets 2, and the same
  // text asked for again finds 2 in the map and leaves the list alone. AList and AIndex must
  // belong together and grow through here alone.
  static Integer Intern(std::vector<AnsiString>& AList, std::unordered_map<AnsiString, Integer>& AIndex,
                        const AnsiString& AText) {
    auto [it, added] = AIndex.try_emplace(AText, static_cast<Integer>(AList.size()));
    if (added) AList.push_back(AText);
    return it->second;
  }

  // A format that PortableFormatId knows keeps that number and needs no entry in the file. Any
  // other is interned and numbered from 164, where the ids of custom formats begin: the first one
  // is 164, the second 165.
  Integer NumFmtId(const AnsiString& AFormat) {
    if (const Integer id = PortableFormatId(AFormat); id >= 0) return id;
    return 164 + Intern(NumFmts, NumFmtIndex, AFormat);
  }

  // Builds the fill's XML text and interns that, so two fills are the same when their texts are. A
  // colour that is not set is left out, and ReadStyles takes its absence as transparent. The style
  // must lie within kPatterns, as it indexes the table unchecked.
  Integer FillId(const TsFillPattern& AFill) {
    AnsiString text = "<fill><patternFill patternType=\"" + AnsiString(kPatterns[AFill.Style]) + "\">";
    if (HasColor(AFill.FgColor)) text += "<fgColor rgb=\"" + ARGB(AFill.FgColor) + "\"/>";
    if (HasColor(AFill.BgColor)) text += "<bgColor rgb=\"" + ARGB(AFill.BgColor) + "\"/>";
    text += "</patternFill></fill>";
    if (FillIndex.empty()) {
      FillIndex[Fills[0]] = 0;
      FillIndex[Fills[1]] = 1;
    }
    return Intern(Fills, FillIndex, text);
  }

  // Gives the index of the cell's border, found by its XML text. The children are written in the
  // order the format prescribes: left, right, top, bottom, diagonal. A side not in the border set
  // becomes an empty element, and a line without a colour is written black.
  Integer BorderId(const TsCellFormat& AFormat) {
    auto side = [&](const char* ATag, TsCellBorder ABorder) {
      if (!AFormat.Border.Contains(ABorder)) return "<" + AnsiString(ATag) + "/>";
      const TsCellBorderStyle& s = AFormat.BorderStyles[ABorder];
      return "<" + AnsiString(ATag) + " style=\"" + kLineStyles[s.LineStyle] + "\"><color rgb=\"" +
             ARGB(HasColor(s.Color) ? s.Color : scBlack) + "\"/></" + ATag + ">";
    };
    // The format has one diagonal element for both directions; the flags on the border element say
    // which of them are drawn. With both set, the rising diagonal's line style and colour are
    // written for the two.
    const bool up = AFormat.Border.Contains(cbDiagUp), down = AFormat.Border.Contains(cbDiagDown);
    AnsiString text = "<border";
    if (up) text += " diagonalUp=\"1\"";
    if (down) text += " diagonalDown=\"1\"";
    text += '>' + side("left", cbWest) + side("right", cbEast) + side("top", cbNorth) + side("bottom", cbSouth);
    text += up ? side("diagonal", cbDiagUp) : down ? side("diagonal", cbDiagDown) : AnsiString("<diagonal/>");
    text += "</border>";
    if (BorderIndex.empty()) BorderIndex[Borders[0]] = 0;
    return Intern(Borders, BorderIndex, text);
  }

  // Turns a cell's format into an index for its "s" attribute, interning the number format, fill
  // and border it needs on the way. A part counts only if its bit in UsedFormattingFields is set;
  // otherwise it is written as 0, the default. The apply attributes follow from the numbers not
  // being 0.
  Integer XfId(const TsCellFormat& AFormat) {
    const TsUsedFormattingFields& u = AFormat.UsedFormattingFields;
    if (u.Bits() == 0) return 0;
    const Integer numFmt = u.Contains(uffNumberFormat) && !AFormat.NumberFormatStr.empty()
                               ? NumFmtId(AFormat.NumberFormatStr)
                               : 0;
    // The workbook's font index serves as the file's fontId unchanged, which holds because
    // StylesPart writes the workbook's fonts in index order.
    const Integer font = u.Contains(uffFont) ? AFormat.FontIndex : 0;
    const Integer fill = u.Contains(uffBackground) && AFormat.Background.Style != fsNoFill ? FillId(AFormat.Background) : 0;
    const Integer border = u.Contains(uffBorder) && AFormat.Border.Bits() ? BorderId(AFormat) : 0;
    AnsiString text = "<xf numFmtId=\"" + std::to_string(numFmt) + "\" fontId=\"" + std::to_string(font) +
                      "\" fillId=\"" + std::to_string(fill) + "\" borderId=\"" + std::to_string(border) + "\" xfId=\"0\"";
    if (numFmt) text += " applyNumberFormat=\"1\"";
    if (font) text += " applyFont=\"1\"";
    if (fill) text += " applyFill=\"1\"";
    if (border) text += " applyBorder=\"1\"";
    // Alignment has no table of its own in the file and is a child of the xf element. It is
    // gathered first, because whether it is empty decides if the element closes itself.
    AnsiString align;
    if (u.Contains(uffHorAlign) && AFormat.HorAlignment != haDefault)
      align += Attr("horizontal", AFormat.HorAlignment == haLeft ? "left" : AFormat.HorAlignment == haCenter ? "center" : "right");
    if (u.Contains(uffVertAlign) && AFormat.VertAlignment != vaDefault)
      align += Attr("vertical", AFormat.VertAlignment == vaTop ? "top" : AFormat.VertAlignment == vaCenter ? "center" : "bottom");
    if (u.Contains(uffWordWrap)) align += " wrapText=\"1\"";
    // The file's angles run from 0 to 90 counter-clockwise and from 91 to 180 clockwise, as 90
    // plus the angle. So 90 degrees clockwise is 180, and 255 stands for stacked letters.
    // ReadStyles maps the same three numbers back.
    if (u.Contains(uffTextRotation) && AFormat.TextRotation != trHorizontal)
      align += Attr("textRotation", AFormat.TextRotation == rt90DegreeClockwiseRotation          ? "180"
                                    : AFormat.TextRotation == rt90DegreeCounterClockwiseRotation ? "90"
                                                                                                 : "255");
    if (align.empty())
      text += "/>";
    else
      text += " applyAlignment=\"1\"><alignment" + align + "/></xf>";
    // A format may have bits set and still come to nothing, such as uffFont with font 0. Its text
    // then equals the preset entry, and having that one in the map gives it index 0 rather than a
    // second default.
    if (XfIndex.empty()) XfIndex[Xfs[0]] = 0;
    return Intern(Xfs, XfIndex, text);
  }
};

// The font's entry for the styles part. A font without a colour gets no color element, and
// ReadStyles makes such a font black.
AnsiString FontXml(const TsFont& AFont) {
  AnsiString s = "<font>";
  if (AFont.Style.Contains(fssBold)) s += "<b/>";
  if (AFont.Style.Contains(fssItalic)) s += "<i/>";
  if (AFont.Style.Contains(fssStrikeOut)) s += "<strike/>";
  if (AFont.Style.Contains(fssUnderline)) s += "<u/>";
  if (AFont.Position == fpSuperscript) s += "<vertAlign val=\"superscript\"/>";
  if (AFont.Position == fpSubscript) s += "<vertAlign val=\"subscript\"/>";
  s += "<sz val=\"" + NumberText(AFont.Size) + "\"/>";
  if (HasColor(AFont.Color)) s += "<color rgb=\"" + ARGB(AFont.Color) + "\"/>";
  s += "<name val=\"" + XmlEscape(AFont.FontName) + "\"/></font>";
  return s;
}

// Points per line of the default font.
Double PointsPerLine(const TsWorkbook& ABook) {
  // The workbook measures row heights in lines and the file in points, with a line taken as 1.25
  // times the default font's size: 12.5 points for size 10, which also serves when there is no
  // font or its size is not positive. The writer multiplies by this and TSheetScan divides, so
  // both must use the same rule.
  const TsFont* f = ABook.GetDefaultFont();
  return 1.25 * (f && f->Size > 0 ? f->Size : 10);
}

// Tells an address from a place in the workbook by its first colon. "mailto:x" has a colon and no
// "!", so it is external; in "Sheet1!A1:B2" the "!" comes before the colon, so it is a place. A
// target that starts with "#", or has no colon, is a place too.
bool IsExternalTarget(const AnsiString& ATarget) {
  if (!ATarget.empty() && ATarget[0] == '#') return false;
  const std::size_t colon = ATarget.find(':');
  const std::size_t bang = ATarget.find('!');
  return colon != AnsiString::npos && (bang == AnsiString::npos || colon < bang);
}

// AType is the short name, such as "worksheet". With AExternal the target is marked as lying
// outside the package, so that a reader does not look for a part of that name.
AnsiString Rel(const AnsiString& AId, const char* AType, const AnsiString& ATarget, bool AExternal = false) {
  return "<Relationship Id=\"" + AId + "\" Type=\"" + kRelType + AType + "\" Target=\"" + XmlEscape(ATarget) + "\"" +
         (AExternal ? " TargetMode=\"External\"" : "") + "/>";
}

// The note's box for one comment, hidden until it is shown. ARow and ACol count from 0, as the Row
// and Column elements do, and these tie the box to its cell. The anchor lists column and offset,
// then row and offset, for the upper left corner and then for the lower right: the cell B3 (row 2,
// column 1) gives "2, 15, 2, 2, 4, 15, 5, 16".
AnsiString VmlShape(LongWord ARow, LongWord ACol, Integer AId) {
  return "<v:shape id=\"_x0000_s" + std::to_string(AId) +
         "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;"
         "height:59.25pt;z-index:1;visibility:hidden\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\">"
         "<v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>"
         "<v:path o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\"><div style=\"text-align:left\">"
         "</div></v:textbox><x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/>"
         "<x:Anchor>" + std::to_string(ACol + 1) + ", 15, " + std::to_string(ARow) + ", 2, " + std::to_string(ACol + 3) +
         ", 15, " + std::to_string(ARow + 3) + ", 16</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>" +
         std::to_string(ARow) + "</x:Row><x:Column>" + std::to_string(ACol) + "</x:Column></x:ClientData></v:shape>";
}

// The parts of an XLSX file: each worksheet with its comments and
// relationships, then the package's content types and relationships, the
// workbook, the styles and the shared strings that the worksheets gathered.
class TXlsxWriter {
 public:
  // Keeps a reference to the workbook, which must outlive the writer and stay unchanged while it
  // writes.
  explicit TXlsxWriter(const TsWorkbook& ABook) : FBook(ABook), FPointsPerLine(PointsPerLine(ABook)) {}
  // To be called once: the gathered texts are moved into the archive and the archive is finished.
  AnsiString Write();

 private:
  void WriteSheet(Integer AIndex);
  // Each adds its elements to the worksheet's text x (and its relationships
  // to sheetRels, numbered on from relId).
  void SheetViewTo(AnsiString& x, const TsWorksheet& sheet, Integer AIndex) const;
  // Not const, unlike SheetViewTo: it adds the formats of the cells to FStyles and their texts to
  // the shared strings.
  void SheetDataTo(AnsiString& x, const TsWorksheet& sheet);
  static void MergesTo(AnsiString& x, const TsWorksheet& sheet);
  static void HyperlinksTo(AnsiString& x, const TsWorksheet& sheet, AnsiString& sheetRels, Integer& relId);
  static void PageSetupTo(AnsiString& x, const TsWorksheet& sheet);
  void CommentsTo(AnsiString& x, const TsWorksheet& sheet, AnsiString& sheetRels, Integer& relId);
  AnsiString SharedStringsPart() const;
  AnsiString StylesPart() const;

  const TsWorkbook& FBook;
  const Double FPointsPerLine;
  TZipMemoryWriter FZip;
  TStyleTables FStyles;
  // The shared strings, as views of the cells' texts (the cells stay put while writing).
  std::vector<std::string_view> FStrings;
  // The keys are views into the cells' own texts, as in FStrings, so a text that moved or changed
  // during writing would leave both pointing at stale memory.
  std::unordered_map<std::string_view, Integer> FStringIndex;
  // Write opens these three texts, WriteSheet adds an entry to each for its worksheet, and Write
  // closes them. CommentsTo also adds to FTypes.
  AnsiString FTypes, FWorkbook, FWorkbookRels;
  // Counts the worksheets with comments so far. It numbers their parts, so comments1.xml can
  // belong to the third worksheet; the relationship is what ties them together.
  Integer FCommentParts = 0;
  // Raised before each use, so the first shape is 1025, and it runs on from worksheet to worksheet
  // so that no two notes of the file share an id.
  Integer FShapeId = 1024;
};

// The order matters: the worksheets come first, because writing their cells is what fills the
// style tables and the shared strings, and those two parts are built from what was gathered. The
// parts that list the worksheets are closed after the loop and added last.
AnsiString TXlsxWriter::Write() {
  // A Default entry gives the content type by file extension and an Override that of a single
  // part. Parts ending in .xml would count as plain XML without one, so WriteSheet and CommentsTo
  // add an Override for theirs; the VML drawings are covered by their extension.
  FTypes = AnsiString(kXmlDecl) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
           "<Override PartName=\"/xl/sharedStrings.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
  FWorkbook = AnsiString(kXmlDecl) + "<workbook xmlns=\"" + kMainNS + "\" xmlns:r=\"" + kRelNS + "\">";
  // Panes protected: the file keeps the workbook's windows locked.
  if (AnyPanesProtected(FBook)) FWorkbook += "<workbookProtection lockWindows=\"1\"/>";
  // The worksheet the file opens on, when a hidden one comes before it.
  if (const TsWorksheet* shown = ShownWorksheet(FBook); shown && shown != FBook.GetFirstWorksheet())
    FWorkbook += "<bookViews><workbookView activeTab=\"" + std::to_string(FBook.GetWorksheetIndex(shown)) + "\"/></bookViews>";
  FWorkbook += "<sheets>";
  FWorkbookRels = AnsiString(kXmlDecl) + "<Relationships xmlns=\"" + kPkgRelNS + "\">";
  for (Integer index = 0; index < FBook.GetWorksheetCount(); ++index) WriteSheet(index);
  FTypes += "</Types>";
  FWorkbook += "</sheets></workbook>";
  // The worksheets have taken rId1 up to their count, so these two follow: with three worksheets
  // the styles are rId4 and the shared strings rId5.
  FWorkbookRels += Rel("rId" + std::to_string(FBook.GetWorksheetCount() + 1), "styles", "styles.xml");
  FWorkbookRels += Rel("rId" + std::to_string(FBook.GetWorksheetCount() + 2), "sharedStrings", "sharedStrings.xml");
  FWorkbookRels += "</Relationships>";
  // Built only now that the loop over the worksheets is done; earlier, the strings and formats of
  // later worksheets would be lacking.
  AnsiString sst = SharedStringsPart();
  AnsiString st = StylesPart();
  FZip.Add("[Content_Types].xml", std::move(FTypes));
  // The package's own relationships name the workbook part, and a reader starts from there, as
  // ReadXLSX does.
  FZip.Add("_rels/.rels", AnsiString(kXmlDecl) + "<Relationships xmlns=\"" + kPkgRelNS + "\">" +
                              Rel("rId1", "officeDocument", "xl/workbook.xml") + "</Relationships>");
  FZip.Add("xl/workbook.xml", std::move(FWorkbook));
  FZip.Add("xl/_rels/workbook.xml.rels", std::move(FWorkbookRels));
  FZip.Add("xl/styles.xml", std::move(st));
  FZip.Add("xl/sharedStrings.xml", std::move(sst));
  return FZip.Finish();
}

// A worksheet's part, its relationships and its comments' parts.
void TXlsxWriter::WriteSheet(Integer AIndex) {
  const TsWorksheet& sheet = *FBook.GetWorksheetByIndex(AIndex);
  CheckArrayFormulas(sheet, "an XLSX file", MaxSheetRow, MaxSheetCol);
  // One number, counted from 1, serves for the part's name, the sheetId and the relationship id,
  // so the workbook's entry, its relationship and the part agree without a table.
  const AnsiString n = std::to_string(AIndex + 1);
  FTypes += "<Override PartName=\"/xl/worksheets/sheet" + n +
            ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  FWorkbook += "<sheet" + Attr("name", sheet.Name()) + " sheetId=\"" + n + "\"";
  if (WrittenHidden(FBook, sheet)) FWorkbook += " state=\"hidden\"";
  FWorkbook += " r:id=\"rId" + n + "\"/>";
  FWorkbookRels += Rel("rId" + n, "worksheet", "worksheets/sheet" + n + ".xml");

  AnsiString x;
  // A guess of 40 bytes a cell, to keep the text from being copied again and again as it grows. It
  // is no limit.
  x.reserve(sheet.GetCellCount() * 40 + 1024);
  x += kXmlDecl;
  x += "<worksheet xmlns=\"" + AnsiString(kMainNS) + "\" xmlns:r=\"" + kRelNS + "\">";
  // The calls follow the order the format lays down for a worksheet's children: view and columns,
  // cells, protection, merged ranges, hyperlinks, page setup, and the drawing last. Spreadsheet
  // programs may reject a worksheet whose elements are out of order.
  SheetViewTo(x, sheet, AIndex);
  SheetDataTo(x, sheet);
  if (sheet.Options().Contains(soProtected)) x += "<sheetProtection sheet=\"1\" objects=\"1\" scenarios=\"1\"/>";
  MergesTo(x, sheet);
  AnsiString sheetRels;
  // Shared by HyperlinksTo and CommentsTo, which each raise it before use. With two external links
  // the comments take rId3 and the drawing rId4.
  Integer relId = 0;
  HyperlinksTo(x, sheet, sheetRels, relId);
  PageSetupTo(x, sheet);
  CommentsTo(x, sheet, sheetRels, relId);
  x += "</worksheet>";
  FZip.Add("xl/worksheets/sheet" + n + ".xml", std::move(x));
  // Written after the steps above, as these fill sheetRels. A worksheet with neither external
  // links nor comments has no relationships part, and ReadRelations takes a lacking one as empty.
  if (!sheetRels.empty())
    FZip.Add("xl/worksheets/_rels/sheet" + n + ".xml.rels",
             AnsiString(kXmlDecl) + "<Relationships xmlns=\"" + kPkgRelNS + "\">" + sheetRels + "</Relationships>");
}

// The worksheet's properties, its view (grid lines, headers, frozen panes,
// the active cell), its default sizes and its column widths.
void TXlsxWriter::SheetViewTo(AnsiString& x, const TsWorksheet& sheet, Integer AIndex) const {
  // Comes first in the worksheet and switches on the fit to pages whose numbers PageSetupTo writes
  // near the end. TSheetScan reads those numbers only if it has met this switch before.
  if (sheet.PageLayout.Options.Contains(poFitPages)) x += "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>";
  x += "<sheetViews><sheetView workbookViewId=\"0\"";
  if (!sheet.Options().Contains(soShowGridLines)) x += " showGridLines=\"0\"";
  if (!sheet.Options().Contains(soShowHeaders)) x += " showRowColHeaders=\"0\"";
  if (&sheet == ShownWorksheet(FBook)) x += " tabSelected=\"1\"";
  // A percentage, kept within the 10 to 400 the format allows: a factor of 1.25 is written as 125,
  // and 5.0 as 400. TSheetScan accepts the same range.
  if (FBook.WriteZoomFactor && sheet.ZoomFactor != 1.0)
    x += " zoomScale=\"" + std::to_string(std::clamp<long>(std::lround(sheet.ZoomFactor * 100), 10, 400)) + "\"";
  x += ">";
  // The splits of a frozen pane count columns and rows, so the first cell that scrolls has those
  // same numbers as its position from 0. One row and two columns frozen give CellPosToText(1, 2),
  // which is C2. A negative size counts as 0.
  if (sheet.Options().Contains(soHasFrozenPanes) && (sheet.LeftPaneWidth > 0 || sheet.TopPaneHeight > 0)) {
    x += "<pane";
    if (sheet.LeftPaneWidth > 0) x += " xSplit=\"" + std::to_string(sheet.LeftPaneWidth) + "\"";
    if (sheet.TopPaneHeight > 0) x += " ySplit=\"" + std::to_string(sheet.TopPaneHeight) + "\"";
    x += " topLeftCell=\"" +
         TsWorksheet::CellPosToText(std::max(sheet.TopPaneHeight, 0), std::max(sheet.LeftPaneWidth, 0)) +
         "\" state=\"frozen\"/>";
  }
  x += "<selection activeCell=\"" + TsWorksheet::CellPosToText(sheet.ActiveCellRow, sheet.ActiveCellCol) + "\"/>";
  x += "</sheetView></sheetViews>";
  x += "<sheetFormatPr defaultRowHeight=\"" + NumberText(sheet.DefaultRowHeight * FPointsPerLine) +
       "\" defaultColWidth=\"" + NumberText(sheet.DefaultColWidth) + "\"/>";
  if (!sheet.ColWidths().empty() || !sheet.HiddenCols().empty()) {
    // Joins the hidden columns with those that have a width, so a column that is both gets one
    // element. The set also sorts them, as the format wants the columns ascending.
    std::set<LongWord> cols(sheet.HiddenCols());
    for (auto [col, width] : sheet.ColWidths()) cols.insert(col);
    x += "<cols>";
    for (LongWord col : cols) {
      // A column that is hidden but has no width of its own is written with the default width and
      // without customWidth. The reader then hides it and does not record a width for it.
      const auto width = sheet.ColWidths().find(col);
      x += "<col min=\"" + std::to_string(col + 1) + "\" max=\"" + std::to_string(col + 1) + "\" width=\"" +
           NumberText(width != sheet.ColWidths().end() ? width->second : sheet.DefaultColWidth) + "\"";
      if (width != sheet.ColWidths().end()) x += " customWidth=\"1\"";
      if (sheet.HiddenCols().count(col)) x += " hidden=\"1\"";
      x += "/>";
    }
    x += "</cols>";
  }
}

// The rows and their cells (values, formulas, styles; texts into the
// shared strings).
void TXlsxWriter::SheetDataTo(AnsiString& x, const TsWorksheet& sheet) {
  // Relies on the cells coming sorted by row and then by column: a row is opened when the row
  // number changes and is never opened again. Rows that have only a height or are hidden are
  // merged in from their own sorted set.
  x += "<sheetData>";
  // Rows with a height or hidden, with or without cells.
  std::set<LongWord> marked(sheet.HiddenRows());
  for (auto [row, height] : sheet.RowHeights()) marked.insert(row);
  // Moves forward only and stays at the first marked row not yet written.
  auto heights = marked.begin();
  const auto heightsEnd = marked.end();
  // Opens a row and gives it its height and hidden state if it is marked. It does not step past
  // that row; the callers do, since the iterator is still needed here for the lookup.
  auto rowStart = [&](LongWord ARow, bool AEmpty) {
    x += "<row r=\"" + std::to_string(ARow + 1) + "\"";
    while (heights != heightsEnd && *heights < ARow) ++heights;
    if (heights != heightsEnd && *heights == ARow) {
      const auto height = sheet.RowHeights().find(ARow);
      if (height != sheet.RowHeights().end())
        x += " ht=\"" + NumberText(height->second * FPointsPerLine) + "\" customHeight=\"1\"";
      if (sheet.HiddenRows().count(ARow)) x += " hidden=\"1\"";
    }
    x += AEmpty ? "/>" : ">";
  };
  // Rows with a height but no cells are written as empty rows, in order.
  auto flushHeights = [&](LongWord ABefore) {
    // Say rows 1 and 4 are marked and rows 2 and 4 have cells. Before row 2 this writes row 1 as
    // an empty row. Before row 4 it writes nothing, as 4 is not less than 4, and the row is opened
    // with its cells instead.
    while (heights != heightsEnd && *heights < ABefore) {
      const LongWord row = *heights;
      rowStart(row, true);
      ++heights;
    }
  };
  // Wider than a row number and signed, so that -1 differs from any row, row 0 included, and also
  // says that no row is open yet.
  Int64 currentRow = -1;
  char num[64];
  char rowText[16];
  std::size_t rowTextLength = 0;
  // Column names, made once per column.
  std::vector<AnsiString> colNames;
  // The last format written and its style index: neighbours mostly share one.
  const TsCellFormat* lastFormat = nullptr;
  Integer lastXf = 0;
  AnsiString value;
  for (const auto& [key, cell] : sheet.Cells()) {
    if (cell.Row != currentRow) {
      if (currentRow >= 0) x += "</row>";
      flushHeights(cell.Row);
      rowStart(cell.Row, false);
      // This row has been opened with its height, so it is passed; otherwise the next flush would
      // write it a second time as an empty row.
      if (heights != heightsEnd && *heights == cell.Row) ++heights;
      currentRow = cell.Row;
      // The row number counted from 1, made once for all cells of the row. The sum is taken in 64
      // bits so that it cannot wrap.
      rowTextLength =
          static_cast<std::size_t>(std::to_chars(rowText, rowText + sizeof rowText, QWord(cell.Row) + 1).ptr - rowText);
    }
    // Fills the names up to this column: after A to C are known, a cell in column F adds D, E and
    // F.
    if (cell.Col >= colNames.size()) {
      const std::size_t from = colNames.size();
      colNames.resize(cell.Col + 1);
      for (std::size_t c = from; c <= cell.Col; ++c) colNames[c] = GetColString(static_cast<Integer>(c));
    }
    x += "<c r=\"";
    x += colNames[cell.Col];
    x.append(rowText, rowTextLength);
    x += '"';
    Integer xf = 0;
    if (cell.Format.UsedFormattingFields.Bits() != 0) {
      // Compares formats by value, so a run of equally formatted cells costs one XfId call, which
      // builds and looks up an XML text. The pointer refers to the format inside the cell and
      // stays good as long as the cells do not move.
      if (!lastFormat || !(*lastFormat == cell.Format)) {
        lastXf = FStyles.XfId(cell.Format);
        lastFormat = &cell.Format;
      }
      xf = lastXf;
    }
    // Style 0 is what a cell without the attribute has, so it is left out.
    if (xf) {
      x += " s=\"";
      x.append(num, static_cast<std::size_t>(std::to_chars(num, num + sizeof num, xf).ptr - num));
      x += '"';
    }
    value.clear();
    switch (cell.ContentType) {
      case cctNumber:
      case cctDateTime: {
        // Dates are stored as serial numbers, worked out with regard to the cell's number format.
        // A reader knows them as dates by that format alone, since the cell carries no type of its
        // own for them.
        const Double number = cell.ContentType == cctNumber ? cell.NumberValue : FileSerialOf(cell.DateTimeValue, FormatTextOf(cell.Format));
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // number, with a point whatever the locale. 64 characters are ample for a Double.
        auto r = std::to_chars(num, num + sizeof num, number);
        value.append(num, r.ptr);
        // The file has no way to write infinity or NaN as a number, and the "inf" or "nan" that
        // to_chars made would spoil it. Such a value becomes an error cell instead.
        if (!std::isfinite(number)) {
          x += " t=\"e\"";
          value = "#NUM!";
        }
        break;
      }
      case cctUTF8String:
        // A formula's text result stands in the cell itself as type "str". A plain text goes into
        // the shared strings and the cell holds its index, so a text repeated over many cells is
        // stored once.
        if (cell.HasFormula()) {
          x += " t=\"str\"";
          value = XmlEscape(cell.UTF8StringValue);
        } else {
          // The size of FStrings before the append is the index offered, as in Intern. Pushing the
          // map's key keeps a view of the first cell that had the text.
          auto [it, added] = FStringIndex.try_emplace(cell.UTF8StringValue, static_cast<Integer>(FStrings.size()));
          if (added) FStrings.push_back(it->first);
          x += " t=\"s\"";
          value.append(num, std::to_chars(num, num + sizeof num, it->second).ptr);
        }
        break;
      case cctBool:
        x += " t=\"b\"";
        value = cell.BoolValue ? "1" : "0";
        break;
      case cctError:
        x += " t=\"e\"";
        value = ErrorValueText(cell.ErrorValue);
        break;
      default:
        break;
    }
    // A blank cell still gets its element, as it may carry a style. An empty text does not end up
    // here: its value is the index of the empty shared string.
    if (value.empty() && !cell.HasFormula()) {
      x += "/>";
      continue;
    }
    x += ">";
    if (cell.IsArrayFormula()) {
      // (The range of one cell is that cell, as Excel writes it.)
      x += "<f t=\"array\" ref=\"" + TsWorksheet::CellPosToText(cell.Row, cell.Col);
      // The last row and column are included, hence the minus 1: an array of 3 rows and 2 columns
      // from B2 gives "B2:C4".
      if (cell.ArrayRows > 1 || cell.ArrayCols > 1)
        x += ":" + TsWorksheet::CellPosToText(cell.Row + cell.ArrayRows - 1, cell.Col + cell.ArrayCols - 1);
      x += "\">" + XmlEscape(XlsxFormulaText(cell.FormulaValue)) + "</f>";
    } else if (cell.HasFormula()) {
      x += "<f>" + XmlEscape(XlsxFormulaText(cell.FormulaValue)) + "</f>";
    }
    // A formula without a stored result is written with no value element, which differs from an
    // empty one.
    if (!value.empty()) {
      x += "<v>";
      x += value;
      x += "</v>";
    }
    x += "</c>";
  }
  if (currentRow >= 0) x += "</row>";
  // The largest row number as the bound brings out the marked rows below the last cell, or all of
  // them when the worksheet has no cells.
  flushHeights(0xFFFFFFFF);
  x += "</sheetData>";
}

// The merged ranges.
void TXlsxWriter::MergesTo(AnsiString& x, const TsWorksheet& sheet) {
  // With no merged ranges the element is left out altogether, because the format does not allow an
  // empty mergeCells; hyperlinks and comments are treated the same way.
  if (!sheet.MergedRanges().empty()) {
    x += "<mergeCells count=\"" + std::to_string(sheet.MergedRanges().size()) + "\">";
    for (const TsCellRange& m : sheet.MergedRanges())
      x += "<mergeCell ref=\"" + TsWorksheet::CellPosToText(m.Row1, m.Col1) + ":" +
           TsWorksheet::CellPosToText(m.Row2, m.Col2) + "\"/>";
    x += "</mergeCells>";
  }
}

// The hyperlinks: places in the workbook by location, other targets through
// the worksheet's relationships.
void TXlsxWriter::HyperlinksTo(AnsiString& x, const TsWorksheet& sheet, AnsiString& sheetRels, Integer& relId) {
  if (!sheet.Hyperlinks().empty()) {
    x += "<hyperlinks>";
    for (const auto& [key, link] : sheet.Hyperlinks()) {
      // The key packs the cell's position, the row in the upper 32 bits and the column in the
      // lower; the narrowing cast cuts the row off.
      x += "<hyperlink ref=\"" +
           TsWorksheet::CellPosToText(static_cast<LongWord>(key >> 32), static_cast<LongWord>(key)) + "\"";
      // The format keeps an address outside the file in a relationship and only its id here.
      if (IsExternalTarget(link.Target)) {
        const AnsiString id = "rId" + std::to_string(++relId);
        sheetRels += Rel(id, "hyperlink", link.Target, true);
        x += " r:id=\"" + id + "\"";
      } else {
        // A location is written without the "#". TSheetScan puts it back in front, so "#Sheet2!A1"
        // comes through a save and a load as it was.
        x += Attr("location", link.Target[0] == '#' ? link.Target.substr(1) : link.Target);
      }
      if (!link.Tooltip.empty()) x += Attr("tooltip", link.Tooltip);
      x += "/>";
    }
    x += "</hyperlinks>";
  }
}

// The page margins (inches) and the page setup.
void TXlsxWriter::PageSetupTo(AnsiString& x, const TsWorksheet& sheet) {
  // The workbook's margins are in millimetres and the file's in inches: 19.05 becomes 0.75.
  // TSheetScan multiplies by the same 25.4.
  const TsPageLayout& page = sheet.PageLayout;
  x += "<pageMargins left=\"" + NumberText(page.LeftMargin / 25.4) + "\" right=\"" +
       NumberText(page.RightMargin / 25.4) + "\" top=\"" + NumberText(page.TopMargin / 25.4) + "\" bottom=\"" +
       NumberText(page.BottomMargin / 25.4) + "\" header=\"" + NumberText(page.HeaderMargin / 25.4) + "\" footer=\"" +
       NumberText(page.FooterMargin / 25.4) + "\"/>";
  x += "<pageSetup orientation=\"" + AnsiString(page.Orientation == spoLandscape ? "landscape" : "portrait") + "\"";
  // These numbers have an effect only along with the fitToPage switch that SheetViewTo writes
  // under the same condition.
  if (page.Options.Contains(poFitPages))
    x += " fitToWidth=\"" + std::to_string(page.FitWidthToPages) + "\" fitToHeight=\"" +
         std::to_string(page.FitHeightToPages) + "\"";
  x += "/>";
}

// The comments: their part and the VML drawing of their notes, both named
// by the worksheet's relationships.
void TXlsxWriter::CommentsTo(AnsiString& x, const TsWorksheet& sheet, AnsiString& sheetRels, Integer& relId) {
  // Comments need two parts: one with the texts, and a VML drawing with a box for each, without
  // which Excel does not show them. Both loops run as one, so texts and boxes come in the same
  // order.
  if (!sheet.Comments().empty()) {
    const AnsiString c = std::to_string(++FCommentParts);
    // Two ids are drawn, though only the drawing's appears in the worksheet. The comments part is
    // found by the type of its relationship, which is also how ReadXLSX looks for it.
    const AnsiString commentsId = "rId" + std::to_string(++relId);
    const AnsiString vmlId = "rId" + std::to_string(++relId);
    sheetRels += Rel(commentsId, "comments", "../comments" + c + ".xml");
    sheetRels += Rel(vmlId, "vmlDrawing", "../drawings/vmlDrawing" + c + ".vml");
    FTypes += "<Override PartName=\"/xl/comments" + c +
              ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/>";
    // The format requires an author for each comment, so the list has a single one with an empty
    // name, and authorId 0 refers to it.
    AnsiString comments =
        AnsiString(kXmlDecl) + "<comments xmlns=\"" + kMainNS + "\"><authors><author></author></authors><commentList>";
    // Declares once the shape type that the shapes from VmlShape refer to by "#_x0000_t202"; the
    // two ids must match.
    AnsiString vml =
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" "
        "data=\"" +
        c +
        "\"/></o:shapelayout><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
        "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" "
        "o:connecttype=\"rect\"/></v:shapetype>";
    for (const auto& [key, text] : sheet.Comments()) {
      const auto r = static_cast<LongWord>(key >> 32), col = static_cast<LongWord>(key);
      comments += "<comment ref=\"" + TsWorksheet::CellPosToText(r, col) +
                  "\" authorId=\"0\"><text><t xml:space=\"preserve\">" + XmlEscape(text) + "</t></text></comment>";
      vml += VmlShape(r, col, ++FShapeId);
    }
    comments += "</commentList></comments>";
    vml += "</xml>";
    FZip.Add("xl/comments" + c + ".xml", std::move(comments));
    FZip.Add("xl/drawings/vmlDrawing" + c + ".vml", std::move(vml));
    x += "<legacyDrawing r:id=\"" + vmlId + "\"/>";
  }
}

// Writes the strings in index order, as the cells refer to them by position. It must run after the
// last worksheet has added its texts.
AnsiString TXlsxWriter::SharedStringsPart() const {
  AnsiString sst = AnsiString(kXmlDecl) + "<sst xmlns=\"" + kMainNS + "\" count=\"" + std::to_string(FStrings.size()) +
                   "\" uniqueCount=\"" + std::to_string(FStrings.size()) + "\">";
  // Room for the texts and about 32 bytes of tags for each. Escaping can make a text longer, in
  // which case the string just grows.
  std::size_t total = 0;
  for (std::string_view s : FStrings) total += s.size() + 32;
  sst.reserve(sst.size() + total);
  for (std::string_view s : FStrings) {
    sst += "<si><t";
    // Without the attribute a reader may drop blanks at the ends of a text. The casts are needed
    // because isspace is undefined for negative values, and the bytes of UTF-8 beyond ASCII are
    // negative where char is signed.
    if (!s.empty() && (std::isspace(static_cast<unsigned char>(s.front())) || std::isspace(static_cast<unsigned char>(s.back())) ||
                       s.find('\n') != std::string_view::npos))
      sst += " xml:space=\"preserve\"";
    sst += '>';
    XmlEscapeTo(sst, s);
    sst += "</t></si>";
  }
  sst += "</sst>";
  return sst;
}

// Writes out the tables as they stand, so it must run after the worksheets. The position in each
// list is the index the xf entries and the cells already carry; nothing may be sorted or dropped
// here.
AnsiString TXlsxWriter::StylesPart() const {
  AnsiString st = AnsiString(kXmlDecl) + "<styleSheet xmlns=\"" + kMainNS + "\">";
  if (!FStyles.NumFmts.empty()) {
    st += "<numFmts count=\"" + std::to_string(FStyles.NumFmts.size()) + "\">";
    // The same 164 as in NumFmtId. The format's text is converted for the file only here, while
    // the table keeps the workbook's own text as its key.
    for (std::size_t i = 0; i < FStyles.NumFmts.size(); ++i)
      st += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\"" + Attr("formatCode", FileNumberFormat(FStyles.NumFmts[i])) +
            "/>";
    st += "</numFmts>";
  }
  // The file needs at least one font, as fontId 0 is named by the default format. A workbook
  // without fonts gets a default one, and the count says 1 to match.
  st += "<fonts count=\"" + std::to_string(std::max(FBook.GetFontCount(), 1)) + "\">";
  if (FBook.GetFontCount() == 0) {
    TsFont def;
    st += FontXml(def);
  }
  // All of the workbook's fonts are written, used or not, so that a font's index in the workbook
  // is also its number in the file.
  for (Integer i = 0; i < FBook.GetFontCount(); ++i) st += FontXml(*FBook.GetFont(i));
  st += "</fonts><fills count=\"" + std::to_string(FStyles.Fills.size()) + "\">";
  for (const AnsiString& f : FStyles.Fills) st += f;
  st += "</fills><borders count=\"" + std::to_string(FStyles.Borders.size()) + "\">";
  for (const AnsiString& b : FStyles.Borders) st += b;
  // The base format that the xfId of 0 in the cell formats refers to; the style "Normal" below
  // names the same one.
  st += "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
  st += "<cellXfs count=\"" + std::to_string(FStyles.Xfs.size()) + "\">";
  for (const AnsiString& xf : FStyles.Xfs) st += xf;
  st += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
  return st;
}

}  // namespace

// The checks run over the whole workbook before the first part is made. A workbook without
// worksheets is refused, since the format requires at least one.
AnsiString WriteXLSX(const TsWorkbook& ABook) {
  if (ABook.GetWorksheetCount() == 0) RaiseNew<EFPSpreadsheet>("The workbook has no worksheet to write");
  CheckXmlTexts(ABook, "an XLSX file");
  for (const TsWorksheet* sheet = ABook.GetFirstWorksheet(); sheet; sheet = ABook.GetNextWorksheet(sheet))
    CheckDatesHaveSerials(*sheet, "an XLSX file");
  return TXlsxWriter(ABook).Write();
}

// --- Reading -----------------------------------------------------------------------------

namespace {

struct TRelation {
  AnsiString Type;  // the last part of the type address
  AnsiString Target;
  bool External = false;
};
using TRelations = std::unordered_map<AnsiString, TRelation>;

// "xl/worksheets/sheet1.xml" + "../comments1.xml" -> "xl/comments1.xml".
AnsiString ResolvePart(const AnsiString& ABasePart, const AnsiString& ATarget) {
  // A target with a leading slash counts from the package's root, so the base does not matter;
  // part names are held without that slash.
  if (!ATarget.empty() && ATarget[0] == '/') return ATarget.substr(1);
  std::vector<AnsiString> parts;
  std::size_t slash = ABasePart.rfind('/');
  // A relative target counts from the folder of the part that names it. For the example above the
  // path is "xl/worksheets/../comments1.xml": "xl" and "worksheets" are pushed, ".." takes the
  // latter off, and "comments1.xml" follows.
  AnsiString path = slash == AnsiString::npos ? ATarget : ABasePart.substr(0, slash + 1) + ATarget;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == AnsiString::npos) end = path.size();
    AnsiString piece = path.substr(start, end - start);
    // A ".." beyond the root is ignored, so the result stays within the package. Empty pieces and
    // "." are dropped.
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    start = end + 1;
  }
  AnsiString out;
  for (const AnsiString& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty name gives "_rels/.rels", the
// relationships of the package itself, which is how ReadXLSX asks for them.
AnsiString RelsPartOf(const AnsiString& APart) {
  const std::size_t slash = APart.rfind('/');
  if (slash == AnsiString::npos) return "_rels/" + APart + ".rels";
  return APart.substr(0, slash + 1) + "_rels/" + APart.substr(slash + 1) + ".rels";
}

// Programs may bind the namespaces to prefixes of their choice, so "x:row" and "row" have to be
// read alike.
std::string_view LocalName(std::string_view AName) {
  const std::size_t colon = AName.find(':');
  return colon == std::string_view::npos ? AName : AName.substr(colon + 1);
}

// A handler that reads elements by local name.
struct TScanBase : TXMLScanHandler {
  void Text(std::string_view) override {}
  void EndElement(std::string_view) override {}
};

// The relationships of a part by their id. A part without any has no .rels part, which is normal
// and gives an empty map. Entries without an id, type or target are passed over, and of two with
// the same id the later one stays.
TRelations ReadRelations(TZipMemoryReader& AZip, const AnsiString& APart) {
  TRelations rels;
  const AnsiString name = RelsPartOf(APart);
  if (!AZip.Has(name)) return rels;
  struct TRelScan : TScanBase {
    TRelations* Rels;
    void StartElement(std::string_view AName, const char** AAttrs) override {
      if (LocalName(AName) != "Relationship") return;
      const char* id = XMLAttr(AAttrs, "Id");
      const char* type = XMLAttr(AAttrs, "Type");
      const char* target = XMLAttr(AAttrs, "Target");
      const char* mode = XMLAttr(AAttrs, "TargetMode");
      if (!id || !type || !target) return;
      // Only the last word of the type address is kept, such as "worksheet", so the callers can
      // compare short names and the address in front of it does not matter.
      std::string_view t(type);
      const std::size_t slash = t.rfind('/');
      (*Rels)[id] = {AnsiString(slash == std::string_view::npos ? t : t.substr(slash + 1)), target,
                     mode && std::string_view(mode) == "External"};
    }
  } scan;
  scan.Rels = &rels;
  ScanXMLText(AZip.Read(name), scan, name);
  return rels;
}

// Tries the ways of naming a colour in turn: a readable rgb value, then the palette, then the
// theme. ADefault is what the caller wants for anything else, such as black for a font and
// transparent for a fill.
TsColor ReadColor(const char** AAttrs, TsColor ADefault) {
  TsColor color;
  if (const char* rgb = XMLAttr(AAttrs, "rgb"); rgb && ColorFromHex(rgb, color)) return color;
  if (const char* indexed = XMLAttr(AAttrs, "indexed")) {
    static const TsColor kIndexed[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
    const int i = std::atoi(indexed);
    // Palette numbers 8 to 15 repeat 0 to 7, so 10 gives the same colour as 2. Number 64 is the
    // system's own colour and gives the default; further numbers go on to the theme test and then
    // to the default.
    if (i >= 0 && i < 8) return kIndexed[i];
    if (i >= 8 && i < 16) return kIndexed[i - 8];
    if (i == 64) return ADefault;
  }
  // Of the theme's colours only the first two are told apart, as white and black. Others give
  // ADefault.
  if (const char* theme = XMLAttr(AAttrs, "theme")) {
    const int t = std::atoi(theme);
    if (t == 0) return scWhite;
    if (t == 1) return scBlack;
  }
  return ADefault;
}

// Gives ADefault for a missing attribute and also for one that does not begin with a number or
// does not fit, since from_chars then leaves the variable alone. "12x" is read as 12.
Integer IntAttr(const char** AAttrs, std::string_view AName, Integer ADefault) {
  const char* v = XMLAttr(AAttrs, AName);
  if (!v) return ADefault;
  Integer out = ADefault;
  std::from_chars(v, v + std::strlen(v), out);
  return out;
}

// The default is for a missing attribute only; one that is there with any text but "1" or "true"
// is false.
bool BoolAttr(const char** AAttrs, std::string_view AName, bool ADefault) {
  const char* v = XMLAttr(AAttrs, AName);
  if (!v) return ADefault;
  return std::string_view(v) == "1" || std::string_view(v) == "true";
}

struct TStyles {
  // Indexed by the "s" attribute of a cell, in the order of the file's cellXfs.
  std::vector<TsCellFormat> Xfs;
  // Runs parallel to Xfs: whether the number format at that index shows a date or time, worked out
  // once per format rather than for each cell.
  std::vector<bool> IsDate;
};

// Scans the styles part into lists and replaces the workbook's fonts by the file's. The fonts,
// fills and borders are looked up while a cell format is being read, which works because the file
// puts those lists before cellXfs.
TStyles ReadStyles(TsWorkbook& ABook, const AnsiString& AText, const AnsiString& AName) {
  struct TFontSpec {
    AnsiString FontName = "Arial";
    Single Size = 10;
    TsFontStyles Style;
    TsColor Color = scBlack;
    TsFontPosition Position = fpNormal;
  };
  struct TStyleScan : TScanBase {
    std::unordered_map<Integer, AnsiString> NumFmts;
    std::vector<TFontSpec> Fonts;
    std::vector<TsFillPattern> Fills;
    // Borders have no type of their own here: a whole cell format is used for each, of which only
    // Border and BorderStyles are filled and read.
    std::vector<TsCellFormat> Borders;
    std::vector<TsCellFormat> Xfs;
    std::vector<bool> Dates;
    // The list being read. The same element names appear in several lists, so a font inside dxfs
    // or an xf of cellStyleXfs must not be added to the lists that cells index by position.
    AnsiString Section;
    bool InFont = false, InFill = false, InBorder = false, InXf = false;
    TsCellBorder Side = cbNorth;
    bool InSide = false;
    void StartElement(std::string_view AName, const char** A) override {
      const std::string_view n = LocalName(AName);
      if (n == "numFmt") {
        const char* code = XMLAttr(A, "formatCode");
        NumFmts[IntAttr(A, "numFmtId", -1)] = code ? code : "";
      } else if (n == "fonts" || n == "fills" || n == "borders" || n == "cellXfs" || n == "cellStyleXfs" || n == "dxfs") {
        Section = AnsiString(n);
      } else if (Section == "fonts") {
        if (n == "font") {
          InFont = true;
          Fonts.emplace_back();
          Fonts.back().Color = scBlack;
        } else if (InFont) {
          TFontSpec& f = Fonts.back();
          // An element such as "b" without a value means on, hence the default of true; with
          // val="0" it means off.
          const bool on = BoolAttr(A, "val", true);
          if (n == "b" && on) f.Style.Include(fssBold);
          if (n == "i" && on) f.Style.Include(fssItalic);
          if (n == "strike" && on) f.Style.Include(fssStrikeOut);
          // Here the value names a kind of underline rather than true or false, so only "none"
          // switches it off. Double underlines come out as plain ones.
          if (n == "u") {
            const char* v = XMLAttr(A, "val");
            if (!v || std::string_view(v) != "none") f.Style.Include(fssUnderline);
          }
          if (n == "vertAlign") {
            const char* v = XMLAttr(A, "val");
            if (v && std::string_view(v) == "superscript") f.Position = fpSuperscript;
            if (v && std::string_view(v) == "subscript") f.Position = fpSubscript;
          }
          if (n == "sz") {
            Double size;
            const char* v = XMLAttr(A, "val");
            if (v && ParseNumber(v, size) && size > 0 && size < 1000) f.Size = static_cast<Single>(size);
          }
          if (n == "color") f.Color = ReadColor(A, scBlack);
          if (n == "name") {
            const char* v = XMLAttr(A, "val");
            if (v) f.FontName = v;
          }
        }
      } else if (Section == "fills") {
        if (n == "fill") {
          InFill = true;
          Fills.emplace_back();
        } else if (InFill && n == "patternFill") {
          const char* type = XMLAttr(A, "patternType");
          // A missing or unknown pattern name leaves the fill empty.
          Fills.back().Style = fsNoFill;
          if (type)
            for (Integer i = 0; i <= fsThinHatchHor; ++i)
              if (std::string_view(type) == kPatterns[i]) Fills.back().Style = static_cast<TsFillStyle>(i);
        } else if (InFill && n == "fgColor") {
          Fills.back().FgColor = ReadColor(A, scTransparent);
        } else if (InFill && n == "bgColor") {
          Fills.back().BgColor = ReadColor(A, scTransparent);
        }
      } else if (Section == "borders") {
        if (n == "border") {
          InBorder = true;
          Borders.emplace_back();
          // The direction of the diagonals stands on the border element, but whether they have a
          // line is known only when the diagonal child comes. The flags are set here for now and
          // taken back below if that child has no style.
          if (BoolAttr(A, "diagonalUp", false)) Borders.back().Border.Include(cbDiagUp);
          if (BoolAttr(A, "diagonalDown", false)) Borders.back().Border.Include(cbDiagDown);
        } else if (InBorder && (n == "left" || n == "start" || n == "right" || n == "end" || n == "top" ||
                                n == "bottom" || n == "diagonal")) {
          TsCellFormat& b = Borders.back();
          Side = n == "left" || n == "start" ? cbWest : n == "right" || n == "end" ? cbEast : n == "top" ? cbNorth
                 : n == "bottom" ? cbSouth : cbDiagUp;
          InSide = true;
          const char* style = XMLAttr(A, "style");
          if (style && std::string_view(style) != "none") {
            // A line style with an unknown name still draws a line, a thin one.
            TsLineStyle ls = lsThin;
            for (Integer i = 0; i <= lsSlantDashDot; ++i)
              if (std::string_view(style) == kLineStyles[i]) ls = static_cast<TsLineStyle>(i);
            // One diagonal element describes both directions, so its style goes to the two. Which
            // of them are drawn was settled by the border's attributes, so the set is not touched
            // here.
            if (Side == cbDiagUp) {
              b.BorderStyles[cbDiagUp].LineStyle = b.BorderStyles[cbDiagDown].LineStyle = ls;
            } else {
              b.Border.Include(Side);
              b.BorderStyles[Side].LineStyle = ls;
            }
          } else if (Side == cbDiagUp) {
            b.Border.Exclude(cbDiagUp);
            b.Border.Exclude(cbDiagDown);
          }
        } else if (InBorder && InSide && n == "color") {
          TsCellFormat& b = Borders.back();
          // The color element is a child of the side just opened, and Side tells which one that
          // is. For a diagonal the colour is given to both directions.
          const TsColor c = ReadColor(A, scBlack);
          b.BorderStyles[Side].Color = c;
          if (Side == cbDiagUp) b.BorderStyles[cbDiagDown].Color = c;
        }
      } else if (Section == "cellXfs") {
        if (n == "xf") {
          InXf = true;
          TsCellFormat f;
          const Integer numFmt = IntAttr(A, "numFmtId", 0);
          const Integer font = IntAttr(A, "fontId", 0);
          const Integer fill = IntAttr(A, "fillId", 0);
          const Integer border = IntAttr(A, "borderId", 0);
          // A format may refer only to entries that exist, as the cells would otherwise be read
          // with wrong looks. Index 0 passes even when the list is empty, because it means the
          // default and is not looked up.
          if (font < 0 || (font >= static_cast<Integer>(Fonts.size()) && font != 0))
            ReadFail("Font index " + std::to_string(font) + " is out of range (the file has " +
                     std::to_string(Fonts.size()) + " fonts)");
          if (fill < 0 || (fill >= static_cast<Integer>(Fills.size()) && fill != 0))
            ReadFail("Fill index " + std::to_string(fill) + " is out of range");
          if (border < 0 || (border >= static_cast<Integer>(Borders.size()) && border != 0))
            ReadFail("Border index " + std::to_string(border) + " is out of range");
          AnsiString code;
          // A format the file defines itself goes before the built-in one of the same number. A
          // number found in neither leaves the text empty and the cell without a number format.
          if (auto it = NumFmts.find(numFmt); it != NumFmts.end())
            code = it->second;
          else if (auto b = BuiltInFormats().find(numFmt); b != BuiltInFormats().end())
            code = b->second;
          bool date = false;
          if (numFmt != 0 && !code.empty() && code != "General") {
            f.NumberFormatStr = code;
            f.NumberFormat = NumberFormatOf(code);
            f.UsedFormattingFields.Include(uffNumberFormat);
            date = IsDateTimeFormat(code);
          }
          // Font 0 is the workbook's default, so the cell is not marked as having a font of its
          // own.
          if (font > 0) {
            f.FontIndex = font;
            f.UsedFormattingFields.Include(uffFont);
          }
          if (fill > 0 && fill < static_cast<Integer>(Fills.size()) && Fills[fill].Style != fsNoFill) {
            f.Background = Fills[fill];
            // A solid fill's colour is its foreground colour.
            if (f.Background.Style == fsSolidFill && !HasColor(f.Background.FgColor)) f.Background.FgColor = f.Background.BgColor;
            f.UsedFormattingFields.Include(uffBackground);
          }
          if (border > 0 && border < static_cast<Integer>(Borders.size()) && Borders[border].Border.Bits()) {
            f.Border = Borders[border].Border;
            f.BorderStyles = Borders[border].BorderStyles;
            f.UsedFormattingFields.Include(uffBorder);
          }
          // Both lists grow together, so that IsDate and Xfs keep the same index. The alignment is
          // a child element that comes later and changes this last entry.
          Xfs.push_back(f);
          Dates.push_back(date);
        } else if (InXf && n == "alignment") {
          TsCellFormat& f = Xfs.back();
          if (const char* h = XMLAttr(A, "horizontal")) {
            const std::string_view v(h);
            // Alignments without a counterpart here, such as "justify", become the default and are
            // not marked as used.
            f.HorAlignment = v == "left" ? haLeft : v == "center" ? haCenter : v == "right" ? haRight : haDefault;
            if (f.HorAlignment != haDefault) f.UsedFormattingFields.Include(uffHorAlign);
          }
          if (const char* vv = XMLAttr(A, "vertical")) {
            const std::string_view v(vv);
            f.VertAlignment = v == "top" ? vaTop : v == "center" ? vaCenter : v == "bottom" ? vaBottom : vaDefault;
            if (f.VertAlignment != vaDefault) f.UsedFormattingFields.Include(uffVertAlign);
          }
          if (BoolAttr(A, "wrapText", false)) f.UsedFormattingFields.Include(uffWordWrap);
          const Integer rot = IntAttr(A, "textRotation", 0);
          // Only the three rotations that XfId can write are kept; text at another angle is read
          // as horizontal.
          if (rot == 90 || rot == 180 || rot == 255) {
            f.TextRotation = rot == 90 ? rt90DegreeCounterClockwiseRotation
                             : rot == 180 ? rt90DegreeClockwiseRotation
                                          : rtStacked;
            f.UsedFormattingFields.Include(uffTextRotation);
          }
        }
      }
    }
    void EndElement(std::string_view AName) override {
      const std::string_view n = LocalName(AName);
      if (n == "font") InFont = false;
      if (n == "fill") InFill = false;
      if (n == "border") InBorder = false;
      if (n == "xf") InXf = false;
      if (n == "left" || n == "right" || n == "top" || n == "bottom" || n == "diagonal" || n == "start" || n == "end")
        InSide = false;
      // The name of a list's closing element equals Section, so elements that follow, outside the
      // known lists, are not taken for its entries.
      if (n == Section) Section.clear();
    }
  } scan;
  ScanXMLText(AText, scan, AName);
  // The file's fonts become the workbook's, in order (index 0 the default).
  ABook.RemoveAllFonts();
  // Added in the file's order, since the formats hold the file's font numbers as indices into the
  // workbook's fonts. A file without fonts gets the initial ones instead.
  for (const auto& f : scan.Fonts) ABook.AddFont(f.FontName, f.Size, f.Style, f.Color, f.Position);
  if (ABook.GetFontCount() == 0) ABook.InitFonts();
  TStyles styles;
  styles.Xfs = std::move(scan.Xfs);
  styles.IsDate = std::move(scan.Dates);
  // A format whose font number the workbook does not reach falls back to the default font, so that
  // no cell is left with an index beyond the list.
  for (TsCellFormat& f : styles.Xfs)
    if (f.FontIndex >= ABook.GetFontCount()) {
      f.FontIndex = 0;
      f.UsedFormattingFields.Exclude(uffFont);
    }
  return styles;
}

// The shared strings, each held once for all the cells that show it.
std::vector<TsText> ReadSharedStrings(const AnsiString& AText, const AnsiString& AName) {
  struct TSstScan : TXMLScanHandler {
    std::vector<AnsiString> Strings;
    Integer InSi = 0;
    bool InT = false;
    // Depth within phonetic readings (rPh), which East Asian texts carry beside the text proper.
    // Their t elements must not be joined to the string.
    Integer InPhonetic = 0;
    void StartElement(std::string_view AName, const char**) override {
      const std::string_view n = LocalName(AName);
      if (n == "si") {
        InSi = 1;
        // An entry is added when the element opens, even if no text follows, because the cells
        // count the strings by position.
        Strings.emplace_back();
      } else if (n == "rPh") {
        ++InPhonetic;
      } else if (n == "t" && InSi && !InPhonetic) {
        InT = true;
      }
    }
    void EndElement(std::string_view AName) override {
      const std::string_view n = LocalName(AName);
      if (n == "si") InSi = 0;
      if (n == "rPh") --InPhonetic;
      if (n == "t") InT = false;
    }
    void Text(std::string_view AText) override {
      // Appends, as a string may consist of several formatted runs and the scanner may hand over a
      // text in pieces: runs "ab" and "c" give "abc".
      if (InT) Strings.back().append(AText);
    }
  } scan;
  ScanXMLText(AText, scan, AName);
  return {std::make_move_iterator(scan.Strings.begin()), std::make_move_iterator(scan.Strings.end())};
}

// A shared formula moved from its master cell by (ADRows, ADCols): the
// references without "$" move with it.
AnsiString ShiftFormula(const AnsiString& AFormula, Int64 ADRows, Int64 ADCols) {
  // RewriteFormula walks the formula and hands the cell references it finds to the Ref rule, while
  // text between the given quotes is left alone. Moving "B$2" by 3 rows and 1 column gives "C$2":
  // the column moves and the row is held.
  TFormulaRewrite rules;
  // The "$" has to count as part of a word, so that "$A$1" arrives at the rule in one piece.
  rules.IsWordChar = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '$' || C == '_' || C == '.'; };
  rules.Quotes = "\"'";
  rules.Ref = [&](const AnsiString& AWord, const AnsiString&, const AnsiString& ASheet) -> AnsiString {
    LongWord row = 0, col = 0;
    ParseCellString(AWord, row, col);
    const bool absCol = AWord[0] == '$';
    // A "$" just before the first digit fixes the row, and one at the start of the word fixes the
    // column. In "$A$1" the digit is at 3 and the "$" before it at 2; in "$A1" the character
    // before the digit is "A", so the row moves.
    const std::size_t digits = AWord.find_first_of("0123456789");
    const bool absRow = digits > 0 && AWord[digits - 1] == '$';
    const Int64 newRow = absRow ? row : Int64(row) + ADRows;
    const Int64 newCol = absCol ? col : Int64(col) + ADCols;
    // A reference pushed past an edge of the worksheet has no cell any more. The sums are taken in
    // 64 bits, so a move below row 0 shows as negative instead of wrapping round.
    if (newRow < 0 || newCol < 0 || newRow > MaxSheetRow || newCol > MaxSheetCol)
      return ExcelReference("#REF!", ASheet);
    return ExcelReference((absCol ? "$" : "") + GetColString(static_cast<Integer>(newCol)) + (absRow ? "$" : "") +
                              std::to_string(newRow + 1),
                          ASheet);
  };
  return RewriteFormula(AFormula, rules);
}

// The formula's text as the file has it, before FormulaOfXlsxText, and the cell it was written
// for, from which the distance to the other cells is counted.
struct TSharedFormula {
  AnsiString Text;
  LongWord Row = 0, Col = 0;
};

// Reads one worksheet part straight into Sheet. StartElement notes a cell's attributes and clears
// the fields of the one before, Text gathers its value and formula, and EndElement of the "c"
// element makes the cell from them. ReadXLSX sets the pointers before the scan; they are not
// owned. A fresh scan is needed for each worksheet, as the shared formulas' numbers hold within
// one.
struct TSheetScan : TXMLScanHandler {
  std::unordered_map<AnsiString, TSharedFormula> Shared;
  // The number of the shared formula the current cell takes part in, or empty for none.
  AnsiString SharedIndex;
  bool SharedMaster = false;
  TsCellRange ArrayRange;  // of an array formula (Row2 0 for none)
  bool IsArray = false;
  TsWorkbook* Book;
  TsWorksheet* Sheet;
  const std::vector<TsText>* Strings;
  const TStyles* Styles;
  const TRelations* Rels;
  TReadCount* CellCount;
  // Points per line for the row heights; set from the workbook's default font once the styles are
  // read.
  Double PointsPerLine = 12.5;
  bool Date1904 = false;

  // The cell being read.
  bool InCell = false;
  LongWord Row = 0, Col = 0;
  Int64 NextRow = 0;  // rows without "r" follow the last one
  // The column, from 0, that a cell without a reference gets: one past the last cell read, or 0 at
  // the start of a row. NextRow in contrast holds the current row's number counted from 1.
  Int64 NextCol = 0;
  AnsiString Type;
  Integer Style = 0;
  AnsiString Value, Formula, Inline;
  bool InV = false, InF = false, InIs = false, InT = false;
  // Whether the cell had a value element. An empty Value alone does not tell, since a text result
  // may be empty.
  bool HasV = false;

  [[noreturn]] void BadRef(const char* ARef) { ReadFail("\"" + AnsiString(ARef) + "\" is not a valid cell reference"); }

  void StartElement(std::string_view AName, const char** A) override {
    const std::string_view n = LocalName(AName);
    if (n == "c") {
      InCell = true;
      if (const char* r = XMLAttr(A, "r")) {
        if (!ParseCellString(r, Row, Col)) BadRef(r);
      } else {
        // A cell without "r" takes its place from what came before it. NextRow is below 1 only if
        // no row has been opened yet.
        if (NextRow < 1 || NextCol > MaxSheetCol) ReadFail("A cell without a reference is outside the worksheet");
        Row = static_cast<LongWord>(NextRow - 1);
        Col = static_cast<LongWord>(NextCol);
      }
      NextCol = Int64(Col) + 1;
      const char* t = XMLAttr(A, "t");
      // A cell without a type holds a number.
      Type = t ? t : "n";
      Style = IntAttr(A, "s", 0);
      // Checked here, where the message can name the cell. Style 0 passes even in a file without
      // styles and means no format.
      if (Style < 0 || (Style >= static_cast<Integer>(Styles->Xfs.size()) && Style != 0))
        ReadFail("Style index " + std::to_string(Style) + " of cell " + TsWorksheet::CellPosToText(Row, Col) +
                 " is out of range (the file has " + std::to_string(Styles->Xfs.size()) + " cell formats)");
      // The fields live as long as the scan, so what the last cell left must go; otherwise a cell
      // without a formula would take over that of its neighbour.
      Value.clear();
      Formula.clear();
      Inline.clear();
      HasV = false;
      SharedIndex.clear();
      SharedMaster = false;
      IsArray = false;
    } else if (n == "row") {
      if (const char* r = XMLAttr(A, "r")) {
        Int64 row = 0;
        auto res = std::from_chars(r, r + std::strlen(r), row);
        // A number too large for 64 bits shows in the error code and one too large for a worksheet
        // in the comparison. The file counts rows from 1, so the last one allowed is MaxSheetRow +
        // 1.
        if (res.ec != std::errc() || row < 1 || row > Int64(MaxSheetRow) + 1)
          ReadFail("\"" + AnsiString(r) + "\" is not a valid row number");
        NextRow = row;
      } else {
        ++NextRow;
      }
      NextCol = 0;
      if (NextRow < 1 || NextRow > Int64(MaxSheetRow) + 1) ReadFail("Row " + std::to_string(NextRow) + " is outside the worksheet");
      if (BoolAttr(A, "customHeight", false) || XMLAttr(A, "ht")) {
        Double ht;
        const char* h = XMLAttr(A, "ht");
        // A height without customHeight is one the program worked out from the contents, and it is
        // not taken over. Points become lines, held to 1000: with 12.5 points a line, 25 is read
        // as 2.
        if (h && ParseNumber(h, ht) && ht >= 0 && ht < 10000 && BoolAttr(A, "customHeight", false))
          Sheet->WriteRowHeight(static_cast<LongWord>(NextRow - 1), static_cast<Single>(std::min(ht / PointsPerLine, 1000.0)));
      }
      if (BoolAttr(A, "hidden", false)) Sheet->HideRow(static_cast<LongWord>(NextRow - 1));
    } else if (InCell && n == "v") {
      InV = true;
      HasV = true;
    } else if (InCell && n == "f") {
      InF = true;
      const char* t = XMLAttr(A, "t");
      const char* si = XMLAttr(A, "si");
      // The number counts only together with the type "shared". The cell that also has a "ref" is
      // the master, whose text the others are derived from.
      SharedIndex = t && std::string_view(t) == "shared" && si ? si : "";
      SharedMaster = !SharedIndex.empty() && XMLAttr(A, "ref") != nullptr;
      if (t && std::string_view(t) == "array") {
        const char* ref = XMLAttr(A, "ref");
        LongWord r1, c1, r2, c2;
        if (!ref) ref = "";
        // The formula of an array stands in the first cell of its range, so the range must begin
        // at the cell being read and must not run backwards. A missing range is treated as an
        // empty text and fails in the same way.
        if (!ParseCellRangeString(ref, r1, c1, r2, c2) || r1 != Row || c1 != Col || r2 < r1 || c2 < c1)
          ReadFail("\"" + AnsiString(ref) + "\" is no array formula's range of the cell " +
                   TsWorksheet::CellPosToText(Row, Col));
        ArrayRange = {r1, c1, r2, c2};
        IsArray = true;
      }
    } else if (InCell && n == "is") {
      InIs = true;
    } else if (InIs && n == "t") {
      InT = true;
    } else if (n == "col") {
      const Integer min = IntAttr(A, "min", 0), max = IntAttr(A, "max", 0);
      Double width;
      const char* w = XMLAttr(A, "width");
      // Columns count from 1 in the file, and both ends are included. A range turned round or
      // beyond the bound is an error, while the loops below stop at the last column the worksheet
      // has.
      if (min < 1 || max < min || max > 16384 + 1) ReadFail("Invalid column range " + std::to_string(min) + ":" + std::to_string(max));
      // A width applies only if marked as custom and if the element spans at most 256 columns.
      // Wider spans, such as one over the whole worksheet, would put an entry on every column;
      // their width is passed over.
      if (w && ParseNumber(w, width) && width >= 0 && BoolAttr(A, "customWidth", false) && max - min < 256)
        for (Integer c = min; c <= std::min<Integer>(max, MaxSheetCol + 1); ++c)
          Sheet->WriteColWidth(static_cast<LongWord>(c - 1), static_cast<Single>(std::min(width, 255.0)));
      if (BoolAttr(A, "hidden", false))
        for (Integer c = min; c <= std::min<Integer>(max, MaxSheetCol + 1); ++c) Sheet->HideCol(static_cast<LongWord>(c - 1));
    } else if (n == "mergeCell") {
      const char* ref = XMLAttr(A, "ref");
      LongWord r1, c1, r2, c2;
      if (!ref || !ParseCellRangeString(ref, r1, c1, r2, c2)) BadRef(ref ? ref : "");
      Sheet->MergeCells(r1, c1, r2, c2);
    } else if (n == "hyperlink") {
      const char* ref = XMLAttr(A, "ref");
      LongWord r1, c1, r2, c2;
      if (!ref || !ParseCellRangeString(ref, r1, c1, r2, c2)) BadRef(ref ? ref : "");
      AnsiString target;
      // The address comes from the relationship and the place within it from "location"; a link
      // may have either or both. A target "book.xlsx" with the location "Sheet1!A1" gives
      // "book.xlsx#Sheet1!A1", and the location alone gives "#Sheet1!A1", a place in this
      // workbook.
      if (const char* id = XMLAttr(A, "r:id")) {
        auto it = Rels->find(id);
        if (it == Rels->end()) ReadFail("Hyperlink of " + AnsiString(ref) + " names the missing relationship \"" + id + "\"");
        target = it->second.Target;
      }
      if (const char* location = XMLAttr(A, "location")) target += "#" + AnsiString(location);
      const char* tip = XMLAttr(A, "tooltip");
      if (!target.empty()) LinkRange(*Sheet, r1, c1, r2, c2, target, tip ? tip : "", *CellCount);
    } else if (n == "sheetProtection") {
      if (BoolAttr(A, "sheet", false)) Sheet->IncludeOption(soProtected);
    } else if (n == "sheetView") {
      if (!BoolAttr(A, "showGridLines", true)) Sheet->ExcludeOption(soShowGridLines);
      if (!BoolAttr(A, "showRowColHeaders", true)) Sheet->ExcludeOption(soShowHeaders);
      // A zoom outside the range is ignored rather than clamped, so the worksheet keeps its own
      // factor.
      if (const Integer zoom = IntAttr(A, "zoomScale", 100); zoom >= 10 && zoom <= 400) Sheet->ZoomFactor = zoom / 100.0;
    } else if (n == "pane") {
      const char* state = XMLAttr(A, "state");
      // Panes that are merely split, not frozen, are not taken over. For frozen ones the splits
      // are numbers of columns and rows, held within the worksheet.
      if (state && (std::string_view(state) == "frozen" || std::string_view(state) == "frozenSplit")) {
        Sheet->IncludeOption(soHasFrozenPanes);
        Sheet->LeftPaneWidth = std::clamp(IntAttr(A, "xSplit", 0), 0, static_cast<Integer>(MaxSheetCol));
        Sheet->TopPaneHeight = std::clamp(IntAttr(A, "ySplit", 0), 0, static_cast<Integer>(MaxSheetRow));
      }
    } else if (n == "selection") {
      LongWord r, c;
      const char* active = XMLAttr(A, "activeCell");
      // An active cell that cannot be read is no reason to refuse the file; the worksheet's own
      // stays.
      if (active && ParseCellString(active, r, c)) {
        Sheet->ActiveCellRow = r;
        Sheet->ActiveCellCol = c;
      }
    } else if (n == "sheetFormatPr") {
      Double v;
      const char* h = XMLAttr(A, "defaultRowHeight");
      if (h && ParseNumber(h, v) && v > 0 && v < 1000) Sheet->DefaultRowHeight = static_cast<Single>(v / PointsPerLine);
      const char* w = XMLAttr(A, "defaultColWidth");
      if (w && ParseNumber(w, v) && v > 0 && v < 256) Sheet->DefaultColWidth = static_cast<Single>(v);
    } else if (n == "pageMargins") {
      TsPageLayout& p = Sheet->PageLayout;
      // Inches to millimetres, so 0.75 becomes 19.05. A value that is missing, unreadable or
      // outside 0 to 100 leaves the margin as it is.
      auto margin = [&](const char* AAttr, Double& ATarget) {
        Double v;
        const char* t = XMLAttr(A, AAttr);
        if (t && ParseNumber(t, v) && v >= 0 && v < 100) ATarget = v * 25.4;
      };
      margin("left", p.LeftMargin);
      margin("right", p.RightMargin);
      margin("top", p.TopMargin);
      margin("bottom", p.BottomMargin);
      margin("header", p.HeaderMargin);
      margin("footer", p.FooterMargin);
    } else if (n == "pageSetup") {
      const char* o = XMLAttr(A, "orientation");
      if (o && std::string_view(o) == "landscape") Sheet->PageLayout.Orientation = spoLandscape;
      // Works because pageSetUpPr stands at the top of the worksheet and has been read by now. A
      // number not given means one page.
      if (Sheet->PageLayout.Options.Contains(poFitPages)) {
        Sheet->PageLayout.FitWidthToPages = IntAttr(A, "fitToWidth", 1);
        Sheet->PageLayout.FitHeightToPages = IntAttr(A, "fitToHeight", 1);
      }
    } else if (n == "pageSetUpPr") {
      if (BoolAttr(A, "fitToPage", false)) Sheet->PageLayout.Options.Include(poFitPages);
    }
  }

  // Text belongs to the innermost element whose flag is set; what lies between the elements is
  // dropped. It is appended because the scanner may deliver one text in several pieces, and an
  // inline string may have several runs.
  void Text(std::string_view AText) override {
    if (InV)
      Value.append(AText);
    else if (InF)
      Formula.append(AText);
    else if (InT)
      Inline.append(AText);
  }

  void EndElement(std::string_view AName) override {
    const std::string_view n = LocalName(AName);
    if (n == "v") InV = false;
    if (n == "f") InF = false;
    if (n == "is") InIs = false;
    if (n == "t") InT = false;
    if (n != "c" || !InCell) return;
    InCell = false;
    if (Value.empty() && Type != "str") HasV = false;  // <v/> holds no value
    // Style 0 is the default and counts as none, so a cell with it and no contents is not made at
    // all. A cell with a real style is kept even when empty, for the sake of its format.
    const bool styled = Style > 0 && Style < static_cast<Integer>(Styles->Xfs.size());
    const bool isDate = styled && Styles->IsDate[static_cast<std::size_t>(Style)];
    const bool empty = !HasV && Formula.empty() && SharedIndex.empty() && Type != "inlineStr";
    if (empty && !styled) return;
    CountCell(*CellCount);
    TCell* cell = Sheet->GetCell(Row, Col);
    if (styled) cell->Format = Styles->Xfs[static_cast<std::size_t>(Style)];
    if (Type == "s") {
      if (HasV) {
        Int64 index = -1;
        auto res = std::from_chars(Value.data(), Value.data() + Value.size(), index);
        // The string is fetched by its position in the shared strings part. A number that cannot
        // be read or points past the end would show a wrong text, so the file is refused.
        if (res.ec != std::errc() || index < 0 || index >= static_cast<Int64>(Strings->size()))
          ReadFail("Shared string index " + Value + " of cell " + TsWorksheet::CellPosToText(Row, Col) +
                   " is out of range (the file has " + std::to_string(Strings->size()) + " shared strings)");
        cell->ContentType = cctUTF8String;
        cell->UTF8StringValue = (*Strings)[static_cast<std::size_t>(index)];
      }
    } else if (Type == "inlineStr") {
      cell->ContentType = Inline.empty() ? cctEmpty : cctUTF8String;
      cell->UTF8StringValue = Inline;
    } else if (Type == "str") {
      if (HasV) {
        cell->ContentType = cctUTF8String;
        cell->UTF8StringValue = Value;
      }
    } else if (Type == "b") {
      if (HasV) {
        cell->ContentType = cctBool;
        cell->BoolValue = Value == "1" || Value == "true";
      }
    } else if (Type == "e") {
      if (HasV) {
        cell->ContentType = cctError;
        cell->ErrorValue = ErrorValueFromText(Value);
        // A text that stands for no known error would leave the value at errOK, which contradicts
        // the cell's type; it is made errWrongType.
        if (cell->ErrorValue == errOK) cell->ErrorValue = errWrongType;
      }
    } else if (Type == "d") {
      if (HasV) {
        // An ISO 8601 date, date and time, or time of day.
        if (TDateTime date; ParseIsoDateTime(Value, date)) {
          cell->ContentType = cctDateTime;
          cell->DateTimeValue = date;
        } else {
          ReadFail("\"" + Value + "\" of cell " + TsWorksheet::CellPosToText(Row, Col) + " is not a date");
        }
      }
    } else {
      // Type "n", and any type not named above. The value must be a number as a whole or the file
      // is refused.
      if (HasV) {
        Double number;
        if (!ParseNumber(Value, number))
          ReadFail("\"" + Value + "\" of cell " + TsWorksheet::CellPosToText(Row, Col) + " is not a number");
        // The file does not mark dates: a number is one if its format shows a date or time. A
        // serial number that stands for no day stays a number, so its value is not lost.
        if (isDate && !SerialIsNoDay(number, cell->Format.NumberFormatStr, Date1904)) {
          cell->ContentType = cctDateTime;
          cell->DateTimeValue = DateTimeOfFileSerial(number, cell->Format.NumberFormatStr, Date1904);
        } else {
          cell->ContentType = cctNumber;
          cell->NumberValue = number;
        }
      }
    }
    if (!SharedIndex.empty()) {
      // A cell with its own text is remembered as the source for those that follow, and a later
      // one of the same number replaces it. A cell without text takes the remembered text moved by
      // its distance: the master B2 with "A2*2" gives the cell B5 a move of 3 rows and 0 columns,
      // so "A5*2".
      if (SharedMaster || !Formula.empty()) {
        Shared[SharedIndex] = {Formula, Row, Col};
      } else if (auto it = Shared.find(SharedIndex); it != Shared.end()) {
        Formula = ShiftFormula(it->second.Text, Int64(Row) - it->second.Row, Int64(Col) - it->second.Col);
      }
    }
    if (!Formula.empty()) {
      CountBytes(*CellCount, Formula.size());  // (a shared formula is a text of each cell)
      // The names and references of the file's form are turned into the workbook's own only here.
      // The shared text is kept in the file's form, so each cell's copy is converted once, after
      // it was moved.
      cell->FormulaValue = FormulaOfXlsxText(Formula);
      // No result came with the formula, and the cell is marked as holding a formula alone. A
      // result that was read keeps its type.
      if (cell->ContentType == cctEmpty) cell->ContentType = cctFormula;
      if (IsArray) {
        // Both ends belong to the range, hence the plus 1: "B2:C4" gives 3 rows and 2 columns.
        cell->ArrayRows = ArrayRange.Row2 - ArrayRange.Row1 + 1;
        cell->ArrayCols = ArrayRange.Col2 - ArrayRange.Col1 + 1;
      }
    }
  }
};

}  // namespace

// Reads the package from the outside in: its relationships name the workbook part, whose
// relationships name the strings, styles and worksheets, and each worksheet's name its comments.
// ABook is not touched until the workbook part has been scanned, so data that is no XLSX file
// leaves it as it was; a failure after that leaves it partly read.
void ReadXLSX(TsWorkbook& ABook, const AnsiString& AData) {
  TZipMemoryReader zip(AData);
  // The workbook part, as the package relationships name it.
  AnsiString bookPart = "xl/workbook.xml";
  for (const auto& [id, rel] : ReadRelations(zip, ""))
    if (rel.Type == "officeDocument") bookPart = ResolvePart("", rel.Target);
  if (!zip.Has(bookPart)) ReadFail("The file is no XLSX workbook: it has no part \"" + bookPart + "\"");
  const TRelations bookRels = ReadRelations(zip, bookPart);

  struct TBookScan : TScanBase {
    std::vector<std::pair<AnsiString, AnsiString>> Sheets;  // name, relationship
    std::vector<bool> Hidden;
    bool Date1904 = false, LockWindows = false;
    void StartElement(std::string_view AName, const char** A) override {
      const std::string_view n = LocalName(AName);
      if (n == "sheet") {
        const char* name = XMLAttr(A, "name");
        const char* id = XMLAttr(A, "r:id");
        if (!name || !id) ReadFail("A worksheet entry of the workbook lacks its name or relationship");
        // Tested before the entry is added, so a list without end is stopped at the limit.
        if (Sheets.size() >= static_cast<std::size_t>(MaxWorksheets))
          ReadFail("The workbook has more than " + std::to_string(MaxWorksheets) + " worksheets");
        Sheets.emplace_back(name, id);
        const char* state = XMLAttr(A, "state");
        // Any state but "visible" hides the worksheet, "veryHidden" included. One entry is pushed
        // for each worksheet, so Hidden has the same index as Sheets.
        Hidden.push_back(state && std::string_view(state) != "visible");
      } else if (n == "workbookPr") {
        Date1904 = BoolAttr(A, "date1904", false);
      } else if (n == "workbookProtection") {
        LockWindows = BoolAttr(A, "lockWindows", false);
      }
    }
  } bookScan;
  ScanXMLText(zip.Read(bookPart), bookScan, bookPart);

  ABook.Clear();
  std::vector<TsText> strings;
  TStyles styles;
  // The relationships come in no particular order, so strings and styles are picked by type in a
  // loop of their own. They must be complete before the worksheets, whose cells refer to both by
  // index. A file may lack either part.
  for (const auto& [id, rel] : bookRels) {
    const AnsiString part = ResolvePart(bookPart, rel.Target);
    if (rel.Type == "sharedStrings" && zip.Has(part)) strings = ReadSharedStrings(zip.Read(part), part);
    if (rel.Type == "styles" && zip.Has(part)) styles = ReadStyles(ABook, zip.Read(part), part);
  }
  // Taken after the styles, because ReadStyles replaces the fonts and with them the default font
  // that the height of a line depends on.
  const Double pointsPerLine = PointsPerLine(ABook);
  // One count for the whole file: the shared strings, the cells of all worksheets and their
  // formulas add up in it.
  TReadCount cellCount;
  for (const TsText& text : strings) CountBytes(cellCount, text.size());
  for (std::size_t i = 0; i < bookScan.Sheets.size(); ++i) {
    const auto& [name, id] = bookScan.Sheets[i];
    auto rel = bookRels.find(id);
    if (rel == bookRels.end()) ReadFail("Worksheet \"" + name + "\" names the missing relationship \"" + id + "\"");
    const AnsiString part = ResolvePart(bookPart, rel->second.Target);
    if (!zip.Has(part)) ReadFail("Worksheet \"" + name + "\" is missing: no part \"" + part + "\"");
    // Worksheets are found by name, in references too, so a second one of the same name is refused
    // before it is added.
    if (ABook.GetWorksheetByName(name)) ReadFail("The workbook names worksheet \"" + name + "\" twice");
    TsWorksheet* sheet = ABook.AddWorksheet(name);
    if (bookScan.Hidden[i]) sheet->IncludeOption(soHidden);
    const TRelations sheetRels = ReadRelations(zip, part);
    // Made anew for each worksheet, so that neither the shared formulas nor the row count carry
    // over from the one before.
    TSheetScan scan;
    scan.Book = &ABook;
    scan.Sheet = sheet;
    scan.Strings = &strings;
    scan.Styles = &styles;
    scan.Rels = &sheetRels;
    scan.CellCount = &cellCount;
    scan.PointsPerLine = pointsPerLine;
    scan.Date1904 = bookScan.Date1904;
    ScanXMLText(zip.Read(part), scan, part);
    // Comments.
    for (const auto& [rid, r] : sheetRels) {
      if (r.Type != "comments") continue;
      const AnsiString commentsPart = ResolvePart(part, r.Target);
      if (!zip.Has(commentsPart)) continue;
      struct TCommentScan : TXMLScanHandler {
        TsWorksheet* Sheet;
        LongWord Row = 0, Col = 0;
        bool InComment = false, InT = false;
        // Depth within phonetic readings, kept out of the comment's text as in the shared strings.
        Integer InPhonetic = 0;
        AnsiString Text_;
        void StartElement(std::string_view AName, const char** A) override {
          const std::string_view n = LocalName(AName);
          if (n == "comment") {
            const char* ref = XMLAttr(A, "ref");
            if (!ref || !ParseCellString(ref, Row, Col))
              ReadFail("\"" + AnsiString(ref ? ref : "") + "\" is not a valid cell reference");
            InComment = true;
            Text_.clear();
          } else if (n == "rPh") {
            ++InPhonetic;
          } else if (n == "t" && InComment && !InPhonetic) {
            InT = true;
          }
        }
        void EndElement(std::string_view AName) override {
          const std::string_view n = LocalName(AName);
          if (n == "t") InT = false;
          if (n == "rPh") --InPhonetic;
          if (n == "comment") {
            InComment = false;
            // Written when the comment closes, as its text may come from several runs that had to
            // be joined first.
            Sheet->WriteComment(Row, Col, Text_);
          }
        }
        void Text(std::string_view AText) override {
          if (InT) Text_.append(AText);
        }
      } commentScan;
      commentScan.Sheet = sheet;
      ScanXMLText(zip.Read(commentsPart), commentScan, commentsPart);
    }
  }
  if (ABook.GetWorksheetCount() == 0) ReadFail("The workbook has no worksheet");
  // Comes last, since it applies to the worksheets, which must all be there with their panes read.
  if (bookScan.LockWindows) ProtectPanes(ABook);
}

}  // namespace fpsheet_io
