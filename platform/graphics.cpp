#include "platform/graphics.h"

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
