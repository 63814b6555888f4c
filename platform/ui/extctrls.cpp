#include "platform/ui/extctrls.h"

#include <algorithm>

VP_IMPLEMENT_CLASS(TCustomImage)
VP_IMPLEMENT_CLASS_PUBLISHED(TImage)
VP_IMPLEMENT_CLASS_PUBLISHED(TProgressBar)

// --- TCustomImage, TImage -------------------------------------------------------------------------

void TImage::Publish(TPublisher& P) {
  P.UnitName("ExtCtrls");
  P.Field("Center", &TImage::Center).Default(false);
  P.Property("Picture", &TImage::Picture, &TImage::SetPicture);
  P.Field("Proportional", &TImage::Proportional).Default(false);
  P.Field("Stretch", &TImage::Stretch).Default(false);
  P.Field("Transparent", &TImage::Transparent).Default(false);
}

TCustomImage::TCustomImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(new TPicture()) {
  SetBounds(0, 0, 90, 90);
}

TCustomImage::~TCustomImage() { FPicture->Free(); }

void TCustomImage::SetPicture(TPicture* AValue) {
  FPicture->Assign(AValue);
  AdjustSize();
  Invalidate();
  PictureChanged();
}

bool TCustomImage::PreferredSize(Integer& AWidth, Integer& AHeight) const {
  if (FPicture->Width() <= 0) return false;
  AWidth = FPicture->Width();
  AHeight = FPicture->Height();
  return true;
}

void TCustomImage::Paint(TCanvas* ACanvas) {
  const Integer w = FPicture->Width(), h = FPicture->Height();
  if (w <= 0 || h <= 0) return;
  TRect r{0, 0, w, h};
  if (Stretch) {
    r = ClientRect();
    if (Proportional) {
      const double scale = std::min(double(Width()) / w, double(Height()) / h);
      r.Right = static_cast<Integer>(w * scale);
      r.Bottom = static_cast<Integer>(h * scale);
    }
  }
  if (Center) {
    const Integer dx = (Width() - (r.Right - r.Left)) / 2, dy = (Height() - (r.Bottom - r.Top)) / 2;
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  }
  ACanvas->StretchDraw(r, FPicture->Graphic());
}

// --- TProgressBar -------------------------------------------------------------------

void TProgressBar::Publish(TPublisher& P) {
  P.UnitName("ComCtrls");
  P.Property("Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100);
  P.Property("Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0);
  P.Field("Orientation", &TProgressBar::Orientation).Default(pbHorizontal);
  P.Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0);
  P.Field("Smooth", &TProgressBar::Smooth).Default(false);
  P.Field("Step", &TProgressBar::Step).Default(10);
  P.Field("Style", &TProgressBar::Style).Default(pbstNormal);
}

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(false);
  SetBounds(0, 0, 100, 20);
}

void TProgressBar::SetMin(Integer AValue) {
  FMin = AValue;
  SetPosition(FPosition);
}

void TProgressBar::SetMax(Integer AValue) {
  FMax = AValue;
  SetPosition(FPosition);
}

void TProgressBar::SetPosition(Integer AValue) {
  AValue = std::clamp(AValue, FMin, std::max(FMin, FMax));
  if (AValue == FPosition) return;
  FPosition = AValue;
  Invalidate();
}

void TProgressBar::Paint(TCanvas* ACanvas) {
  const TRect r = ClientRect();
  const Integer range = FMax - FMin;
  const Integer filled = range > 0 ? static_cast<Integer>(Int64(r.Right) * (FPosition - FMin) / range) : 0;
  ACanvas->Brush()->SetColor(clHighlight);
  ACanvas->FillRect({0, 0, filled, r.Bottom});
  ACanvas->Brush()->SetColor(clBtnShadow);
  ACanvas->FrameRect(r);
}
