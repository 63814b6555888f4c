// The drawing layer: colours, cursors, fonts, brushes, pens, the canvas
// (Cairo, with text through Pango) and the graphics: bitmaps, icons,
// pixmaps, PNG, PNM, JPEG and GIF images and the picture that holds any of
// them.  Images are Cairo image surfaces; they are read through gdk-pixbuf
// and written through gdk-pixbuf (PNG, JPEG, BMP, ICO), giflib (GIF) and
// writers of our own (XPM, PNM).  Stored component texts keep them in the
// platform's layout ("Picture.Data": the class name, the file's length,
// the file).
#pragma once

#include "platform/classes/classes.h"
#include "platform/rtl/methods.h"

#include <functional>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _GdkPixbuf GdkPixbuf;

// --- Colours ---------------------------------------------------------------------
// A colour is $00BBGGRR, or a system colour ($80000000 + index) that the
// theme gives a value, or one of the two marks clNone and clDefault.

using TColor = LongInt;
// The integer type "TColor", whose values a stored text may give by name
// ("Color = clBtnFace").
const TTypeInfo* TypeInfoTColor();

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor SYS_COLOR_BASE = TColor(0x80000000);
inline constexpr TColor clScrollBar = SYS_COLOR_BASE + 0x00;
inline constexpr TColor clWindow = SYS_COLOR_BASE + 0x05;
inline constexpr TColor clWindowText = SYS_COLOR_BASE + 0x08;
inline constexpr TColor clHighlight = SYS_COLOR_BASE + 0x0D;
inline constexpr TColor clHighlightText = SYS_COLOR_BASE + 0x0E;
inline constexpr TColor clBtnFace = SYS_COLOR_BASE + 0x0F;
inline constexpr TColor clBtnShadow = SYS_COLOR_BASE + 0x10;
inline constexpr TColor clGrayText = SYS_COLOR_BASE + 0x11;
inline constexpr TColor clBtnText = SYS_COLOR_BASE + 0x12;
inline constexpr TColor clBtnHighlight = SYS_COLOR_BASE + 0x14;
inline constexpr TColor clInfoText = SYS_COLOR_BASE + 0x17;
inline constexpr TColor clInfoBk = SYS_COLOR_BASE + 0x18;
inline constexpr TColor clForm = SYS_COLOR_BASE + 0x1F;

// $00BBGGRR of any colour: system colours take the theme's value; clNone
// and clDefault give AFallback.
LongInt ColorToRGB(TColor AColor, LongInt AFallback = 0xFFFFFF);
bool IdentToColor(const AnsiString& AIdent, LongInt& AColor);
bool ColorToIdent(LongInt AColor, AnsiString& AIdent);

// --- Cursors ---------------------------------------------------------------------

using TCursor = SmallInt;
// The integer type "TCursor" ("Cursor = crHandPoint" in a stored text).
const TTypeInfo* TypeInfoTCursor();
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;

// --- Fonts, brushes and pens ---------------------------------------------------------

VP_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = TSet<TFontStyle>;
VP_SET_TYPE(TFontStyles, TFontStyle)
VP_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
// Font rendering qualities.
VP_ENUM(TFontQuality, fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqCleartype,
        fqCleartypeNatural)
// The quality of the fonts made from now on (and of the screen's hint font).
TFontQuality DefaultFontQuality();
void SetDefaultFontQuality(TFontQuality AQuality);
using TFontCharSet = Byte;
// The integer type "TFontCharSet" ("CharSet = RUSSIAN_CHARSET").
const TTypeInfo* TypeInfoTFontCharSet();

// The styles and modes of brushes and pens; their type information bears
// the names the platform's properties have ("TFPBrushStyle").
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross, bsImage, bsPattern };
VP_ENUM_TYPE_NAMED(TBrushStyle, "TFPBrushStyle", bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal,
                   bsCross, bsDiagCross, bsImage, bsPattern)
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psInsideFrame, psPattern, psClear };
VP_ENUM_TYPE_NAMED(TPenStyle, "TFPPenStyle", psSolid, psDash, psDot, psDashDot, psDashDotDot, psInsideFrame,
                   psPattern, psClear)
// How the pen's colour P combines with what is under it D (the raster
// operations of two operands).
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen, pmMaskNotPen,
  pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
VP_ENUM_TYPE_NAMED(TPenMode, "TFPPenMode", pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot,
                   pmMaskPenNot, pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)
// FloodFill: the area of the given colour, or everything up to a border of it.
VP_ENUM(TGraphicsFillStyle, fsSurface, fsBorder)
VP_ENUM(TFillMode, fmAlternate, fmWinding)
VP_ENUM(TCanvasState, csHandleValid, csFontValid, csPenValid, csBrushValid, csRegionValid)
using TCanvasStates = TSet<TCanvasState>;
VP_SET_TYPE(TCanvasStates, TCanvasState)
VP_ENUM(TCanvasOrientation, csLefttoRight, coRightToLeft)
VP_ENUM(TTransparentMode, tmAuto, tmFixed)
VP_ENUM(TGraphicsDrawEffect, gdeNormal, gdeDisabled, gdeHighlighted, gdeShadowed, gde1Bit)

// The copy modes of CopyRect: raster operations of three operands (brush
// P, source S, destination D); bits 16..23 are the operation's truth table.
using TCopyMode = LongInt;
inline constexpr TCopyMode cmBlackness = 0x00000042;
inline constexpr TCopyMode cmDstInvert = 0x00550009;
inline constexpr TCopyMode cmMergeCopy = 0x00C000CA;
inline constexpr TCopyMode cmMergePaint = 0x00BB0226;
inline constexpr TCopyMode cmNotSrcCopy = 0x00330008;
inline constexpr TCopyMode cmNotSrcErase = 0x001100A6;
inline constexpr TCopyMode cmPatCopy = 0x00F00021;
inline constexpr TCopyMode cmPatInvert = 0x005A0049;
inline constexpr TCopyMode cmPatPaint = 0x00FB0A09;
inline constexpr TCopyMode cmSrcAnd = 0x008800C6;
inline constexpr TCopyMode cmSrcCopy = 0x00CC0020;
inline constexpr TCopyMode cmSrcErase = 0x00440328;
inline constexpr TCopyMode cmSrcInvert = 0x00660046;
inline constexpr TCopyMode cmSrcPaint = 0x00EE0086;
inline constexpr TCopyMode cmWhiteness = 0x00FF0062;

// $00BBGGRR of three components (each taken as its low 8 bits).
inline constexpr TColor RGBToColor(Integer R, Integer G, Integer B) {
  return static_cast<TColor>((R & 0xFF) | ((G & 0xFF) << 8) | ((B & 0xFF) << 16));
}

VP_EXCEPTION(EInvalidGraphic, Exception)
VP_EXCEPTION(EInvalidGraphicOperation, Exception)

// A drawing tool: OnChange tells its owner that a setting changed.
class TGraphicsObject : public TPersistent {
  VP_CLASS(TGraphicsObject, TPersistent)
 public:
  TGraphicsObject() = default;
  TNotifyEvent OnChange;

 protected:
  void Changed();
  // Sets a setting; OnChange when it changed.
  template <class T>
  void Change(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
  }
};

// A font: Size in points, Height in pixels (negative: the character height
// without the internal leading, as the platform keeps it); the two follow
// each other at the font's 96 pixels per inch.  Size 0 is the theme's size.
// Orientation turns the text by tenths of a degree (counter-clockwise).
class TFont : public TGraphicsObject {
  VP_CLASS(TFont, TGraphicsObject)
 public:
  TFont() = default;
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;

  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& AValue);
  Integer Size() const { return FSize; }
  void SetSize(Integer AValue);
  Integer Height() const;
  void SetHeight(Integer AValue);
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles AValue);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch AValue);
  TFontQuality Quality() const { return FQuality; }
  void SetQuality(TFontQuality AValue);
  TFontCharSet CharSet() const { return FCharSet; }
  void SetCharSet(TFontCharSet AValue);
  Integer Orientation() const { return FOrientation; }
  void SetOrientation(Integer AValue);
  Integer PixelsPerInch() const { return 96; }
  // Whether every setting is the default one (a control's parent font then
  // shows through).
  bool IsDefault() const;
  // The family and size Pango is asked for ("DejaVu Sans 9"); a fixed pitch
  // asks for the monospace family when the name gives none.
  AnsiString PangoDescription() const;
  // Counts every change, so that a canvas knows when its text layouts are
  // out of date.
  Cardinal Version() const { return FVersion; }

 private:
  void Bump();
  AnsiString FName = "default";
  Integer FSize = 0;
  TColor FColor = clDefault;
  TFontStyles FStyle;
  TFontPitch FPitch = fpDefault;
  TFontQuality FQuality = DefaultFontQuality();
  TFontCharSet FCharSet = 1;  // DEFAULT_CHARSET
  Integer FOrientation = 0;
  Cardinal FVersion = 0;
};

class TBitmap;
class TGraphic;
class TStream;

// A brush: a solid colour, a hatch of the colour over the background, or
// the tiles of a pattern bitmap (Bitmap, bsPattern).
class TBrush : public TGraphicsObject {
  VP_CLASS(TBrush, TGraphicsObject)
 public:
  TBrush() = default;
  ~TBrush() override;
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle AValue);
  // The pattern: the brush keeps a copy of the bitmap given (nil: none).
  TBitmap* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* AValue);

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  TBitmap* FBitmap = nullptr;
};

class TPen : public TGraphicsObject {
  VP_CLASS(TPen, TGraphicsObject)
 public:
  TPen() = default;
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer AValue);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle AValue);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode AValue);

 private:
  TColor FColor = clBlack;
  Integer FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

// --- The canvas --------------------------------------------------------------------

struct TSize {
  LongInt cx = 0;
  LongInt cy = 0;
};

// Draws on a Cairo context with the platform's tools: Brush fills, Pen
// draws lines and frames, Font writes text (with Pango).  Coordinates are
// pixels from the context's origin.  The pixel rules are the platform's:
// a rectangle's right and bottom edges are not part of it, Rectangle and
// Ellipse stay inside their box, LineTo does not draw its end point.  Every
// context drawn on has an image surface (a bitmap, a window's backing
// image), so raster operations (pen modes, copy modes, flood fills, pixels)
// are loops over its pixels.
class TCanvas : public TPersistent {
  VP_CLASS(TCanvas, TPersistent)
 public:
  TCanvas();
  ~TCanvas() override;
  static void Publish(TPublisher& P);

  TFont* Font() const { return FFont; }
  void SetFont(TFont* AValue) { FFont->Assign(AValue); }
  TBrush* Brush() const { return FBrush; }
  void SetBrush(TBrush* AValue) { FBrush->Assign(AValue); }
  TPen* Pen() const { return FPen; }
  void SetPen(TPen* AValue) { FPen->Assign(AValue); }
  // The context drawn on; nil between paints (drawing then does nothing,
  // measuring text still works) unless the canvas finds one of its own
  // (a window's canvas draws on the window's backing image).
  cairo_t* Handle() const { return FHandle; }
  void SetHandle(cairo_t* AHandle) { FHandle = AHandle; }
  bool HandleAllocated() const { return FHandle != nullptr; }
  // The canvas's handle as scripts see it: an opaque number above 32 bits,
  // never an address, unique for the life of the process.
  QWord HandleId() const;
  // Writing a handle back: the canvas's own changes nothing, any other
  // value raises EInvalidOperation.
  void SetHandleId(QWord AValue);

  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(const TPoint& AValue) { FPenPos = AValue; }
  TCopyMode CopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode AValue) { FCopyMode = AValue; }

  void FillRect(const TRect& ARect);
  void FillRect(Integer X1, Integer Y1, Integer X2, Integer Y2) { FillRect(TRect{X1, Y1, X2, Y2}); }
  // A frame of one pixel in the brush's colour.
  void FrameRect(const TRect& ARect);
  // The focus frame: its pixels inverted in a dotted pattern (twice
  // restores them).
  void DrawFocusRect(const TRect& ARect);
  // A frame with the pen inside the box, filled with the brush.
  void Rectangle(const TRect& ARect);
  void Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2) { Rectangle(TRect{X1, Y1, X2, Y2}); }
  // A rectangle whose corners are quarters of an ellipse X3 wide, Y3 high.
  void RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3);
  // The ellipse inside the box, outlined with the pen, filled with the brush.
  void Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2);
  // Parts of the ellipse inside the box, counter-clockwise from the ray
  // through X3, Y3 to the ray through X4, Y4: the curve (Arc), the curve
  // closed by its chord (Chord), the slice (Pie).
  void Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4);
  void Polygon(const std::vector<TPoint>& APoints);
  void Polyline(const std::vector<TPoint>& APoints);
  void MoveTo(Integer X, Integer Y);
  // A line with the pen from the pen position to X, Y (that point not
  // drawn), which becomes the pen position.
  void LineTo(Integer X, Integer Y);
  // The text with its top left at X, Y, in the font's colour, on the
  // brush's colour unless the brush is clear.
  void TextOut(Integer X, Integer Y, const AnsiString& AText);
  // The same, clipped to ARect.
  void TextRect(const TRect& ARect, Integer X, Integer Y, const AnsiString& AText);
  // Pango's logical extent of the text in the font.
  TSize TextExtent(const AnsiString& AText) const;
  Integer TextWidth(const AnsiString& AText) const { return TextExtent(AText).cx; }
  Integer TextHeight(const AnsiString& AText) const { return TextExtent(AText).cy; }
  void Draw(Integer X, Integer Y, const TGraphic* AGraphic);
  void StretchDraw(const TRect& ARect, const TGraphic* AGraphic);
  // The pixels of ASource's canvas in ASourceRect scaled into ADest, combined
  // by CopyMode.
  void CopyRect(const TRect& ADest, TCanvas* ASource, const TRect& ASourceRect);
  // Fills with the brush the area around X, Y of colour AColor
  // (fsSurface) or up to a border of AColor (fsBorder).
  void FloodFill(Integer X, Integer Y, TColor AColor, TGraphicsFillStyle AStyle);
  // The colour of one pixel ($00BBGGRR); clNone outside the surface or
  // without one.
  TColor Pixel(Integer X, Integer Y) const;
  void SetPixel(Integer X, Integer Y, TColor AColor);
  // Nothing to do: the tools are applied at every call.
  void Refresh() {}

  // The part a paint must cover (a peer repainting part of a window sets
  // it; a control may leave out what lies outside); everything by default.
  const TRect& ClipRect() const { return FClipRect; }
  void SetClipRect(const TRect& ARect) { FClipRect = ARect; }
  static constexpr TRect kNoClip{-1073741824, -1073741824, 1073741823, 1073741823};

  // What was drawn changed (after each drawing call).
  TNotifyEvent OnChange;

 protected:
  // The context to draw on outside a paint: a window's canvas gives its
  // backing image's; nil (the default) draws nothing.
  virtual cairo_t* AcquireHandle() { return nullptr; }
  // Drawing changed the pixels.
  virtual void Changed();

 private:
  struct TLayoutCache;
  cairo_t* Context();
  void SetSourceColor(cairo_t* ACairo, TColor AColor, LongInt AFallback);
  // Fills the current path of ACairo with the brush (its pattern and hatch
  // included; in the pen's mode when AInPenMode); the path stays.
  void FillPath(cairo_t* ACairo, bool AInPenMode = true);
  // Strokes the current path with the pen (its style, width and mode).
  void StrokePath(cairo_t* ACairo);
  // Fills (AStroke false) or strokes the path in the pen's mode through a
  // mask.
  void PathInMode(cairo_t* ACairo, bool AStroke, TColor AColor, TPenMode AMode);
  // The shape APath makes (given the inset from its box) filled with the
  // brush when AFill, then framed with the pen inside the box.
  void FillAndFrame(cairo_t* ACairo, bool AFill, const std::function<void(double)>& APath);
  void EllipsePath(cairo_t* ACairo, double X1, double Y1, double X2, double Y2);
  void ArcShape(int AKind, Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4,
                Integer Y4);
  void* Layout(cairo_t* ACairo, const AnsiString& AText) const;
  TFont* FFont;
  TBrush* FBrush;
  TPen* FPen;
  cairo_t* FHandle = nullptr;
  TPoint FPenPos;
  TCopyMode FCopyMode = cmSrcCopy;
  TRect FClipRect = kNoClip;
  mutable QWord FHandleId = 0;
  mutable TLayoutCache* FLayouts = nullptr;
};

// --- Pictures ----------------------------------------------------------------------

// An image of any kind.  Its pixels are a Cairo image surface
// (premultiplied ARGB); files and streams hold its format's encoding.
class TGraphic : public TPersistent {
  VP_CLASS(TGraphic, TPersistent)
 public:
  TGraphic() = default;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }
  virtual Integer Width() const { return 0; }
  virtual Integer Height() const { return 0; }
  virtual void SetWidth(Integer AValue);
  virtual void SetHeight(Integer AValue);
  virtual bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool AValue) { FTransparent = AValue; }
  virtual AnsiString MimeType() const { return "image/unknown"; }
  // The default file extension of the format ("bmp").
  virtual AnsiString DefaultExtension() const { return ""; }
  // The pixels; nil when there is no image.  The graphic keeps the surface.
  virtual cairo_surface_t* Surface() const { return nullptr; }
  virtual void Clear() {}
  // Reads an image file of the format (or any format gdk-pixbuf knows);
  // raises EInvalidGraphic when the bytes hold no whole image.
  virtual void LoadFromStream(TStream* AStream);
  virtual void SaveToStream(TStream* AStream);
  void LoadFromFile(const AnsiString& AFileName);
  void SaveToFile(const AnsiString& AFileName);
  void LoadFromBytes(const AnsiString& ABytes);
  AnsiString SaveToBytes();

  // The stored form of the platform's component texts ("Glyph.Data"): the
  // file's length in four bytes, then the file.
  virtual void ReadData(TStream* AStream);
  virtual void WriteData(TStream* AStream);

 protected:
  void DefineProperties(TFiler* AFiler) override;

 private:
  bool FTransparent = false;
};

// A graphic of pixels, with a canvas that draws on them.
class TRasterImage : public TGraphic {
  VP_CLASS(TRasterImage, TGraphic)
 public:
  TRasterImage() = default;
  ~TRasterImage() override;
  void Assign(TPersistent* ASource) override;
  Integer Width() const override;
  Integer Height() const override;
  void SetWidth(Integer AValue) override { SetSize(AValue, Height()); }
  void SetHeight(Integer AValue) override { SetSize(Width(), AValue); }
  // A new size: what fits of the old pixels stays, the rest is black.
  virtual void SetSize(Integer AWidth, Integer AHeight);
  cairo_surface_t* Surface() const override { return FSurface; }
  void Clear() override;
  void LoadFromStream(TStream* AStream) override;
  void SaveToStream(TStream* AStream) override;
  // The canvas drawing on the pixels (made on first use).
  TCanvas* Canvas();
  // Pixels of that colour become transparent.
  void Mask(TColor ATransparentColor);
  // Drops the native resources: the pixels themselves stay.
  void FreeImage() {}
  // Takes the surface (nil clears); the image owns it from now on.
  void SetSurface(cairo_surface_t* ASurface);
  // The pixels changed (the encoded bytes kept since the last load no
  // longer describe them).
  void Modified();

 protected:
  // The encoded bytes of the pixels in the class's format.
  virtual AnsiString Encode() const;
  // Decodes bytes into the image; raises EInvalidGraphic.
  virtual void Decode(const AnsiString& ABytes);

 private:
  void CanvasChanged(TObject*) { Modified(); }
  cairo_surface_t* FSurface = nullptr;
  Integer FWidth = 0, FHeight = 0;
  TCanvas* FCanvas = nullptr;
  cairo_t* FCanvasContext = nullptr;
  // The bytes the image was loaded from, written back unchanged while the
  // pixels are not changed.
  AnsiString FOriginal;
};

class TBitmap : public TRasterImage {
  VP_CLASS(TBitmap, TRasterImage)
 public:
  TBitmap() = default;
  AnsiString MimeType() const override { return "image/bmp"; }
  AnsiString DefaultExtension() const override { return "bmp"; }

 protected:
  AnsiString Encode() const override;
};

class TPortableNetworkGraphic : public TRasterImage {
  VP_CLASS(TPortableNetworkGraphic, TRasterImage)
 public:
  TPortableNetworkGraphic() = default;
  AnsiString MimeType() const override { return "image/png"; }
  AnsiString DefaultExtension() const override { return "png"; }

 protected:
  AnsiString Encode() const override;
};

// Portable any-map: written as binary pixmap ("P6").
class TPortableAnyMapGraphic : public TRasterImage {
  VP_CLASS(TPortableAnyMapGraphic, TRasterImage)
 public:
  TPortableAnyMapGraphic() = default;
  AnsiString MimeType() const override { return "image/x-portable-anymap"; }
  AnsiString DefaultExtension() const override { return "pnm"; }

 protected:
  AnsiString Encode() const override;
};

class TJpegImage : public TRasterImage {
  VP_CLASS(TJpegImage, TRasterImage)
 public:
  TJpegImage() = default;
  AnsiString MimeType() const override { return "image/jpeg"; }
  AnsiString DefaultExtension() const override { return "jpg"; }
  Integer CompressionQuality = 75;

 protected:
  AnsiString Encode() const override;
};

class TGIFImage : public TRasterImage {
  VP_CLASS(TGIFImage, TRasterImage)
 public:
  TGIFImage() = default;
  AnsiString MimeType() const override { return "image/gif"; }
  AnsiString DefaultExtension() const override { return "gif"; }

 protected:
  AnsiString Encode() const override;
};

// X pixmap, as text.
class TPixmap : public TRasterImage {
  VP_CLASS(TPixmap, TRasterImage)
 public:
  TPixmap() = default;
  AnsiString MimeType() const override { return "image/xpm"; }
  AnsiString DefaultExtension() const override { return "xpm"; }

 protected:
  AnsiString Encode() const override;
};

// An icon: several images (sizes) of one picture; the current one is the
// raster image's pixels.
class TIcon : public TRasterImage {
  VP_CLASS(TIcon, TRasterImage)
 public:
  TIcon() = default;
  ~TIcon() override;
  void Assign(TPersistent* ASource) override;
  AnsiString MimeType() const override { return "image/vnd.microsoft.icon"; }
  AnsiString DefaultExtension() const override { return "ico"; }
  void Clear() override;
  Integer Count() const;
  Integer Current() const { return FCurrent; }
  void SetCurrent(Integer AIndex);
  // Adds an image of that size (black and transparent) and makes it current.
  void Add(Integer AWidth, Integer AHeight);
  // Removes the image of that index (EInvalidGraphicOperation when there
  // is none).
  void Delete(Integer AIndex);
  void SetSize(Integer AWidth, Integer AHeight) override;

 protected:
  AnsiString Encode() const override;
  void Decode(const AnsiString& ABytes) override;

 private:
  // Keeps the current image's pixels in the list.
  void StoreCurrent() const;
  mutable std::vector<cairo_surface_t*> FImages;
  Integer FCurrent = -1;
};

// The graphic classes a picture can hold, with their file extensions.
struct TGraphicFormat {
  const char* Extensions;  // "png" or "jpg;jpeg;jpe;jfif"
  TClass (*Class)();
};
// The format of a file extension (with or without its dot, any case); nil
// when none.
TClass GraphicClassOfExtension(const AnsiString& AExtension);
// The format whose files begin like ABytes; nil when none.
TClass GraphicClassOfSignature(std::string_view ABytes);
// The graphic class of that name ("TBitmap"); nil when none.
TClass GraphicClassOfName(const AnsiString& AName);

// A picture: a graphic of any kind (or none).  Its stored form begins with
// the graphic's class name (a length byte and the name), then the
// graphic's own stored data.
class TPicture : public TPersistent {
  VP_CLASS(TPicture, TPersistent)
 public:
  TPicture() = default;
  ~TPicture() override;
  void Assign(TPersistent* ASource) override;
  // The graphic; nil when the picture is empty.
  TGraphic* Graphic() const { return FGraphic; }
  // A copy of AValue (nil empties the picture).
  void SetGraphic(TGraphic* AValue);
  // The graphic as that class: another graphic is replaced by an empty one
  // of the class.
  TBitmap* Bitmap() { return As<TBitmap>(); }
  TIcon* Icon() { return As<TIcon>(); }
  TJpegImage* Jpeg() { return As<TJpegImage>(); }
  TPixmap* Pixmap() { return As<TPixmap>(); }
  TPortableNetworkGraphic* PNG() { return As<TPortableNetworkGraphic>(); }
  TPortableAnyMapGraphic* PNM() { return As<TPortableAnyMapGraphic>(); }
  Integer Width() const { return FGraphic ? FGraphic->Width() : 0; }
  Integer Height() const { return FGraphic ? FGraphic->Height() : 0; }
  bool Empty() const { return !FGraphic || FGraphic->Empty(); }
  cairo_surface_t* Surface() const { return FGraphic ? FGraphic->Surface() : nullptr; }
  void Clear();
  // The class by the file's extension (EInvalidGraphic: "Unknown picture
  // extension").
  void LoadFromFile(const AnsiString& AFileName);
  // Saved in the format of AFileExt (else of the file name's extension);
  // the graphic's own format when that names none.
  void SaveToFile(const AnsiString& AFileName, const AnsiString& AFileExt = "");
  // The class by the stream's first bytes (EInvalidGraphic: "Unknown
  // picture format").
  void LoadFromStream(TStream* AStream);
  void LoadFromStreamWithFileExt(TStream* AStream, const AnsiString& AFileExt);
  void SaveToStream(TStream* AStream);
  void SaveToStreamWithFileExt(TStream* AStream, const AnsiString& AFileExt);

 protected:
  void DefineProperties(TFiler* AFiler) override;

 private:
  template <class T>
  T* As() {
    if (auto* graphic = dynamic_cast<T*>(FGraphic); graphic && graphic->ClassType() == T::StaticClass()) return graphic;
    Take(new T());
    return static_cast<T*>(FGraphic);
  }
  void Take(TGraphic* AGraphic);
  TGraphic* FGraphic = nullptr;
};

// The largest image in pixels that is read or made (100 million unless set
// otherwise): a file that declares a larger one is refused before anything
// of its size is made.
Int64 MaxImagePixels();
void SetMaxImagePixels(Int64 AValue);
// The pixels of an encoded image (PNG, JPEG, GIF, BMP, ICO, XPM or PNM, read
// by gdk-pixbuf), as a new surface the caller destroys; nil when the bytes
// are no whole image of these formats or one larger than MaxImagePixels.
cairo_surface_t* DecodeImage(const void* AData, std::size_t ASize);
// A surface's pixels as a new pixbuf (colours no longer premultiplied;
// with alpha unless AOpaque) the caller unrefs, and back.
GdkPixbuf* PixbufOfSurface(cairo_surface_t* ASurface, bool AOpaque = false);
cairo_surface_t* SurfaceOfPixbuf(GdkPixbuf* APixbuf);
// A surface's pixels as 32-bit values 0xAARRGGBB, not premultiplied, row by
// row (its size in AWidth, AHeight); and back into a surface of that size.
std::vector<std::uint32_t> StraightPixels(cairo_surface_t* ASurface, int& AWidth, int& AHeight);
void SetStraightPixels(cairo_surface_t* ASurface, int AWidth, int AHeight, const std::vector<std::uint32_t>& APixels);
// A surface's pixels as the bytes of a PNG file (with alpha).
AnsiString EncodeSurfacePng(cairo_surface_t* ASurface);

// The colour of a system colour in the theme ($00BBGGRR), for
// ColorToRGB; -1 for an index the theme does not know.
LongInt ThemeColor(Integer AIndex);
// A backend with a theme of its own gives a system colour its value (before
// its first window).
void SetThemeColor(Integer AIndex, LongInt AValue);
