#include "platform/reportbarcodes/lr_pdf417.h"

#include <memory>

#include "platform/classes/streams.h"
#include "platform/pdf417/pdf417.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/encoding.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TfrCustomPDF417View)
VP_IMPLEMENT_CLASS_PUBLISHED(TfrPDF417View)

namespace {

const char* const kOptionNames[] = {"poAutoErrorLevel", "poFixedColumn", "poFixedRow"};
const char* const kEncodeNames[] = {"peUTF8",   "peCP1250", "peCP1251", "peCP1252", "peCP1253", "peCP1254", "peCP1255",
                                    "peCP1256", "peCP1257", "peCP1258", "peCP437",  "peCP850",  "peCP852",  "peCP866",
                                    "peCP874",  "peCP932",  "peCP936",  "peCP949",  "peCP950"};
const int kEncodeCodePages[] = {65001, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
                                437,   850,  852,  866,  874,  932,  936,  949,  950};
static_assert(std::size(kEncodeNames) == std::size(kEncodeCodePages));

// The memo's lines joined with CR LF between them, in the chosen code page.
AnsiString SymbolBytes(const TfrMemoStrings* AMemo, TPDF417Encode AEncode) {
  AnsiString text;
  for (Integer i = 0; i < AMemo->Count(); ++i) {
    if (i > 0) text += "\r\n";
    text += AMemo->Strings(i);
  }
  if (AEncode == peUTF8 || text.empty()) return text;
  const int cp = kEncodeCodePages[AEncode];
  if (IsSupportedCodePage(cp)) return Utf8ToCodePage(text, cp);
  std::unique_ptr<TEncoding, void (*)(TEncoding*)> enc(TEncoding::GetEncoding(cp),
                                                        [](TEncoding* e) { e->Free(); });
  return enc->GetBytes(text);
}

bool ParseInt(const AnsiString& AText, Integer& AValue) { return TryStrToInt(Trim(AText), AValue); }

}  // namespace

AnsiString PDF417OptionsToText(TPDF417Options AValue) {
  AnsiString s;
  for (std::size_t i = 0; i < std::size(kOptionNames); ++i)
    if (AValue.Contains(static_cast<TPDF417Option>(i))) {
      if (!s.empty()) s += ',';
      s += kOptionNames[i];
    }
  return s;
}

bool PDF417OptionsFromText(const AnsiString& AText, TPDF417Options& AValue) {
  AnsiString t = Trim(AText);
  if (!t.empty() && t.front() == '[') {
    if (t.back() != ']') return false;
    t = t.substr(1, t.size() - 2);
  }
  TPDF417Options result;
  const std::vector<AnsiString> names = SplitCommaNames(t);
  for (std::size_t n = 0; n < names.size(); ++n) {
    const AnsiString& name = names[n];
    // "[]" and a list that ends in a comma are allowed; an empty name inside is not.
    if (name.empty()) {
      if (n + 1 == names.size()) break;
      return false;
    }
    bool found = false;
    for (std::size_t i = 0; i < std::size(kOptionNames); ++i)
      if (SameText(name, kOptionNames[i])) {
        result.Include(static_cast<TPDF417Option>(i));
        found = true;
      }
    if (!found) return false;
  }
  AValue = result;
  return true;
}

AnsiString PDF417EncodeName(TPDF417Encode AValue) {
  const auto i = static_cast<std::size_t>(AValue);
  return i < std::size(kEncodeNames) ? kEncodeNames[i] : "";
}

bool PDF417EncodeFromName(const AnsiString& AName, TPDF417Encode& AValue) {
  const AnsiString name = Trim(AName);
  for (std::size_t i = 0; i < std::size(kEncodeNames); ++i)
    if (SameText(name, kEncodeNames[i])) {
      AValue = static_cast<TPDF417Encode>(i);
      return true;
    }
  return false;
}

TfrCustomPDF417View::TfrCustomPDF417View(TfrPage* APage) : TfrAddInView(APage) {
  Memo()->Add("BarCode PDF417");
  Stretched = true;
}

void TfrCustomPDF417View::AssignFrom(const TfrObject* AFrom) {
  inherited::AssignFrom(AFrom);
  if (const auto* v = dynamic_cast<const TfrCustomPDF417View*>(AFrom)) {
    FFixedColumn = v->FFixedColumn;
    FFixedRow = v->FFixedRow;
    FErrorLevel = v->FErrorLevel;
    FOptions = v->FOptions;
    FVerticalView = v->FVerticalView;
    FTextEncode = v->FTextEncode;
  }
}

void TfrCustomPDF417View::SetFixedColumn(Integer AValue) {
  FFixedColumn = AValue < 0 ? 0 : AValue;
  if (FOptions.Contains(poFixedColumn)) RebuildSymbol();
}

void TfrCustomPDF417View::SetFixedRow(Integer AValue) {
  FFixedRow = AValue < 0 ? 0 : AValue;
  if (FOptions.Contains(poFixedRow)) RebuildSymbol();
}

void TfrCustomPDF417View::SetErrorLevel(Integer AValue) {
  FErrorLevel = AValue < 0 || AValue > 8 ? 0 : AValue;
  RebuildSymbol();
}

void TfrCustomPDF417View::SetOptions(TPDF417Options AValue) {
  FOptions = AValue;
  RebuildSymbol();
}

void TfrCustomPDF417View::SetVerticalView(bool AValue) {
  if (AValue == FVerticalView) return;
  FVerticalView = AValue;
  RebuildSymbol();
}

void TfrCustomPDF417View::SetTextEncode(TPDF417Encode AValue) {
  if (AValue == FTextEncode) return;
  if (AValue < peUTF8 || AValue > peCP950)
    RaiseNew<EfrError>(::Format("Unknown text encoding %d of a PDF417 object", {static_cast<Integer>(AValue)}));
  FTextEncode = AValue;
  RebuildSymbol();
}

void TfrCustomPDF417View::RebuildSymbol() {
  const AnsiString bytes = SymbolBytes(Memo(), FTextEncode);
  if (bytes.empty()) {
    FPicture.clear();
    FPictureWidth = FPictureHeight = 0;
    return;
  }
  auto params = std::make_unique<TPDF417Params>();
  TPDF417Params& p = *params;
  p = TPDF417Params{};
  InitPDF417Params(p);
  p.Text = bytes.data();
  p.TextLength = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
  if (FOptions.Contains(poAutoErrorLevel)) {
    p.Options = PDF417AutoErrorLevel;
  } else {
    p.Options = PDF417UseErrorLevel;
    p.ErrorLevel = FErrorLevel;
  }
  p.ColumnCount = FFixedColumn;
  p.RowCount = FFixedRow;
  if (FOptions.Contains(poFixedColumn) && FOptions.Contains(poFixedRow))
    p.Options |= PDF417FixedRectangle;
  else if (FOptions.Contains(poFixedColumn))
    p.Options |= PDF417FixedColumns;
  else if (FOptions.Contains(poFixedRow))
    p.Options |= PDF417FixedRows;
  EncodePDF417(p);
  if (p.ErrorCode == PDF417TextTooBig) RaiseNew<EfrError>("The text is too big");
  if (p.ErrorCode != PDF417Ok) {
    FreePDF417Bitmap(p);
    return;
  }
  const Integer w = p.ModuleColumns, h = p.RowCount;
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const Integer rowBytes = w / 8 + (w % 8 != 0 ? 1 : 0);
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) {
      const std::uint8_t byte = p.Bitmap[static_cast<std::size_t>(y) * rowBytes + x / 8];
      picture[static_cast<std::size_t>(y) * w + x] = (byte >> (7 - x % 8)) & 1;
    }
  FreePDF417Bitmap(p);
  if (FVerticalView) {
    // A quarter turn counter-clockwise: the top row becomes the left column,
    // read from the bottom up.
    const Integer nw = h, nh = w;
    std::vector<std::uint8_t> turned(picture.size());
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x)
        turned[static_cast<std::size_t>(nh - 1 - x) * nw + y] = picture[static_cast<std::size_t>(y) * w + x];
    picture.swap(turned);
    FPictureWidth = nw;
    FPictureHeight = nh;
  } else {
    FPictureWidth = w;
    FPictureHeight = h;
  }
  FPicture.swap(picture);
}

void TfrCustomPDF417View::DrawSymbol(TfrCanvas& ACanvas, Integer ALeft, Integer ATop, Integer ADX,
                                     Integer ADY) const {
  const Integer w = FPictureWidth, h = FPictureHeight;
  ACanvas.FillRect(ALeft, ATop, double(ALeft) + ADX, double(ATop) + ADY, clWhite);
  if (w == 0 || h == 0 || ADX < w || ADY <= h) return;
  const Integer sx = std::max(1, ADX > w ? ADX / w : 1);
  const Integer sy = std::max(1, ADY > h ? ADY / h : 1);
  // Column by column; a run of black cells down a column is one rectangle.
  for (Integer x = 0; x < w; ++x) {
    Integer y = 0;
    while (y < h) {
      if (!PictureBlack(x, y)) {
        ++y;
        continue;
      }
      const Integer start = y;
      while (y < h && PictureBlack(x, y)) ++y;
      ACanvas.FillRect(double(ALeft) + double(x) * sx, double(ATop) + double(start) * sy,
                       double(ALeft) + double(x + 1) * sx, double(ATop) + double(y) * sy, clBlack);
    }
  }
}

void TfrCustomPDF417View::LoadFromXML(const TfrXMLKeys& AKeys) {
  Integer n = 0;
  if (ParseInt(AKeys.Get("PDF417/FixedColumn", "0"), n)) SetFixedColumn(n);
  if (ParseInt(AKeys.Get("PDF417/FixedRow", "0"), n)) SetFixedRow(n);
  if (ParseInt(AKeys.Get("PDF417/ErrorLevel", "3"), n)) SetErrorLevel(n);
  TPDF417Options options;
  if (PDF417OptionsFromText(AKeys.Get("PDF417/Options", "[poAutoErrorLevel]"), options)) SetOptions(options);
  if (ParseInt(AKeys.Get("PDF417/VerticalView", "False"), n) && (n == 0 || n == 1)) SetVerticalView(n == 1);
  TPDF417Encode encode = peUTF8;
  if (PDF417EncodeFromName(AKeys.Get("PDF417/TextEncode", "peUTF8"), encode)) SetTextEncode(encode);
}

void TfrCustomPDF417View::SaveToXML(TfrXMLKeys& AKeys) const {
  AKeys.Set("PDF417/FixedColumn", IntToStr(FFixedColumn));
  AKeys.Set("PDF417/FixedRow", IntToStr(FFixedRow));
  AKeys.Set("PDF417/ErrorLevel", IntToStr(FErrorLevel));
  AKeys.Set("PDF417/Options", PDF417OptionsToText(FOptions));
  AKeys.Set("PDF417/VerticalView", FVerticalView ? "1" : "0");
  AKeys.Set("PDF417/TextEncode", PDF417EncodeName(FTextEncode));
}

void TfrCustomPDF417View::LoadFromStream(TStream* AStream) {
  const auto fixedColumn = static_cast<Integer>(AStream->ReadDWord());
  SetFixedColumn(fixedColumn);
  const auto fixedRow = static_cast<Integer>(AStream->ReadDWord());
  SetFixedRow(fixedRow);
  const auto errorLevel = static_cast<Integer>(AStream->ReadDWord());
  SetErrorLevel(errorLevel);
  const DWord options = AStream->ReadDWord();
  SetOptions(TPDF417Options::FromBits(options));
  const Byte vertical = AStream->ReadByte();
  SetVerticalView(vertical != 0);
  const DWord encode = AStream->ReadDWord();
  if (encode >= std::size(kEncodeNames))
    RaiseNew<EfrError>(::Format("Unknown text encoding %d of a PDF417 object", {static_cast<Integer>(encode)}));
  SetTextEncode(static_cast<TPDF417Encode>(encode));
}

void TfrCustomPDF417View::SaveToStream(TStream* AStream) const {
  AStream->WriteDWord(static_cast<DWord>(FFixedColumn));
  AStream->WriteDWord(static_cast<DWord>(FFixedRow));
  AStream->WriteDWord(static_cast<DWord>(FErrorLevel));
  AStream->WriteDWord(static_cast<DWord>(FOptions.Bits()));
  AStream->WriteByte(FVerticalView ? 1 : 0);
  AStream->WriteDWord(static_cast<DWord>(FTextEncode));
}

void TfrCustomPDF417View::DrawOn(TfrCanvas& ACanvas) {
  RebuildSymbol();
  DrawSymbol(ACanvas, x, y, dx, dy);
}

void TfrPDF417View::Publish(TPublisher& P) {
  P.Property("Memo", &TfrPDF417View::GetMemo, &TfrPDF417View::SetMemo);
  P.Property("FixedColumn", &TfrPDF417View::FixedColumn, &TfrPDF417View::SetFixedColumn).Default(0);
  P.Property("FixedRow", &TfrPDF417View::FixedRow, &TfrPDF417View::SetFixedRow).Default(0);
  P.Property("Options", &TfrPDF417View::Options, &TfrPDF417View::SetOptions).Default(TPDF417Options{poAutoErrorLevel});
  P.Property("VerticalView", &TfrPDF417View::VerticalView, &TfrPDF417View::SetVerticalView).Default(0);
  P.Property("TextEncode", &TfrPDF417View::TextEncode, &TfrPDF417View::SetTextEncode).Default(peUTF8);
}
