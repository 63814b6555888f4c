#include "platform/graphics/graphics.h"

#include <atomic>

#include "platform/classes/objtext.h"
#include "platform/classes/streams.h"

VP_IMPLEMENT_CLASS(TGraphic)
VP_IMPLEMENT_CLASS(TIcon)
VP_IMPLEMENT_CLASS(TPicture)

void TGraphic::Assign(TPersistent* ASource) {
  if (!ASource) return Clear();
  if (auto* graphic = dynamic_cast<TGraphic*>(ASource)) {
    FData = graphic->FData;
    return;
  }
  inherited::Assign(ASource);
}

void TGraphic::DefineProperties(TFiler* AFiler) {
  inherited::DefineProperties(AFiler);
  AFiler->DefineBinaryProperty(
      "Data",
      [this](TStream* AStream) {
        FData.assign(static_cast<std::size_t>(AStream->Size() - AStream->Position()), '\0');
        AStream->ReadBuffer(FData.data(), static_cast<Int64>(FData.size()));
      },
      [this](TStream* AStream) { AStream->WriteBuffer(FData.data(), static_cast<Int64>(FData.size())); },
      !FData.empty());
}

namespace {
std::atomic<TFontQuality> gDefaultFontQuality{fqDefault};
}  // namespace

TFontQuality DefaultFontQuality() { return gDefaultFontQuality; }

void SetDefaultFontQuality(TFontQuality AQuality) { gDefaultFontQuality = AQuality; }
