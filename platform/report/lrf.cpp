// The XML report files (.lrf): a configuration document whose keys are
// elements with a Value attribute, under CONFIG/LazReport:
//
//   LazReport/Version, Title, Subject, KeyWords, ReportAutor
//   LazReport/Pages/Count, Pages/PageN (N from 1):
//     Name, PgSize, Width, Height (tenths of a millimetre for a custom size),
//     Orientation, Margins/Left|Top|Right|Bottom, UseMargins, ColCount,
//     ColWidth, ColGap, LayoutOrder (loColumns, loRows),
//     ObjectN (N from 1):
//       ClassName, Name, Visible, Size/Left|Top|Width|Height, FillColor,
//       Frames/FrameBorders|FrameColor|FrameStyle|FrameWidth, Format,
//       FormatStr, Stretched, Memo/Value (the text, lines ending CR LF),
//       and by class: Font/Name|Size|Color|Style, Alignment, Layout,
//       WordWrap (memo, rounded rectangle); BandType, DatasetStr, Condition,
//       Child (the name of the band shown right after this one)
//       (band); Picture/Data (hex bytes), KeepAspect, Centered (picture);
//       ShapeType (shape); CheckColor (check box); Curve, ShadowWidth,
//       ShadowColor, ShowGradian (rounded rectangle).
//
// The prepared pages (SavePreparedReport, LoadPreparedReport) are kept in
// the same form under CONFIG/LazReportPrepared: Pages/Count, Pages/PageN
// with Width, Height (pixels), Orientation and ObjectN, the views with their
// calculated texts and their places on the sheet (a check box also keeps
// Checked).
//
// A stored report is outside input: what does not fit this description
// raises EfrError naming the file and the key.
#include <charconv>
#include <cmath>

#include "platform/classes/streams.h"
#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/sysutils.h"
#include "platform/xml/dom.h"
#include "platform/xml/xmlread.h"
#include "platform/xml/xmlwrite.h"

namespace {

constexpr Integer kMaxPages = 1000;
constexpr Integer kMaxObjects = 100000;
constexpr Integer kMaxCoordinate = 1000000;

const char* const kFrameStyles[] = {"frsSolid", "frsDash", "frsDot", "frsDashDot", "frsDashDotDot", "frsDouble"};
const char* const kBorders[] = {"frbLeft", "frbTop", "frbRight", "frbBottom"};
const char* const kLayoutOrders[] = {"loColumns", "loRows"};
const char* const kOrientations[] = {"poPortrait", "poLandscape", "poReverseLandscape", "poReversePortrait"};
const char* const kAlignments[] = {"taLeftJustify", "taRightJustify", "taCenter"};
const char* const kLayouts[] = {"tlTop", "tlCenter", "tlBottom"};
const char* const kShapes[] = {"frstRectangle", "frstRoundRect", "frstEllipse",
                               "frstTriangle",  "frstDiagonal1", "frstDiagonal2"};

// Reading: keys below one element, with the source named in errors.
class TReader {
 public:
  TReader(TDOMElement* ARoot, AnsiString ASource) : FRoot(ARoot), FSource(std::move(ASource)) {}

  [[noreturn]] void Fail(const AnsiString& APath, const AnsiString& AWhat) const {
    RaiseNew<EfrError>(Format("Damaged report file \"%s\": %s (%s)", {FSource, AWhat, APath}));
  }

  static TDOMElement* Child(TDOMElement* ANode, std::string_view AName) {
    if (!ANode) return nullptr;
    for (TDOMNode* n = ANode->FirstChild(); n; n = n->NextSibling())
      if (n->NodeType() == ELEMENT_NODE && n->NodeName() == AName) return static_cast<TDOMElement*>(n);
    return nullptr;
  }

  static TDOMElement* Path(TDOMElement* ANode, std::string_view APath) {
    std::size_t start = 0;
    while (ANode && start <= APath.size()) {
      const std::size_t slash = APath.find('/', start);
      const std::string_view part =
          APath.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
      ANode = Child(ANode, part);
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    return ANode;
  }

  bool Has(TDOMElement* ANode, std::string_view APath) const {
    TDOMElement* e = Path(ANode, APath);
    return e && e->HasAttribute("Value");
  }

  AnsiString Str(TDOMElement* ANode, std::string_view APath, const AnsiString& ADefault = "") const {
    TDOMElement* e = Path(ANode, APath);
    return e && e->HasAttribute("Value") ? e->GetAttribute("Value") : ADefault;
  }

  Integer Int(TDOMElement* ANode, const AnsiString& AWhere, std::string_view APath, Integer ADefault,
              Integer AMin = -kMaxCoordinate, Integer AMax = kMaxCoordinate) const {
    if (!Has(ANode, APath)) return ADefault;
    const AnsiString s = Trim(Str(ANode, APath));
    Integer v = 0;
    if (!TryStrToInt(s, v)) {
      // Sizes may be written with a fraction.
      double d = 0;
      if (!ParseFloat(s, d) || !std::isfinite(d)) Fail(AWhere + "/" + AnsiString(APath), "not a number: \"" + s + "\"");
      if (d < AMin || d > AMax) Fail(AWhere + "/" + AnsiString(APath), "value out of range: " + s);
      v = static_cast<Integer>(std::lround(d));
    }
    if (v < AMin || v > AMax) Fail(AWhere + "/" + AnsiString(APath), "value out of range: " + s);
    return v;
  }

  double Float(TDOMElement* ANode, const AnsiString& AWhere, std::string_view APath, double ADefault) const {
    if (!Has(ANode, APath)) return ADefault;
    const AnsiString s = Trim(Str(ANode, APath));
    double d = 0;
    if (!ParseFloat(s, d) || !std::isfinite(d) || std::fabs(d) > kMaxCoordinate)
      Fail(AWhere + "/" + AnsiString(APath), "not a number: \"" + s + "\"");
    return d;
  }

  bool Bool(TDOMElement* ANode, const AnsiString& AWhere, std::string_view APath, bool ADefault) const {
    if (!Has(ANode, APath)) return ADefault;
    const AnsiString s = Trim(Str(ANode, APath));
    if (SameText(s, "True") || s == "1") return true;
    if (SameText(s, "False") || s == "0") return false;
    Fail(AWhere + "/" + AnsiString(APath), "not a Boolean: \"" + s + "\"");
  }

  TColor Color(TDOMElement* ANode, const AnsiString& AWhere, std::string_view APath, TColor ADefault) const {
    if (!Has(ANode, APath)) return ADefault;
    const AnsiString s = Trim(Str(ANode, APath));
    LongInt c = 0;
    if (IdentToColor(s, c)) return c;
    Int64 v = 0;
    if (TryStrToInt64(s, v) && v >= -0x80000000LL && v <= 0xFFFFFFFFLL) return static_cast<TColor>(v);
    Fail(AWhere + "/" + AnsiString(APath), "not a colour: \"" + s + "\"");
  }

  template <std::size_t N>
  Integer Enum(TDOMElement* ANode, const AnsiString& AWhere, std::string_view APath, const char* const (&ANames)[N],
               Integer ADefault) const {
    if (!Has(ANode, APath)) return ADefault;
    const AnsiString s = Trim(Str(ANode, APath));
    for (std::size_t i = 0; i < N; ++i)
      if (SameText(s, ANames[i])) return static_cast<Integer>(i);
    Integer v = 0;
    if (TryStrToInt(s, v) && v >= 0 && v < static_cast<Integer>(N)) return v;
    Fail(AWhere + "/" + AnsiString(APath), "unknown value \"" + s + "\"");
  }

 private:
  static bool ParseFloat(const AnsiString& S, double& AValue) {
    if (S.empty()) return false;
    AnsiString t = S;
    for (char& c : t)
      if (c == ',') c = '.';
    const char* end = t.data() + t.size();
    auto [ptr, ec] = std::from_chars(t.data(), end, AValue);
    return ec == std::errc() && ptr == end;
  }

  TDOMElement* FRoot;
  AnsiString FSource;
};

void ReadView(const TReader& R, TDOMElement* E, const AnsiString& W, TfrView* V) {
  V->Name = R.Str(E, "Name");
  V->Visible = R.Bool(E, W, "Visible", true);
  V->x = R.Int(E, W, "Size/Left", 0);
  V->y = R.Int(E, W, "Size/Top", 0);
  V->dx = R.Int(E, W, "Size/Width", 0, 0);
  V->dy = R.Int(E, W, "Size/Height", 0, 0);
  V->FillColor = R.Color(E, W, "FillColor", clNone);
  V->FrameColor = R.Color(E, W, "Frames/FrameColor", clBlack);
  V->FrameStyle = static_cast<TfrFrameStyle>(R.Enum(E, W, "Frames/FrameStyle", kFrameStyles, frsSolid));
  V->FrameWidth = R.Float(E, W, "Frames/FrameWidth", 1);
  V->Frames = {};
  const AnsiString borders = R.Str(E, "Frames/FrameBorders");
  std::size_t start = 0;
  while (start < borders.size()) {
    std::size_t comma = borders.find(',', start);
    if (comma == AnsiString::npos) comma = borders.size();
    const AnsiString name = Trim(borders.substr(start, comma - start));
    start = comma + 1;
    if (name.empty()) continue;
    bool found = false;
    for (std::size_t i = 0; i < std::size(kBorders); ++i)
      if (SameText(name, kBorders[i])) {
        V->Frames.Include(static_cast<TfrFrameBorder>(i));
        found = true;
      }
    if (!found) R.Fail(W + "/Frames/FrameBorders", "unknown frame border \"" + name + "\"");
  }
  V->Format = R.Int(E, W, "Format", 0, -0x7FFFFFFF, 0x7FFFFFFF);
  V->FormatStr = R.Str(E, "FormatStr");
  V->Stretched = R.Bool(E, W, "Stretched", false);
  V->Memo()->SetText(R.Str(E, "Memo/Value"));

  if (auto* m = dynamic_cast<TfrMemoView*>(V)) {
    m->Font.Name = R.Str(E, "Font/Name", m->Font.Name);
    m->Font.Size = R.Int(E, W, "Font/Size", m->Font.Size, 1, 1000);
    m->Font.Color = R.Color(E, W, "Font/Color", clBlack);
    const Integer style = R.Int(E, W, "Font/Style", 0, 0, 15);
    m->Font.Bold = style & 1;
    m->Font.Italic = style & 2;
    m->Font.Underline = style & 4;
    m->Alignment = static_cast<TAlignment>(R.Enum(E, W, "Alignment", kAlignments, taLeftJustify));
    m->Layout = static_cast<TfrTextLayout>(R.Enum(E, W, "Layout", kLayouts, 0));
    m->WordWrap = R.Bool(E, W, "WordWrap", true);
  }
  if (auto* b = dynamic_cast<TfrBandView*>(V)) {
    const AnsiString type = R.Str(E, "BandType");
    TfrBandType bt = btNone;
    Integer n = 0;
    if (BandTypeFromName(type, bt)) {
    } else if (TryStrToInt(type, n) && n >= 0 && n <= btNone) {
      bt = static_cast<TfrBandType>(n);
    } else {
      R.Fail(W + "/BandType", "unknown band type \"" + type + "\"");
    }
    b->BandType = bt;
    b->DataSet = R.Str(E, "DatasetStr");
    b->Condition = R.Str(E, "Condition");
    b->Child = R.Str(E, "Child");
  }
  if (auto* p = dynamic_cast<TfrPictureView*>(V)) {
    const AnsiString hex = R.Str(E, "Picture/Data");
    if (hex.size() % 2) R.Fail(W + "/Picture/Data", "odd number of hex digits");
    AnsiString bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        R.Fail(W + "/Picture/Data", "not a hex digit");
      };
      bytes.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
    }
    p->PictureData = std::move(bytes);
    p->KeepAspect = R.Bool(E, W, "KeepAspect", true);
    p->Centered = R.Bool(E, W, "Centered", false);
  }
  if (auto* s = dynamic_cast<TfrShapeView*>(V))
    s->ShapeType = static_cast<TfrShapeType>(R.Enum(E, W, "ShapeType", kShapes, frstRectangle));
  if (auto* c = dynamic_cast<TfrCheckBoxView*>(V)) c->CheckColor = R.Color(E, W, "CheckColor", clBlack);
  if (auto* r = dynamic_cast<TfrRoundRectView*>(V)) {
    r->Curve = R.Int(E, W, "Curve", 10, 0, 10000);
    r->ShadowWidth = R.Int(E, W, "ShadowWidth", 0, 0, 10000);
    r->ShadowColor = R.Color(E, W, "ShadowColor", 0x808080);
    r->ShowGradian = R.Bool(E, W, "ShowGradian", false);
  }
}

void LoadDocument(TfrReport* AReport, TXMLDocument* ADoc, const AnsiString& ASource) {
  TDOMElement* root = ADoc->DocumentElement();
  TReader R(root, ASource);
  TDOMElement* lr = TReader::Child(root, "LazReport");
  if (!lr) R.Fail("CONFIG/LazReport", "not a report file");
  AReport->Clear();
  AReport->Title = R.Str(lr, "Title");
  AReport->Subject = R.Str(lr, "Subject");
  AReport->KeyWords = R.Str(lr, "KeyWords");
  AReport->ReportAutor = R.Str(lr, "ReportAutor");
  AReport->DoublePass = R.Bool(lr, "LazReport", "DoublePass", false);
  TDOMElement* pages = TReader::Child(lr, "Pages");
  if (!pages) R.Fail("LazReport/Pages", "no pages");
  const Integer count = R.Int(pages, "Pages", "Count", -1, 0, kMaxPages);
  if (count < 0) R.Fail("LazReport/Pages/Count", "no page count");
  for (Integer i = 1; i <= count; ++i) {
    const AnsiString where = "Page" + IntToStr(i);
    TDOMElement* pe = TReader::Child(pages, where);
    if (!pe) R.Fail("LazReport/Pages/" + where, "page missing");
    AReport->Pages()->Add();
    TfrPage* page = AReport->Pages()->Pages(i - 1);
    page->Name = R.Str(pe, "Name", page->Name);
    const Integer size = R.Int(pe, where, "PgSize", 9, 0, 1000);
    const auto orient = static_cast<TPrinterOrientation>(R.Enum(pe, where, "Orientation", kOrientations, poPortrait));
    const Integer w = R.Int(pe, where, "Width", 0, 0, 100000);
    const Integer h = R.Int(pe, where, "Height", 0, 0, 100000);
    page->ChangePaper(size, w, h, orient);
    page->Margins->Left = R.Int(pe, where, "Margins/Left", page->Margins->Left, 0, 10000);
    page->Margins->Top = R.Int(pe, where, "Margins/Top", page->Margins->Top, 0, 10000);
    page->Margins->Right = R.Int(pe, where, "Margins/Right", page->Margins->Right, 0, 10000);
    page->Margins->Bottom = R.Int(pe, where, "Margins/Bottom", page->Margins->Bottom, 0, 10000);
    if (page->Margins->Top + page->Margins->Bottom >= page->Height ||
        page->Margins->Left + page->Margins->Right >= page->Width)
      R.Fail(where + "/Margins", "margins leave no room on the page");
    page->UseMargins = R.Bool(pe, where, "UseMargins", true);
    page->ColCount = R.Int(pe, where, "ColCount", 1, 1, 100);
    page->ColWidth = R.Int(pe, where, "ColWidth", 0, 0, 10000);
    page->ColGap = R.Int(pe, where, "ColGap", 0, 0, 10000);
    page->LayoutOrder = static_cast<TLayoutOrder>(R.Enum(pe, where, "LayoutOrder", kLayoutOrders, loColumns));
    for (Integer n = 1;; ++n) {
      const AnsiString ow = where + "/Object" + IntToStr(n);
      TDOMElement* oe = TReader::Child(pe, "Object" + IntToStr(n));
      if (!oe) break;
      if (n > kMaxObjects) R.Fail(ow, "too many objects");
      const AnsiString cls = R.Str(oe, "ClassName");
      if (cls.empty()) R.Fail(ow, "object without a class name");
      TfrView* v = frCreateViewByName(cls, page);
      if (!v) R.Fail(ow + "/ClassName", "unknown object class \"" + cls + "\"");
      ReadView(R, oe, ow, v);
    }
  }
}

// Writing.

TDOMElement* Ensure(TXMLDocument* ADoc, TDOMElement* ANode, const AnsiString& APath) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = APath.find('/', start);
    const AnsiString part = APath.substr(start, slash == AnsiString::npos ? AnsiString::npos : slash - start);
    TDOMElement* child = TReader::Child(ANode, part);
    if (!child) {
      child = ADoc->CreateElement(part);
      ANode->AppendChild(child);
    }
    ANode = child;
    if (slash == AnsiString::npos) return ANode;
    start = slash + 1;
  }
}

class TWriter {
 public:
  explicit TWriter(TXMLDocument* ADoc) : FDoc(ADoc) {}
  void Str(TDOMElement* N, const AnsiString& P, const AnsiString& V) { Ensure(FDoc, N, P)->SetAttribute("Value", V); }
  void Int(TDOMElement* N, const AnsiString& P, Int64 V) { Str(N, P, IntToStr(V)); }
  void Bool(TDOMElement* N, const AnsiString& P, bool V) { Str(N, P, V ? "True" : "False"); }
  void Float(TDOMElement* N, const AnsiString& P, double V) {
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, V);
    Str(N, P, AnsiString(buf, ptr));
  }
  void Color(TDOMElement* N, const AnsiString& P, TColor V) {
    AnsiString ident;
    if (ColorToIdent(V, ident))
      Str(N, P, ident);
    else
      Int(N, P, V);
  }

 private:
  TXMLDocument* FDoc;
};

void WriteView(TWriter& W, TDOMElement* E, const TfrView* V) {
  W.Str(E, "ClassName", V->ClassName());
  W.Str(E, "Name", V->Name);
  W.Bool(E, "Visible", V->Visible);
  W.Int(E, "Size/Left", V->x);
  W.Int(E, "Size/Top", V->y);
  W.Int(E, "Size/Width", V->dx);
  W.Int(E, "Size/Height", V->dy);
  W.Color(E, "FillColor", V->FillColor);
  AnsiString borders;
  for (std::size_t i = 0; i < std::size(kBorders); ++i)
    if (V->Frames.Contains(static_cast<TfrFrameBorder>(i)))
      borders += (borders.empty() ? "" : ",") + AnsiString(kBorders[i]);
  W.Str(E, "Frames/FrameBorders", borders);
  W.Color(E, "Frames/FrameColor", V->FrameColor);
  W.Str(E, "Frames/FrameStyle", kFrameStyles[V->FrameStyle]);
  W.Float(E, "Frames/FrameWidth", V->FrameWidth);
  W.Int(E, "Format", V->Format);
  if (!V->FormatStr.empty()) W.Str(E, "FormatStr", V->FormatStr);
  W.Bool(E, "Stretched", V->Stretched);
  W.Str(E, "Memo/Value", V->Memo()->Text());
  if (const auto* m = dynamic_cast<const TfrMemoView*>(V)) {
    W.Str(E, "Font/Name", m->Font.Name);
    W.Int(E, "Font/Size", m->Font.Size);
    W.Color(E, "Font/Color", m->Font.Color);
    W.Int(E, "Font/Style", (m->Font.Bold ? 1 : 0) | (m->Font.Italic ? 2 : 0) | (m->Font.Underline ? 4 : 0));
    W.Str(E, "Alignment", kAlignments[m->Alignment]);
    W.Str(E, "Layout", kLayouts[static_cast<int>(m->Layout)]);
    W.Bool(E, "WordWrap", m->WordWrap);
  }
  if (const auto* b = dynamic_cast<const TfrBandView*>(V)) {
    W.Str(E, "BandType", BandTypeName(b->BandType));
    W.Str(E, "DatasetStr", b->DataSet);
    if (!b->Condition.empty()) W.Str(E, "Condition", b->Condition);
    if (!b->Child.empty()) W.Str(E, "Child", b->Child);
  }
  if (const auto* p = dynamic_cast<const TfrPictureView*>(V)) {
    static const char kHex[] = "0123456789ABCDEF";
    AnsiString hex;
    hex.reserve(p->PictureData.size() * 2);
    for (unsigned char c : p->PictureData) {
      hex.push_back(kHex[c >> 4]);
      hex.push_back(kHex[c & 15]);
    }
    W.Str(E, "Picture/Data", hex);
    W.Bool(E, "KeepAspect", p->KeepAspect);
    W.Bool(E, "Centered", p->Centered);
  }
  if (const auto* s = dynamic_cast<const TfrShapeView*>(V)) W.Str(E, "ShapeType", kShapes[s->ShapeType]);
  if (const auto* c = dynamic_cast<const TfrCheckBoxView*>(V)) W.Color(E, "CheckColor", c->CheckColor);
  if (const auto* r = dynamic_cast<const TfrRoundRectView*>(V)) {
    W.Int(E, "Curve", r->Curve);
    W.Int(E, "ShadowWidth", r->ShadowWidth);
    W.Color(E, "ShadowColor", r->ShadowColor);
    W.Bool(E, "ShowGradian", r->ShowGradian);
  }
}

Integer PixelsToTenths(Integer APixels) { return static_cast<Integer>(APixels * 254.0 / 96.0 + 0.5); }

TXMLDocument* SaveDocument(const TfrReport* AReport) {
  auto* doc = new TXMLDocument();
  try {
    auto* root = doc->CreateElement("CONFIG");
    doc->AppendChild(root);
    TWriter W(doc);
    TDOMElement* lr = Ensure(doc, root, "LazReport");
    W.Int(lr, "Version", 28);
    W.Str(lr, "Title", AReport->Title);
    if (!AReport->Subject.empty()) W.Str(lr, "Subject", AReport->Subject);
    if (!AReport->KeyWords.empty()) W.Str(lr, "KeyWords", AReport->KeyWords);
    if (!AReport->ReportAutor.empty()) W.Str(lr, "ReportAutor", AReport->ReportAutor);
    if (AReport->DoublePass) W.Bool(lr, "DoublePass", true);
    TfrPages* pages = AReport->Pages();
    W.Int(lr, "Pages/Count", pages->Count());
    for (Integer i = 0; i < pages->Count(); ++i) {
      TfrPage* page = pages->Pages(i);
      TDOMElement* pe = Ensure(doc, lr, "Pages/Page" + IntToStr(i + 1));
      W.Str(pe, "Name", page->Name);
      W.Int(pe, "PgSize", page->pgSize);
      const bool land = page->Orientation == poLandscape || page->Orientation == poReverseLandscape;
      W.Int(pe, "Width", PixelsToTenths(land ? page->Height : page->Width));
      W.Int(pe, "Height", PixelsToTenths(land ? page->Width : page->Height));
      W.Str(pe, "Orientation", kOrientations[page->Orientation]);
      W.Int(pe, "Margins/Left", page->Margins->Left);
      W.Int(pe, "Margins/Top", page->Margins->Top);
      W.Int(pe, "Margins/Right", page->Margins->Right);
      W.Int(pe, "Margins/Bottom", page->Margins->Bottom);
      W.Bool(pe, "UseMargins", page->UseMargins);
      W.Int(pe, "ColCount", page->ColCount);
      if (page->ColWidth) W.Int(pe, "ColWidth", page->ColWidth);
      if (page->ColGap) W.Int(pe, "ColGap", page->ColGap);
      if (page->LayoutOrder != loColumns) W.Str(pe, "LayoutOrder", kLayoutOrders[page->LayoutOrder]);
      for (Integer n = 0; n < page->Count(); ++n)
        WriteView(W, Ensure(doc, pe, "Object" + IntToStr(n + 1)), page->Objects(n));
    }
  } catch (...) {
    doc->Free();
    throw;
  }
  return doc;
}

TXMLDocument* ParseReportText(const AnsiString& AText, const AnsiString& ASource) {
  try {
    return ReadXMLText(AText, ASource);
  } catch (RaisedException& e) {
    RaiseNew<EfrError>(Format("Damaged report file \"%s\": %s", {ASource, e.Object()->Message()}));
  }
}

AnsiString ReadAll(TStream* AStream) {
  AnsiString text;
  const Int64 size = AStream->Size() - AStream->Position();
  if (size > 0) {
    text.resize(static_cast<std::size_t>(size));
    AStream->ReadBuffer(text.data(), static_cast<Integer>(size));
  }
  return text;
}

}  // namespace

void TfrReport::LoadFromXMLStream(TStream* AStream) {
  if (!AStream) RaiseNew<EfrError>("No stream to read the report from");
  TXMLDocument* doc = nullptr;
  try {
    doc = ParseReportText(ReadAll(AStream), "stream");
    LoadDocument(this, doc, "stream");
  } catch (...) {
    FreeObject(doc);
    Clear();
    throw;
  }
  doc->Free();
}

void TfrReport::LoadFromXMLFile(const AnsiString& AFileName) {
  auto stream = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  TXMLDocument* doc = nullptr;
  try {
    doc = ParseReportText(ReadAll(stream.get()), AFileName);
    LoadDocument(this, doc, AFileName);
  } catch (...) {
    FreeObject(doc);
    Clear();
    throw;
  }
  doc->Free();
  FileName = AFileName;
}

void TfrReport::SaveToXMLStream(TStream* AStream) {
  if (!AStream) RaiseNew<EfrError>("No stream to write the report to");
  TXMLDocument* doc = SaveDocument(this);
  try {
    WriteXMLFile(doc, AStream);
  } catch (...) {
    doc->Free();
    throw;
  }
  doc->Free();
}

void TfrReport::SaveToXMLFile(const AnsiString& AFileName) {
  TXMLDocument* doc = SaveDocument(this);
  try {
    WriteXMLFile(doc, AFileName);
  } catch (...) {
    doc->Free();
    throw;
  }
  doc->Free();
  FileName = AFileName;
}

// --- Prepared pages ---

namespace {

constexpr Integer kMaxPreparedPages = 100000;

}  // namespace

void TfrReport::SavePreparedReport(const AnsiString& AFileName) {
  auto* doc = new TXMLDocument();
  try {
    auto* root = doc->CreateElement("CONFIG");
    doc->AppendChild(root);
    TWriter W(doc);
    TDOMElement* lr = Ensure(doc, root, "LazReportPrepared");
    W.Str(lr, "Title", Title);
    W.Int(lr, "Pages/Count", FEMFPages->Count());
    for (Integer i = 0; i < FEMFPages->Count(); ++i) {
      const TfrPreparedPage& page = FEMFPages->Pages(i);
      TDOMElement* pe = Ensure(doc, lr, "Pages/Page" + IntToStr(i + 1));
      W.Int(pe, "Width", page.Width);
      W.Int(pe, "Height", page.Height);
      W.Str(pe, "Orientation", kOrientations[page.Orientation]);
      for (std::size_t n = 0; n < page.Views.size(); ++n) {
        TDOMElement* oe = Ensure(doc, pe, "Object" + IntToStr(static_cast<Integer>(n + 1)));
        WriteView(W, oe, page.Views[n].get());
        if (const auto* cb = dynamic_cast<const TfrCheckBoxView*>(page.Views[n].get()); cb && cb->Checked)
          W.Bool(oe, "Checked", true);
      }
    }
    WriteXMLFile(doc, AFileName);
  } catch (...) {
    doc->Free();
    throw;
  }
  doc->Free();
}

void TfrReport::LoadPreparedReport(const AnsiString& AFileName) {
  if (vp_detail::frPreparing()) RaiseNew<EfrError>("The report is being prepared: its pages cannot change now");
  auto stream = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  TXMLDocument* doc = ParseReportText(ReadAll(stream.get()), AFileName);
  // Read into pages of their own: a damaged file leaves the report's pages.
  auto pages = MakeOwned<TfrEMFPages>();
  try {
    TDOMElement* root = doc->DocumentElement();
    TReader R(root, AFileName);
    TDOMElement* lr = TReader::Child(root, "LazReportPrepared");
    if (!lr) R.Fail("CONFIG/LazReportPrepared", "not a prepared report file");
    TDOMElement* list = TReader::Child(lr, "Pages");
    if (!list) R.Fail("LazReportPrepared/Pages", "no pages");
    const Integer count = R.Int(list, "Pages", "Count", -1, 0, kMaxPreparedPages);
    if (count < 0) R.Fail("LazReportPrepared/Pages/Count", "no page count");
    for (Integer i = 1; i <= count; ++i) {
      const AnsiString where = "Page" + IntToStr(i);
      TDOMElement* pe = TReader::Child(list, where);
      if (!pe) R.Fail("LazReportPrepared/Pages/" + where, "page missing");
      const Integer w = R.Int(pe, where, "Width", -1, 1, 100000);
      const Integer h = R.Int(pe, where, "Height", -1, 1, 100000);
      if (w < 0 || h < 0) R.Fail(where + "/Width", "no page size");
      const auto orient = static_cast<TPrinterOrientation>(R.Enum(pe, where, "Orientation", kOrientations, poPortrait));
      TfrPreparedPage& page = pages->AddEmpty(w, h, orient);
      for (Integer n = 1;; ++n) {
        const AnsiString ow = where + "/Object" + IntToStr(n);
        TDOMElement* oe = TReader::Child(pe, "Object" + IntToStr(n));
        if (!oe) break;
        if (n > kMaxObjects) R.Fail(ow, "too many objects");
        const AnsiString cls = R.Str(oe, "ClassName");
        if (cls.empty()) R.Fail(ow, "object without a class name");
        TfrView* v = frCreateViewByName(cls, nullptr);
        if (!v) R.Fail(ow + "/ClassName", "unknown object class \"" + cls + "\"");
        v->SetOwnedElsewhere(true);
        page.Views.emplace_back(v, [](TfrView* p) { p->Free(); });
        ReadView(R, oe, ow, v);
        if (auto* cb = dynamic_cast<TfrCheckBoxView*>(v)) cb->Checked = R.Bool(oe, ow, "Checked", false);
      }
    }
  } catch (...) {
    doc->Free();
    throw;
  }
  doc->Free();
  FEMFPages->Swap(*pages);
}
