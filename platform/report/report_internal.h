// What the expression parser asks of the report being prepared.
#pragma once

#include <vector>

#include "platform/report/report.h"
#include "platform/rtl/variants.h"

namespace vp_detail {

// The value of a name in a report expression: the engine's own variables
// (PAGE#, TOTALPAGES, LINE#, DATE, TIME), dataset fields, the report
// variables, then the report's OnGetValue.
Variant frResolveVariable(const AnsiString& AName);
// SUM, AVG, MIN, MAX and COUNT of the band being printed; false for
// another name.
bool frAggregate(const AnsiString& AName, const std::vector<AnsiString>& AArgs, Variant& AResult);
// A name that the expressions of object scripts know besides the report's
// (the colour names); false outside a script.
bool frScriptConstant(const AnsiString& AName, Variant& AValue);
// The report's OnUserFunction; false when it has none.
bool frUserFunction(const AnsiString& AName, const Variant& p1, const Variant& p2, const Variant& p3, Variant& AResult);

// The height a memo's text needs at the memo's width (pixels, 0 for none).
Integer frTextHeight(const TfrMemoView* AMemo);
// How many bytes of a memo's text (Memo()->Text()) make the whole lines, as
// the memo lays them out, that fit in AHeight pixels: 0 when not even the
// first line fits, the whole text when every line does.
std::size_t frFittingText(const TfrMemoView* AMemo, Integer AHeight);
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

}  // namespace vp_detail

class TfrAddInView;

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
  // Raises EfrError naming the file and the value.
  [[noreturn]] virtual void Fail(const AnsiString& APath, const AnsiString& AWhat) const = 0;
};

// The report's own values (title ... DoublePass), a page's values (paper,
// margins, columns; not its views) and a view's values.
void frExchangeReport(TfrFileFields& F, TfrReport* AReport);
void frExchangePage(TfrFileFields& F, TfrPage* APage);
void frExchangeView(TfrFileFields& F, TfrView* AView);
// The error of a damaged report file.
[[noreturn]] void frFileDamaged(const AnsiString& ASource, const AnsiString& APath, const AnsiString& AWhat);

}  // namespace vp_detail

namespace vp_detail {

// The text with soft hyphens (U+00AD) where its Russian and English words
// may be broken; unchanged without libhyphen or its patterns.
AnsiString frHyphenate(const AnsiString& AText);

}  // namespace vp_detail
