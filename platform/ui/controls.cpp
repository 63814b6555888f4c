#include "platform/ui/controls.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/graphics/drawlibs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/actnlist.h"
#include "platform/ui/forms.h"
#include "platform/ui/hints.h"
#include "platform/ui/menus.h"
#include "platform/ui/widgetset.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TControlBorderSpacing)
VP_IMPLEMENT_CLASS_PUBLISHED(TSizeConstraints)
VP_IMPLEMENT_CLASS_PUBLISHED(TControlChildSizing)
VP_IMPLEMENT_CLASS_PUBLISHED(TAnchorSide)
VP_IMPLEMENT_CLASS_PUBLISHED(TControl)
VP_IMPLEMENT_CLASS(TControlCanvas)
VP_IMPLEMENT_CLASS(TGraphicControl)
VP_IMPLEMENT_CLASS_PUBLISHED(TWinControl)
VP_IMPLEMENT_CLASS(TCustomControl)
VP_IMPLEMENT_CLASS_PUBLISHED(TControlScrollBar)
VP_IMPLEMENT_CLASS_PUBLISHED(TScrollingWinControl)
VP_IMPLEMENT_CLASS(TDragObject)
VP_IMPLEMENT_CLASS(TDragDockObject)

const TTypeInfo* VpTypeInfo(TBorderStyle*) {
  static const TTypeInfo* const info =
      vp_detail::NewEnumSubrangeTypeInfo("TBorderStyle", TypeInfoOf<TFormBorderStyle>(), bsNone, bsSingle);
  return info;
}

namespace {

std::size_t gLiveWinControls = 0;

// Window handles: opaque numbers above 32 bits, never addresses.
QWord gNextHandle = QWord(1) << 32 | 0x1000;
std::unordered_map<QWord, TWinControl*>& HandleMap() {
  static std::unordered_map<QWord, TWinControl*> map;
  return map;
}

// What the dispatches of one top window count.
struct TDispatchState {
  Integer Depth = 0;
  bool FreePending = false;
};
std::unordered_map<const TWinControl*, TDispatchState>& DispatchStates() {
  static std::unordered_map<const TWinControl*, TDispatchState> states;
  return states;
}

// Runs a control's drawing; an exception is shown once, until the control
// paints cleanly again (an error box over the control cannot make a loop
// of paints and boxes).
template <class F>
void GuardedPaint(bool& AFailed, F&& APaint) {
  std::exception_ptr error;
  {
    // What the handlers' adapters would report comes here too.
    TApplicationExceptionCatcher catcher;
    try {
      APaint();
    } catch (...) {
      error = std::current_exception();
    }
    if (!error) error = catcher.Caught();
  }
  if (!error) {
    AFailed = false;
    return;
  }
  if (std::exchange(AFailed, true)) return;
  try {
    std::rethrow_exception(error);
  } catch (...) {
    HandleApplicationException();
  }
}

// The canvas set up for a control's drawing on ACairo.
void PrepareCanvas(TCanvas* ACanvas, cairo_t* ACairo, const TControl* AControl) {
  ACanvas->SetHandle(ACairo);
  ACanvas->Font()->Assign(AControl->Font());
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(AControl->PaintColor());
  ACanvas->Pen()->SetColor(clBlack);
  ACanvas->Pen()->SetWidth(1);
}

#define VP_SETTING_PROPERTY(Class, Name) P.Property(#Name, &Class::Name, &Class::Set##Name)

}  // namespace

// --- Settings objects ---------------------------------------------------------------

void TControlBorderSpacing::Publish(TPublisher& P) {
  VP_SETTING_PROPERTY(TControlBorderSpacing, Left).Default(0);
  VP_SETTING_PROPERTY(TControlBorderSpacing, Top).Default(0);
  VP_SETTING_PROPERTY(TControlBorderSpacing, Right).Default(0);
  VP_SETTING_PROPERTY(TControlBorderSpacing, Bottom).Default(0);
  VP_SETTING_PROPERTY(TControlBorderSpacing, Around).Default(0);
  VP_SETTING_PROPERTY(TControlBorderSpacing, InnerBorder).Default(0);
}

void TControlBorderSpacing::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TControlBorderSpacing*>(ASource);
  if (!source) return inherited::Assign(ASource);
  FLeft = source->FLeft;
  FTop = source->FTop;
  FRight = source->FRight;
  FBottom = source->FBottom;
  FAround = source->FAround;
  Set(FInnerBorder, source->FInnerBorder);
  if (FControl->Parent()) FControl->Parent()->AlignControls();
}

void TControlBorderSpacing::Set(Integer& AField, Integer AValue) {
  if (AField == AValue) return;
  AField = AValue;
  if (FControl->Parent()) FControl->Parent()->AlignControls();
}

Integer TControlBorderSpacing::Space(TAnchorKind ASide) const {
  switch (ASide) {
    case akLeft: return FLeft + FAround;
    case akTop: return FTop + FAround;
    case akRight: return FRight + FAround;
    default: return FBottom + FAround;
  }
}

void TSizeConstraints::Publish(TPublisher& P) {
  VP_SETTING_PROPERTY(TSizeConstraints, MaxHeight).Default(0);
  VP_SETTING_PROPERTY(TSizeConstraints, MaxWidth).Default(0);
  VP_SETTING_PROPERTY(TSizeConstraints, MinHeight).Default(0);
  VP_SETTING_PROPERTY(TSizeConstraints, MinWidth).Default(0);
}

void TSizeConstraints::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TSizeConstraints*>(ASource);
  if (!source) return inherited::Assign(ASource);
  FMinWidth = source->FMinWidth;
  FMinHeight = source->FMinHeight;
  FMaxWidth = source->FMaxWidth;
  Set(FMaxHeight, source->FMaxHeight);
}

void TSizeConstraints::Set(TConstraintSize& AField, TConstraintSize AValue) {
  AField = std::max<TConstraintSize>(0, AValue);
  // The control takes the new limits at once.
  FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
  if (OnChange) OnChange(this);
}

Integer TSizeConstraints::ConstrainWidth(Integer AWidth) const {
  if (FMaxWidth > 0) AWidth = std::min(AWidth, FMaxWidth);
  return std::max(AWidth, FMinWidth);
}

Integer TSizeConstraints::ConstrainHeight(Integer AHeight) const {
  if (FMaxHeight > 0) AHeight = std::min(AHeight, FMaxHeight);
  return std::max(AHeight, FMinHeight);
}

void TControlChildSizing::Publish(TPublisher& P) {
  P.Field("LeftRightSpacing", &TControlChildSizing::LeftRightSpacing).Default(0);
  P.Field("TopBottomSpacing", &TControlChildSizing::TopBottomSpacing).Default(0);
  P.Field("HorizontalSpacing", &TControlChildSizing::HorizontalSpacing).Default(0);
  P.Field("VerticalSpacing", &TControlChildSizing::VerticalSpacing).Default(0);
  P.Field("EnlargeHorizontal", &TControlChildSizing::EnlargeHorizontal).Default(crsAnchorAligning);
  P.Field("EnlargeVertical", &TControlChildSizing::EnlargeVertical).Default(crsAnchorAligning);
  P.Field("ShrinkHorizontal", &TControlChildSizing::ShrinkHorizontal).Default(crsAnchorAligning);
  P.Field("ShrinkVertical", &TControlChildSizing::ShrinkVertical).Default(crsAnchorAligning);
  P.Field("Layout", &TControlChildSizing::Layout).Default(cclNone);
  P.Field("ControlsPerLine", &TControlChildSizing::ControlsPerLine).Default(0);
}

void TControlChildSizing::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TControlChildSizing*>(ASource);
  if (!source) return inherited::Assign(ASource);
  LeftRightSpacing = source->LeftRightSpacing;
  TopBottomSpacing = source->TopBottomSpacing;
  HorizontalSpacing = source->HorizontalSpacing;
  VerticalSpacing = source->VerticalSpacing;
  EnlargeHorizontal = source->EnlargeHorizontal;
  EnlargeVertical = source->EnlargeVertical;
  ShrinkHorizontal = source->ShrinkHorizontal;
  ShrinkVertical = source->ShrinkVertical;
  Layout = source->Layout;
  ControlsPerLine = source->ControlsPerLine;
  FControl->AlignControls();
}

bool TControlChildSizing::IsEqual(const TControlChildSizing* ASizing) const {
  return ASizing && LeftRightSpacing == ASizing->LeftRightSpacing && TopBottomSpacing == ASizing->TopBottomSpacing &&
         HorizontalSpacing == ASizing->HorizontalSpacing && VerticalSpacing == ASizing->VerticalSpacing &&
         EnlargeHorizontal == ASizing->EnlargeHorizontal && EnlargeVertical == ASizing->EnlargeVertical &&
         ShrinkHorizontal == ASizing->ShrinkHorizontal && ShrinkVertical == ASizing->ShrinkVertical &&
         Layout == ASizing->Layout && ControlsPerLine == ASizing->ControlsPerLine;
}

void TControlChildSizing::SetGridSpacing(Integer ASpacing) {
  LeftRightSpacing = TopBottomSpacing = HorizontalSpacing = VerticalSpacing = ASpacing;
  FControl->AlignControls();
}

void TAnchorSide::Publish(TPublisher& P) {
  P.Property("Control", &TAnchorSide::Control, &TAnchorSide::SetControl);
  P.Field("Side", &TAnchorSide::Side).Default(asrTop);
}

void TAnchorSide::SetControl(TControl* AValue) {
  FControl = AValue;
  if (AValue) AValue->FAnchorTarget = true;
}

void TAnchorSide::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TAnchorSide*>(ASource);
  if (!source) return inherited::Assign(ASource);
  SetControl(source->Control());
  Side = source->Side;
}

TPersistent* TAnchorSide::GetOwner() const { return FOwner; }

// --- TControl -----------------------------------------------------------------------------

void TControl::Publish(TPublisher& P) {
  P.UnitName("Controls");
  P.Property("Left", &TControl::Left, &TControl::SetLeft);
  P.Property("Height", &TControl::Height, &TControl::SetHeight);
  P.Property("Top", &TControl::Top, &TControl::SetTop);
  P.Property("Width", &TControl::Width, &TControl::SetWidth);
  P.Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
  P.Property("Anchors", &TControl::Anchors, &TControl::SetAnchors).Default(TAnchors{akLeft, akTop});
  P.Property("AutoSize", &TControl::AutoSize, &TControl::SetAutoSize).Default(false);
  P.Property("BorderSpacing", &TControl::BorderSpacing, &TControl::SetBorderSpacing);
  P.Property("Constraints", &TControl::Constraints, &TControl::SetConstraints);
  P.Property("AnchorSideLeft", &TControl::AnchorSideLeft, &TControl::SetAnchorSideLeft);
  P.Property("AnchorSideTop", &TControl::AnchorSideTop, &TControl::SetAnchorSideTop);
  P.Property("AnchorSideRight", &TControl::AnchorSideRight, &TControl::SetAnchorSideRight);
  P.Property("AnchorSideBottom", &TControl::AnchorSideBottom, &TControl::SetAnchorSideBottom);
  P.Property("Color", &TControl::Color, &TControl::SetColor).Type(&TypeInfoTColor).Default(clDefault);
  P.Property("Cursor", &TControl::Cursor, &TControl::SetCursor).Type(&TypeInfoTCursor).Default(crDefault);
  P.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
  P.Property("Font", &TControl::Font, &TControl::SetFont);
  P.Property("Hint", &TControl::Hint, &TControl::SetHint);
  P.Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor);
  P.Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont);
  P.Property("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true);
  P.Property("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored(&TControl::ShowHintStored);
  P.Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
  P.Field("DragCursor", &TControl::DragCursor).Type(&TypeInfoTCursor);
  P.Field("DragKind", &TControl::DragKind).Default(dkDrag);
  P.Field("DragMode", &TControl::DragMode).Default(dmManual);
  P.Field("BiDiMode", &TControl::BiDiMode).Default(bdLeftToRight);
  P.Field("ParentBiDiMode", &TControl::ParentBiDiMode).Default(true);
  P.Field("HelpType", &TControl::HelpType).Default(htContext);
  P.Field("HelpKeyword", &TControl::HelpKeyword);
  P.Field("HelpContext", &TControl::HelpContext).Default(0);
  P.Field("OnChangeBounds", &TControl::OnChangeBounds);
  P.Field("OnClick", &TControl::OnClick);
  P.Field("OnContextPopup", &TControl::OnContextPopup);
  P.Field("OnDblClick", &TControl::OnDblClick);
  P.Field("OnDragDrop", &TControl::OnDragDrop);
  P.Field("OnDragOver", &TControl::OnDragOver);
  P.Field("OnEndDrag", &TControl::OnEndDrag);
  P.Field("OnMouseDown", &TControl::OnMouseDown);
  P.Field("OnMouseEnter", &TControl::OnMouseEnter);
  P.Field("OnMouseLeave", &TControl::OnMouseLeave);
  P.Field("OnMouseMove", &TControl::OnMouseMove);
  P.Field("OnMouseUp", &TControl::OnMouseUp);
  P.Field("OnMouseWheel", &TControl::OnMouseWheel);
  P.Field("OnResize", &TControl::OnResize);
  P.Field("OnStartDrag", &TControl::OnStartDrag);
  P.Property("Action", &TControl::Action, &TControl::SetAction);
  P.Property("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
}

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner),
      FRef(std::make_shared<TControl*>(this)),
      FBorderSpacing(new TControlBorderSpacing(this)),
      FConstraints(new TSizeConstraints(this)),
      FAnchorSides{new TAnchorSide(this), new TAnchorSide(this), new TAnchorSide(this), new TAnchorSide(this)},
      FFont(new TFont()) {
  FFont->OnChange = TNotifyEvent::Of<&TControl::FontChange>(this);
}

TControl::~TControl() {
  for (TAnchorSide* side : FAnchorSides) side->Free();
  FBorderSpacing->Free();
  FConstraints->Free();
  FFont->Free();
}

void TControl::BeforeDestruction() {
  SetAction(nullptr);
  SetPopupMenu(nullptr);
  *FRef = nullptr;
  if (FParent) {
    // Siblings anchored to this control lose the reference (looked for only
    // where a side ever named it: freeing many children stays linear).
    if (FAnchorTarget)
      for (TControl* sibling : FParent->FControls)
        for (TAnchorSide* side : sibling->FAnchorSides)
          if (side->Control() == this) side->FControl = nullptr;
    FParent->RemoveControl(this);
  }
  inherited::BeforeDestruction();
}

void TControl::SetAction(TBasicAction* AValue) {
  if (RelinkAction(this, FAction, AValue) && FAction) ActionChanged();
}

void TControl::ActionChanged() {
  auto* action = dynamic_cast<TCustomAction*>(FAction);
  if (!action) return;
  SetCaption(action->Caption());
  SetEnabled(action->Enabled());
  SetVisible(action->Visible());
  SetHint(action->Hint());
}

void TControl::SetPopupMenu(TPopupMenu* AValue) {
  if (AValue == FPopupMenu) return;
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = AValue;
  if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  if (AComponent == FAction) FAction = nullptr;
  if (AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::SetParentComponent(TComponent* AParent) {
  if (auto* parent = dynamic_cast<TWinControl*>(AParent)) SetParent(parent);
}

void TControl::Loaded() {
  inherited::Loaded();
  AdjustSize();
}

void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  DoSetBounds(ALeft, ATop, AWidth, AHeight, false);
}

void TControl::SetBoundsFromLayout(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  DoSetBounds(ALeft, ATop, AWidth, AHeight, true);
}

void TControl::DoSetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight, bool AFromLayout) {
  AWidth = FConstraints->ConstrainWidth(std::max(0, AWidth));
  AHeight = FConstraints->ConstrainHeight(std::max(0, AHeight));
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  if (!resized && ALeft == FLeft && ATop == FTop) {
    if (!AFromLayout) RememberAnchorBase();
    return;
  }
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  BoundsChanged(AFromLayout);
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  std::shared_ptr<TControl*> self = FRef;
  if (resized && OnResize) OnResize(this);
  if (*self && OnChangeBounds) OnChangeBounds(this);
}

void TControl::SetBoundsRect(const TRect& ARect) {
  SetBounds(ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
}

void TControl::SetClientWidth(Integer AValue) { SetWidth(AValue + FWidth - ClientWidth()); }
void TControl::SetClientHeight(Integer AValue) { SetHeight(AValue + FHeight - ClientHeight()); }

void TControl::BoundsChanged(bool AFromLayout) {
  if (!AFromLayout) {
    RememberAnchorBase();
    if (FParent && (FAlign != alNone || FParent->FRealignPending)) FParent->AlignControls();
  }
  if (!dynamic_cast<TWinControl*>(this) && FParent) FParent->Invalidate();
}

void TControl::RememberAnchorBase() {
  FBaseBounds = BoundsRect();
  FBaseParentWidth = FParent ? FParent->ClientWidth() : -1;
  FBaseParentHeight = FParent ? FParent->ClientHeight() : -1;
}

TPoint TControl::ClientOrigin() const {
  const TPoint offset = ClientOffset();
  TPoint origin{FLeft + offset.X, FTop + offset.Y};
  if (FParent) {
    const TPoint parent = FParent->ClientOrigin();
    origin.X += parent.X;
    origin.Y += parent.Y;
  }
  return origin;
}

TPoint TControl::ClientToScreen(const TPoint& APoint) const {
  const TPoint origin = ClientOrigin();
  return {APoint.X + origin.X, APoint.Y + origin.Y};
}

TPoint TControl::ScreenToClient(const TPoint& APoint) const {
  const TPoint origin = ClientOrigin();
  return {APoint.X - origin.X, APoint.Y - origin.Y};
}

void TControl::SetAlign(TAlign AValue) {
  if (FAlign == AValue) return;
  FAlign = AValue;
  if (FParent) FParent->AlignControls();
}

void TControl::SetAnchors(TAnchors AValue) {
  if (FAnchors == AValue) return;
  FAnchors = AValue;
  RememberAnchorBase();
}

void TControl::SetAutoSize(bool AValue) {
  if (FAutoSize == AValue) return;
  FAutoSize = AValue;
  AdjustSize();
}

void TControl::AdjustSize() {
  if (!FAutoSize || IsLoading()) return;
  Integer w = FWidth, h = FHeight;
  if (!PreferredSize(w, h)) return;
  // An aligned control keeps the size its alignment gives.
  if (FAlign == alTop || FAlign == alBottom || FAlign == alClient) w = FWidth;
  if (FAlign == alLeft || FAlign == alRight || FAlign == alClient) h = FHeight;
  SetBounds(FLeft, FTop, w, h);
}

TWinControl* TControl::TopParent() const {
  const TControl* c = this;
  while (c->FParent) c = c->FParent;
  return const_cast<TWinControl*>(dynamic_cast<const TWinControl*>(c));
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  for (const TControl* p = AParent; p; p = p->FParent)
    if (p == this) RaiseNew<EInvalidOperation>("A control cannot have itself or a child as parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
  if (FParentFont) ParentFontChanged();
  if (FParentColor) ParentColorChanged();
  RememberAnchorBase();
  if (auto* win = dynamic_cast<TWinControl*>(this)) win->UpdatePeer();
  if (FParent) {
    // A control that is not aligned moves none of its siblings: aligning
    // them all at every arrival made a form built in code take quadratic time.
    if (FAlign != alNone || FParent->FRealignPending) FParent->AlignControls();
    FParent->Invalidate();
  }
}

void TControl::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  VisibleChanged();
}

void TControl::VisibleChanged() {
  if (FParent) {
    if (FAlign != alNone) FParent->AlignControls();
    FParent->Invalidate();
  }
}

bool TControl::IsVisible() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FVisible) return false;
  return true;
}

void TControl::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  EnabledChanged();
}

void TControl::EnabledChanged() { Invalidate(); }

bool TControl::AcceptsInput() const {
  const TCustomForm* form = GetParentForm(this);
  return IsEnabled() && (!form || form->AcceptsInput());
}

bool TControl::IsEnabled() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FEnabled) return false;
  return true;
}

void TControl::SetTextBuf(const AnsiString& AValue) {
  if (FCaption == AValue) return;
  FCaption = AValue;
  TextChanged();
}

void TControl::AppendTextBuf(const AnsiString& ASuffix) {
  if (ASuffix.empty()) return;
  FCaption += ASuffix;
  TextChanged();
}

void TControl::TextChanged() {
  AdjustSize();
  Invalidate();
}

void TControl::SetColor(TColor AValue) {
  FParentColor = false;
  if (FColor == AValue) return;
  FColor = AValue;
  ColorChanged();
}

void TControl::ColorChanged() {
  Invalidate();
  if (auto* win = dynamic_cast<TWinControl*>(this))
    for (Integer i = 0; i < win->ControlCount(); ++i)
      if (win->Controls(i)->FParentColor) win->Controls(i)->ParentColorChanged();
}

void TControl::SetParentColor(bool AValue) {
  FParentColor = AValue;
  if (AValue) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!FParent || !FParentColor) return;
  if (FColor != FParent->FColor) {
    FColor = FParent->FColor;
    ColorChanged();
  }
}

void TControl::SetParentFont(bool AValue) {
  FParentFont = AValue;
  if (AValue) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParent || !FParentFont) return;
  FFollowingParent = true;
  FFont->Assign(FParent->FFont);
  FFollowingParent = false;
}

void TControl::FontChange(TObject*) {
  // A font changed by the program no longer follows the parent's.
  if (!FFollowingParent) FParentFont = false;
  FontChanged();
}

void TControl::FontChanged() {
  AdjustSize();
  Invalidate();
  if (auto* win = dynamic_cast<TWinControl*>(this))
    for (Integer i = 0; i < win->ControlCount(); ++i)
      if (win->Controls(i)->FParentFont) win->Controls(i)->ParentFontChanged();
}

bool TControl::ShowHint() const { return FParentShowHint && FParent ? FParent->ShowHint() : FShowHint; }

void TControl::SetShowHint(bool AValue) {
  FShowHint = AValue;
  FParentShowHint = false;
}

void TControl::SetParentShowHint(bool AValue) {
  FParentShowHint = AValue;
  if (AValue && FParent) FShowHint = FParent->FShowHint;
}

void TControl::Invalidate() {
  if (auto* win = dynamic_cast<TWinControl*>(this); win && win->Peer())
    win->Peer()->Invalidate();
  else if (FParent)
    FParent->Invalidate();
}

void TControl::SetCursor(TCursor AValue) {
  if (AValue == FCursor) return;
  FCursor = AValue;
  if (auto* win = dynamic_cast<TWinControl*>(this); win && win->Peer()) win->Peer()->CursorChanged();
}

void TControl::InvalidateRect(const TRect& ARect) {
  if (auto* win = dynamic_cast<TWinControl*>(this); win && win->Peer())
    win->Peer()->InvalidateRect(ARect);
  else
    Invalidate();
}

void TControl::Repaint() { Invalidate(); }

void TControl::PaintTo(TCanvas* ACanvas) {
  if (auto* win = dynamic_cast<TWinControl*>(this)) return win->PaintWindow(ACanvas, true);
  GuardedPaint(FPaintFailed, [&] { Paint(ACanvas); });
}

// --- Mouse messages --------------------------------------------------------------------------

void TControl::WMMouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y, bool AClicks) {
  TDispatch dispatch(this);
  HintInputCame();
  if (!AcceptsInput()) return;
  if (AButton == mbLeft) FClicked = AClicks;
  DragInput::Press(AButton, ClientToScreen({X, Y}));
  // An automatic drag begins with the left button; the control still gets
  // its button down.
  if (AButton == mbLeft && DragMode == dmAutomatic) {
    DragInput::Begin(this, Mouse()->DragImmediate, Mouse()->DragThreshold, ClientToScreen({X, Y}));
    if (!dispatch.Alive()) return;
  }
  MouseDown(AButton, AShift, X, Y);
}

void TControl::WMMouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  TDispatch dispatch(this);
  // The button ending a drag is the drag's: no click, no button up.
  if (DragInput::Release(AButton, ClientToScreen({X, Y}))) {
    if (AButton == mbLeft && dispatch.Alive()) FClicked = false;
    return;
  }
  if (!dispatch.Alive() || !AcceptsInput()) return;
  if (AButton == mbLeft && std::exchange(FClicked, false) && X >= 0 && Y >= 0 && X < FWidth && Y < FHeight) {
    UserClick();
    if (!dispatch.Alive()) return;
  }
  MouseUp(AButton, AShift, X, Y);
}

void TControl::WMMouseMove(TShiftState AShift, Integer X, Integer Y) {
  TDispatch dispatch(this);
  if (DragInput::Move(ClientToScreen({X, Y}))) {
    if (dispatch.Alive()) FClicked = false;
    return;
  }
  if (dispatch.Alive()) HintMouseMoved(this);
  if (dispatch.Alive() && AcceptsInput()) MouseMove(AShift, X, Y);
}

void TControl::WMDblClick() {
  TDispatch dispatch(this);
  if (AcceptsInput()) DblClick();
}

bool TControl::WMMouseWheel(TShiftState AShift, Integer AWheelDelta, Integer X, Integer Y) {
  TDispatch dispatch(this);
  return AcceptsInput() && DoMouseWheel(AShift, AWheelDelta, TPoint{X, Y});
}

void TControl::WMMouseLeave() {
  TDispatch dispatch(this);
  HintMouseLeft(this);
  if (dispatch.Alive()) MouseLeave();
}

void TControl::MouseMove(TShiftState AShift, Integer X, Integer Y) {
  if (OnMouseMove) OnMouseMove(this, AShift, X, Y);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

bool TControl::DoMouseWheel(TShiftState AShift, Integer AWheelDelta, const TPoint& AMousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, AShift, AWheelDelta, AMousePos, handled);
  return handled;
}

void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::WMClick() {
  TDispatch dispatch(this);
  if (AcceptsInput()) UserClick();
}

// OnClick, unless the control follows an action whose OnExecute is another
// handler: then the action runs.
void TControl::Click() { ClickClient(this, OnClick, FAction); }

void TControl::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  if (OnMouseDown) OnMouseDown(this, AButton, AShift, X, Y);
}

void TControl::MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  if (OnMouseUp) OnMouseUp(this, AButton, AShift, X, Y);
  // A right click opens the context menu (OnContextPopup may handle it).
  if (AButton != mbRight || !FRef || !*FRef) return;
  ContextPopup({X, Y}, false);
}

bool TControl::ContextPopup(TPoint AAt, bool AFromKey) {
  TDispatch dispatch(this);
  bool handled = false;
  if (OnContextPopup) OnContextPopup(this, AFromKey ? TPoint{-1, -1} : AAt, handled);
  if (handled) return true;
  if (!dispatch.Alive() || !FPopupMenu || !FPopupMenu->AutoPopup) return false;
  FPopupMenu->PopupComponent = this;
  const TPoint p = ClientToScreen(AFromKey ? TPoint{Width() / 2, Height() / 2} : AAt);
  FPopupMenu->Popup(p.X, p.Y);
  return true;
}

// --- TGraphicControl ----------------------------------------------------------------------------

// --- TControlCanvas ----------------------------------------------------------------------

TControlCanvas::~TControlCanvas() {
  if (FOwnContext) DrawLibs().cairo_destroy(FOwnContext);
}

TWinPeer* TControlCanvas::Backing(cairo_surface_t*& ASurface, TPoint& AOrigin) const {
  AOrigin = {};
  for (const TControl* c = FControl; c; c = c->Parent()) {
    auto* win = dynamic_cast<const TWinControl*>(c);
    if (win && win->Peer()) {
      TPoint base{};
      ASurface = win->Peer()->BackingSurface(base);
      AOrigin = {AOrigin.X + base.X, AOrigin.Y + base.Y};
      return ASurface ? win->Peer() : nullptr;
    }
    AOrigin = {AOrigin.X + c->Left(), AOrigin.Y + c->Top()};
  }
  return nullptr;
}

cairo_t* TControlCanvas::AcquireHandle() {
  cairo_surface_t* surface = nullptr;
  TPoint origin;
  if (!Backing(surface, origin)) return nullptr;
  const TRect clip{0, 0, FControl->ClientWidth(), FControl->ClientHeight()};
  if (FOwnContext && DrawLibs().cairo_get_target(FOwnContext) == surface && origin == FOwnOrigin && clip == FOwnClip)
    return FOwnContext;
  if (FOwnContext) DrawLibs().cairo_destroy(FOwnContext);
  FOwnContext = DrawLibs().cairo_create(surface);
  FOwnOrigin = origin;
  FOwnClip = clip;
  DrawLibs().cairo_translate(FOwnContext, origin.X, origin.Y);
  DrawLibs().cairo_rectangle(FOwnContext, 0, 0, clip.Right, clip.Bottom);
  DrawLibs().cairo_clip(FOwnContext);
  return FOwnContext;
}

void TControlCanvas::Changed() {
  inherited::Changed();
  if (Handle()) return;
  cairo_surface_t* surface = nullptr;
  TPoint origin;
  if (TWinPeer* peer = Backing(surface, origin)) peer->BackingChanged();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(new TControlCanvas(this)) {}

TGraphicControl::~TGraphicControl() { FCanvas->Free(); }

// --- TWinControl ------------------------------------------------------------------------------

void TWinControl::Publish(TPublisher& P) {
  P.Property("ChildSizing", &TWinControl::ChildSizing, &TWinControl::SetChildSizing);
  P.Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1);
  P.Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(true);
  P.Field("DoubleBuffered", &TWinControl::DoubleBuffered);
  P.Field("ParentDoubleBuffered", &TWinControl::ParentDoubleBuffered).Default(true);
  P.Field("OnEnter", &TWinControl::OnEnter);
  P.Field("OnExit", &TWinControl::OnExit);
  P.Field("OnKeyDown", &TWinControl::OnKeyDown);
  P.Field("OnKeyPress", &TWinControl::OnKeyPress);
  P.Field("OnKeyUp", &TWinControl::OnKeyUp);
  P.Field("OnUTF8KeyPress", &TWinControl::OnUTF8KeyPress);
}

TWinControl::TWinControl(TComponent* AOwner)
    : TControl(AOwner), FChildSizing(new TControlChildSizing(this)), FWindowCanvas(new TControlCanvas(this)) {
  ++gLiveWinControls;
}

TWinControl::~TWinControl() {
  FChildSizing->Free();
  FWindowCanvas->Free();
  --gLiveWinControls;
}

void TWinControl::BeforeDestruction() {
  // The widgets go first, children in the order of their coming: each is
  // then the first of its parent's list, which the toolkit searches from the
  // start (taking them latest first made freeing a big form quadratic).
  DestroyPeer();
  // The children this control does not own stay with their owner, without
  // a parent.
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
  inherited::BeforeDestruction();
  if (FHandle) HandleMap().erase(FHandle);
  DispatchStates().erase(this);
}

TControl* TWinControl::Controls(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= ControlCount())
    RaiseNew<EListError>(Format(RtlMsg::SListIndexError, {AIndex}));
  return FControls[static_cast<std::size_t>(AIndex)];
}

TControl* TWinControl::FindChildControl(const AnsiString& AName) const {
  for (TControl* c : FControls)
    if (AnsiSameText(c->Name(), AName)) return c;
  for (TControl* c : FControls)
    if (auto* win = dynamic_cast<TWinControl*>(c))
      if (TControl* found = win->FindChildControl(AName)) return found;
  return nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
  FControls.push_back(AControl);
  AControl->FParent = this;
  if (auto* win = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(win);
}

void TWinControl::RemoveControl(TControl* AControl) {
  // Searched from the end: controls go in the reverse order of their coming,
  // as a rule (a form of many controls is freed in linear time).
  if (auto it = std::find(FControls.rbegin(), FControls.rend(), AControl); it != FControls.rend())
    FControls.erase(std::next(it).base());
  if (auto* win = dynamic_cast<TWinControl*>(AControl)) {
    if (auto it = std::find(FTabList.rbegin(), FTabList.rend(), win); it != FTabList.rend())
      FTabList.erase(std::next(it).base());
    win->DestroyPeer();
    if (TCustomForm* form = GetParentForm(this)) form->ControlRemoved(win);
  }
  AControl->FParent = nullptr;
  if (!ComponentState().Contains(csDestroying)) {
    if (AControl->Align() != alNone || FRealignPending) AlignControls();
    Invalidate();
  }
}

Integer TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->FTabList;
  return static_cast<Integer>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(Integer AValue) {
  if (!Parent()) return;
  auto& list = Parent()->FTabList;
  std::erase(list, this);
  const auto at = static_cast<std::size_t>(std::clamp<Integer>(AValue, 0, static_cast<Integer>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

bool TWinControl::CanFocus() const { return IsVisible() && IsEnabled() && !ComponentState().Contains(csDestroying); }

bool TWinControl::Focused() const {
  TCustomForm* form = GetParentForm(this);
  return form && form->ActiveControl() == this;
}

void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this)) {
    if (form != this) form->SetFocusedControl(this);
    if (FPeer && form->Visible()) FPeer->FocusControl();
  }
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& AList) const {
  for (TWinControl* c : FTabList) {
    AList.push_back(c);
    if (c->TabIntoChildren()) c->GetTabOrderList(AList);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* ACurControl, bool AGoForward, bool ACheckTabStop,
                                          bool ACheckParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const auto n = static_cast<std::ptrdiff_t>(list.size());
  // A part of a control (a grid's editor) walks from that control.
  TWinControl* current = ACurControl;
  while (current && std::find(list.begin(), list.end(), current) == list.end()) current = current->Parent();
  std::ptrdiff_t start = std::find(list.begin(), list.end(), current) - list.begin();
  if (start == n) start = AGoForward ? n - 1 : 0;
  std::ptrdiff_t i = start;
  for (std::ptrdiff_t step = 0; step < n; ++step) {
    i = AGoForward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[static_cast<std::size_t>(i)];
    if (c == current) break;
    // A container is passed through to its children; a control that
    // takes the keyboard itself is a stop whatever it holds.
    if ((!ACheckTabStop || c->TabStop()) && (!ACheckParent || c->Parent() == this) && c->CanFocus() &&
        (c->ControlCount() == 0 || c->TakesKeyboard()))
      return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* ACurControl, bool AGoForward, bool ACheckTabStop) {
  if (TWinControl* next = FindNextControl(ACurControl, AGoForward, ACheckTabStop, false)) next->SetFocus();
}

QWord TWinControl::Handle() const {
  if (!FHandle) {
    FHandle = gNextHandle++;
    HandleMap()[FHandle] = const_cast<TWinControl*>(this);
  }
  return FHandle;
}

TWinControl* TWinControl::FindByHandle(QWord AHandle) {
  auto it = HandleMap().find(AHandle);
  return it == HandleMap().end() ? nullptr : it->second;
}

void TWinControl::UpdatePeer() {
  // A form and the hint window are windows of their own.
  const bool wanted = !ComponentState().Contains(csDestroying) &&
                      (PeerKind() == pkForm || PeerKind() == pkHint || (Parent() && Parent()->FPeer));
  if (wanted && !FPeer) {
    FPeer = WidgetSet()->CreatePeer(this);
    for (TWinControl* c : FTabList) c->UpdatePeer();
  } else if (!wanted && FPeer) {
    DestroyPeer();
  }
}

void TWinControl::PeerPropertiesChanged() {
  if (!FPeer || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  if (FPeer->Fits()) {
    FPeer->PropertiesChanged();
    return;
  }
  // A widget of another kind: made again, with the focus when it had it.
  TCustomForm* form = GetParentForm(this);
  const bool focused = form && form->ActiveControl() == this;
  DestroyPeer();
  UpdatePeer();
  if (focused && FPeer) FPeer->FocusControl();
}

void TWinControl::DestroyPeer() {
  if (!FPeer) return;
  for (TWinControl* c : FTabList) c->DestroyPeer();
  delete std::exchange(FPeer, nullptr);
}

void TWinControl::SetBorderStyle(TBorderStyle AValue) {
  FBorderStyle = AValue;
  PeerPropertiesChanged();
  Invalidate();
}

void TWinControl::BoundsChanged(bool AFromLayout) {
  inherited::BoundsChanged(AFromLayout);
  if (FPeer) FPeer->BoundsChanged();
  AlignControls();
}

void TWinControl::TextChanged() {
  // The widget first: its size may be what AutoSize asks.
  const std::size_t appended = std::exchange(FAppendedFrom, AnsiString::npos);
  if (FPeer) {
    if (appended != AnsiString::npos) FPeer->TextAppended(appended);
    else FPeer->TextChanged();
  }
  inherited::TextChanged();
}

void TWinControl::AppendTextBuf(const AnsiString& ASuffix) {
  if (ASuffix.empty()) return;
  FAppendedFrom = Caption().size();
  struct TReset {
    std::size_t& From;
    ~TReset() { From = AnsiString::npos; }
  } reset{FAppendedFrom};
  inherited::AppendTextBuf(ASuffix);
}

// A native widget shows the control's font and colours.
void TWinControl::FontChanged() {
  inherited::FontChanged();
  PeerPropertiesChanged();
}

void TWinControl::ColorChanged() {
  inherited::ColorChanged();
  PeerPropertiesChanged();
}

void TWinControl::VisibleChanged() {
  inherited::VisibleChanged();
  if (FPeer) FPeer->VisibleChanged();
  if (!Visible())
    if (TCustomForm* form = GetParentForm(this); form && form != this) form->ControlHidden(this);
}

void TWinControl::EnabledChanged() {
  inherited::EnabledChanged();
  if (FPeer) FPeer->EnabledChanged();
  for (TWinControl* c : FTabList)
    if (c->FPeer) c->FPeer->EnabledChanged();
}

void TWinControl::Loaded() {
  inherited::Loaded();
  AlignControls();
  PeerPropertiesChanged();
}

void TWinControl::EnableAlign() {
  if (FAlignLock > 0 && --FAlignLock == 0 && FRealignPending) AlignControls();
}

void TWinControl::ChildrenChanged() {
  AlignControls();
  Invalidate();
}

void TWinControl::AlignControls() {
  if (FAlignLock > 0 || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) {
    FRealignPending = true;
    return;
  }
  if (FAligning) return;
  FAligning = true;
  FRealignPending = false;
  const Integer clientW = ClientWidth(), clientH = ClientHeight();
  TRect area{0, 0, clientW, clientH};
  AdjustClientRect(area);
  area = {area.Left + FChildSizing->LeftRightSpacing, area.Top + FChildSizing->TopBottomSpacing,
          area.Right - FChildSizing->LeftRightSpacing, area.Bottom - FChildSizing->TopBottomSpacing};
  auto aligned = [&](TAlign AAlign) {
    std::vector<TControl*> list;
    for (TControl* c : FControls)
      if (c->Align() == AAlign && c->Visible()) list.push_back(c);
    std::stable_sort(list.begin(), list.end(), [AAlign](TControl* A, TControl* B) {
      switch (AAlign) {
        case alTop: return A->Top() < B->Top();
        case alBottom: return A->Top() + A->Height() > B->Top() + B->Height();
        case alLeft: return A->Left() < B->Left();
        case alRight: return A->Left() + A->Width() > B->Left() + B->Width();
        default: return false;
      }
    });
    return list;
  };
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : aligned(align)) {
      const TControlBorderSpacing* s = c->BorderSpacing();
      const Integer sl = s->Space(akLeft), st = s->Space(akTop), sr = s->Space(akRight), sb = s->Space(akBottom);
      Integer l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
      switch (align) {
        case alTop:
          l = area.Left + sl, t = area.Top + st, w = area.Right - area.Left - sl - sr;
          area.Top = t + h + sb;
          break;
        case alBottom:
          l = area.Left + sl, t = area.Bottom - sb - h, w = area.Right - area.Left - sl - sr;
          area.Bottom = t - st;
          break;
        case alLeft:
          l = area.Left + sl, t = area.Top + st, h = area.Bottom - area.Top - st - sb;
          area.Left = l + w + sr;
          break;
        case alRight:
          l = area.Right - sr - w, t = area.Top + st, h = area.Bottom - area.Top - st - sb;
          area.Right = l - sl;
          break;
        default:
          l = area.Left + sl, t = area.Top + st;
          w = area.Right - area.Left - sl - sr, h = area.Bottom - area.Top - st - sb;
          break;
      }
      c->SetBoundsFromLayout(l, t, w, h);
    }
  }
  for (TControl* c : FControls)
    if (c->Align() == alNone) ApplyAnchors(c, clientW, clientH);
  FAligning = false;
}

void TWinControl::ApplyAnchors(TControl* AChild, Integer AWidth, Integer AHeight) {
  if (AChild->FBaseParentWidth < 0) return AChild->RememberAnchorBase();
  const TRect& base = AChild->FBaseBounds;
  const TAnchors a = AChild->Anchors();
  auto place = [](bool ALow, bool AHigh, Integer ADelta, Integer AStart, Integer ASize, Integer& ANewStart,
                  Integer& ANewSize) {
    ANewStart = AStart, ANewSize = ASize;
    if (ALow && AHigh)
      ANewSize = ASize + ADelta;
    else if (AHigh)
      ANewStart = AStart + ADelta;
    else if (!ALow)
      ANewStart = AStart + ADelta / 2;
  };
  Integer l, w, t, h;
  place(a.Contains(akLeft), a.Contains(akRight), AWidth - AChild->FBaseParentWidth, base.Left,
        base.Right - base.Left, l, w);
  place(a.Contains(akTop), a.Contains(akBottom), AHeight - AChild->FBaseParentHeight, base.Top,
        base.Bottom - base.Top, t, h);
  AChild->SetBoundsFromLayout(l, t, w, h);
}

void TWinControl::PaintWindow(TCanvas* ACanvas, bool AWithWindows) {
  const TDrawLibs& draw = DrawLibs();
  cairo_t* cr = ACanvas->Handle();
  if (!cr) return;
  draw.cairo_save(cr);
  PrepareCanvas(ACanvas, cr, this);
  if (PaintsBackground()) ACanvas->FillRect({0, 0, Width(), Height()});
  GuardedPaint(FPaintFailed, [&] {
    PaintWidget(ACanvas);
    PrepareCanvas(ACanvas, cr, this);
    Paint(ACanvas);
  });
  const TPoint offset = ClientOffset();
  for (TControl* c : FControls) {
    if (!c->Visible()) continue;
    auto* win = dynamic_cast<TWinControl*>(c);
    if (win && !AWithWindows) continue;
    draw.cairo_save(cr);
    draw.cairo_translate(cr, offset.X + c->Left(), offset.Y + c->Top());
    draw.cairo_rectangle(cr, 0, 0, c->Width(), c->Height());
    draw.cairo_clip(cr);
    if (win) {
      win->WindowCanvas()->SetHandle(cr);
      win->PaintWindow(win->WindowCanvas(), true);
      win->WindowCanvas()->SetHandle(nullptr);
    } else {
      auto* graphic = static_cast<TGraphicControl*>(c);
      PrepareCanvas(graphic->Canvas(), cr, c);
      c->PaintTo(graphic->Canvas());
      graphic->Canvas()->SetHandle(nullptr);
    }
    draw.cairo_restore(cr);
  }
  draw.cairo_restore(cr);
}

// --- Keyboard messages -------------------------------------------------------------------------

bool TWinControl::WMKeyDown(Word AKey, TShiftState AShift, bool AEdit) {
  TDispatch dispatch(this);
  HintInputCame();
  if (AKey == VK_ESCAPE && DragInput::Cancel()) return true;
  if (!AcceptsInput()) return true;
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview) {
    form->KeyDown(AKey, AShift);
    if (!dispatch.Alive() || AKey == 0) return true;
  }
  KeyDown(AKey, AShift);
  if (!dispatch.Alive() || AKey == 0) return true;
  // Return, Escape and BackSpace are characters too (#13, #27, #8): their
  // KeyPress comes before the key does its work (a default button's
  // click, a new line, a deletion), which a handler that clears it stops.
  if ((AKey == VK_RETURN || AKey == VK_ESCAPE || AKey == VK_BACK) && !AShift.Contains(ssCtrl) &&
      !AShift.Contains(ssAlt)) {
    const char code = static_cast<char>(AKey);
    TUTF8Char ch(1, code);
    if (!PressChar(ch, dispatch)) return true;
    // A handler that made it another character typed that one instead.
    if (ch != TUTF8Char(1, code)) {
      if (AEdit) CharTyped(ch);
      return true;
    }
  }
  // The context-menu key and Shift+F10 ask for the control's context menu,
  // as a right click does (not the widget's own).
  if (AKey == VK_APPS || (AKey == VK_F10 && AShift.Contains(ssShift))) {
    if (!AShift.Contains(ssCtrl) && !AShift.Contains(ssAlt) && ContextPopup({}, true)) return true;
    if (!dispatch.Alive()) return true;
  }
  if (KeyCommand(AKey, AShift)) return true;
  if (!dispatch.Alive()) return true;
  if (AEdit && KeyTyped(AKey, AShift)) return true;
  // The native widget does the key's work.
  if (WantsKey(AKey, AShift)) return false;
  if (form && form->IsShortCut(this, AKey, AShift)) return true;
  return form && form->DialogKey(this, AKey, AShift);
}

bool TWinControl::WMKeyUp(Word AKey, TShiftState AShift) {
  TDispatch dispatch(this);
  if (!AcceptsInput()) return true;
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview) {
    form->KeyUp(AKey, AShift);
    if (!dispatch.Alive() || AKey == 0) return true;
  }
  KeyUp(AKey, AShift);
  return !dispatch.Alive() || AKey == 0;
}

bool TWinControl::PressChar(TUTF8Char& AChar, const TDispatch& ADispatch) {
  // UTF8KeyPress first, then KeyPress for a character of one byte.
  auto press = [&](TWinControl* ATarget) {
    ATarget->UTF8KeyPress(AChar);
    if (!ADispatch.Alive() || AChar.empty()) return false;
    if (AChar.size() == 1) {
      char key = AChar[0];
      ATarget->KeyPress(key);
      if (!ADispatch.Alive() || key == 0) return false;
      AChar.assign(1, key);
    }
    return true;
  };
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview && !press(form)) return false;
  return press(this);
}

bool TWinControl::WMChar(TUTF8Char& AChar, bool AEdit) {
  TDispatch dispatch(this);
  if (!AcceptsInput()) return true;
  if (!PressChar(AChar, dispatch)) return true;
  if (AEdit) CharTyped(AChar);
  return false;
}

bool TWinControl::AcceleratorInside(const TUTF8Char& AChar) {
  // Nothing runs a handler until one control takes the character (which
  // ends the search).
  for (TControl* c : FControls) {
    if (!c->Visible() || !c->Enabled()) continue;
    if (c->AcceleratorTyped(AChar)) return true;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->AcceleratorInside(AChar)) return true;
  }
  return false;
}

bool TWinControl::WMAccelerator(const TUTF8Char& AChar) {
  TDispatch dispatch(this);
  if (!AcceptsInput()) return false;
  TCustomForm* form = GetParentForm(this);
  return form && form->AcceleratorInside(AChar);
}

void TWinControl::WMSetFocus() {
  TDispatch dispatch(this);
  if (TCustomForm* form = GetParentForm(this); form && form != this) form->SetFocusedControl(this);
}

void TWinControl::WMSize(Integer AWidth, Integer AHeight) {
  TDispatch dispatch(this);
  SetBounds(Left(), Top(), AWidth, AHeight);
}

TPoint TWinControl::ClientOrigin() const {
  TPoint origin;
  if (!Parent() && FPeer && FPeer->ClientScreenOrigin(origin)) return origin;
  return TControl::ClientOrigin();
}

void TWinControl::WMMove(Integer ALeft, Integer ATop) {
  TDispatch dispatch(this);
  const TPoint origin = Parent() ? Parent()->ClientOrigin() : TPoint{};
  SetBounds(ALeft - origin.X, ATop - origin.Y, Width(), Height());
}

void TWinControl::KeyDown(Word& AKey, TShiftState AShift) {
  if (OnKeyDown) OnKeyDown(this, AKey, AShift);
}

void TWinControl::KeyUp(Word& AKey, TShiftState AShift) {
  if (OnKeyUp) OnKeyUp(this, AKey, AShift);
}

void TWinControl::KeyPress(char& AKey) {
  if (OnKeyPress) OnKeyPress(this, AKey);
}

void TWinControl::UTF8KeyPress(TUTF8Char& AChar) {
  if (OnUTF8KeyPress) OnUTF8KeyPress(this, AChar);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// --- TCustomControl and scrolling ---------------------------------------------------------------

void TCustomControl::Paint(TCanvas*) {
  if (OnPaint) OnPaint(this);
}

void TControlScrollBar::Publish(TPublisher& P) {
  P.Field("Increment", &TControlScrollBar::Increment).Default(8);
  P.Field("Page", &TControlScrollBar::Page).Default(80);
  P.Field("Smooth", &TControlScrollBar::Smooth).Default(false);
  P.Field("Position", &TControlScrollBar::Position).Default(0);
  P.Field("Range", &TControlScrollBar::Range).Default(0);
  P.Field("Tracking", &TControlScrollBar::Tracking).Default(false);
  P.Field("Visible", &TControlScrollBar::Visible).Default(true);
}

void TControlScrollBar::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TControlScrollBar*>(ASource);
  if (!source) return inherited::Assign(ASource);
  Increment = source->Increment;
  Page = source->Page;
  Position = source->Position;
  Range = source->Range;
  Smooth = source->Smooth;
  Tracking = source->Tracking;
  Visible = source->Visible;
}

Integer TControlScrollBar::Size() const { return 14; }

bool TControlScrollBar::IsScrollBarVisible() const {
  if (!Visible) return false;
  const Integer room = FKind == sbHorizontal ? FControl->Width() : FControl->Height();
  return Range > room;
}

Integer TControlScrollBar::ClientSizeWithoutBar() const {
  return FKind == sbHorizontal ? FControl->Width() : FControl->Height();
}

Integer TControlScrollBar::ClientSizeWithBar() const { return std::max(0, ClientSizeWithoutBar() - Size()); }

Integer TControlScrollBar::ClientSize() const {
  // The client width shrinks by the vertical bar, the height by the
  // horizontal one.
  auto* scrolling = dynamic_cast<TScrollingWinControl*>(FControl);
  const TControlScrollBar* other =
      !scrolling ? nullptr : FKind == sbHorizontal ? scrolling->VertScrollBar() : scrolling->HorzScrollBar();
  return other && other->IsScrollBarVisible() ? ClientSizeWithBar() : ClientSizeWithoutBar();
}

void TScrollingWinControl::Publish(TPublisher& P) {
  P.Field("AutoScroll", &TScrollingWinControl::AutoScroll).Default(false);
  P.Property("HorzScrollBar", &TScrollingWinControl::HorzScrollBar, &TScrollingWinControl::SetHorzScrollBar);
  P.Property("VertScrollBar", &TScrollingWinControl::VertScrollBar, &TScrollingWinControl::SetVertScrollBar);
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner)
    : TCustomControl(AOwner),
      FHorzScrollBar(new TControlScrollBar(this, sbHorizontal)),
      FVertScrollBar(new TControlScrollBar(this, sbVertical)) {}

TScrollingWinControl::~TScrollingWinControl() {
  FHorzScrollBar->Free();
  FVertScrollBar->Free();
}

// --- Dispatching ----------------------------------------------------------------------------------

TDispatch::TDispatch(const TControl* AControl) : FControl(AControl->Ref()) {
  if (TWinControl* top = AControl->TopParent()) {
    FRoot = top->Ref();
    ++DispatchStates()[top].Depth;
  }
}

TDispatch::~TDispatch() {
  ScheduleActionUpdate();
  if (!FRoot || !*FRoot) return;
  auto* top = static_cast<TWinControl*>(*FRoot);
  auto it = DispatchStates().find(top);
  if (it == DispatchStates().end() || --it->second.Depth > 0) return;
  const bool pending = it->second.FreePending;
  DispatchStates().erase(it);
  if (pending) {
    try {
      top->Free();
    } catch (...) {
      HandleApplicationException();
    }
  }
}

Integer DispatchDepth(const TWinControl* ATop) {
  auto it = DispatchStates().find(ATop);
  return it == DispatchStates().end() ? 0 : it->second.Depth;
}

void FreeAfterDispatch(TWinControl* AControl) {
  auto it = DispatchStates().find(AControl);
  if (it != DispatchStates().end() && it->second.Depth > 0)
    it->second.FreePending = true;
  else
    AControl->Free();
}

bool FreePending(const TWinControl* AControl) {
  auto it = DispatchStates().find(AControl);
  return it != DispatchStates().end() && it->second.FreePending;
}

std::size_t LiveWinControlCount() { return gLiveWinControls; }

// --- TMouse -----------------------------------------------------------------------------------

VP_IMPLEMENT_CLASS(TMouse)

QWord TMouse::Capture() const { return FCapture && TWinControl::FindByHandle(FCapture) ? FCapture : 0; }

void TMouse::SetCapture(QWord AHandle) {
  if (AHandle != 0 && !TWinControl::FindByHandle(AHandle))
    RaiseNew<EInvalidOperation>(Format("Invalid window handle %d", {AHandle}));
  FCapture = AHandle;
  WidgetSet()->SetMouseCapture(AHandle);
}

TPoint TMouse::CursorPos() const { return WidgetSet()->CursorPos(); }

void TMouse::SetCursorPos(const TPoint& APoint) { WidgetSet()->SetCursorPos(APoint); }

TMouse* Mouse() {
  static TMouse* const mouse = new TMouse();
  return mouse;
}
