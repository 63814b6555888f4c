// What the tree view and the list view share: a drawn control of lines
// (rows of nodes, rows or columns of items) scrolled a line at a time by a
// vertical scroll bar and the wheel, and sideways a pixel at a time by a
// horizontal one (Shift with the wheel) when its content is wider than the
// view; its selection painted apart while it has the focus; and the image
// lists it draws its pictures from, forgotten when they go.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/imglist.h"
#include "platform/ui/stdctrls.h"

class TCustomRowView : public TCustomControl {
  VP_CLASS(TCustomRowView, TCustomControl)
 public:
  explicit TCustomRowView(TComponent* AOwner);
  ~TCustomRowView() override;
  TColor DefaultColor() const override { return clWindow; }
  bool TakesKeyboard() const override { return true; }

  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle AValue);
  // The first line in view and how far the content is scrolled left.
  Integer FirstLine() const { return FFirstLine; }
  Integer ScrolledLeft() const { return FScrolledLeft; }
  // Scrolls so that line AFirst (pixel ALeft) comes first, within bounds.
  void ScrollToLine(Integer AFirst);
  void ScrollToLeft(Integer ALeft);
  // The width of the bars.
  static constexpr Integer kBarSize = 16;

 protected:
  // The lines there are, and how many the view shows at once.
  virtual Integer LineCount() const { return 0; }
  virtual Integer PageLines() const { return 1; }
  // The width of the content (0: it is never scrolled sideways).
  virtual Integer ContentWidth() const { return 0; }
  // Whether the lines are scrolled by the vertical bar (a list of columns
  // has none).
  virtual bool VerticalLines() const { return true; }
  // Where the bars lie: below a list's header.
  virtual Integer BarsTop() const { return 0; }
  // Called before the view scrolls (an editor in place closes).
  virtual void Scrolling() {}
  // The bars follow the lines and the content's width.
  void UpdateScrollBars();
  // Back to the first line and the left edge (the bars follow later).
  void ResetScroll() { FFirstLine = FScrolledLeft = 0; }
  bool VertBarShown() const { return FVertBar->Visible(); }
  bool HorzBarShown() const { return FHorzBar->Visible(); }
  // The part of the client area the lines are drawn in (without the bars).
  Integer ViewWidth() const;
  Integer ViewHeight() const;

  // An image list the view draws from: kept in AField, told of its going.
  void SetImageList(TCustomImageList*& AField, TCustomImageList* AValue);
  // Draws image AIndex of AImages at X, Y when both are there; the width it
  // takes (with a gap of two pixels), or 0.
  static Integer DrawListImage(TCanvas* ACanvas, const TCustomImageList* AImages, Integer AIndex, Integer X,
                               Integer Y, bool AEnabled = true);
  // The width an image of AImages takes beside a caption (0 without it).
  static Integer ImageSpace(const TCustomImageList* AImages) { return AImages ? AImages->Width() + 2 : 0; }

  void Notification(TComponent* AComponent, TOperation AOperation) override;
  // The image lists of the view, cleared when theirs goes.
  virtual void ImageListGone(TCustomImageList* AList) {}

  bool DoMouseWheel(TShiftState AShift, Integer AWheelDelta, const TPoint& AMousePos) override;
  void BoundsChanged(bool AFromLayout) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  bool HorzAllowed() const;
  void VertScroll(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos);
  void HorzScroll(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos);
  TScrollBar* MakeBar(TScrollBarKind AKind);

  TScrollBar* FVertBar;
  TScrollBar* FHorzBar;
  TScrollStyle FScrollBars = ssBoth;
  Integer FFirstLine = 0;
  Integer FScrolledLeft = 0;
  bool FSettingBars = false;
};
