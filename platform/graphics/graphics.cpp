#include "platform/graphics/graphics.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/classes/objtext.h"
#include "platform/classes/streams.h"
#include "platform/graphics/drawlibs.h"

VP_IMPLEMENT_CLASS(TGraphicsObject)
VP_IMPLEMENT_CLASS_PUBLISHED(TFont)
VP_IMPLEMENT_CLASS_PUBLISHED(TBrush)
VP_IMPLEMENT_CLASS_PUBLISHED(TPen)

namespace {

const TTypeInfo* NewIntegerType(const char* AName, TOrdType AOrdType, Integer AMin, Integer AMax) {
  auto* t = new TTypeInfo();
  t->Kind = tkInteger;
  t->Name = AName;
  t->TypeData.OrdType = AOrdType;
  t->TypeData.MinValue = AMin;
  t->TypeData.MaxValue = AMax;
  return t;
}

constexpr LongInt kSys = SYS_COLOR_BASE;

// The platform's colour names, in its order.
const TIdentMapEntry kColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
    {clNone, "clNone"}, {clDefault, "clDefault"},
    {kSys + 0x00, "clScrollBar"}, {kSys + 0x01, "clBackground"}, {kSys + 0x02, "clActiveCaption"},
    {kSys + 0x03, "clInactiveCaption"}, {kSys + 0x04, "clMenu"}, {kSys + 0x1E, "clMenuBar"},
    {kSys + 0x1D, "clMenuHighlight"}, {kSys + 0x07, "clMenuText"}, {kSys + 0x05, "clWindow"},
    {kSys + 0x06, "clWindowFrame"}, {kSys + 0x08, "clWindowText"}, {kSys + 0x09, "clCaptionText"},
    {kSys + 0x0A, "clActiveBorder"}, {kSys + 0x0B, "clInactiveBorder"}, {kSys + 0x0C, "clAppWorkspace"},
    {kSys + 0x0D, "clHighlight"}, {kSys + 0x0E, "clHighlightText"}, {kSys + 0x0F, "clBtnFace"},
    {kSys + 0x10, "clBtnShadow"}, {kSys + 0x11, "clGrayText"}, {kSys + 0x12, "clBtnText"},
    {kSys + 0x13, "clInactiveCaptionText"}, {kSys + 0x14, "clBtnHighlight"}, {kSys + 0x15, "cl3DDkShadow"},
    {kSys + 0x16, "cl3DLight"}, {kSys + 0x17, "clInfoText"}, {kSys + 0x18, "clInfoBk"},
    {kSys + 0x1A, "clHotLight"}, {kSys + 0x1B, "clGradientActiveCaption"},
    {kSys + 0x1C, "clGradientInactiveCaption"}, {kSys + 0x1F, "clForm"},
};

// The theme's system colours ($00BBGGRR), by index.
std::atomic<LongInt> gThemeColors[] = {
    0xD4D0C8,  // scroll bar
    0x6E5E3A,  // background
    0xC56A31,  // active caption
    0xBFB4AC,  // inactive caption
    0xEDECEB,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xD4D0C8,  // active border
    0xD4D0C8,  // inactive border
    0x808080,  // application workspace
    0xC56A31,  // highlight
    0xFFFFFF,  // highlight text
    0xEDECEB,  // button face
    0x99A8AC,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0x000000,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x404040,  // 3-D dark shadow
    0xE2EFF1,  // 3-D light
    0x000000,  // info text
    0xE1FFFF,  // info background
    0xB5D5FF,  // (unused)
    0xCC6600,  // hot light
    0xEAD1B9,  // gradient active caption
    0xF2E4D7,  // gradient inactive caption
    0xC56A31,  // menu highlight
    0xEDECEB,  // menu bar
    0xEDECEB,  // form
};

const TIdentMapEntry kCursorNames[] = {
    {0, "crDefault"},     {-1, "crNone"},     {-2, "crArrow"},      {-3, "crCross"},     {-4, "crIBeam"},
    {-22, "crSize"},      {-6, "crSizeNESW"}, {-7, "crSizeNS"},     {-8, "crSizeNWSE"},  {-9, "crSizeWE"},
    {-23, "crSizeNW"},    {-24, "crSizeN"},   {-25, "crSizeNE"},    {-26, "crSizeW"},    {-27, "crSizeE"},
    {-28, "crSizeSW"},    {-29, "crSizeS"},   {-30, "crSizeSE"},    {-10, "crUpArrow"},  {-11, "crHourGlass"},
    {-12, "crDrag"},      {-13, "crNoDrop"},  {-14, "crHSplit"},    {-15, "crVSplit"},   {-16, "crMultiDrag"},
    {-17, "crSQLWait"},   {-18, "crNo"},      {-19, "crAppStart"},  {-20, "crHelp"},     {-21, "crHandPoint"},
    {-22, "crSizeAll"},
};

const TIdentMapEntry kCharSetNames[] = {
    {0, "ANSI_CHARSET"},        {1, "DEFAULT_CHARSET"},   {2, "SYMBOL_CHARSET"},   {77, "MAC_CHARSET"},
    {128, "SHIFTJIS_CHARSET"},  {129, "HANGEUL_CHARSET"}, {130, "JOHAB_CHARSET"},  {134, "GB2312_CHARSET"},
    {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"}, {162, "TURKISH_CHARSET"}, {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},    {178, "ARABIC_CHARSET"},  {186, "BALTIC_CHARSET"}, {204, "RUSSIAN_CHARSET"},
    {222, "THAI_CHARSET"},      {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
};

bool IdentToCursor(const AnsiString& AIdent, LongInt& AValue) { return IdentToInt(AIdent, AValue, kCursorNames); }
bool CursorToIdent(LongInt AValue, AnsiString& AIdent) { return IntToIdent(AValue, AIdent, kCursorNames); }
bool IdentToCharSet(const AnsiString& AIdent, LongInt& AValue) { return IdentToInt(AIdent, AValue, kCharSetNames); }
bool CharSetToIdent(LongInt AValue, AnsiString& AIdent) { return IntToIdent(AValue, AIdent, kCharSetNames); }

std::atomic<TFontQuality> gDefaultFontQuality{fqDefault};

}  // namespace

// --- Colours -----------------------------------------------------------------------

const TTypeInfo* TypeInfoTColor() {
  static const TTypeInfo* const info = [] {
    const TTypeInfo* t =
        NewIntegerType("TColor", otSLong, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max());
    RegisterIntegerConsts(t, &IdentToColor, &ColorToIdent);
    return t;
  }();
  return info;
}

bool IdentToColor(const AnsiString& AIdent, LongInt& AColor) { return IdentToInt(AIdent, AColor, kColorNames); }
bool ColorToIdent(LongInt AColor, AnsiString& AIdent) { return IntToIdent(AColor, AIdent, kColorNames); }

LongInt ThemeColor(Integer AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<Integer>(std::size(gThemeColors))) return -1;
  return gThemeColors[AIndex].load(std::memory_order_relaxed);
}

void SetThemeColor(Integer AIndex, LongInt AValue) {
  if (AIndex >= 0 && AIndex < static_cast<Integer>(std::size(gThemeColors)))
    gThemeColors[AIndex].store(AValue, std::memory_order_relaxed);
}

LongInt ColorToRGB(TColor AColor, LongInt AFallback) {
  if (AColor == clNone || AColor == clDefault) return AFallback;
  if (AColor < 0) {
    const LongInt theme = ThemeColor(AColor & 0xFF);
    return theme < 0 ? AFallback : theme;
  }
  return AColor & 0xFFFFFF;
}

const TTypeInfo* TypeInfoTCursor() {
  static const TTypeInfo* const info = [] {
    const TTypeInfo* t = NewIntegerType("TCursor", otSWord, -32768, 32767);
    RegisterIntegerConsts(t, &IdentToCursor, &CursorToIdent);
    return t;
  }();
  return info;
}

const TTypeInfo* TypeInfoTFontCharSet() {
  static const TTypeInfo* const info = [] {
    const TTypeInfo* t = NewIntegerType("TFontCharSet", otUByte, 0, 255);
    RegisterIntegerConsts(t, &IdentToCharSet, &CharSetToIdent);
    return t;
  }();
  return info;
}

TFontQuality DefaultFontQuality() { return gDefaultFontQuality; }

void SetDefaultFontQuality(TFontQuality AQuality) { gDefaultFontQuality = AQuality; }

// --- Drawing tools -----------------------------------------------------------------------

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

void TFont::Publish(TPublisher& P) {
  P.UnitName("Graphics");
  P.Property("CharSet", &TFont::CharSet, &TFont::SetCharSet).Type(&TypeInfoTFontCharSet).Default(1);
  P.Property("Color", &TFont::Color, &TFont::SetColor).Type(&TypeInfoTColor).Default(clDefault);
  P.Property("Height", &TFont::Height, &TFont::SetHeight);
  P.Property("Name", &TFont::Name, &TFont::SetName);
  P.Property("Orientation", &TFont::Orientation, &TFont::SetOrientation).Default(0);
  P.Property("Pitch", &TFont::Pitch, &TFont::SetPitch).Default(fpDefault);
  P.Property("Quality", &TFont::Quality, &TFont::SetQuality).Default(fqDefault);
  P.Property("Size", &TFont::Size, &TFont::SetSize).Stored(false);
  P.Property("Style", &TFont::Style, &TFont::SetStyle).Default(TFontStyles{});
}

void TFont::Assign(TPersistent* ASource) {
  auto* font = dynamic_cast<TFont*>(ASource);
  if (!font) return inherited::Assign(ASource);
  FName = font->FName;
  FSize = font->FSize;
  FColor = font->FColor;
  FStyle = font->FStyle;
  FPitch = font->FPitch;
  FQuality = font->FQuality;
  FCharSet = font->FCharSet;
  FOrientation = font->FOrientation;
  Bump();
  Changed();
}

// Every setting that changes how text looks counts a change of the font's
// version, so that text laid out with the old settings is laid out again.
void TFont::Bump() { ++FVersion; }
void TFont::SetName(const AnsiString& AValue) { FVersion += FName != AValue, Change(FName, AValue); }
void TFont::SetSize(Integer AValue) { FVersion += FSize != AValue, Change(FSize, AValue); }
void TFont::SetColor(TColor AValue) { Change(FColor, AValue); }
void TFont::SetStyle(TFontStyles AValue) { FVersion += !(FStyle == AValue), Change(FStyle, AValue); }
void TFont::SetPitch(TFontPitch AValue) { FVersion += FPitch != AValue, Change(FPitch, AValue); }
void TFont::SetQuality(TFontQuality AValue) { FVersion += FQuality != AValue, Change(FQuality, AValue); }
void TFont::SetCharSet(TFontCharSet AValue) { Change(FCharSet, AValue); }
void TFont::SetOrientation(Integer AValue) { FVersion += FOrientation != AValue, Change(FOrientation, AValue); }

Integer TFont::Height() const {
  // Size and Height are one setting: the height of the characters in
  // pixels is the size in points at the font's pixels per inch.
  return FSize == 0 ? 0 : -static_cast<Integer>(std::lround(FSize * PixelsPerInch() / 72.0));
}

void TFont::SetHeight(Integer AValue) {
  SetSize(AValue == 0 ? 0 : static_cast<Integer>(std::lround(std::abs(AValue) * 72.0 / PixelsPerInch())));
}

bool TFont::IsDefault() const {
  return FName == "default" && FSize == 0 && FColor == clDefault && FStyle.Empty() && FPitch == fpDefault &&
         FCharSet == 1 && FOrientation == 0;
}

AnsiString TFont::PangoDescription() const {
  const bool unnamed = FName.empty() || FName == "default";
  const AnsiString family = !unnamed ? FName : FPitch == fpFixed ? AnsiString("Monospace") : AnsiString("Sans");
  return family + " " + std::to_string(FSize > 0 ? FSize : 9);
}

void TBrush::Publish(TPublisher& P) {
  P.Property("Color", &TBrush::Color, &TBrush::SetColor).Type(&TypeInfoTColor).Default(clWhite);
  P.Property("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid);
}

TBrush::~TBrush() { FreeObject(FBitmap); }

void TBrush::Assign(TPersistent* ASource) {
  auto* brush = dynamic_cast<TBrush*>(ASource);
  if (!brush) return inherited::Assign(ASource);
  FColor = brush->FColor;
  FStyle = brush->FStyle;
  SetBitmap(brush->FBitmap);
  Changed();
}

void TBrush::SetBitmap(TBitmap* AValue) {
  if (AValue == FBitmap) return;
  if (!AValue) {
    FreeAndNil(FBitmap);
  } else {
    auto* copy = new TBitmap();
    copy->Assign(AValue);
    FreeObject(FBitmap);
    FBitmap = copy;
  }
  Changed();
}

void TBrush::SetColor(TColor AValue) { Change(FColor, AValue); }

void TBrush::SetStyle(TBrushStyle AValue) { Change(FStyle, AValue); }

void TCanvas::Publish(TPublisher& P) {
  P.Property("Brush", &TCanvas::Brush, &TCanvas::SetBrush);
  P.Property("CopyMode", &TCanvas::CopyMode, &TCanvas::SetCopyMode).Default(cmSrcCopy);
  P.Property("Font", &TCanvas::Font, &TCanvas::SetFont);
  P.Property("Pen", &TCanvas::Pen, &TCanvas::SetPen);
}

void TPen::Publish(TPublisher& P) {
  P.Property("Color", &TPen::Color, &TPen::SetColor).Type(&TypeInfoTColor).Default(clBlack);
  P.Property("Style", &TPen::Style, &TPen::SetStyle).Default(psSolid);
  P.Property("Width", &TPen::Width, &TPen::SetWidth).Default(1);
  P.Property("Mode", &TPen::Mode, &TPen::SetMode).Default(pmCopy);
}

void TPen::Assign(TPersistent* ASource) {
  auto* pen = dynamic_cast<TPen*>(ASource);
  if (!pen) return inherited::Assign(ASource);
  FColor = pen->FColor;
  FWidth = pen->FWidth;
  FStyle = pen->FStyle;
  FMode = pen->FMode;
  Changed();
}

void TPen::SetColor(TColor AValue) { Change(FColor, AValue); }

void TPen::SetWidth(Integer AValue) { Change(FWidth, AValue); }

void TPen::SetStyle(TPenStyle AValue) { Change(FStyle, AValue); }

void TPen::SetMode(TPenMode AValue) { Change(FMode, AValue); }

