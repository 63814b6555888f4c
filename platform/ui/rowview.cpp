/*
 * Scrolls, and edits in place, a view made of rows, while lines, content width, editor bounds and
 * the text itself come from other methods of the class. Scroll codes, the wheel and direct calls
 * all end in ScrollToLine or ScrollToLeft, which clamp the position, close an open edit and
 * refresh the bars. UpdateScrollBars decides which bars show and clamps the positions again when
 * sizes or contents change. An edit runs from EditInPlace to EndEditing; FEdited holds the object
 * being edited and FAsked the one a handler is being asked about, so that an object removed
 * meanwhile is noticed.
 */
#include "platform/ui/rowview.h"

#include <algorithm>

VP_IMPLEMENT_CLASS(TCustomRowView)

TCustomRowView::TCustomRowView(TComponent* AOwner) : TCustomControl(AOwner) {
  SetParentColor(false);
  TWinControl::SetBorderStyle(TBorderStyle(bsSingle));
  FVertBar = MakeBar(sbVertical);
  FVertBar->OnScroll = TScrollEvent::Of<&TCustomRowView::VertScroll>(this);
  FHorzBar = MakeBar(sbHorizontal);
  FHorzBar->OnScroll = TScrollEvent::Of<&TCustomRowView::HorzScroll>(this);
}

TCustomRowView::~TCustomRowView() {
  FVertBar->Free();
  FHorzBar->Free();
  FreeObject(FEditor);
}

TScrollBar* TCustomRowView::MakeBar(TScrollBarKind AKind) {
  // The bar has no owner, so the destructor must free it.
  auto* bar = new TScrollBar(nullptr);
  bar->SetKind(AKind);
  bar->SetVisible(false);
  bar->SetTabStop(false);
  bar->SetParent(this);
  return bar;
}

void TCustomRowView::SetScrollBars(TScrollStyle AValue) {
  FScrollBars = AValue;
  UpdateScrollBars();
  Invalidate();
}

// The result depends on whether the bar is visible at this moment; UpdateScrollBars therefore sets
// the visibility before it measures.
Integer TCustomRowView::ViewWidth() const {
  return std::max(ClientWidth() - (FVertBar->Visible() ? kBarSize + 2 : 0), 0);
}

Integer TCustomRowView::ViewHeight() const {
  return std::max(ClientHeight() - (FHorzBar->Visible() ? kBarSize + 2 : 0), 0);
}

void TCustomRowView::ScrollToLine(Integer AFirst) {
  // With 100 lines and a page of 10, a request for 95 becomes 90; when all lines fit, the result
  // is 0.
  AFirst = std::clamp(AFirst, 0, std::max(LineCount() - PageLines(), 0));
  if (AFirst == FFirstLine) return;
  // Ends the edit before the rows move, keeping its text, since the editor was placed for the old
  // position.
  EndEditing(false);
  FFirstLine = AFirst;
  UpdateScrollBars();
  Invalidate();
}

bool TCustomRowView::HorzAllowed() const {
  return FScrollBars == ssHorizontal || FScrollBars == ssBoth || FScrollBars == ssAutoHorizontal ||
         FScrollBars == ssAutoBoth;
}

void TCustomRowView::ScrollToLeft(Integer ALeft) {
  // Without a horizontal bar allowed by the style, the content stays at the left edge.
  ALeft = HorzAllowed() ? std::clamp(ALeft, 0, std::max(ContentWidth() - ViewWidth(), 0)) : 0;
  if (ALeft == FScrolledLeft) return;
  EndEditing(false);
  FScrolledLeft = ALeft;
  UpdateScrollBars();
  Invalidate();
}

void TCustomRowView::UpdateScrollBars() {
  // Changing the bars can lead back here or into the scroll handlers, which return at once while
  // the flag is set.
  if (FSettingBars) return;
  FSettingBars = true;
  const bool vertAllowed = FScrollBars == ssVertical || FScrollBars == ssBoth || FScrollBars == ssAutoVertical ||
                           FScrollBars == ssAutoBoth;
  const bool horzAllowed = HorzAllowed();
  // The horizontal bar takes a line's room and the vertical one the
  // content's: settle the two in two rounds.
  bool vert = false, horz = false;
  // Say 10 lines just fit but the content is too wide: round one finds vert false and horz true.
  // Round two shows the horizontal bar first, so fewer lines fit, vert becomes true, and horz is
  // judged again with the narrower view.
  for (int round = 0; round < 2; ++round) {
    FVertBar->SetVisible(vert);
    FHorzBar->SetVisible(horz);
    vert = vertAllowed && VerticalLines() && LineCount() > PageLines();
    FVertBar->SetVisible(vert);
    horz = horzAllowed && ContentWidth() > ViewWidth();
  }
  // The loop applies horz only at the start of a round, so the last answer still has to be set.
  FHorzBar->SetVisible(horz);
  const Integer lines = LineCount(), page = PageLines();
  // Lines or width may have shrunk since the last scroll, so both positions are brought back into
  // range here.
  FFirstLine = std::clamp(FFirstLine, 0, std::max(lines - page, 0));
  FScrolledLeft = horz ? std::clamp(FScrolledLeft, 0, std::max(ContentWidth() - ViewWidth(), 0)) : 0;
  const Integer top = BarsTop();
  if (vert) {
    // The range ends at the last line, not the last position: with 100 lines and a page of 10 it
    // is 0 to 99, while FFirstLine stops at 90.
    FVertBar->SetParams(FFirstLine, 0, std::max(lines - 1, 0));
    FVertBar->SetPageSize(page);
    FVertBar->LargeChange = page;
    FVertBar->SetBounds(Width() - kBarSize - 2, 1 + top, kBarSize,
                        std::max(Height() - 2 - top - (horz ? kBarSize : 0), 0));
  }
  if (horz) {
    const Integer view = ViewWidth();
    FHorzBar->SetParams(FScrolledLeft, 0, std::max(ContentWidth() - 1, 0));
    FHorzBar->SetPageSize(view);
    FHorzBar->LargeChange = std::max(view, 1);
    FHorzBar->SmallChange = 16;
    FHorzBar->SetBounds(1, Height() - kBarSize - 2, std::max(Width() - 2 - (vert ? kBarSize : 0), 0), kBarSize);
  }
  FSettingBars = false;
}

namespace {

// Where a scroll code leads from ACurrent: ALine is a line's step, APage a
// page's, AEnd the far end, APos the bar's position.
Integer ScrollTarget(TScrollCode ACode, Integer APos, Integer ACurrent, Integer ALine, Integer APage, Integer AEnd) {
  // The result may lie outside the range, as scBottom gives the full count or width; the callers'
  // scroll methods clamp it.
  switch (ACode) {
    case scLineUp: return ACurrent - ALine;
    case scLineDown: return ACurrent + ALine;
    case scPageUp: return ACurrent - APage;
    case scPageDown: return ACurrent + APage;
    case scTop: return 0;
    case scBottom: return AEnd;
    case scPosition:
    case scTrack: return APos;
    case scEndScroll: break;
  }
  return ACurrent;
}

}  // namespace

void TCustomRowView::VertScroll(TObject*, TScrollCode ScrollCode, Integer& ScrollPos) {
  if (FSettingBars) return;
  ScrollToLine(ScrollTarget(ScrollCode, ScrollPos, FFirstLine, 1, PageLines(), LineCount()));
  // Hands the clamped position back, so the bar agrees with what the view shows.
  ScrollPos = FFirstLine;
}

void TCustomRowView::HorzScroll(TObject*, TScrollCode ScrollCode, Integer& ScrollPos) {
  if (FSettingBars) return;
  ScrollToLeft(ScrollTarget(ScrollCode, ScrollPos, FScrolledLeft, 16, ViewWidth(), ContentWidth()));
  ScrollPos = FScrolledLeft;
}

bool TCustomRowView::DoMouseWheel(TShiftState AShift, Integer AWheelDelta, const TPoint& AMousePos) {
  if (inherited::DoMouseWheel(AShift, AWheelDelta, AMousePos)) return true;
  // A delta of -240 is two notches: six lines down, or 96 pixels to the right with Shift or when
  // lines don't run vertically.
  if (AShift.Contains(ssShift) || !VerticalLines())
    ScrollToLeft(FScrolledLeft - AWheelDelta / 120 * 48);
  else
    ScrollToLine(FFirstLine - AWheelDelta / 120 * 3);
  return true;
}

void TCustomRowView::BoundsChanged(bool AFromLayout) {
  inherited::BoundsChanged(AFromLayout);
  UpdateScrollBars();
}

void TCustomRowView::DoEnter() {
  inherited::DoEnter();
  Invalidate();
}

void TCustomRowView::DoExit() {
  inherited::DoExit();
  Invalidate();
}

void TCustomRowView::SetImageList(TCustomImageList*& AField, TCustomImageList* AValue) {
  if (!SetImageListReference(this, AField, AValue)) return;
  UpdateScrollBars();
  Invalidate();
}

Integer TCustomRowView::DrawListImage(TCanvas* ACanvas, const TCustomImageList* AImages, Integer AIndex, Integer X,
                                      Integer Y, bool AEnabled) {
  if (!AImages) return 0;
  // An index out of range draws nothing but still takes the image's width, so the text after it
  // stays aligned.
  if (AIndex >= 0 && AIndex < AImages->Count())
    const_cast<TCustomImageList*>(AImages)->Draw(ACanvas, X, Y, AIndex, AEnabled);
  return AImages->Width() + 2;
}

void TCustomRowView::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove)
    if (auto* list = dynamic_cast<TCustomImageList*>(AComponent)) ImageListGone(list);
}

// --- Editing in place ---------------------------------------------------------------------

void TCustomRowView::EditInPlace(TObject* AObject) {
  if (FEdited || !AObject) return;
  // The handler may free the object (EditedObjectGone tells) or the view.
  std::shared_ptr<TControl*> self = Ref();
  // EditedObjectGone clears FAsked if the object goes during CanEdit; a changed FAsked afterwards
  // means AObject must not be used.
  FAsked = AObject;
  const bool allowed = CanEdit(AObject);
  if (!*self) return;
  const bool gone = FAsked != AObject;
  FAsked = nullptr;
  // FEdited is tested again because CanEdit may itself have started an edit.
  if (!allowed || gone || FEdited) return;
  const TRect bounds = EditorBounds(AObject);
  if (bounds.Right <= bounds.Left || bounds.Bottom <= bounds.Top) return;
  // The editor is made at the first edit and reused for later ones.
  if (!FEditor) FEditor = new TInPlaceEdit(this, EditorName(), TInPlaceDoneEvent::Of<&TCustomRowView::EditorDone>(this));
  FEdited = AObject;
  FEditor->Open(EditedText(AObject), bounds);
}

void TCustomRowView::EndEditing(bool ACancel) {
  // FEdited is cleared first, so a nested call, such as one caused by closing the editor, finds
  // nothing to end.
  TObject* edited = std::exchange(FEdited, nullptr);
  if (!edited) return;
  // The handlers may free the object (EditedObjectGone tells) or the view.
  std::shared_ptr<TControl*> self = Ref();
  FAsked = edited;
  AnsiString text = FEditor->Close();
  // The view and the object are checked before each call, because Edited may free either one
  // before SetEditedText runs. Edited takes the text first and may change it; cancelling skips
  // both.
  if (*self && !ACancel && FAsked == edited) Edited(edited, text);
  if (*self && !ACancel && FAsked == edited) SetEditedText(edited, text);
  if (*self) FAsked = nullptr;
}

// Must be called before an object that may be under edit goes away. Its text is dropped, and
// FEdited is cleared before the editor is hidden so that EndEditing can't reach the object.
void TCustomRowView::EditedObjectGone(TObject* AObject) {
  if (FAsked == AObject) FAsked = nullptr;
  if (FEdited != AObject) return;
  FEdited = nullptr;
  if (FEditor) FEditor->SetVisible(false);
}
