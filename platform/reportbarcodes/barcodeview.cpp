#include "platform/reportbarcodes/barcodeview.h"

#include <bit>
#include <charconv>
#include <cmath>

#include "platform/barcode2d/barcode1d.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TfrBarCodeObject)
VP_IMPLEMENT_CLASS_PUBLISHED(TfrBarCodeView)

namespace {

const char* const kTypeNames[] = {
    "bcCode_2_5_interleaved", "bcCode_2_5_industrial", "bcCode_2_5_matrix", "bcCode39",        "bcCode39Extended",
    "bcCode128A",             "bcCode128B",            "bcCode128C",        "bcCode93",        "bcCode93Extended",
    "bcCodeMSI",              "bcCodePostNet",         "bcCodeCodabar",     "bcCodeEAN8",      "bcCodeEAN13",
    "bcCodeUPC_A",            "bcCodeUPC_E0",          "bcCodeUPC_E1",      "bcCodeUPC_Supp2", "bcCodeUPC_Supp5",
    "bcCodeEAN128A",          "bcCodeEAN128B",         "bcCodeEAN128C"};
static_assert(std::size(kTypeNames) == Barcode1dKindCount);

bool ParseNumber(const AnsiString& AText, double& AValue) {
  AnsiString t = Trim(AText);
  for (char& c : t)
    if (c == ',') c = '.';
  if (t.empty()) return false;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), AValue);
  return ec == std::errc() && ptr == t.data() + t.size() && std::isfinite(AValue);
}

AnsiString NumberText(double AValue) {
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, AValue);
  return AnsiString(buf, ptr);
}

}  // namespace

AnsiString BarcodeTypeName(TBarcodeType AValue) {
  const auto i = static_cast<std::size_t>(AValue);
  return i < std::size(kTypeNames) ? kTypeNames[i] : "";
}

bool BarcodeTypeFromName(const AnsiString& AName, TBarcodeType& AValue) {
  const AnsiString name = Trim(AName);
  for (std::size_t i = 0; i < std::size(kTypeNames); ++i)
    if (SameText(name, kTypeNames[i])) {
      AValue = static_cast<TBarcodeType>(i);
      return true;
    }
  return false;
}

TfrBarCodeView::TfrBarCodeView(TfrPage* APage) : TfrAddInView(APage) { Font.Size = 8; }

void TfrBarCodeView::Publish(TPublisher& P) {
  P.Field("BarType", &TfrBarCodeView::BarType).Default(bcCode39);
  P.Field("CheckSum", &TfrBarCodeView::CheckSum).Default(1);
  P.Field("ShowText", &TfrBarCodeView::ShowText).Default(1);
  P.Field("Zoom", &TfrBarCodeView::Zoom);
  P.Field("Angle", &TfrBarCodeView::Angle);
  P.Property("Memo", &TfrBarCodeView::GetMemo, &TfrBarCodeView::SetMemo);
}

void TfrBarCodeView::AssignFrom(const TfrObject* AFrom) {
  inherited::AssignFrom(AFrom);
  if (const auto* v = dynamic_cast<const TfrBarCodeView*>(AFrom)) {
    BarType = v->BarType;
    CheckSum = v->CheckSum;
    ShowText = v->ShowText;
    Zoom = v->Zoom;
    Angle = v->Angle;
    Font = v->Font;
  }
}

void TfrBarCodeView::LoadFromXML(const TfrXMLKeys& AKeys) {
  if (AKeys.Has("BarCode/BarType")) {
    const AnsiString name = AKeys.Get("BarCode/BarType", "");
    if (!BarcodeTypeFromName(name, BarType)) AKeys.Fail("BarCode/BarType", "unknown barcode type \"" + name + "\"");
  }
  auto flag = [&](const char* APath, bool& AField) {
    if (!AKeys.Has(APath)) return;
    const AnsiString s = Trim(AKeys.Get(APath, ""));
    if (SameText(s, "True") || s == "1")
      AField = true;
    else if (SameText(s, "False") || s == "0")
      AField = false;
    else
      AKeys.Fail(APath, "not a Boolean: \"" + s + "\"");
  };
  flag("BarCode/CheckSum", CheckSum);
  flag("BarCode/ShowText", ShowText);
  if (AKeys.Has("BarCode/Zoom")) {
    const AnsiString s = AKeys.Get("BarCode/Zoom", "");
    double z = 0;
    if (!ParseNumber(s, z) || z <= 0 || z > 100) AKeys.Fail("BarCode/Zoom", "zoom out of range: \"" + s + "\"");
    Zoom = z;
  }
  if (AKeys.Has("BarCode/Angle")) {
    const AnsiString s = AKeys.Get("BarCode/Angle", "");
    double a = 0;
    if (!ParseNumber(s, a) || (a != 0 && a != 90 && a != 180 && a != 270))
      AKeys.Fail("BarCode/Angle", "angle not 0, 90, 180 or 270: \"" + s + "\"");
    Angle = a;
  }
}

void TfrBarCodeView::SaveToXML(TfrXMLKeys& AKeys) const {
  AKeys.Set("BarCode/BarType", BarcodeTypeName(BarType));
  AKeys.Set("BarCode/CheckSum", CheckSum ? "True" : "False");
  AKeys.Set("BarCode/ShowText", ShowText ? "True" : "False");
  AKeys.Set("BarCode/Zoom", NumberText(Zoom));
  AKeys.Set("BarCode/Angle", NumberText(Angle));
}

void TfrBarCodeView::LoadFromStream(TStream* AStream) {
  const DWord type = AStream->ReadDWord();
  if (type > static_cast<DWord>(bcCodeEAN128C))
    RaiseNew<EfrError>(::Format("Unknown barcode type %d of a barcode view", {static_cast<Int64>(type)}));
  const Byte checkSum = AStream->ReadByte(), showText = AStream->ReadByte();
  const auto zoom = std::bit_cast<double>(AStream->ReadQWord());
  const auto angle = std::bit_cast<double>(AStream->ReadQWord());
  if (checkSum > 1 || showText > 1) RaiseNew<EfrError>("A barcode view's flag is not a Boolean");
  if (!(zoom > 0 && zoom <= 100)) RaiseNew<EfrError>("A barcode view's zoom is out of range");
  if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
    RaiseNew<EfrError>("A barcode view's angle is not 0, 90, 180 or 270");
  BarType = static_cast<TBarcodeType>(type);
  CheckSum = checkSum == 1;
  ShowText = showText == 1;
  Zoom = zoom;
  Angle = angle;
}

void TfrBarCodeView::SaveToStream(TStream* AStream) const {
  AStream->WriteDWord(static_cast<DWord>(BarType));
  AStream->WriteByte(CheckSum ? 1 : 0);
  AStream->WriteByte(ShowText ? 1 : 0);
  AStream->WriteQWord(std::bit_cast<QWord>(Zoom));
  AStream->WriteQWord(std::bit_cast<QWord>(Angle));
}

namespace {

// Whether the UTF-8 character at AText[AAt] (ALength bytes) is a blank or a
// control character: ASCII's, DEL, the C1 controls, the no-break space.
bool BlankOrControl(const AnsiString& AText, std::size_t AAt, std::size_t& ALength) {
  const auto c = static_cast<unsigned char>(AText[AAt]);
  ALength = 1;
  if (c <= ' ' || c == 0x7F) return true;
  if (c == 0xC2 && AAt + 1 < AText.size()) {
    const auto d = static_cast<unsigned char>(AText[AAt + 1]);
    ALength = 2;
    return d >= 0x80 && d <= 0xA0;
  }
  return false;
}

// The memo's text without the blanks and control characters at its ends
// (its line ends among them): what the symbol encodes.
AnsiString SymbolText(const AnsiString& AText) {
  std::size_t from = 0, to = AText.size(), n = 0;
  while (from < to && BlankOrControl(AText, from, n)) from += n;
  // From the end: back to the start of the last character.
  while (to > from) {
    std::size_t start = to - 1;
    while (start > from && (static_cast<unsigned char>(AText[start]) & 0xC0) == 0x80) --start;
    if (!BlankOrControl(AText, start, n) || start + n != to) break;
    to = start;
  }
  return AText.substr(from, to - from);
}

// The symbol of a view's text and its module (pixels) in the view's
// rectangle, or why it cannot be drawn.
struct TLayout {
  TBarcode1dSymbol Symbol;
  double Module = 0;
  int Angle = 0;
  AnsiString Error;
};

TLayout LayoutOf(const TfrBarCodeView& V) {
  TLayout out;
  if (V.BarType < bcCode_2_5_interleaved || V.BarType > bcCodeEAN128C) {
    out.Error = "unknown barcode type";
    return out;
  }
  out.Symbol = EncodeBarcode1d(static_cast<TBarcode1dKind>(V.BarType), SymbolText(V.Memo()->Text()), V.CheckSum);
  if (!out.Symbol.Ok()) {
    out.Error = out.Symbol.Error;
    return out;
  }
  out.Angle = static_cast<int>(std::lround(V.Angle)) % 360;
  const bool across = out.Angle == 90 || out.Angle == 270;
  const double length = across ? V.dy : V.dx;
  const double modules = out.Symbol.Width + 2.0 * Barcode1dQuietZone;
  out.Module = std::max<double>(1, std::lround(V.Zoom));
  if (modules * out.Module > length) out.Module = std::floor(length / modules);
  if (out.Module < 1) out.Error = "the rectangle is too short for the symbol";
  return out;
}

}  // namespace

bool TfrBarCodeView::Prepare() {
  const bool result = inherited::Prepare();
  if (!Visible) return result;
  const TLayout layout = LayoutOf(*this);
  if (!layout.Error.empty())
    RaiseNew<EfrError>(::Format("Barcode \"%s\" (%s) cannot be drawn: %s",
                                {Name, BarcodeTypeName(BarType), layout.Error}));
  return result;
}

void TfrBarCodeView::DrawOn(TfrCanvas& ACanvas) {
  const TLayout layout = LayoutOf(*this);
  LastError = layout.Error;
  if (!LastError.empty()) return;
  const TBarcode1dSymbol& symbol = layout.Symbol;
  const int angle = layout.Angle;
  const bool across = angle == 90 || angle == 270;
  const double thickness = across ? dx : dy;
  const double module = layout.Module;
  const bool withText = ShowText && angle == 0 && !symbol.Text.empty();
  const double textHeight = withText ? ACanvas.TextHeight(Font) : 0;
  const double bars = thickness - textHeight;
  if (bars < 1) {
    LastError = "the rectangle is too thin for the bars";
    return;
  }
  const double rowHeight = bars / symbol.Rows;
  // A rectangle along the symbol (u) and across it (v) onto the page.
  auto fill = [&](double u0, double v0, double u1, double v1) {
    switch (angle) {
      case 90: ACanvas.FillRect(x + v0, y + dy - u1, x + v1, y + dy - u0, clBlack); break;
      case 180: ACanvas.FillRect(x + dx - u1, y + dy - v1, x + dx - u0, y + dy - v0, clBlack); break;
      case 270: ACanvas.FillRect(x + dx - v1, y + u0, x + dx - v0, y + u1, clBlack); break;
      default: ACanvas.FillRect(x + u0, y + v0, x + u1, y + v1, clBlack); break;
    }
  };
  const double start = Barcode1dQuietZone * module;
  for (std::int32_t row = 0; row < symbol.Rows; ++row) {
    std::int32_t i = 0;
    while (i < symbol.Width) {
      if (!symbol.Bar(i, row)) {
        ++i;
        continue;
      }
      const std::int32_t first = i;
      while (i < symbol.Width && symbol.Bar(i, row)) ++i;
      fill(start + first * module, row * rowHeight, start + i * module, (row + 1) * rowHeight);
    }
  }
  if (withText) ACanvas.TextOut(x + start + symbol.Width * module / 2, y + bars, symbol.Text, Font);
}
