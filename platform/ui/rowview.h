// What the tree view and the list view share: a drawn control of lines
// (rows of nodes, rows or columns of items) scrolled a line at a time by a
// vertical scroll bar and the wheel, and sideways a pixel at a time by a
// horizontal one (Shift with the wheel) when its content is wider than the
// view; its selection painted apart while it has the focus; the image
// lists it draws its pictures from, forgotten when they go; and the editing
// of a node's or item's caption in place.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/imglist.h"
#include "platform/ui/inplaceedit.h"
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

  // The in-place editor while a caption is edited (made at the first edit).
  TCustomEdit* Editor() const { return FEditor; }
  // Ends the editing in place: unless ACancel, the text goes to the node or
  // item (the view's OnEdited first).
  void EndEditing(bool ACancel);

 protected:
  // Edits the caption of a node or item of the view in place, when the view
  // lets it (its OnEditing, which may also free the node or the view: then
  // nothing is edited).
  void EditInPlace(TObject* AObject);
  // The node or item edited; nil when none.
  TObject* EditedObject() const { return FEdited; }
  // Whether the view or its editor has the keyboard.
  bool FocusedOrEditing() const { return Focused() || (FEditor && FEditor->Focused()); }
  // A node or item goes: its editing ends without a word.
  void EditedObjectGone(TObject* AObject);
  // What a view answers for the editing in place: whether the object may
  // be edited now (OnEditing), the editor's name, place (the object
  // scrolled into view; empty when it is not shown) and text, and the end
  // of an edit that was not cancelled (OnEdited, which may change the text,
  // then the new caption, while the object lives).
  virtual bool CanEdit(TObject* AObject) = 0;
  virtual const char* EditorName() const = 0;
  virtual TRect EditorBounds(TObject* AObject) = 0;
  virtual AnsiString EditedText(TObject* AObject) const = 0;
  virtual void Edited(TObject* AObject, AnsiString& AText) = 0;
  virtual void SetEditedText(TObject* AObject, const AnsiString& AText) = 0;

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
  void EditorDone(TObject* Sender, bool ACancel) { EndEditing(ACancel); }
  void VertScroll(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos);
  void HorzScroll(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos);
  TScrollBar* MakeBar(TScrollBarKind AKind);

  TScrollBar* FVertBar;
  TScrollBar* FHorzBar;
  TScrollStyle FScrollBars = ssBoth;
  Integer FFirstLine = 0;
  Integer FScrolledLeft = 0;
  bool FSettingBars = false;
  TInPlaceEdit* FEditor = nullptr;
  TObject* FEdited = nullptr;
  // The object the view is asked about (OnEditing); nil once it went.
  TObject* FAsked = nullptr;
};
