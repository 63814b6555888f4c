/*
 * Keeps a list of equally sized bitmaps that it owns, cuts new ones out of larger graphics, draws
 * them with effects and streams them as one block. Pixel work goes through ImagePixels and
 * SetImagePixels, which exchange an image's content as rows of 32-bit values, alpha in the top
 * byte, then red, green and blue. Changes to the list end in Change, which calls OnChange at once
 * or, between BeginUpdate and EndUpdate, notes the change for the outermost EndUpdate. Loading
 * reads and checks a whole block before the present images are dropped.
 */
#include "platform/ui/imglist.h"

#include <zlib.h>

#include <algorithm>

#include "platform/classes/objtext.h"
#include "platform/classes/streams.h"
#include "platform/graphics/drawlibs.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TCustomImageList)
VP_IMPLEMENT_CLASS(TImageList)

// --- Pixels ---------------------------------------------------------------------------------

std::vector<std::uint32_t> ImagePixels(const TRasterImage* AImage) {
  // The result has width times height pixels, row after row without padding. An image without a
  // surface gives zeros, which are fully transparent.
  const Integer w = std::max(0, AImage->Width()), h = std::max(0, AImage->Height());
  cairo_surface_t* surface = AImage->Surface();
  if (!surface || w == 0 || h == 0) return std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h);
  int sw = 0, sh = 0;
  std::vector<std::uint32_t> pixels = StraightPixels(surface, sw, sh);
  if (sw == w && sh == h) return pixels;
  // A surface of another size than the image's: its part the image covers.
  std::vector<std::uint32_t> fitted(static_cast<std::size_t>(w) * h);
  // Copies the common top left part row by row, as the two row lengths differ: from a surface 20
  // wide, an image 16 wide takes the first 16 pixels of each row. What the surface does not cover
  // stays transparent.
  for (Integer y = 0; y < std::min(h, sh); ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * sw, std::min(w, sw),
                fitted.begin() + static_cast<std::ptrdiff_t>(y) * w);
  return fitted;
}

// The counterpart of ImagePixels: callers pass AWidth * AHeight pixels in the same layout. The
// size is set first so that the surface fetched next has it.
void SetImagePixels(TRasterImage* AImage, Integer AWidth, Integer AHeight, const std::vector<std::uint32_t>& APixels) {
  AImage->SetSize(AWidth, AHeight);
  cairo_surface_t* surface = AImage->Surface();
  if (!surface) return;
  SetStraightPixels(surface, AWidth, AHeight, APixels);
  AImage->Modified();
}

// Points a component's field at another list and moves the free notification along, so that AOwner
// is told when the list it now refers to goes. The field does not own the list. The result says
// whether anything changed, so a caller can skip its update when not.
bool SetImageListReference(TComponent* AOwner, TCustomImageList*& AField, TCustomImageList* AValue) {
  if (AField == AValue) return false;
  if (AField) AField->RemoveFreeNotification(AOwner);
  AField = AValue;
  if (AValue) AValue->FreeNotification(AOwner);
  return true;
}

// --- TCustomImageList -------------------------------------------------------------------------

void TCustomImageList::Publish(TPublisher& P) {
  P.UnitName("Controls");
  P.Field("AllocBy", &TCustomImageList::AllocBy).Default(4);
  P.Field("BlendColor", &TCustomImageList::BlendColor).Type(&TypeInfoTColor).Default(clNone);
  P.Field("BkColor", &TCustomImageList::BkColor).Type(&TypeInfoTColor).Default(clNone);
  P.Field("DrawingStyle", &TCustomImageList::DrawingStyle).Default(dsNormal);
  // Height and Width go through their setters, so a loaded value that differs from the present one
  // is checked and empties the list.
  P.Property("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight).Default(16);
  P.Field("ImageType", &TCustomImageList::ImageType).Default(itImage);
  P.Field("Masked", &TCustomImageList::Masked).Default(false);
  P.Field("Scaled", &TCustomImageList::Scaled).Default(false);
  P.Field("ShareImages", &TCustomImageList::ShareImages).Default(false);
  P.Property("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth).Default(16);
  P.Field("OnChange", &TCustomImageList::OnChange);
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() {
  // The bitmaps are freed here rather than through Clear, which would call OnChange on a list
  // being destroyed.
  for (TBitmap* image : FImages) image->Free();
}

// Takes over the size and deep copies of the images; the other published settings stay as they
// are. A source of another class is left to TComponent.
void TCustomImageList::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TCustomImageList*>(ASource);
  if (!source) {
    TComponent::Assign(ASource);
    return;
  }
  BeginUpdate();
  Clear();
  FWidth = source->FWidth, FHeight = source->FHeight;
  for (const TBitmap* image : source->FImages) {
    auto* copy = new TBitmap();
    copy->Assign(const_cast<TBitmap*>(image));
    FImages.push_back(copy);
  }
  // Set by hand because the images were added without Change, and Clear reports nothing for a list
  // that was empty.
  FChanged = true;
  EndUpdate();
}

// Inside an update the change is just remembered, so many edits lead to one OnChange.
void TCustomImageList::Change() {
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  FChanged = false;
  if (OnChange) OnChange(this);
}

void TCustomImageList::EndUpdate() {
  // Nested updates report at the outermost end, and an EndUpdate without its BeginUpdate does
  // nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) Change();
}

void TCustomImageList::SetWidth(Integer AValue) {
  if (AValue == FWidth) return;
  if (AValue <= 0) RaiseNew<EInvalidOperation>("Invalid image list width " + IntToStr(AValue));
  // The images all have the list's size, so a new width cannot keep the old ones; SetHeight does
  // the same.
  Clear();
  FWidth = AValue;
  Change();
}

void TCustomImageList::SetHeight(Integer AValue) {
  if (AValue == FHeight) return;
  if (AValue <= 0) RaiseNew<EInvalidOperation>("Invalid image list height " + IntToStr(AValue));
  Clear();
  FHeight = AValue;
  Change();
}

// With three images the valid indexes are 0 to 2, and also 3 when AAllowEnd is set, the place
// where Insert appends. In an empty list just 0 with AAllowEnd passes.
void TCustomImageList::CheckIndex(Integer AIndex, bool AAllowEnd) const {
  if (AIndex < 0 || AIndex > Count() - (AAllowEnd ? 0 : 1))
    RaiseNew<EInvalidOperation>("Image list index " + IntToStr(AIndex) + " out of bounds (0.." + IntToStr(Count() - 1) + ")");
}

// One image of the list's size from AImage at ALeft (its top left; what
// lies outside the image is transparent).
TBitmap* TCustomImageList::Cut(TGraphic* AImage, Integer ALeft) const {
  auto* image = new TBitmap();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(FWidth) * FHeight, 0);
  // Raster images are copied pixel by pixel, which keeps their alpha; other graphics are drawn
  // shifted left by ALeft, so that the wanted part falls on the bitmap.
  if (auto* raster = dynamic_cast<TRasterImage*>(AImage)) {
    const std::vector<std::uint32_t> source = ImagePixels(raster);
    const Integer sw = raster->Width(), sh = raster->Height();
    for (Integer y = 0; y < FHeight && y < sh; ++y)
      for (Integer x = 0; x < FWidth && ALeft + x < sw; ++x)
        pixels[static_cast<std::size_t>(y) * FWidth + x] = source[static_cast<std::size_t>(y) * sw + ALeft + x];
    SetImagePixels(image, FWidth, FHeight, pixels);
  } else {
    image->SetSize(FWidth, FHeight);
    if (AImage) image->Canvas()->Draw(-ALeft, 0, AImage);
  }
  return image;
}

// Adds a strip of images side by side and returns the index of the first. Where the mask is not
// black the pixel becomes transparent; a mask that is no raster image counts as none, and pixels
// beyond a smaller mask stay as they are.
Integer TCustomImageList::Add(TGraphic* AImage, TGraphic* AMask) {
  if (!AImage) RaiseNew<EInvalidOperation>("Image list: no image to add");
  const Integer first = Count();
  // With a list width of 16, a graphic 40 wide gives two images and its last 8 columns are
  // dropped; one 10 wide still gives one image, filled up with transparent columns.
  const Integer parts = std::max(1, AImage->Width() / FWidth);
  const std::vector<std::uint32_t> mask =
      dynamic_cast<TRasterImage*>(AMask) ? ImagePixels(static_cast<TRasterImage*>(AMask)) : std::vector<std::uint32_t>();
  for (Integer part = 0; part < parts; ++part) {
    TBitmap* image = Cut(AImage, part * FWidth);
    if (!mask.empty()) {
      std::vector<std::uint32_t> pixels = ImagePixels(image);
      for (Integer y = 0; y < FHeight && y < AMask->Height(); ++y)
        for (Integer x = 0; x < FWidth && part * FWidth + x < AMask->Width(); ++x)
          if ((mask[static_cast<std::size_t>(y) * AMask->Width() + part * FWidth + x] & 0xFFFFFF) != 0)
            pixels[static_cast<std::size_t>(y) * FWidth + x] = 0;
      SetImagePixels(image, FWidth, FHeight, pixels);
    }
    FImages.push_back(image);
  }
  Change();
  return first;
}

Integer TCustomImageList::AddMasked(TGraphic* AImage, TColor AMaskColor) {
  const Integer first = Add(AImage);
  const LongInt rgb = ColorToRGB(AMaskColor);
  // TColor has red in the low byte and the pixels have blue there, so the two are swapped:
  // 0xFF8000 as a TColor looks for pixels 0x0080FF.
  const std::uint32_t key = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
  for (Integer i = first; i < Count(); ++i) {
    std::vector<std::uint32_t> pixels = ImagePixels(FImages[static_cast<std::size_t>(i)]);
    for (std::uint32_t& p : pixels)
      if ((p & 0xFFFFFF) == key) p = 0;
    SetImagePixels(FImages[static_cast<std::size_t>(i)], FWidth, FHeight, pixels);
  }
  return first;
}

// Unlike Add, takes a single image from the graphic's left edge, however wide it is. Images from
// AIndex on move up by one.
void TCustomImageList::Insert(Integer AIndex, TGraphic* AImage) {
  CheckIndex(AIndex, true);
  if (!AImage) RaiseNew<EInvalidOperation>("Image list: no image to add");
  FImages.insert(FImages.begin() + AIndex, Cut(AImage, 0));
  Change();
}

void TCustomImageList::Replace(Integer AIndex, TGraphic* AImage) {
  CheckIndex(AIndex);
  if (!AImage) RaiseNew<EInvalidOperation>("Image list: no image to add");
  // Cut before the old bitmap is freed: if cutting raises, the list is unchanged, and AImage may
  // even be the bitmap being replaced.
  TBitmap* image = Cut(AImage, 0);
  FImages[static_cast<std::size_t>(AIndex)]->Free();
  FImages[static_cast<std::size_t>(AIndex)] = image;
  Change();
}

void TCustomImageList::Delete(Integer AIndex) {
  CheckIndex(AIndex);
  FImages[static_cast<std::size_t>(AIndex)]->Free();
  FImages.erase(FImages.begin() + AIndex);
  Change();
}

void TCustomImageList::Move(Integer ACurIndex, Integer ANewIndex) {
  CheckIndex(ACurIndex);
  CheckIndex(ANewIndex);
  TBitmap* image = FImages[static_cast<std::size_t>(ACurIndex)];
  FImages.erase(FImages.begin() + ACurIndex);
  // ANewIndex is the image's final place, counted after its removal: moving 0 to 2 in A B C D
  // gives B C A D.
  FImages.insert(FImages.begin() + ANewIndex, image);
  Change();
}

void TCustomImageList::Clear() {
  if (FImages.empty()) return;
  for (TBitmap* image : FImages) image->Free();
  FImages.clear();
  Change();
}

// Gives nil for an index out of range, where the editing methods raise. The list still owns the
// bitmap, so the pointer is good until that image is deleted or replaced or the list is cleared.
const TBitmap* TCustomImageList::Image(Integer AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? FImages[static_cast<std::size_t>(AIndex)] : nullptr;
}

void TCustomImageList::Draw(TCanvas* ACanvas, Integer X, Integer Y, Integer AIndex, bool AEnabled) {
  Draw(ACanvas, X, Y, AIndex, AEnabled ? gdeNormal : gdeDisabled);
}

void TCustomImageList::Draw(TCanvas* ACanvas, Integer X, Integer Y, Integer AIndex, TGraphicsDrawEffect AEffect) {
  CheckIndex(AIndex);
  if (!ACanvas) return;
  const TBitmap* image = FImages[static_cast<std::size_t>(AIndex)];
  if (AEffect == gdeNormal) {
    ACanvas->Draw(X, Y, image);
    return;
  }
  // The effects change a copy of the pixels; the stored image stays as it was.
  std::vector<std::uint32_t> pixels = ImagePixels(image);
  for (std::uint32_t& p : pixels) {
    std::uint32_t a = p >> 24, r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    switch (AEffect) {
      case gdeDisabled: {
        // Grey, lighter and half transparent.
        const std::uint32_t grey = (r * 30 + g * 59 + b * 11) / 100;
        // The weights add up to 100 and the result lies in 128..255: pure red has grey 76 and
        // becomes 166, and an alpha of 255 becomes 127.
        r = g = b = 128 + grey / 2;
        a /= 2;
        break;
      }
      case gdeHighlighted:
        // Held at 255, since a larger sum would spill into the neighbouring channel when packed:
        // 240 + 32 is 272 and becomes 255.
        r = std::min(255u, r + 32), g = std::min(255u, g + 32), b = std::min(255u, b + 32);
        break;
      case gdeShadowed:
        r = g = b = 64;
        a /= 2;
        break;
      default: {  // gde1Bit
        // Pure red has a brightness of 76 and turns black, pure green has 150 and turns white.
        // Alpha is forced to one of its two ends as well, with 128 counting as opaque.
        const bool dark = (r * 30 + g * 59 + b * 11) / 100 < 128;
        r = g = b = dark ? 0 : 255;
        a = a >= 128 ? 255 : 0;
      }
    }
    p = a << 24 | r << 16 | g << 8 | b;
  }
  auto shown = MakeOwned<TBitmap>();
  SetImagePixels(shown.get(), FWidth, FHeight, pixels);
  ACanvas->Draw(X, Y, shown.get());
}

// On a false result ABitmap is left untouched.
bool TCustomImageList::GetBitmap(Integer AIndex, TBitmap* ABitmap) const {
  if (!ABitmap || AIndex < 0 || AIndex >= Count()) return false;
  ABitmap->Assign(FImages[static_cast<std::size_t>(AIndex)]);
  return true;
}

void TCustomImageList::DefineProperties(TFiler* AFiler) {
  TComponent::DefineProperties(AFiler);
  // An empty list writes no Bitmap property.
  AFiler->DefineBinaryProperty(
      "Bitmap", [this](TStream* AStream) { ReadData(AStream); }, [this](TStream* AStream) { WriteData(AStream); },
      Count() > 0);
  // The images at further resolutions: read for their checks and set aside
  // (the list draws at its own size only); never written.
  AFiler->DefineBinaryProperty(
      "BitmapAdv", [](TStream* AStream) { ReadAdvData(AStream); }, [](TStream*) {}, false);
}

namespace {

constexpr Int64 kMaxImageListBytes = Int64(64) << 20;

// One block of images: the signature ("Li" plain, "Lz" compressed), the
// count, width and height, then the pixels (four bytes each: blue, green,
// red, alpha), for "Lz" as a zlib stream after its length in eight bytes.
struct TImageBlock {
  DWord Count = 0, Width = 0, Height = 0;
  std::vector<unsigned char> Bytes;
};

TImageBlock ReadImageBlock(TStream* AStream) {
  char signature[2];
  AStream->ReadBuffer(signature, 2);
  const bool compressed = signature[0] == 'L' && signature[1] == 'z';
  if (signature[0] != 'L' || (signature[1] != 'i' && !compressed))
    RaiseNew<EReadError>("Image list data of an unknown kind");
  TImageBlock block;
  block.Count = AStream->ReadDWord(), block.Width = AStream->ReadDWord(), block.Height = AStream->ReadDWord();
  const Int64 size = Int64(block.Count) * block.Width * block.Height * 4;
  if (block.Width == 0 || block.Height == 0 || block.Width > 4096 || block.Height > 4096 || size > kMaxImageListBytes)
    RaiseNew<EReadError>("Image list data of a wrong size");
  block.Bytes.resize(static_cast<std::size_t>(size));
  if (!compressed) {
    if (size > AStream->Size() - AStream->Position()) RaiseNew<EReadError>("Image list data of a wrong size");
    if (size > 0) AStream->ReadBuffer(block.Bytes.data(), size);
    return block;
  }
  QWord packedSize = 0;
  AStream->ReadBuffer(&packedSize, 8);
  // The length comes from the stream, so it is held against the bytes left before a buffer of that
  // size is made.
  if (packedSize > QWord(AStream->Size() - AStream->Position()))
    RaiseNew<EReadError>("Image list data of a wrong size");
  std::vector<unsigned char> packed(static_cast<std::size_t>(packedSize));
  if (packedSize > 0) AStream->ReadBuffer(packed.data(), static_cast<Int64>(packedSize));
  // Goes in as the room in the buffer and comes back as the bytes produced; data that unpacks to
  // fewer bytes than the header promises is refused as damaged.
  uLongf unpacked = static_cast<uLongf>(block.Bytes.size());
  // A zero-byte output buffer still needs a valid address.
  unsigned char none = 0;
  if (uncompress(block.Bytes.empty() ? &none : block.Bytes.data(), &unpacked, packed.data(),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      unpacked != block.Bytes.size())
    RaiseNew<EReadError>("Image list data damaged");
  return block;
}

}  // namespace

// Reads "Li", a count of at most 64 and that many blocks, each with its own signature. The blocks
// are thrown away, but a bad one still raises.
void TCustomImageList::ReadAdvData(TStream* AStream) {
  char signature[2];
  AStream->ReadBuffer(signature, 2);
  if (signature[0] != 'L' || signature[1] != 'i') RaiseNew<EReadError>("Image list data of an unknown kind");
  const DWord count = AStream->ReadDWord();
  if (count > 64) RaiseNew<EReadError>("Image list data of a wrong size");
  for (DWord i = 0; i < count; ++i) ReadImageBlock(AStream);
}

void TCustomImageList::ReadData(TStream* AStream) {
  // Read in full before the list is touched, so damaged data raises while the old images are still
  // there.
  const TImageBlock block = ReadImageBlock(AStream);
  BeginUpdate();
  Clear();
  // Set directly, since Clear has already run and ReadImageBlock has checked the range.
  FWidth = static_cast<Integer>(block.Width), FHeight = static_cast<Integer>(block.Height);
  const std::size_t perImage = static_cast<std::size_t>(block.Width) * block.Height;
  for (DWord i = 0; i < block.Count; ++i) {
    std::vector<std::uint32_t> pixels(perImage);
    for (std::size_t p = 0; p < perImage; ++p) {
      // The images follow one another without gaps: at 16x16 each takes 1024 bytes, so image 1
      // starts at byte 1024.
      const unsigned char* q = &block.Bytes[(i * perImage + p) * 4];
      pixels[p] = std::uint32_t(q[3]) << 24 | std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0];
    }
    auto* image = new TBitmap();
    SetImagePixels(image, FWidth, FHeight, pixels);
    FImages.push_back(image);
  }
  FChanged = true;
  EndUpdate();
}

// Written compressed, as the platform writes its lists.
void TCustomImageList::WriteData(TStream* AStream) {
  std::vector<unsigned char> bytes;
  bytes.reserve(static_cast<std::size_t>(Count()) * FWidth * FHeight * 4);
  for (const TBitmap* image : FImages)
    for (const std::uint32_t p : ImagePixels(image)) {
      // Blue, green, red, alpha, the order ReadData puts together again; shifting makes it
      // independent of the machine's byte order.
      bytes.push_back(p & 0xFF), bytes.push_back(p >> 8 & 0xFF);
      bytes.push_back(p >> 16 & 0xFF), bytes.push_back(p >> 24 & 0xFF);
    }
  // The worst case size for the buffer; compress2 then sets packedSize to the real length, which
  // is what gets written, not the size of the vector.
  uLongf packedSize = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<unsigned char> packed(packedSize);
  unsigned char none = 0;
  compress2(packed.data(), &packedSize, bytes.empty() ? &none : bytes.data(), static_cast<uLong>(bytes.size()),
            Z_BEST_COMPRESSION);
  // The order and widths of these fields must match ReadImageBlock.
  AStream->WriteBuffer("Lz", 2);
  AStream->WriteDWord(static_cast<DWord>(Count()));
  AStream->WriteDWord(static_cast<DWord>(FWidth));
  AStream->WriteDWord(static_cast<DWord>(FHeight));
  // uLongf differs in width between platforms, so the length is copied into a QWord to fill the
  // eight bytes the reader expects.
  const QWord size = packedSize;
  AStream->WriteBuffer(&size, 8);
  AStream->WriteBuffer(packed.data(), static_cast<Int64>(packedSize));
}
