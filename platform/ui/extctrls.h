// The image and progress bar controls (what the splash window shows).
#pragma once

#include "platform/ui/controls.h"

// Shows a picture: at its size from the top left, centred, or stretched
// over the control (keeping its proportions when asked).  TImage publishes
// its properties.
class TCustomImage : public TGraphicControl {
  VP_CLASS(TCustomImage, TGraphicControl)
 public:
  explicit TCustomImage(TComponent* AOwner);
  ~TCustomImage() override;
  TPicture* Picture() const { return FPicture; }
  void SetPicture(TPicture* AValue);

  bool Center = false;
  bool Proportional = false;
  bool Stretch = false;
  bool Transparent = false;

 protected:
  bool PreferredSize(Integer& AWidth, Integer& AHeight) const override;
  void Paint(TCanvas* ACanvas) override;
  // The picture was set through Picture.
  virtual void PictureChanged() {}

 private:
  TPicture* FPicture;
};

class TImage : public TCustomImage {
  VP_CLASS(TImage, TCustomImage)
 public:
  explicit TImage(TComponent* AOwner) : TCustomImage(AOwner) {}
  static void Publish(TPublisher& P);
};

VP_ENUM(TProgressBarOrientation, pbHorizontal, pbVertical, pbRightToLeft, pbTopDown)
VP_ENUM(TProgressBarStyle, pbstNormal, pbstMarquee)

// A bar filled in proportion of Position between Min and Max.
class TProgressBar : public TWinControl {
  VP_CLASS(TProgressBar, TWinControl)
 public:
  explicit TProgressBar(TComponent* AOwner);
  static void Publish(TPublisher& P);
  Integer Min() const { return FMin; }
  void SetMin(Integer AValue);
  Integer Max() const { return FMax; }
  void SetMax(Integer AValue);
  Integer Position() const { return FPosition; }
  void SetPosition(Integer AValue);
  // Position advances by Step.
  void StepIt() { SetPosition(FPosition + Step); }

  Integer Step = 10;
  bool Smooth = false;
  TProgressBarOrientation Orientation = pbHorizontal;
  TProgressBarStyle Style = pbstNormal;

 protected:
  void Paint(TCanvas* ACanvas) override;

 private:
  Integer FMin = 0, FMax = 100, FPosition = 0;
};
