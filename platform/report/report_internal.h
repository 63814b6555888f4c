// What the files of the report engine share: what the expression parser
// asks of the report being prepared, what the view kinds are given to
// prepare, draw and export themselves, and the values of the report files.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/report/report.h"
#include "platform/rtl/variants.h"

class TfrAddInView;

// A name of a view's text nothing knows, while a report without
// roIgnoreSymbolNotFound is prepared: the view keeps the [..] that names
// it as it is written (frCalcLine).
VP_EXCEPTION(EfrUnknownName, EfrError)

namespace vp_detail {

// What became of a name in a report expression.
enum class TfrNameState {
  Known,
  Unknown,       // nothing knows it
  FieldMissing,  // DataSet."Field": the dataset is open and has no such field
};
// The value of a name in a report expression: the engine's own variables
// (PAGE#, TOTALPAGES, LINE#, DATE, TIME ...), dataset fields, the report
// variables, then the report's OnGetValue (whose answer makes a name known
// when it gives a value).
Variant frResolveVariable(const AnsiString& AName, TfrNameState* AState = nullptr);
// SUM, AVG, MIN, MAX and COUNT of the band being printed; false for
// another name.
bool frAggregate(const AnsiString& AName, const std::vector<AnsiString>& AArgs, Variant& AResult);
// A name that the expressions of object scripts know besides the report's
// (the colour names); false outside a script.
bool frScriptConstant(const AnsiString& AName, Variant& AValue);
// The report's OnUserFunction; false when it has none.
bool frUserFunction(const AnsiString& AName, const Variant& p1, const Variant& p2, const Variant& p3, Variant& AResult);

// The first of AStops from AFrom on in AText that stands outside texts in
// quotes (' or ") and outside nested brackets, and parentheses with
// AParens (a closing one that closes none is passed over unless it is a
// stop); npos when there is none, and then AQuoteOpen (when given) tells
// whether a quoted text was left open.
std::size_t frScanNested(std::string_view AText, std::size_t AFrom, std::string_view AStops, bool AParens,
                         bool* AQuoteOpen = nullptr);
// Where the "]" is that closes the "[" at AOpen of AText; npos for none.
inline std::size_t frClosingBracket(std::string_view AText, std::size_t AOpen, bool* AQuoteOpen = nullptr) {
  return frScanNested(AText, AOpen + 1, "]", false, AQuoteOpen);
}
// The value of an expression whose names must all be known while a report
// is prepared (a group's condition, a total's argument): a name nothing
// knows is an EfrError naming it (empty with roIgnoreSymbolNotFound).
Variant frCalcKnown(const AnsiString& AExpression);
// A view's text with the report's expressions calculated, line by line:
// each [..] is replaced by its value in the view's format.  A [..] that
// holds no expression (JSON, "[1,2]") and names no variable, or that names
// what nothing knows (see EfrUnknownName), stays as it is written, as does
// a "[" that nothing closes.
void frCalcTexts(TfrView* AView);
// One line of a text made so (AView gives the format; may be nil).
AnsiString frCalcLine(const AnsiString& ALine, const TfrView* AView);
// The number a text holds ("7.5", "7,5", " 12 "); false for a text that is
// none.
bool frTextNumber(const AnsiString& AText, double& AValue);
// Calculates AText of a view's text when it is an expression (an error of
// its calculation is raised, EfrUnknownName for a name nothing knows);
// false, calculating nothing, when it does not parse as one.
bool frTryCalc(const AnsiString& AText, Variant& AValue);
// A value as a view of format AFormat (its kind in bits 24-27: 0 text,
// 1 number, 2 date, 3 time, 4 Boolean; the kind's form in bits 16-23, the
// last form of each kind being AFormatStr; the decimals of a number in bits
// 8-15; the decimal separator in bits 0-7, 0 for the platform's) and
// AFormatStr shows it.  Format 0 with a FormatStr formats by the value's
// own kind: numbers by FormatFloat, dates and times by FormatDateTime,
// Booleans as "true text;false text".
AnsiString frFormatValue(const Variant& AValue, Integer AFormat, const AnsiString& AFormatStr);

// The height a memo's text needs at the memo's width (pixels, 0 for none).
Integer frTextHeight(const TfrMemoView* AMemo);
// How many bytes of a memo's text (Memo()->Text()) make the whole lines, as
// the memo lays them out, that fit in AHeight pixels: 0 when not even the
// first line fits, the whole text when every line does; ARestTop gets where
// the first line left out starts (pixels from the text's top).  It lays out
// the lines near the cut only, not the whole text that follows.
std::size_t frFittingText(const TfrMemoView* AMemo, Integer AHeight, Integer* ARestTop = nullptr);
// For the tests of the PDF export: -1 when a memo's text is not shaped
// straight (it goes through a Pango layout); 0 when it is and gives the
// layout's glyphs, positions and size; 1 when it differs (ADifference says
// how).
Integer frCompareShaping(const TfrMemoView* AMemo, AnsiString& ADifference);
// Writes the pages as a PDF file through Cairo's PDF surface (what the
// export does when a page holds add-in views, which draw on Cairo).
void frExportPdfThroughCairo(TfrEMFPages* APages, const AnsiString& AFileName);
// How many paper sizes the engine knows by number.
Integer frPaperCount();

// What the views of a page are drawn on (pdfexport.cpp): paths stroked and
// filled in a colour, texts, pictures and add-in views; the views' frames
// are gathered and stroked together after the page's views, one path for
// each colour, width and style.
class TfrDrawTarget {
 public:
  virtual ~TfrDrawTarget() = default;
  virtual void LineStyle(double AWidth, const double* ADash, int ACount) = 0;
  virtual void NewPath() = 0;
  virtual void MoveTo(double AX, double AY) = 0;
  virtual void LineTo(double AX, double AY) = 0;
  virtual void Rectangle(double AX, double AY, double AWidth, double AHeight) = 0;
  virtual void Arc(double AX, double AY, double ARadius, double A1, double A2) = 0;
  virtual void Ellipse(double AX, double AY, double AWidth, double AHeight) = 0;
  virtual void ClosePath() = 0;
  virtual void Stroke(TColor AColor) = 0;
  virtual void Fill(TColor AColor) = 0;
  virtual void FillStroke(TColor AFill, TColor AStroke) = 0;
  // A memo's text laid out in its box.
  virtual void Text(const TfrMemoView* M) = 0;
  virtual void Picture(const TfrPictureView* P) = 0;
  virtual void AddIn(const TfrAddInView* V) = 0;

  // The dashes of a frame style at AWidth (at least half a pixel).
  void StyledLine(double AWidth, TfrFrameStyle AStyle);
  // A line in a frame style (a double one as two lines) stroked in AColor.
  void StyledSegment(double AX0, double AY0, double AX1, double AY1, double AWidth, TfrFrameStyle AStyle,
                     TColor AColor);
  // The outline APath makes (called again for a double line) in a frame
  // style, filled in AFill (clNone: not filled).
  void StyledOutline(const std::function<void()>& APath, double AWidth, TfrFrameStyle AStyle, TColor AFill,
                     TColor AColor);
  // A rectangle with rounded corners of radius AR as the current path.
  void RoundRectPath(double AX, double AY, double AWidth, double AHeight, double AR);
  // The view's frame, stroked with the page's frames by StrokeFrames.
  void Frame(const TfrView* V);
  void StrokeFrames();

 private:
  struct TFrameGroup {
    TColor Color;
    double Width;
    TfrFrameStyle Style;
    std::vector<std::array<double, 6>> Lines;  // from, to, the way out of the box
  };
  std::vector<TFrameGroup> FFrames;
};

// A view's text as the text and CSV exports place it.
struct TfrExportText {
  AnsiString Text;  // lines separated by line breaks
  bool WordWrap = false;
  TAlignment Alignment = taLeftJustify;
  Integer FontSize = 10;  // points: the height of a line
};

// A view's box in the HTML export: its CSS (the place, the fill and the
// frame to start with) and what it holds.
struct TfrHtmlBox {
  AnsiString Style, Inner;
  // The view's place and fill as the style.
  void Place(const TfrView* V);
  // The view's frame borders as CSS borders after it.
  void Borders(const TfrView* V);
  // An outline of the view's own (a shape's) in its frame's width, style
  // and colour.
  void Outline(const TfrView* V);
};
AnsiString frCssColor(TColor AColor);
AnsiString frHtmlEscape(const AnsiString& AText);
// A CSS string ('...') of the text, fit for a style attribute: quotes,
// backslashes, control characters (a line break among them) and the
// characters HTML or CSS give a meaning there as hex escapes.
AnsiString frCssString(const AnsiString& AText);
AnsiString frBase64(const AnsiString& AData);
const char* frFrameCss(TfrFrameStyle AStyle);

}  // namespace vp_detail

namespace vp_detail {

// Limits of what a stored report may hold.
constexpr Integer kfrMaxPages = 1000;
constexpr Integer kfrMaxObjects = 100000;
constexpr Integer kfrMaxCoordinate = 1000000;

// One encoding of the values of a report file (the XML keys of lrf.cpp, the
// binary fields of frf.cpp).  The values of the report, its pages and their
// views pass through it in one fixed order (frExchange...), read into the
// objects or written from them; a value a file being read does not hold
// keeps the object's own.  Paths name the values as the XML keys do.
class TfrFileFields {
 public:
  virtual ~TfrFileFields() = default;
  virtual bool Reading() const = 0;
  // AOmit: the value may be left out of the file when it is its default
  // (empty, 0, False, the first name).
  virtual void Str(const char* APath, AnsiString& AValue, bool AOmit = false) = 0;
  virtual void Int(const char* APath, Integer& AValue, Integer AMin, Integer AMax, bool AOmit = false) = 0;
  virtual void Bool(const char* APath, bool& AValue, bool AOmit = false) = 0;
  virtual void Float(const char* APath, double& AValue) = 0;
  virtual void Color(const char* APath, TColor& AValue) = 0;
  // An enumeration value by its names (ACount of them).
  virtual void Enum(const char* APath, Integer& AValue, const char* const* ANames, Integer ACount,
                    bool AOmit = false) = 0;
  virtual void Borders(const char* APath, TfrFrameBorders& AValue) = 0;
  // Required: a band without its type is damaged.
  virtual void BandType(const char* APath, TfrBandType& AValue) = 0;
  virtual void Bytes(const char* APath, AnsiString& AValue) = 0;
  // The name of the band shown right after a band (empty for none).
  virtual void Child(const char* APath, AnsiString& AName) = 0;
  // An add-in view's own values, after the engine's.
  virtual void AddIn(TfrAddInView* AView) = 0;
  // Whether the file holds the views' scripts (binary files from version 29
  // on).
  virtual bool HoldsScripts() const { return true; }
  // Whether the file holds the pages' PrintToPrevPage (binary files from
  // version 30 on).
  virtual bool HoldsPageFlow() const { return true; }
  // Whether the report's Options are among the fields.
  virtual bool HoldsReportOptions() const { return true; }
  // Whether the file holds prepared pages (their views' results too).
  virtual bool Prepared() const { return false; }
  // A view's copy (TfrView::AssignFrom), which copies the text and script
  // lists themselves.
  virtual bool Copying() const { return false; }
  // Raises EfrError naming the file and the value.
  [[noreturn]] virtual void Fail(const AnsiString& APath, const AnsiString& AWhat) const = 0;
};

// The report's own values (title ... DoublePass) and a page's values
// (paper, margins, columns; not its views); a view's are its Exchange.
void frExchangeReport(TfrFileFields& F, TfrReport* AReport);
void frExchangePage(TfrFileFields& F, TfrPage* APage);
// An enumeration's value by the names of its values.
template <class E, std::size_t N>
void frExchangeEnum(TfrFileFields& F, const char* APath, E& AValue, const char* const (&ANames)[N],
                    bool AOmit = false) {
  Integer v = static_cast<Integer>(AValue);
  F.Enum(APath, v, ANames, static_cast<Integer>(N), AOmit);
  AValue = static_cast<E>(v);
}
// The error of a damaged report file.
[[noreturn]] void frFileDamaged(const AnsiString& ASource, const AnsiString& APath, const AnsiString& AWhat);

}  // namespace vp_detail

namespace vp_detail {

// The text with soft hyphens (U+00AD) where its Russian and English words
// may be broken; unchanged without libhyphen or its patterns.
AnsiString frHyphenate(const AnsiString& AText);

}  // namespace vp_detail
