// Image lists: images of one size kept side by side, drawn by index
// (glyphs of tool buttons, menu items, tabs and speed buttons).
#pragma once

#include <vector>

#include "platform/classes/classes.h"
#include "platform/graphics/graphics.h"

VP_ENUM(TDrawingStyle, dsFocus, dsSelected, dsNormal, dsTransparent)
VP_ENUM(TImageType, itImage, itMask)

class TCustomImageList : public TComponent {
  VP_CLASS(TCustomImageList, TComponent)
 public:
  explicit TCustomImageList(TComponent* AOwner);
  ~TCustomImageList() override;
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;

  Integer Count() const { return static_cast<Integer>(FImages.size()); }
  Integer Width() const { return FWidth; }
  // A new size clears the images.
  void SetWidth(Integer AValue);
  Integer Height() const { return FHeight; }
  void SetHeight(Integer AValue);
  // Adds a copy of the image (cut into images of Width when it is wider;
  // AMask: its black pixels show, the rest is transparent); the index of
  // the first image added.
  Integer Add(TGraphic* AImage, TGraphic* AMask = nullptr);
  // As Add, with the pixels of AMaskColor transparent.
  Integer AddMasked(TGraphic* AImage, TColor AMaskColor);
  void Insert(Integer AIndex, TGraphic* AImage);
  void Replace(Integer AIndex, TGraphic* AImage);
  void Delete(Integer AIndex);
  void Move(Integer ACurIndex, Integer ANewIndex);
  void Clear();
  // Draws the image at X, Y: greyed when not enabled, or with the effect.
  // An index outside 0 .. Count - 1 raises EInvalidOperation.
  void Draw(TCanvas* ACanvas, Integer X, Integer Y, Integer AIndex, bool AEnabled = true);
  void Draw(TCanvas* ACanvas, Integer X, Integer Y, Integer AIndex, TGraphicsDrawEffect AEffect);
  // Copies the image into ABitmap (sized to it); false for an index outside.
  bool GetBitmap(Integer AIndex, TBitmap* ABitmap) const;
  // The image itself (nil for an index outside).
  const TBitmap* Image(Integer AIndex) const;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  Integer AllocBy = 4;
  TColor BkColor = clNone;
  TColor BlendColor = clNone;
  TDrawingStyle DrawingStyle = dsNormal;
  TImageType ImageType = itImage;
  bool Masked = false;
  bool ShareImages = false;
  bool Scaled = false;
  TNotifyEvent OnChange;

 protected:
  // The stored images ("Bitmap"): the signature "Li", the count, width and
  // height as 32-bit little-endian numbers, then each image's pixels row
  // by row, four bytes a pixel: blue, green, red, alpha; or the signature
  // "Lz", the same three numbers, the length of the pixels compressed as a
  // zlib stream (eight bytes) and that stream.  "BitmapAdv" holds "Li", a
  // count and such blocks for other resolutions.
  void DefineProperties(TFiler* AFiler) override;
  void Change();

 private:
  void ReadData(TStream* AStream);
  static void ReadAdvData(TStream* AStream);
  void WriteData(TStream* AStream);
  void CheckIndex(Integer AIndex, bool AAllowEnd = false) const;
  TBitmap* Cut(TGraphic* AImage, Integer ALeft) const;
  std::vector<TBitmap*> FImages;
  Integer FWidth = 16, FHeight = 16;
  Integer FUpdateCount = 0;
  bool FChanged = false;
};

class TImageList : public TCustomImageList {
  VP_CLASS(TImageList, TCustomImageList)
 public:
  explicit TImageList(TComponent* AOwner) : TCustomImageList(AOwner) {}
};

// Points AField of AOwner at the image list AValue, AOwner asking to be told
// when AValue goes and no longer about the list AField held; false when
// AField held AValue already.
bool SetImageListReference(TComponent* AOwner, TCustomImageList*& AField, TCustomImageList* AValue);

// The pixels of an image as 32-bit values 0xAARRGGBB, not premultiplied,
// row by row; and back.
std::vector<std::uint32_t> ImagePixels(const TRasterImage* AImage);
void SetImagePixels(TRasterImage* AImage, Integer AWidth, Integer AHeight, const std::vector<std::uint32_t>& APixels);
