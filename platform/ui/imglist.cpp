#include "platform/ui/imglist.h"

#include <algorithm>

#include "platform/classes/objtext.h"
#include "platform/classes/streams.h"
#include "platform/graphics/drawlibs.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TCustomImageList)
VP_IMPLEMENT_CLASS(TImageList)

// --- Pixels ---------------------------------------------------------------------------------

std::vector<std::uint32_t> ImagePixels(const TRasterImage* AImage) {
  const Integer w = AImage->Width(), h = AImage->Height();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(std::max(0, w)) * std::max(0, h));
  cairo_surface_t* surface = AImage->Surface();
  if (!surface || pixels.empty()) return pixels;
  DrawLibs().cairo_surface_flush(surface);
  const unsigned char* data = DrawLibs().cairo_image_surface_get_data(surface);
  const int stride = DrawLibs().cairo_image_surface_get_stride(surface);
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) {
      std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
      const std::uint32_t a = argb >> 24;
      if (a != 255) {
        std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        if (a == 0)
          r = g = b = 0;
        else
          r = std::min(255u, r * 255 / a), g = std::min(255u, g * 255 / a), b = std::min(255u, b * 255 / a);
        argb = (a << 24) | (r << 16) | (g << 8) | b;
      }
      pixels[static_cast<std::size_t>(y) * w + x] = argb;
    }
  return pixels;
}

void SetImagePixels(TRasterImage* AImage, Integer AWidth, Integer AHeight, const std::vector<std::uint32_t>& APixels) {
  AImage->SetSize(AWidth, AHeight);
  cairo_surface_t* surface = AImage->Surface();
  if (!surface) return;
  DrawLibs().cairo_surface_flush(surface);
  unsigned char* data = DrawLibs().cairo_image_surface_get_data(surface);
  const int stride = DrawLibs().cairo_image_surface_get_stride(surface);
  for (Integer y = 0; y < AHeight; ++y)
    for (Integer x = 0; x < AWidth; ++x) {
      std::uint32_t argb = APixels[static_cast<std::size_t>(y) * AWidth + x];
      const std::uint32_t a = argb >> 24;
      if (a != 255) {
        const std::uint32_t r = ((argb >> 16) & 0xFF) * a / 255, g = ((argb >> 8) & 0xFF) * a / 255,
                            b = (argb & 0xFF) * a / 255;
        argb = (a << 24) | (r << 16) | (g << 8) | b;
      }
      reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = argb;
    }
  DrawLibs().cairo_surface_mark_dirty(surface);
  AImage->Modified();
}

// --- TCustomImageList -------------------------------------------------------------------------

void TCustomImageList::Publish(TPublisher& P) {
  P.UnitName("Controls");
  P.Field("AllocBy", &TCustomImageList::AllocBy).Default(4);
  P.Field("BlendColor", &TCustomImageList::BlendColor).Type(&TypeInfoTColor).Default(clNone);
  P.Field("BkColor", &TCustomImageList::BkColor).Type(&TypeInfoTColor).Default(clNone);
  P.Field("DrawingStyle", &TCustomImageList::DrawingStyle).Default(dsNormal);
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
  for (TBitmap* image : FImages) image->Free();
}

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
  FChanged = true;
  EndUpdate();
}

void TCustomImageList::Change() {
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  FChanged = false;
  if (OnChange) OnChange(this);
}

void TCustomImageList::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) Change();
}

void TCustomImageList::SetWidth(Integer AValue) {
  if (AValue == FWidth) return;
  if (AValue <= 0) RaiseNew<EInvalidOperation>("Invalid image list width " + IntToStr(AValue));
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

void TCustomImageList::CheckIndex(Integer AIndex, bool AAllowEnd) const {
  if (AIndex < 0 || AIndex > Count() - (AAllowEnd ? 0 : 1))
    RaiseNew<EInvalidOperation>("Image list index " + IntToStr(AIndex) + " out of bounds (0.." + IntToStr(Count() - 1) + ")");
}

// One image of the list's size from AImage at ALeft (its top left; what
// lies outside the image is transparent).
TBitmap* TCustomImageList::Cut(TGraphic* AImage, Integer ALeft) const {
  auto* image = new TBitmap();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(FWidth) * FHeight, 0);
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

Integer TCustomImageList::Add(TGraphic* AImage, TGraphic* AMask) {
  if (!AImage) RaiseNew<EInvalidOperation>("Image list: no image to add");
  const Integer first = Count();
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
  const std::uint32_t key = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
  for (Integer i = first; i < Count(); ++i) {
    std::vector<std::uint32_t> pixels = ImagePixels(FImages[static_cast<std::size_t>(i)]);
    for (std::uint32_t& p : pixels)
      if ((p & 0xFFFFFF) == key) p = 0;
    SetImagePixels(FImages[static_cast<std::size_t>(i)], FWidth, FHeight, pixels);
  }
  return first;
}

void TCustomImageList::Insert(Integer AIndex, TGraphic* AImage) {
  CheckIndex(AIndex, true);
  if (!AImage) RaiseNew<EInvalidOperation>("Image list: no image to add");
  FImages.insert(FImages.begin() + AIndex, Cut(AImage, 0));
  Change();
}

void TCustomImageList::Replace(Integer AIndex, TGraphic* AImage) {
  CheckIndex(AIndex);
  if (!AImage) RaiseNew<EInvalidOperation>("Image list: no image to add");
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
  FImages.insert(FImages.begin() + ANewIndex, image);
  Change();
}

void TCustomImageList::Clear() {
  if (FImages.empty()) return;
  for (TBitmap* image : FImages) image->Free();
  FImages.clear();
  Change();
}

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
  std::vector<std::uint32_t> pixels = ImagePixels(image);
  for (std::uint32_t& p : pixels) {
    std::uint32_t a = p >> 24, r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    switch (AEffect) {
      case gdeDisabled: {
        // Grey, lighter and half transparent.
        const std::uint32_t grey = (r * 30 + g * 59 + b * 11) / 100;
        r = g = b = 128 + grey / 2;
        a /= 2;
        break;
      }
      case gdeHighlighted:
        r = std::min(255u, r + 32), g = std::min(255u, g + 32), b = std::min(255u, b + 32);
        break;
      case gdeShadowed:
        r = g = b = 64;
        a /= 2;
        break;
      default: {  // gde1Bit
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

bool TCustomImageList::GetBitmap(Integer AIndex, TBitmap* ABitmap) const {
  if (!ABitmap || AIndex < 0 || AIndex >= Count()) return false;
  ABitmap->Assign(FImages[static_cast<std::size_t>(AIndex)]);
  return true;
}

void TCustomImageList::DefineProperties(TFiler* AFiler) {
  TComponent::DefineProperties(AFiler);
  AFiler->DefineBinaryProperty(
      "Bitmap", [this](TStream* AStream) { ReadData(AStream); }, [this](TStream* AStream) { WriteData(AStream); },
      Count() > 0);
}

void TCustomImageList::ReadData(TStream* AStream) {
  char signature[2];
  AStream->ReadBuffer(signature, 2);
  if (signature[0] != 'L' || signature[1] != 'i')
    RaiseNew<EReadError>("Image list data of an unknown kind");
  const DWord count = AStream->ReadDWord(), width = AStream->ReadDWord(), height = AStream->ReadDWord();
  if (width == 0 || height == 0 || width > 4096 || height > 4096 ||
      Int64(count) * width * height * 4 > AStream->Size() - AStream->Position())
    RaiseNew<EReadError>("Image list data of a wrong size");
  BeginUpdate();
  Clear();
  FWidth = static_cast<Integer>(width), FHeight = static_cast<Integer>(height);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 4);
  for (DWord i = 0; i < count; ++i) {
    AStream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (std::size_t p = 0; p < pixels.size(); ++p) {
      const unsigned char* q = &bytes[p * 4];
      pixels[p] = std::uint32_t(q[3]) << 24 | std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0];
    }
    auto* image = new TBitmap();
    SetImagePixels(image, FWidth, FHeight, pixels);
    FImages.push_back(image);
  }
  FChanged = true;
  EndUpdate();
}

void TCustomImageList::WriteData(TStream* AStream) {
  AStream->WriteBuffer("Li", 2);
  AStream->WriteDWord(static_cast<DWord>(Count()));
  AStream->WriteDWord(static_cast<DWord>(FWidth));
  AStream->WriteDWord(static_cast<DWord>(FHeight));
  for (const TBitmap* image : FImages) {
    const std::vector<std::uint32_t> pixels = ImagePixels(image);
    std::vector<unsigned char> bytes(pixels.size() * 4);
    for (std::size_t p = 0; p < pixels.size(); ++p) {
      bytes[p * 4] = pixels[p] & 0xFF, bytes[p * 4 + 1] = pixels[p] >> 8 & 0xFF;
      bytes[p * 4 + 2] = pixels[p] >> 16 & 0xFF, bytes[p * 4 + 3] = pixels[p] >> 24;
    }
    AStream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  }
}
