#include "bindings/ui/vpi_Graphics.h"

#include "platform/classes/streams.h"
#include "platform/graphics/graphics.h"

namespace {

// --- Instances ------------------------------------------------------------------------------

// Every class of the unit by its own constructor; the abstract raster
// image none.
TObject* NewGraphicsObject(TClass AClass) {
  if (AClass == TRasterImage::StaticClass() || !AClass->NewInstance) return nullptr;
  return AClass->NewInstance();
}

// --- TGraphic -----------------------------------------------------------------------------------

const TMemberRow kGraphicMembers[] = {
    MethodRow<&MemberStub<&TGraphic::LoadFromFile>>("procedure LoadFromFile(FileName: string)", 1),
    MethodRow<&MemberStub<&TGraphic::SaveToFile>>("procedure SaveToFile(FileName: string)", 1),
    MethodRow<&MemberStub<&TGraphic::SaveToStream>>("procedure SaveToStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TGraphic::LoadFromStream>>("procedure LoadFromStream(Stream: TStream)", 1),
    PropertyRow<&MemberGetter<&TGraphic::Height>, &MemberSetter<&TGraphic::SetHeight>>("Height", "Integer"),
    PropertyRow<&MemberGetter<&TGraphic::Width>, &MemberSetter<&TGraphic::SetWidth>>("Width", "Integer"),
    PropertyRow<&MemberGetter<&TGraphic::Transparent>, &MemberSetter<&TGraphic::SetTransparent>>("Transparent",
                                                                                                 "Boolean"),
    PropertyRow<&MemberGetter<&TGraphic::MimeType>>("MimeType", "string"),
};

// --- TBrush -----------------------------------------------------------------------------------

const TMemberRow kBrushMembers[] = {
    PropertyRow<&MemberGetter<&TBrush::Bitmap>, &MemberSetter<&TBrush::SetBitmap>>("Bitmap", "TBitmap"),
};

// --- TCanvas ----------------------------------------------------------------------------------

// The four numbers of a rectangle, from Params[AFirst] on.
TRect RectArgs(TArgs& A, Integer AFirst = 0) { return {A.Int(AFirst), A.Int(AFirst + 1), A.Int(AFirst + 2), A.Int(AFirst + 3)}; }

Variant Canvas_CopyRect(TCanvas& Self, TArgs& A) {
  Self.CopyRect(A.Record<TRect>(0), A.Obj<TCanvas>(1), A.Record<TRect>(2));
  return Variant();
}
Variant Canvas_Draw(TCanvas& Self, TArgs& A) {
  Self.Draw(A.Int(0), A.Int(1), A.Obj<TGraphic>(2));
  return Variant();
}
// A member taking a rectangle, from its four numbers.
template <void (TCanvas::*M)(const TRect&)>
Variant Canvas_RectCall(TCanvas& Self, TArgs& A) {
  (Self.*M)(RectArgs(A));
  return Variant();
}
using TRectMember = void (TCanvas::*)(const TRect&);
Variant Canvas_StretchDraw(TCanvas& Self, TArgs& A) {
  Self.StretchDraw(RectArgs(A), A.Obj<TGraphic>(4));
  return Variant();
}
Variant Canvas_TextRect(TCanvas& Self, TArgs& A) {
  Self.TextRect(RectArgs(A), A.Int(4), A.Int(5), A.Str(6));
  return Variant();
}

// Every read gives a new record holding the position of that moment; the
// records live until the compilation is cleared.
Variant Canvas_GetPenPos(TCanvas& Self, TVpCompiler& ACompiler) {
  const TPoint position = Self.PenPos();
  return KeptRecord(&ACompiler, &position, sizeof position);
}
void Canvas_SetPenPos(TCanvas& Self, const Variant& AValue) {
  TPoint position{};
  vp_detail::FromScriptValue(position, AValue);
  Self.SetPenPos(position);
}
Variant Canvas_GetHandle(TCanvas& Self) { return ResultOf<QWord>(Self.HandleId()); }
void Canvas_SetHandle(TCanvas& Self, const Variant& AValue) { Self.SetHandleId(static_cast<QWord>(AValue.AsInt64())); }
Variant Canvas_GetPixel(TCanvas& Self, TArgs& A) { return ResultOf<Integer>(Self.Pixel(A.Int(0), A.Int(1))); }

const TMemberRow kCanvasMembers[] = {
    MethodRow<&MemberStub<&TCanvas::Arc>>("procedure Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4: Integer)", 8),
    MethodRow<&MemberStub<&TCanvas::Chord>>("procedure Chord(X1, Y1, X2, Y2, X3, Y3, X4, Y4: Integer)", 8),
    MethodRow<&Canvas_CopyRect>("procedure CopyRect(const Dest: TRect; Canvas: TCanvas; const Source: TRect)", 3),
    MethodRow<&Canvas_Draw>("procedure Draw(X, Y: Integer; Graphic: TGraphic)", 3),
    MethodRow<&Canvas_RectCall<static_cast<TRectMember>(&TCanvas::FillRect)>>(
        "procedure FillRect(Left, Top, Right, Bottom: Integer)", 4),
    MethodRow<&Canvas_RectCall<&TCanvas::DrawFocusRect>>("procedure DrawFocusRect(Left, Top, Right, Bottom: Integer)",
                                                         4),
    MethodRow<&MemberStub<&TCanvas::Ellipse>>("procedure Ellipse(X1, Y1, X2, Y2: Integer)", 4),
    MethodRow<&MemberStub<&TCanvas::FloodFill>>(
        "procedure FloodFill(X, Y: Integer; Color: TColor; FillStyle: TFillStyle)", 4),
    MethodRow<&Canvas_RectCall<&TCanvas::FrameRect>>("procedure FrameRect(Left, Top, Right, Bottom: Integer)", 4),
    MethodRow<&MemberStub<&TCanvas::LineTo>>("procedure LineTo(X, Y: Integer)", 2),
    MethodRow<&MemberStub<&TCanvas::MoveTo>>("procedure MoveTo(X, Y: Integer)", 2),
    MethodRow<&MemberStub<&TCanvas::Pie>>("procedure Pie(X1, Y1, X2, Y2, X3, Y3, X4, Y4: Integer)", 8),
    MethodRow<&Canvas_RectCall<static_cast<TRectMember>(&TCanvas::Rectangle)>>(
        "procedure Rectangle(X1, Y1, X2, Y2: Integer)", 4),
    MethodRow<&MemberStub<&TCanvas::Refresh>>("procedure Refresh", 0),
    MethodRow<&MemberStub<&TCanvas::RoundRect>>("procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)", 6),
    MethodRow<&Canvas_StretchDraw>("procedure StretchDraw(Left, Top, Right, Bottom: Integer; Graphic: TGraphic)", 5),
    MethodRow<&MemberStub<&TCanvas::TextOut>>("procedure TextOut(X, Y: Integer; const Text: string)", 3),
    MethodRow<&Canvas_TextRect>(
        "procedure TextRect(RectLeft, RectTop, RectRight, RectBottom, X, Y: Integer; const Text: string)", 7),
    MethodRow<&MemberStub<&TCanvas::TextHeight>>("function TextHeight(const Text: string): Integer", 1),
    MethodRow<&MemberStub<&TCanvas::TextWidth>>("function TextWidth(const Text: string): Integer", 1),
    PropertyRow<&Canvas_GetPenPos, &Canvas_SetPenPos>("PenPos", "TPoint"),
    PropertyRow<&Canvas_GetHandle, &Canvas_SetHandle>("Handle", "HDC"),
    IndexedRow<&Canvas_GetPixel, &MemberStub<&TCanvas::SetPixel>>("Pixels", "TColor", "Integer, Integer"),
};

// --- TRasterImage, TIcon ----------------------------------------------------------------------------


const TMemberRow kRasterImageMembers[] = {
    MethodRow<&MemberStub<&TRasterImage::Mask>>("procedure Mask(ATransparentColor: TColor)", 1),
    MethodRow<&MemberStub<&TRasterImage::FreeImage>>("procedure FreeImage", 0),
    PropertyRow<&MemberGetter<&TRasterImage::Canvas>>("Canvas", "TCanvas"),
};

const TMemberRow kIconMembers[] = {
    MethodRow<&MemberStub<&TIcon::Delete>>("procedure Delete(Aindex: Integer)", 1),
};

// --- TPicture ---------------------------------------------------------------------------------------

// A typed image property: the picture takes a copy of the graphic given.
template <class T>
void Picture_SetTyped(TPicture& Self, const Variant& AValue) {
  T* graphic = nullptr;
  vp_detail::FromScriptValue(graphic, AValue);
  Self.SetGraphic(graphic);
}

const TMemberRow kPictureMembers[] = {
    PropertyRow<&MemberGetter<&TPicture::Bitmap>, &Picture_SetTyped<TBitmap>>("Bitmap", "TBitmap"),
    PropertyRow<&MemberGetter<&TPicture::Icon>, &Picture_SetTyped<TIcon>>("Icon", "TIcon"),
    PropertyRow<&MemberGetter<&TPicture::Jpeg>, &Picture_SetTyped<TJpegImage>>("Jpeg", "TJpegImage"),
    PropertyRow<&MemberGetter<&TPicture::Pixmap>, &Picture_SetTyped<TPixmap>>("Pixmap", "TPixmap"),
    PropertyRow<&MemberGetter<&TPicture::PNG>, &Picture_SetTyped<TPortableNetworkGraphic>>(
        "PNG", "TPortableNetworkGraphic"),
    PropertyRow<&MemberGetter<&TPicture::PNM>, &Picture_SetTyped<TPortableAnyMapGraphic>>(
        "PNM", "TPortableAnyMapGraphic"),
    PropertyRow<&MemberGetter<&TPicture::Graphic>, &Picture_SetTyped<TGraphic>>("Graphic", "TGraphic"),
    PropertyRow<&MemberGetter<&TPicture::Height>>("Height", "Integer"),
    PropertyRow<&MemberGetter<&TPicture::Width>>("Width", "Integer"),
    MethodRow<&MemberStub<&TPicture::SaveToFile>>("procedure SaveToFile(const Filename: string; const FileExt: string = ')", 2),
    MethodRow<&MemberStub<&TPicture::SaveToStream>>("procedure SaveToStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TPicture::SaveToStreamWithFileExt>>(
        "procedure SaveToStreamWithFileExt(Stream: TStream; const FileExt: string)", 2),
    MethodRow<&MemberStub<&TPicture::LoadFromFile>>("procedure LoadFromFile(const Filename: string)", 1),
    MethodRow<&MemberStub<&TPicture::LoadFromStream>>("procedure LoadFromStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TPicture::LoadFromStreamWithFileExt>>(
        "procedure LoadFromStreamWithFileExt(Stream: TStream; const FileExt: string)", 2),
};

// --- Routines -------------------------------------------------------------------------------------

Variant Call_RGBToColor(TArgs& A) { return ResultOf<Integer>(RGBToColor(A.Int(0), A.Int(1), A.Int(2))); }

// The platform's ColorToRGB: system colours resolved, the rest cut to
// their 24 bits.
Variant Call_ColorToRGB(TArgs& A) {
  const TColor color = A.Int(0);
  return ResultOf<Integer>(color < 0 ? ColorToRGB(color, 0) : color & 0xFFFFFF);
}

const TMemberRow kRoutines[] = {
    MethodRow<&Call_RGBToColor>("function RGBToColor(R, G, B: Byte): TColor", 3),
    MethodRow<&Call_ColorToRGB>("function ColorToRGB(Color: TColor): Longint", 1),
};

// --- The table --------------------------------------------------------------------------------------

const TAliasRow kAliases[] = {{"TFontName", btString}, {"TCopyMode", btInt}, {"HDC", btInt}};

const TTypeRow kTypes[] = {
    TypeRow<TFontPitch>(),
    {&TypeInfoTFontCharSet},
    TypeRow<TFontStyle>(),
    TypeRow<TFontStyles>(),
    TypeRow<TFontQuality>(),
    TypeRow<TPenStyle>(),
    TypeRow<TPenMode>(),
    TypeRow<TBrushStyle>(),
    TypeRow<TGraphicsFillStyle>("TFillStyle"),
    TypeRow<TFillMode>(),
    TypeRow<TCanvasStates>(),
    TypeRow<TCanvasState>(),
    TypeRow<TCanvasOrientation>(),
    TypeRow<TTransparentMode>(),
    TypeRow<TGraphicsDrawEffect>(),
    {&TypeInfoTColor, "TGraphicsColor"},
    TypeRow<TGraphicsFillStyle>(),
};

constexpr TConstRow CopyModeRow(const char* AName, TCopyMode AValue) {
  return IntConstRow(AName, "Integer", varInteger, AValue);
}

const TConstRow kConsts[] = {
    CopyModeRow("cmBlackness", cmBlackness),   CopyModeRow("cmDstInvert", cmDstInvert),
    CopyModeRow("cmMergeCopy", cmMergeCopy),   CopyModeRow("cmMergePaint", cmMergePaint),
    CopyModeRow("cmNotSrcCopy", cmNotSrcCopy), CopyModeRow("cmNotSrcErase", cmNotSrcErase),
    CopyModeRow("cmPatCopy", cmPatCopy),       CopyModeRow("cmPatInvert", cmPatInvert),
    CopyModeRow("cmPatPaint", cmPatPaint),     CopyModeRow("cmSrcAnd", cmSrcAnd),
    CopyModeRow("cmSrcCopy", cmSrcCopy),       CopyModeRow("cmSrcErase", cmSrcErase),
    CopyModeRow("cmSrcInvert", cmSrcInvert),   CopyModeRow("cmSrcPaint", cmSrcPaint),
    CopyModeRow("cmWhiteness", cmWhiteness),
};

// A class the importer serves without members of its own (its published
// properties and ancestors' members serve), made by its constructor.
template <class T>
constexpr TClassRow ServedClassRow() {
  return {.Class = &T::StaticClass, .Factory = &NewGraphicsObject, .Bare = true};
}
template <class T>
constexpr TClassRow GraphicsClassRow(std::span<const TMemberRow> AMembers) {
  return ClassRow<T>("", AMembers, &NewGraphicsObject);
}

const TClassRow kClasses[] = {
    ServedClassRow<TFont>(),
    ServedClassRow<TPen>(),
    GraphicsClassRow<TBrush>(kBrushMembers),
    GraphicsClassRow<TCanvas>(kCanvasMembers),
    GraphicsClassRow<TGraphic>(kGraphicMembers),
    GraphicsClassRow<TPicture>(kPictureMembers),
    GraphicsClassRow<TRasterImage>(kRasterImageMembers),
    ServedClassRow<TBitmap>(),
    GraphicsClassRow<TIcon>(kIconMembers),
    ServedClassRow<TPixmap>(),
    ServedClassRow<TPortableNetworkGraphic>(),
    ServedClassRow<TPortableAnyMapGraphic>(),
    ServedClassRow<TJpegImage>(),
    ServedClassRow<TGIFImage>(),
};

const TBindingTable kTable{.Aliases = kAliases,
                           .Types = kTypes,
                           .Classes = kClasses,
                           .Consts = kConsts,
                           .Routines = kRoutines};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TGraphicsImport, kTable)

void RegisterGraphicsImporter() { SetBuiltInImporter(biGraphics, TGraphicsImport::StaticClass()); }

void UnregisterGraphicsImporter() { SetBuiltInImporter(biGraphics, nullptr); }
