#include "platform/reportbarcodes/lr_barcodes2d.h"

#include "platform/barcode2d/barcode2d.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TfrCustomBarCode2dView)
VP_IMPLEMENT_CLASS_PUBLISHED(TfrBarCode2dView)

namespace {

const char* const kBarTypeNames[] = {"bcQR", "bcMicroQR", "bcAztec", "bcAztecRune", "bcDataMatrix"};

// The same kinds in the same order.
static_assert(int{b2kQR} == int{bcQR} && int{b2kMicroQR} == int{bcMicroQR} && int{b2kAztec} == int{bcAztec} &&
              int{b2kAztecRune} == int{bcAztecRune} && int{b2kDataMatrix} == int{bcDataMatrix});

// Spaces and control characters off both ends.
AnsiString TrimControls(const AnsiString& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return S.substr(b, e - b);
}

}  // namespace

AnsiString Barcode2TypeName(TBarcode2Type AValue) {
  const auto i = static_cast<std::size_t>(AValue);
  return i < std::size(kBarTypeNames) ? kBarTypeNames[i] : "";
}

bool Barcode2TypeFromName(const AnsiString& AName, TBarcode2Type& AValue) {
  const AnsiString name = Trim(AName);
  for (std::size_t i = 0; i < std::size(kBarTypeNames); ++i)
    if (SameText(name, kBarTypeNames[i])) {
      AValue = static_cast<TBarcode2Type>(i);
      return true;
    }
  return false;
}

void TBarcode2dControl::Paint(TfrCanvas& ACanvas, Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  const TBarcode2dSymbol symbol = IsText() ? EncodeBarcode2d(static_cast<TBarcode2dKind>(Kind), Text)
                                           : EncodeAztecRune(Value);
  LastError = symbol.Ok() ? AnsiString() : AnsiString(symbol.ErrorText);
  const TBarcode2dPlacement place = PlaceBarcode2d(symbol, ALeft, ATop, AWidth, AHeight);
  PaintBarcode2d(symbol, place, [&](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    ACanvas.FillRect(l, t, r, b, clBlack);
  });
}

TfrCustomBarCode2dView::TfrCustomBarCode2dView(TfrPage* APage)
    : TfrAddInView(APage), FControl(std::make_unique<TBarcode2dControl>(bcQR)) {
  Memo()->Add("BarCode2d");
}

void TfrCustomBarCode2dView::AssignFrom(const TfrObject* AFrom) {
  inherited::AssignFrom(AFrom);
  if (const auto* v = dynamic_cast<const TfrCustomBarCode2dView*>(AFrom)) {
    FBarType = v->FBarType;
    FControl = std::make_unique<TBarcode2dControl>(FBarType);
  }
}

void TfrCustomBarCode2dView::SetBarType(TBarcode2Type AValue) {
  if (AValue == FBarType) return;
  if (AValue < bcQR || AValue > bcDataMatrix)
    RaiseNew<EfrError>(::Format("Unknown barcode type %d of a 2-D barcode object", {static_cast<Integer>(AValue)}));
  BeforeChange();
  FBarType = AValue;
  FControl = std::make_unique<TBarcode2dControl>(AValue);
  AfterChange();
}

void TfrCustomBarCode2dView::UpdateControl() {
  if (FControl->IsText()) {
    AnsiString text;
    for (Integer i = 0; i < Memo()->Count(); ++i) text += Memo()->Strings(i) + "\n";
    FControl->Text = text;
    return;
  }
  AnsiString text;
  for (Integer i = 0; i < Memo()->Count(); ++i) text += Memo()->Strings(i) + "\n";
  const AnsiString digits = TrimControls(text);
  FControl->Value = -1;
  if (digits.empty() || digits.size() > 3) return;
  for (char c : digits)
    if (c < '0' || c > '9') return;
  const Integer value = StrToInt(digits);
  if (value <= Barcode2dMaxRuneValue) FControl->Value = value;
}

bool TfrCustomBarCode2dView::Prepare() {
  const bool result = inherited::Prepare();
  if (!Visible) return result;
  UpdateControl();
  if (FControl->IsText()) {
    // A text the kind cannot hold (too long, characters it has not); an
    // empty one draws nothing, as an empty field's does.
    const TBarcode2dSymbol symbol = EncodeBarcode2d(static_cast<TBarcode2dKind>(FBarType), FControl->Text);
    if (!symbol.Ok() && symbol.Error != b2eEmpty)
      RaiseNew<EfrError>(::Format("Barcode \"%s\" (%s) cannot be drawn: %s",
                                  {Name, Barcode2TypeName(FBarType), AnsiString(symbol.ErrorText)}));
    return result;
  }
  if (FControl->Value < 0) {
    AnsiString text;
    for (Integer i = 0; i < Memo()->Count(); ++i) {
      if (i) text += '\n';
      text += Memo()->Strings(i);
    }
    RaiseNew<EfrError>(::Format("Barcode \"%s\" (%s) cannot be drawn: \"%s\" is no rune value (0 to %d)",
                                {Name, Barcode2TypeName(FBarType), text, Integer{Barcode2dMaxRuneValue}}));
  }
  return result;
}

void TfrCustomBarCode2dView::LoadFromXML(const TfrXMLKeys& AKeys) {
  TBarcode2Type type = FBarType;
  if (Barcode2TypeFromName(AKeys.Get("BarCode2/BarType", ""), type)) SetBarType(type);
}

void TfrCustomBarCode2dView::SaveToXML(TfrXMLKeys& AKeys) const {
  AKeys.Set("BarCode2/BarType", Barcode2TypeName(FBarType));
}

void TfrCustomBarCode2dView::LoadFromStream(TStream* AStream) {
  const DWord type = AStream->ReadDWord();
  if (type >= std::size(kBarTypeNames))
    RaiseNew<EfrError>(::Format("Unknown barcode type %d of a 2-D barcode object", {static_cast<Integer>(type)}));
  SetBarType(static_cast<TBarcode2Type>(type));
}

void TfrCustomBarCode2dView::SaveToStream(TStream* AStream) const { AStream->WriteDWord(static_cast<DWord>(FBarType)); }

void TfrCustomBarCode2dView::DrawOn(TfrCanvas& ACanvas) {
  UpdateControl();
  FControl->Paint(ACanvas, x, y, dx, dy);
}

void TfrBarCode2dView::Publish(TPublisher& P) {
  P.Property("BarType", &TfrBarCode2dView::BarType, &TfrBarCode2dView::SetBarType);
  P.Property("Memo", &TfrBarCode2dView::GetMemo, &TfrBarCode2dView::SetMemo);
}
