// The XML report files (.lrf): a configuration document whose keys are
// elements with a Value attribute, under CONFIG/LazReport:
//
//   LazReport/Version, Title, Subject, KeyWords, ReportAutor
//   LazReport/Pages/Count, Pages/PageN (N from 1):
//     Name, PgSize, Width, Height (tenths of a millimetre for a custom size),
//     Orientation, Margins/Left|Top|Right|Bottom, UseMargins, ColCount,
//     ColWidth, ColGap, LayoutOrder (loColumns, loRows), PrintToPrevPage,
//     ObjectN (N from 1):
//       ClassName, Name, Visible, Size/Left|Top|Width|Height, FillColor,
//       Frames/FrameBorders|FrameColor|FrameStyle|FrameWidth, Format,
//       FormatStr, Stretched, Memo/Value (the text, lines ending CR LF),
//       Script/Value (the object's script, left out when empty),
//       and the keys of its kind (each kind's Exchange: Font/Name|Size|
//       Color|Style, Alignment, Layout, WordWrap, WordBreak of a memo and a
//       rounded rectangle; BandType, DatasetStr, Condition, Child (the name
//       of the band shown right after this one) of a band; Picture/Data
//       (hex bytes), KeepAspect, Centered of a picture; ShapeType of a
//       shape; CheckColor of a check box; Curve, ShadowWidth, ShadowColor,
//       ShowGradian of a rounded rectangle; an add-in's own keys).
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
#include "platform/report/addin.h"
#include "platform/report/report.h"
#include "platform/report/report_internal.h"
#include "platform/rtl/sysutils.h"
#include "platform/xml/dom.h"
#include "platform/xml/xmlread.h"
#include "platform/xml/xmlwrite.h"

namespace {

constexpr Integer kMaxPages = vp_detail::kfrMaxPages;
constexpr Integer kMaxObjects = vp_detail::kfrMaxObjects;
constexpr Integer kMaxCoordinate = vp_detail::kfrMaxCoordinate;

const char* const kFrameStyles[] = {"frsSolid", "frsDash", "frsDot", "frsDashDot", "frsDashDotDot", "frsDouble"};
const char* const kBorders[] = {"frbLeft", "frbTop", "frbRight", "frbBottom"};
const char* const kLayoutOrders[] = {"loColumns", "loRows"};
const char* const kOrientations[] = {"poPortrait", "poLandscape", "poReverseLandscape", "poReversePortrait"};

// Reading: keys below one element, with the source named in errors.
class TReader {
 public:
  TReader(TDOMElement* ARoot, AnsiString ASource) : FRoot(ARoot), FSource(std::move(ASource)) {}

  [[noreturn]] void Fail(const AnsiString& APath, const AnsiString& AWhat) const {
    vp_detail::frFileDamaged(FSource, APath, AWhat);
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
    return Enum(ANode, AWhere, APath, ANames, static_cast<Integer>(N), ADefault);
  }
  Integer Enum(TDOMElement* ANode, const AnsiString& AWhere, std::string_view APath, const char* const* ANames,
               Integer ACount, Integer ADefault) const {
    if (!Has(ANode, APath)) return ADefault;
    const AnsiString s = Trim(Str(ANode, APath));
    for (Integer i = 0; i < ACount; ++i)
      if (SameText(s, ANames[i])) return i;
    Integer v = 0;
    if (TryStrToInt(s, v) && v >= 0 && v < ACount) return v;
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

// The keys of one object for an add-in view.
class TReaderKeys : public TfrXMLKeys {
 public:
  TReaderKeys(const TReader& AReader, TDOMElement* AObject, const AnsiString& AWhere)
      : FReader(AReader), FObject(AObject), FWhere(AWhere) {}
  bool Has(const AnsiString& APath) const override { return FReader.Has(FObject, APath); }
  AnsiString Get(const AnsiString& APath, const AnsiString& ADefault) const override {
    return FReader.Str(FObject, APath, ADefault);
  }
  void Set(const AnsiString&, const AnsiString&) override {}
  [[noreturn]] void Fail(const AnsiString& APath, const AnsiString& AWhat) const override {
    FReader.Fail(FWhere + "/" + APath, AWhat);
  }

 private:
  const TReader& FReader;
  TDOMElement* FObject;
  AnsiString FWhere;
};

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

class TWriterKeys : public TfrXMLKeys {
 public:
  TWriterKeys(TWriter& AWriter, TDOMElement* AObject) : FWriter(AWriter), FObject(AObject) {}
  bool Has(const AnsiString&) const override { return false; }
  AnsiString Get(const AnsiString&, const AnsiString& ADefault) const override { return ADefault; }
  void Set(const AnsiString& APath, const AnsiString& AValue) override { FWriter.Str(FObject, APath, AValue); }
  [[noreturn]] void Fail(const AnsiString& APath, const AnsiString& AWhat) const override {
    RaiseNew<EfrError>(Format("Report object key %s: %s", {APath, AWhat}));
  }

 private:
  TWriter& FWriter;
  TDOMElement* FObject;
};

// The values of one element as XML keys: read through a TReader (AWriter
// nil) or written through a TWriter.
class TXMLFields : public vp_detail::TfrFileFields {
 public:
  TXMLFields(const TReader* AReader, TWriter* AWriter, TDOMElement* AElement, AnsiString AWhere,
             bool APrepared = false)
      : R(AReader), W(AWriter), E(AElement), FWhere(std::move(AWhere)), FPrepared(APrepared) {}
  bool Reading() const override { return W == nullptr; }
  bool Prepared() const override { return FPrepared; }
  void Str(const char* P, AnsiString& V, bool AOmit) override {
    if (W) {
      if (!AOmit || !V.empty()) W->Str(E, P, V);
    } else {
      V = R->Str(E, P, V);
    }
  }
  void Int(const char* P, Integer& V, Integer AMin, Integer AMax, bool AOmit) override {
    if (W) {
      if (!AOmit || V != 0) W->Int(E, P, V);
    } else {
      V = R->Int(E, FWhere, P, V, AMin, AMax);
    }
  }
  void Bool(const char* P, bool& V, bool AOmit) override {
    if (W) {
      if (!AOmit || V) W->Bool(E, P, V);
    } else {
      V = R->Bool(E, FWhere, P, V);
    }
  }
  void Float(const char* P, double& V) override {
    if (W)
      W->Float(E, P, V);
    else
      V = R->Float(E, FWhere, P, V);
  }
  void Color(const char* P, TColor& V) override {
    if (W)
      W->Color(E, P, V);
    else
      V = R->Color(E, FWhere, P, V);
  }
  void Enum(const char* P, Integer& V, const char* const* ANames, Integer ACount, bool AOmit) override {
    if (W) {
      if (!AOmit || V != 0) W->Str(E, P, ANames[V]);
    } else {
      V = R->Enum(E, FWhere, P, ANames, ACount, V);
    }
  }
  void Borders(const char* P, TfrFrameBorders& V) override {
    if (W) {
      AnsiString borders;
      for (std::size_t i = 0; i < std::size(kBorders); ++i)
        if (V.Contains(static_cast<TfrFrameBorder>(i))) {
          if (!borders.empty()) borders += ',';
          borders += kBorders[i];
        }
      W->Str(E, P, borders);
      return;
    }
    if (!R->Has(E, P)) return;
    V = {};
    for (const AnsiString& name : SplitCommaNames(R->Str(E, P))) {
      if (name.empty()) continue;
      bool found = false;
      for (std::size_t i = 0; i < std::size(kBorders); ++i)
        if (SameText(name, kBorders[i])) {
          V.Include(static_cast<TfrFrameBorder>(i));
          found = true;
        }
      if (!found) Fail(P, "unknown frame border \"" + name + "\"");
    }
  }
  void BandType(const char* P, TfrBandType& V) override {
    if (W) {
      W->Str(E, P, BandTypeName(V));
      return;
    }
    const AnsiString type = R->Str(E, P);
    Integer n = 0;
    if (BandTypeFromName(type, V)) return;
    if (TryStrToInt(type, n) && n >= 0 && n <= btNone) {
      V = static_cast<TfrBandType>(n);
      return;
    }
    Fail(P, "unknown band type \"" + type + "\"");
  }
  void Bytes(const char* P, AnsiString& V) override {
    static const char kHex[] = "0123456789ABCDEF";
    if (W) {
      AnsiString hex;
      hex.reserve(V.size() * 2);
      for (unsigned char c : V) {
        hex.push_back(kHex[c >> 4]);
        hex.push_back(kHex[c & 15]);
      }
      W->Str(E, P, hex);
      return;
    }
    if (!R->Has(E, P)) return;
    const AnsiString hex = R->Str(E, P);
    if (hex.size() % 2) Fail(P, "odd number of hex digits");
    AnsiString bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c < 'a' || c > 'f') Fail(P, "not a hex digit");
        return c - 'a' + 10;
      };
      bytes.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
    }
    V = std::move(bytes);
  }
  void Child(const char* P, AnsiString& AName) override { Str(P, AName, true); }
  void AddIn(TfrAddInView* AView) override {
    if (W) {
      TWriterKeys keys(*W, E);
      AView->SaveToXML(keys);
    } else {
      AView->LoadFromXML(TReaderKeys(*R, E, FWhere));
    }
  }
  [[noreturn]] void Fail(const AnsiString& APath, const AnsiString& AWhat) const override {
    if (R) R->Fail(FWhere + "/" + APath, AWhat);
    RaiseNew<EfrError>(Format("Report key %s: %s", {FWhere + "/" + APath, AWhat}));
  }

 private:
  const TReader* R;
  TWriter* W;
  TDOMElement* E;
  AnsiString FWhere;
  bool FPrepared;
};

Integer PixelsToTenths(Integer APixels) { return static_cast<Integer>(APixels * 254.0 / 96.0 + 0.5); }

}  // namespace

void vp_detail::frFileDamaged(const AnsiString& ASource, const AnsiString& APath, const AnsiString& AWhat) {
  RaiseNew<EfrError>(Format("Damaged report file \"%s\": %s (%s)", {ASource, AWhat, APath}));
}

void vp_detail::frExchangeReport(TfrFileFields& F, TfrReport* AReport) {
  F.Str("Title", AReport->Title);
  F.Str("Subject", AReport->Subject, true);
  F.Str("KeyWords", AReport->KeyWords, true);
  F.Str("ReportAutor", AReport->ReportAutor, true);
  F.Bool("DoublePass", AReport->DoublePass, true);
  if (!F.HoldsReportOptions()) return;
  // The options: their names, separated by commas.
  static const char* const kOptions[] = {"roIgnoreFieldNotFound",       "roIgnoreSymbolNotFound",
                                         "roHideDefaultFilter",         "roDontUpgradePreparedReport",
                                         "roSaveAndRestoreBookmarks",   "roPageHeaderBeforeReportTitle"};
  static_assert(std::size(kOptions) == roPageHeaderBeforeReportTitle + 1);
  AnsiString names;
  if (!F.Reading())
    for (std::size_t i = 0; i < std::size(kOptions); ++i)
      if (AReport->Options.Contains(static_cast<TfrReportOption>(i))) names += (names.empty() ? "" : ",") + AnsiString(kOptions[i]);
  F.Str("Options", names, true);
  if (!F.Reading()) return;
  TfrReportOptions options;
  for (const AnsiString& name : SplitCommaNames(names)) {
    if (name.empty()) continue;
    std::size_t i = 0;
    while (i < std::size(kOptions) && !SameText(name, kOptions[i])) ++i;
    if (i == std::size(kOptions)) F.Fail("Options", "unknown report option \"" + name + "\"");
    options.Include(static_cast<TfrReportOption>(i));
  }
  AReport->Options = options;
}

void vp_detail::frExchangePage(TfrFileFields& F, TfrPage* APage) {
  const bool land = APage->Orientation == poLandscape || APage->Orientation == poReverseLandscape;
  Integer size = APage->pgSize;
  // A file's page without a size of its own takes that of its paper.
  Integer w = F.Reading() ? 0 : PixelsToTenths(land ? APage->Height : APage->Width);
  Integer h = F.Reading() ? 0 : PixelsToTenths(land ? APage->Width : APage->Height);
  TPrinterOrientation orient = APage->Orientation;
  F.Str("Name", APage->Name);
  F.Int("PgSize", size, 0, 1000);
  F.Int("Width", w, 0, 100000);
  F.Int("Height", h, 0, 100000);
  vp_detail::frExchangeEnum(F, "Orientation", orient, kOrientations);
  if (F.Reading()) APage->ChangePaper(size, w, h, orient);
  F.Int("Margins/Left", APage->Margins->Left, 0, 10000);
  F.Int("Margins/Top", APage->Margins->Top, 0, 10000);
  F.Int("Margins/Right", APage->Margins->Right, 0, 10000);
  F.Int("Margins/Bottom", APage->Margins->Bottom, 0, 10000);
  if (F.Reading() && (APage->Margins->Top + APage->Margins->Bottom >= APage->Height ||
                      APage->Margins->Left + APage->Margins->Right >= APage->Width))
    F.Fail("Margins", "margins leave no room on the page");
  F.Bool("UseMargins", APage->UseMargins);
  F.Int("ColCount", APage->ColCount, 1, 100);
  F.Int("ColWidth", APage->ColWidth, 0, 10000, true);
  F.Int("ColGap", APage->ColGap, 0, 10000, true);
  vp_detail::frExchangeEnum(F, "LayoutOrder", APage->LayoutOrder, kLayoutOrders, true);
  if (F.HoldsPageFlow()) F.Bool("PrintToPrevPage", APage->PrintToPrevPage, true);
}

// The values every view has, in the order of its keys; each kind's own
// follow (its Exchange).
void TfrView::Exchange(vp_detail::TfrFileFields& F) {
  F.Str("Name", Name);
  F.Bool("Visible", Visible);
  F.Int("Size/Left", x, -kMaxCoordinate, kMaxCoordinate);
  F.Int("Size/Top", y, -kMaxCoordinate, kMaxCoordinate);
  F.Int("Size/Width", dx, 0, kMaxCoordinate);
  F.Int("Size/Height", dy, 0, kMaxCoordinate);
  F.Color("FillColor", FillColor);
  F.Borders("Frames/FrameBorders", Frames);
  F.Color("Frames/FrameColor", FrameColor);
  vp_detail::frExchangeEnum(F, "Frames/FrameStyle", FrameStyle, kFrameStyles);
  F.Float("Frames/FrameWidth", FrameWidth);
  F.Int("Format", Format, -0x7FFFFFFF, 0x7FFFFFFF);
  F.Str("FormatStr", FormatStr, true);
  F.Bool("Stretched", Stretched);
  if (F.Copying()) return;
  AnsiString text = Memo()->Text();
  F.Str("Memo/Value", text);
  if (F.Reading()) Memo()->SetText(text);
  if (F.HoldsScripts()) {
    AnsiString script = Script()->Text();
    F.Str("Script/Value", script, true);
    if (F.Reading()) Script()->SetText(script);
  }
}

namespace {

// The pages of a report file's element ARoot (ARootKey names it in errors):
// the elements Page1 ... PageN of its "Pages" (N its Count, at most
// AMaxPages) go to APage, and after each page the elements Object1 ... of
// that page, up to the first one missing, to AObject, each with the key that
// names it in errors.
template <class TPageReader, class TObjectReader>
void ReadPages(const TReader& R, TDOMElement* ARoot, const AnsiString& ARootKey, Integer AMaxPages, TPageReader&& APage,
               TObjectReader&& AObject) {
  TDOMElement* pages = TReader::Child(ARoot, "Pages");
  if (!pages) R.Fail(ARootKey + "/Pages", "no pages");
  const Integer count = R.Int(pages, "Pages", "Count", -1, 0, AMaxPages);
  if (count < 0) R.Fail(ARootKey + "/Pages/Count", "no page count");
  for (Integer i = 1; i <= count; ++i) {
    const AnsiString where = "Page" + IntToStr(i);
    TDOMElement* pe = TReader::Child(pages, where);
    if (!pe) R.Fail(ARootKey + "/Pages/" + where, "page missing");
    APage(pe, where);
    for (Integer n = 1;; ++n) {
      const AnsiString ow = where + "/Object" + IntToStr(n);
      TDOMElement* oe = TReader::Child(pe, "Object" + IntToStr(n));
      if (!oe) break;
      if (n > kMaxObjects) R.Fail(ow, "too many objects");
      AObject(oe, ow);
    }
  }
}

// A new view of the class an object element names, on APage (may be nil).
TfrView* NewView(const TReader& R, TDOMElement* AObject, const AnsiString& AWhere, TfrPage* APage) {
  const AnsiString cls = R.Str(AObject, "ClassName");
  if (cls.empty()) R.Fail(AWhere, "object without a class name");
  TfrView* v = frCreateViewByName(cls, APage);
  if (!v) R.Fail(AWhere + "/ClassName", "unknown object class \"" + cls + "\"");
  return v;
}

// A view's keys (APrepared: of a prepared page).
void ReadView(const TReader& R, TDOMElement* E, const AnsiString& W, TfrView* V, bool APrepared = false) {
  TXMLFields fields(&R, nullptr, E, W, APrepared);
  V->Exchange(fields);
}

void WriteView(TWriter& W, TDOMElement* E, TfrView* V, bool APrepared = false) {
  W.Str(E, "ClassName", V->ClassName());
  TXMLFields fields(nullptr, &W, E, "", APrepared);
  V->Exchange(fields);
}

void LoadDocument(TfrReport* AReport, TXMLDocument* ADoc, const AnsiString& ASource) {
  TDOMElement* root = ADoc->DocumentElement();
  TReader R(root, ASource);
  TDOMElement* lr = TReader::Child(root, "LazReport");
  if (!lr) R.Fail("CONFIG/LazReport", "not a report file");
  AReport->Clear();
  TXMLFields head(&R, nullptr, lr, "LazReport");
  vp_detail::frExchangeReport(head, AReport);
  TfrPage* page = nullptr;
  ReadPages(
      R, lr, "LazReport", kMaxPages,
      [&](TDOMElement* APage, const AnsiString& AWhere) {
        AReport->Pages()->Add();
        page = AReport->Pages()->Pages(AReport->Pages()->Count() - 1);
        TXMLFields fields(&R, nullptr, APage, AWhere);
        vp_detail::frExchangePage(fields, page);
      },
      [&](TDOMElement* AObject, const AnsiString& AWhere) {
        ReadView(R, AObject, AWhere, NewView(R, AObject, AWhere, page));
      });
}

// The root CONFIG of a new report file and the element AName below it
// (returned).
TDOMElement* NewReportDocument(TXMLDocument* ADoc, const AnsiString& AName) {
  auto* root = ADoc->CreateElement("CONFIG");
  ADoc->AppendChild(root);
  return Ensure(ADoc, root, AName);
}

TXMLDocument* SaveDocument(TfrReport* AReport) {
  auto owned = MakeOwned<TXMLDocument>();
  TXMLDocument* doc = owned.get();
  TDOMElement* lr = NewReportDocument(doc, "LazReport");
  TWriter W(doc);
  W.Int(lr, "Version", 28);
  TXMLFields head(nullptr, &W, lr, "");
  vp_detail::frExchangeReport(head, AReport);
  TfrPages* pages = AReport->Pages();
  W.Int(lr, "Pages/Count", pages->Count());
  for (Integer i = 0; i < pages->Count(); ++i) {
    TfrPage* page = pages->Pages(i);
    TDOMElement* pe = Ensure(doc, lr, "Pages/Page" + IntToStr(i + 1));
    TXMLFields fields(nullptr, &W, pe, "");
    vp_detail::frExchangePage(fields, page);
    for (Integer n = 0; n < page->Count(); ++n)
      WriteView(W, Ensure(doc, pe, "Object" + IntToStr(n + 1)), page->Objects(n));
  }
  return owned.release();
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
  TOwned<TXMLDocument> doc;
  try {
    doc.reset(ParseReportText(ReadAll(AStream), "stream"));
    LoadDocument(this, doc.get(), "stream");
  } catch (...) {
    Clear();
    throw;
  }
}

void TfrReport::LoadFromXMLFile(const AnsiString& AFileName) {
  auto stream = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  TOwned<TXMLDocument> doc;
  try {
    doc.reset(ParseReportText(ReadAll(stream.get()), AFileName));
    LoadDocument(this, doc.get(), AFileName);
  } catch (...) {
    Clear();
    throw;
  }
  FileName = AFileName;
}

void TfrReport::SaveToXMLStream(TStream* AStream) {
  if (!AStream) RaiseNew<EfrError>("No stream to write the report to");
  TOwned<TXMLDocument> doc(SaveDocument(this));
  WriteXMLFile(doc.get(), AStream);
}

void TfrReport::SaveToXMLFile(const AnsiString& AFileName) {
  TOwned<TXMLDocument> doc(SaveDocument(this));
  WriteXMLFile(doc.get(), AFileName);
  FileName = AFileName;
}

// --- Prepared pages ---

namespace {

constexpr Integer kMaxPreparedPages = 100000;

}  // namespace

void TfrReport::SavePreparedReport(const AnsiString& AFileName) {
  auto owned = MakeOwned<TXMLDocument>();
  TXMLDocument* doc = owned.get();
  TDOMElement* lr = NewReportDocument(doc, "LazReportPrepared");
  TWriter W(doc);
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
      WriteView(W, oe, page.Views[n].get(), true);
    }
  }
  WriteXMLFile(doc, AFileName);
}

void TfrReport::LoadPreparedReport(const AnsiString& AFileName) {
  if (vp_detail::frPreparing()) RaiseNew<EfrError>("The report is being prepared: its pages cannot change now");
  auto stream = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  TOwned<TXMLDocument> owned(ParseReportText(ReadAll(stream.get()), AFileName));
  TXMLDocument* doc = owned.get();
  // Read into pages of their own: a damaged file leaves the report's pages.
  auto pages = MakeOwned<TfrEMFPages>();
  TDOMElement* root = doc->DocumentElement();
  TReader R(root, AFileName);
  TDOMElement* lr = TReader::Child(root, "LazReportPrepared");
  if (!lr) R.Fail("CONFIG/LazReportPrepared", "not a prepared report file");
  TfrPreparedPage* page = nullptr;
  ReadPages(
      R, lr, "LazReportPrepared", kMaxPreparedPages,
      [&](TDOMElement* APage, const AnsiString& AWhere) {
        const Integer w = R.Int(APage, AWhere, "Width", -1, 1, 100000);
        const Integer h = R.Int(APage, AWhere, "Height", -1, 1, 100000);
        if (w < 0 || h < 0) R.Fail(AWhere + "/Width", "no page size");
        const auto orient =
            static_cast<TPrinterOrientation>(R.Enum(APage, AWhere, "Orientation", kOrientations, poPortrait));
        page = &pages->AddEmpty(w, h, orient);
      },
      [&](TDOMElement* AObject, const AnsiString& AWhere) {
        TfrView* v = NewView(R, AObject, AWhere, nullptr);
        v->SetOwnedElsewhere(true);
        page->Views.emplace_back(v, [](TfrView* p) { p->Free(); });
        ReadView(R, AObject, AWhere, v, true);
      });
  FEMFPages->Swap(*pages);
}
