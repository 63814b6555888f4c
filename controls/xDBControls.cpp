#include "controls/xDBControls.h"

#include <algorithm>

#include "platform/ui/forms.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TEmbededButton)
VP_IMPLEMENT_CLASS_PUBLISHED(TxSpeedBtn)
VP_IMPLEMENT_CLASS(TEmbededLabel)
VP_IMPLEMENT_CLASS_PUBLISHED(TxCustomLabeledEdit)
VP_IMPLEMENT_CLASS(TxLabeledEdit)
VP_IMPLEMENT_CLASS_PUBLISHED(TxCustomLabeledCombo)
VP_IMPLEMENT_CLASS(TxLabeledCombo)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomLabeledDBEdit)
VP_IMPLEMENT_CLASS(TLabeledDBEdit)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomLabeledDBCombo)
VP_IMPLEMENT_CLASS(TLabeledDBCombo)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomLabeledDBLookupCombo)
VP_IMPLEMENT_CLASS(TLabeledDBLookupCombo)
VP_IMPLEMENT_CLASS_PUBLISHED(TxCustomEditButton)
VP_IMPLEMENT_CLASS(TxEditButton)
VP_IMPLEMENT_CLASS_PUBLISHED(TCustomDBEditButton)
VP_IMPLEMENT_CLASS(TDBEditButton)
VP_IMPLEMENT_CLASS_PUBLISHED(TxDBCheckBox)
VP_IMPLEMENT_CLASS_PUBLISHED(TxBitBtn)

namespace {

// The caption without its accelerator markers ("&&" is one "&").
AnsiString StripAccel(const AnsiString& AText) {
  AnsiString out;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == '&') {
      if (i + 1 < AText.size() && AText[i + 1] == '&') out += '&';
      if (i + 1 < AText.size()) ++i; else break;
    }
    out += AText[i];
  }
  return out;
}

// The character after the first single "&", upper-cased; #0 when none.
char AccelOf(const AnsiString& AText) {
  for (std::size_t i = 0; i + 1 < AText.size(); ++i)
    if (AText[i] == '&') {
      if (AText[i + 1] != '&') return static_cast<char>(std::toupper(static_cast<unsigned char>(AText[i + 1])));
      ++i;
    }
  return 0;
}

}  // namespace

// --- TEmbededButton -------------------------------------------------------------------------------

void TEmbededButton::Publish(TPublisher& P) {
  P.UnitName("xDBControls");
  P.Property("ImageList", &TEmbededButton::ImageList, &TEmbededButton::SetImageList);
  P.Property("ImageIndex", &TEmbededButton::ImageIndex, &TEmbededButton::SetImageIndex).Default(-1);
  P.Property("DownImageIndex", &TEmbededButton::DownImageIndex, &TEmbededButton::SetDownImageIndex).Default(-1);
  P.Property("AllowAllUp", &TEmbededButton::AllowAllUp, &TEmbededButton::SetAllowAllUp).Default(false);
  P.Property("Caption", &TControl::Caption, &TControl::SetCaption);
  P.Property("Down", &TEmbededButton::Down, &TEmbededButton::SetDown).Default(false);
  P.Property("Flat", &TEmbededButton::Flat, &TEmbededButton::SetFlat).Default(false);
  P.Property("GroupIndex", &TEmbededButton::GroupIndex, &TEmbededButton::SetGroupIndex).Default(0);
  P.Property("Layout", &TEmbededButton::Layout, &TEmbededButton::SetLayout).Default(blGlyphLeft);
  P.Property("Margin", &TEmbededButton::Margin, &TEmbededButton::SetMargin).Default(-1);
  P.Property("Spacing", &TEmbededButton::Spacing, &TEmbededButton::SetSpacing).Default(4);
  P.Property("ShowCaption", &TEmbededButton::ShowCaption, &TEmbededButton::SetShowCaption).Default(true);
}

void TxSpeedBtn::Publish(TPublisher& P) {
  P.UnitName("xDBControls");
  P.Field("OnPaint", &TxSpeedBtn::OnPaint);
}

TEmbededButton::TEmbededButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 23, 22);
  SetColor(clBtnFace);
}

void TEmbededButton::SetImageList(TCustomImageList* AValue) {
  if (FImageList == AValue) return;
  if (FImageList) FImageList->RemoveFreeNotification(this);
  FImageList = AValue;
  if (FImageList) FImageList->FreeNotification(this);
  Invalidate();
}

void TEmbededButton::Notification(TComponent* AComponent, TOperation AOperation) {
  TGraphicControl::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FImageList) FImageList = nullptr;
}

void TEmbededButton::SetAllowAllUp(bool AValue) {
  if (FAllowAllUp == AValue) return;
  FAllowAllUp = AValue;
  UpdateExclusive();
}

void TEmbededButton::SetGroupIndex(Integer AValue) {
  if (FGroupIndex == AValue) return;
  FGroupIndex = AValue;
  UpdateExclusive();
}

void TEmbededButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !Parent() || IsLoading()) return;
  TWinControl* parent = Parent();
  std::shared_ptr<TControl*> self = Ref();
  for (Integer i = 0; i < parent->ControlCount() && *self; ++i)
    if (auto* b = dynamic_cast<TEmbededButton*>(parent->Controls(i))) b->GroupNotification(FGroupIndex, this);
}

void TEmbededButton::GroupNotification(Integer AGroupIndex, TEmbededButton* ASender) {
  if (ComponentState().Contains(csDestroying) || AGroupIndex != FGroupIndex || ASender == this) return;
  if (ASender->FDown && FDown) {
    FDown = false;
    FState = AtRestState();
    Invalidate();
  }
  FAllowAllUp = ASender->FAllowAllUp;
}

void TEmbededButton::SetDown(bool AValue) {
  if (IsLoading()) {
    FDownLoaded = AValue;
    FDownLoadedSet = true;
    return;
  }
  if (FGroupIndex == 0) AValue = false;
  if (AValue == FDown || (FDown && !FAllowAllUp)) return;
  const TEmbedButtonState old = FState;
  FDown = AValue;
  FState = FDown ? TEmbedButtonState::Exclusive : AtRestState();
  (void)old;
  Invalidate();
  if (FDown) UpdateExclusive();
}

void TEmbededButton::Loaded() {
  TGraphicControl::Loaded();
  UpdateExclusive();
  if (FDownLoadedSet) {
    FDownLoadedSet = false;
    SetDown(FDownLoaded);
  }
}

void TEmbededButton::UpdateState(bool AInvalidateOnChange) {
  const TEmbedButtonState old = FState;
  if (IsEnabled()) {
    switch (FState) {
      case TEmbedButtonState::Disabled:
        FState = FDown && FGroupIndex != 0 ? TEmbedButtonState::Exclusive : AtRestState();
        break;
      case TEmbedButtonState::Down:
      case TEmbedButtonState::Hot:
        if (!FMouseInControl && !FDragging && !FDown) FState = TEmbedButtonState::Up;
        break;
      case TEmbedButtonState::Up:
        if (FMouseInControl) FState = TEmbedButtonState::Hot;
        break;
      default:
        break;
    }
  } else {
    FState = TEmbedButtonState::Disabled;
    FDragging = false;
  }
  if (FState != old)
    if (auto* action = dynamic_cast<TCustomAction*>(Action())) action->SetChecked(FState == TEmbedButtonState::Down);
  if (AInvalidateOnChange && FState != old) Invalidate();
}

void TEmbededButton::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  TGraphicControl::MouseDown(AButton, AShift, X, Y);
  if (AButton != mbLeft || !IsEnabled()) return;
  if (!FDown) {
    FState = TEmbedButtonState::Down;
    if (auto* action = dynamic_cast<TCustomAction*>(Action())) action->SetChecked(false);
    Invalidate();
  }
  FDragging = true;
}

void TEmbededButton::MouseMove(TShiftState AShift, Integer X, Integer Y) {
  if (!FMouseInControl && X >= 0 && Y >= 0 && X < Width() && Y < Height() && IsEnabled()) {
    FMouseInControl = true;
    UpdateState(true);
  }
  TGraphicControl::MouseMove(AShift, X, Y);
  if (!FDragging) return;
  const bool inside = X >= 0 && X < Width() && Y >= 0 && Y < Height();
  const TEmbedButtonState next =
      FDown ? TEmbedButtonState::Exclusive : (inside ? TEmbedButtonState::Down : AtRestState());
  if (next != FState) {
    FState = next;
    Invalidate();
  }
}

void TEmbededButton::MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  const bool inside = X >= 0 && X < Width() && Y >= 0 && Y < Height();
  bool clickWanted = false;
  if (AButton == mbLeft && FDragging) {
    FDragging = false;
    if (FGroupIndex != 0) {
      if (inside) {
        SetDown(!FDown);
        clickWanted = true;
      }
    } else if (FState != AtRestState()) {
      FState = AtRestState();
      Invalidate();
    }
  }
  // The control turns a press and release over it into Click itself
  // (TControl); the grouped toggle's click is that same one.
  FClickOnUp = clickWanted;
  TGraphicControl::MouseUp(AButton, AShift, X, Y);
}

void TEmbededButton::MouseLeave() {
  if (FMouseInControl) {
    FMouseInControl = false;
    if (IsEnabled()) UpdateState(true);
  }
  TGraphicControl::MouseLeave();
}

void TEmbededButton::DblClick() {
  TGraphicControl::DblClick();
  if (!FDown) Click();
}

void TEmbededButton::EnabledChanged() {
  TGraphicControl::EnabledChanged();
  UpdateState(true);
}

void TEmbededButton::TextChanged() {
  TGraphicControl::TextChanged();
  FShortcut = AccelOf(Caption());
  Invalidate();
}

bool TEmbededButton::DialogChar(char ACharCode) {
  if (!ShowAccelChar) return false;
  if (FShortcut && std::toupper(static_cast<unsigned char>(ACharCode)) == FShortcut && IsEnabled()) {
    if (FGroupIndex != 0) SetDown(!FDown);
    Click();
    return true;
  }
  return false;
}

void TEmbededButton::ActionChanged() {
  TGraphicControl::ActionChanged();
  auto* action = dynamic_cast<TCustomAction*>(Action());
  if (!action) return;
  if (FGroupIndex == 0) SetGroupIndex(action->GroupIndex);
  if (TCustomActionList* list = action->ActionList()) {
    if (auto* images = dynamic_cast<TCustomImageList*>(list->Images); images && !FImageList) SetImageList(images);
    SetImageIndex(action->ImageIndex);
  }
}

bool TEmbededButton::HasImage() const {
  return FImageList && FImageIndex >= 0 && FImageIndex < FImageList->Count();
}

void TEmbededButton::MeasureDraw(TCanvas* ACanvas, bool ADraw, const TRect& APaintRect, TSize& ASize) {
  const bool down = FState == TEmbedButtonState::Down || FState == TEmbedButtonState::Exclusive;
  if (ADraw) {
    // The background: a push button (a tool button when flat, framed only
    // while hot or pressed).
    const bool framed = !FFlat || down || FDown || FState == TEmbedButtonState::Hot;
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(down || FDown ? clBtnShadow : PaintColor());
    if (!FFlat || down || FDown) ACanvas->FillRect(APaintRect);
    if (framed) DrawBevel(ACanvas, APaintRect, !(down || FDown));
  }
  const bool widthFixed = ADraw || Align() == alTop || Align() == alBottom || Align() == alClient ||
                          (Anchors().Contains(akLeft) && Anchors().Contains(akRight));
  const bool heightFixed = ADraw || Align() == alLeft || Align() == alRight || Align() == alClient ||
                           (Anchors().Contains(akTop) && Anchors().Contains(akBottom));
  const Integer W = APaintRect.Right - APaintRect.Left, H = APaintRect.Bottom - APaintRect.Top;
  const Integer Iw = FImageList ? FImageList->Width() : 16, Ih = FImageList ? FImageList->Height() : 16;
  const bool image = HasImage();
  TButtonLayout layout = FLayout;
  if (BiDiMode != bdLeftToRight) {
    if (layout == blGlyphLeft)
      layout = blGlyphRight;
    else if (layout == blGlyphRight)
      layout = blGlyphLeft;
  }
  const bool across = layout == blGlyphLeft || layout == blGlyphRight;
  ACanvas->Font()->Assign(Font());
  const AnsiString caption = FShowCaption ? StripAccel(Caption()) : AnsiString();
  TSize text{0, 0};
  if (!caption.empty()) text = ACanvas->TextExtent(caption);
  (void)widthFixed;
  (void)heightFixed;
  const bool hasCaption = text.cx != 0 || text.cy != 0;
  Integer S = image && hasCaption ? FSpacing : 0;
  Integer M = FMargin;
  if (!ADraw) {
    if (M < 0) M = 2;
    if (S < 0) S = M;
  }
  const Integer extent = across ? W : H;
  const Integer imageExtent = across ? Iw : Ih, captionExtent = across ? text.cx : text.cy;
  if (M == -1 && S == -1) {
    M = S = (extent - (captionExtent + imageExtent)) / 3;
  } else if (M == -1) {
    M = (extent - (imageExtent + S + captionExtent)) / 2;
  } else if (S == -1) {
    S = ((extent - M - imageExtent) - captionExtent) / 2;
  }
  if (!ADraw) {
    if (across)
      ASize = {S + 2 * M + Iw + text.cx, 2 * M + std::max(Ih, text.cy)};
    else
      ASize = {2 * M + std::max(text.cx, Iw), S + 2 * M + Ih + text.cy};
    return;
  }
  TPoint img{}, cap{};
  switch (layout) {
    case blGlyphLeft:
      img = {M, (H - Ih) / 2};
      cap = {M + Iw + S, (H - text.cy) / 2 - 1};
      break;
    case blGlyphRight:
      img = {W - M - Iw, (H - Ih) / 2};
      cap = {img.X - S - text.cx, (H - text.cy) / 2 - 1};
      break;
    case blGlyphTop:
      img = {(W - Iw) / 2, M};
      cap = {(W - text.cx) / 2, M + Ih + S};
      break;
    case blGlyphBottom:
      img = {(W - Iw) / 2, H - M - Ih};
      cap = {(W - text.cx) / 2, img.Y - S - text.cy};
      break;
  }
  if (across && (down || FDown)) cap = {cap.X + 1, cap.Y + 1};
  FLastImagePos = img;
  FLastCaptionPos = caption.empty() ? TPoint{} : cap;
  // The picture.
  if (FImageList) {
    Integer index = FImageIndex;
    if (FState == TEmbedButtonState::Down && FDownImageIndex >= 0 && FDownImageIndex < FImageList->Count())
      index = FDownImageIndex;
    if (index >= 0 && index < FImageList->Count()) {
      const Integer shift = down || FDown ? 1 : 0;
      FImageList->Draw(ACanvas, APaintRect.Left + img.X + shift, APaintRect.Top + img.Y + shift, index, IsEnabled());
    }
  }
  if (!caption.empty()) {
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Font()->SetColor(IsEnabled() ? Font()->Color() : clGrayText);
    ACanvas->TextOut(APaintRect.Left + cap.X, APaintRect.Top + cap.Y, caption);
  }
}

void TEmbededButton::Paint(TCanvas* ACanvas) {
  UpdateState(false);
  TSize size{};
  MeasureDraw(ACanvas, true, ClientRect(), size);
  if (OnPaint) OnPaint(this);
}

bool TEmbededButton::PreferredSize(Integer& AWidth, Integer& AHeight) const {
  TSize size{};
  const_cast<TEmbededButton*>(this)->MeasureDraw(Canvas(), false, TRect{}, size);
  AWidth = size.cx;
  AHeight = size.cy;
  return true;
}

// --- Labels ------------------------------------------------------------------------------------------

void TEmbededLabel::SetVisible(bool AValue) {
  TLabel::SetVisible(AValue);
  auto* owner = dynamic_cast<TControl*>(Owner());
  if (AValue) {
    if (owner && owner->Parent() != Parent()) SetParent(owner->Parent());
    if (auto* labelled = dynamic_cast<TxCustomLabeledEdit*>(owner)) labelled->DoPositionLabel();
    else if (auto* combo = dynamic_cast<TxCustomLabeledCombo*>(owner)) combo->DoPositionLabel();
    else if (auto* db = dynamic_cast<TCustomLabeledDBEdit*>(owner)) db->DoPositionLabel();
    else if (auto* dbc = dynamic_cast<TCustomLabeledDBCombo*>(owner)) dbc->DoPositionLabel();
  } else {
    SetParent(nullptr);
  }
}

void TControlLabel::Create(TWinControl* AControl, const char* ACaption) {
  FControl = AControl;
  FLabel = new TEmbededLabel(AControl);
  FLabel->SetAutoSize(true);
  FLabel->FreeNotification(AControl);
  FLabel->SetCaption(ACaption);
}

void TControlLabel::SetAlignment(TAlignment AValue) {
  if (FAlignment == AValue) return;
  FAlignment = AValue;
  if (FLabel && FCompanion != akLeft && FCompanion != akRight) {
    FLabel->Alignment = AValue;
    FLabel->Invalidate();
  }
}

void TControlLabel::SetCompanion(TAnchorKind AValue) {
  if (FCompanion == AValue) return;
  FCompanion = AValue;
  if (FLabel) {
    if (AValue == akRight) {
      FLabel->Alignment = taRightJustify;
      FLabel->SetAutoSize(true);
      FLabel->Layout = tlCenter;
    } else {
      FLabel->Alignment = FAlignment;
      FLabel->Layout = tlTop;
    }
    FLabel->Invalidate();
  }
  Position();
}

void TControlLabel::Position() {
  if (!FLabel || !FLabel->Visible() || !FControl) return;
  if (FLabel->Parent() != FControl->Parent()) FLabel->SetParent(FControl->Parent());
  const Integer spacing = FCompanion == akLeft || FCompanion == akRight ? 4 : FCompanion == akTop ? 0 : 2;
  if (FCompanion == akLeft || FCompanion == akRight) FLabel->Layout = tlCenter;
  // The label's size: its text's, stretched along the control's side.
  Integer w = FLabel->Width(), h = FLabel->Height();
  Integer pw = 0, ph = 0;
  if (FLabel->AutoSize() && FLabel->Measure(pw, ph)) w = pw, h = ph;
  const Integer l = FControl->Left(), t = FControl->Top(), cw = FControl->Width(), ch = FControl->Height();
  switch (FCompanion) {
    case akBottom:  // the label's bottom on the control's top: above it
      FLabel->SetBounds(l, t - spacing - h, cw, h);
      break;
    case akTop:  // below it
      FLabel->SetBounds(l, t + ch + spacing, cw, h);
      break;
    case akRight:  // the label's right on the control's left: left of it
      FLabel->SetBounds(l - spacing - w, t, w, ch);
      break;
    case akLeft:  // right of it
      FLabel->SetBounds(l + cw + spacing, t, w, ch);
      break;
  }
}

void TControlLabel::ControlVisibleChanged() {
  if (FLabel && FControl) FLabel->SetVisible(FControl->Visible());
}

void TControlLabel::ControlFontChanged() {
  if (FLabel && FControl) FLabel->Font()->Assign(FControl->Font());
}

// --- Labelled controls ----------------------------------------------------------------------------

namespace {

template <class C>
void PublishLabel(TPublisher& P) {
  P.Property("LabelAlignment", &C::LabelAlignment, &C::SetLabelAlignment);
  P.Property("LabelCaption", &C::LabelCaption, &C::SetLabelCaption);
  P.Property("LabelVisible", &C::LabelVisible, &C::SetLabelVisible);
  P.Property("LabelAncorCompanion", &C::LabelAncorCompanion, &C::SetLabelAncorCompanion);
}

// Clears the field of a data-aware control from Ctrl+Delete; the key is
// consumed when the field could be changed.
void ClearFieldByKey(TFieldDataLink* ALink, Word& AKey) {
  if (!ALink->Edit() || !ALink->Field()) return;
  AKey = 0;
  TDataSet* data = ALink->DataSet();
  if (data && data->State() == dsBrowse) data->Edit();
  ALink->Field()->Clear();
}

// The combo boxes' Ctrl+Delete: the field's own answer whether it may
// change (with no field bound, no); then the key is consumed and the field
// cleared, the dataset put into edit state first.
void ClearModifiableField(TField* AField, Word& AKey) {
  if (!AField || !AField->CanModify()) return;
  AKey = 0;
  if (TDataSet* data = AField->DataSet(); data && data->State() == dsBrowse) data->Edit();
  AField->Clear();
}

bool IsCtrlOnly(TShiftState AShift) {
  return AShift.Contains(ssCtrl) && !AShift.Contains(ssShift) && !AShift.Contains(ssAlt);
}

}  // namespace

void TxCustomLabeledEdit::Publish(TPublisher& P) {
  P.UnitName("xDBControls");
  PublishLabel<TxCustomLabeledEdit>(P);
}

void TxCustomLabeledCombo::Publish(TPublisher& P) {
  P.UnitName("xDBControls");
  PublishLabel<TxCustomLabeledCombo>(P);
}

void TCustomLabeledDBEdit::Publish(TPublisher& P) {
  P.UnitName("xDBControls");
  PublishLabel<TCustomLabeledDBEdit>(P);
}

void TCustomLabeledDBEdit::KeyDown(Word& AKey, TShiftState AShift) {
  if (AKey == VK_DELETE && IsCtrlOnly(AShift)) {
    ClearFieldByKey(FDataLink, AKey);
    return;
  }
  TDBEdit::KeyDown(AKey, AShift);
}

void TCustomLabeledDBCombo::Publish(TPublisher& P) {
  P.UnitName("xDBControls");
  PublishLabel<TCustomLabeledDBCombo>(P);
}

void TCustomLabeledDBCombo::KeyDown(Word& AKey, TShiftState AShift) {
  if (AKey == VK_DELETE && IsCtrlOnly(AShift)) {
    ClearModifiableField(FDataLink->Field(), AKey);
    return;
  }
  TDBComboBox::KeyDown(AKey, AShift);
}

void TCustomLabeledDBLookupCombo::Publish(TPublisher& P) {
  P.UnitName("xDBControls");
  PublishLabel<TCustomLabeledDBLookupCombo>(P);
}

void TCustomLabeledDBLookupCombo::KeyDown(Word& AKey, TShiftState AShift) {
  if (AKey == VK_DELETE && IsCtrlOnly(AShift)) {
    ClearModifiableField(FDataLink->Field(), AKey);
    return;
  }
  TDBLookupComboBox::KeyDown(AKey, AShift);
}

// --- Edits with an embedded button -------------------------------------------------------------------

void TEditButtonPart::Create(TCustomEdit* AEdit, TNotifyEvent AOnClick) {
  FEdit = AEdit;
  FButton = new TEmbededButton(AEdit);
  FButton->SetBounds(0, 0, AEdit->Height(), AEdit->Height());
  FButton->FreeNotification(AEdit);
  FButton->OnClick = AOnClick;
  CheckVisible();
}

bool TEditButtonPart::CalcVisible() const {
  if (FEdit->ComponentState().Contains(csDesigning)) return true;
  return FEdit->Visible() && (FEdit->Focused() || !OnlyWhenFocused);
}

void TEditButtonPart::CheckVisible() {
  if (FButton) FButton->SetVisible(CalcVisible());
}

void TEditButtonPart::PositionButton() {
  if (!FButton) return;
  if (FButton->Parent() != FEdit->Parent()) FButton->SetParent(FEdit->Parent());
  const Integer w = FButton->Width();
  if (FEdit->BiDiMode == bdLeftToRight)
    FButton->SetBounds(FEdit->Left() + FEdit->Width(), FEdit->Top(), w, FEdit->Height());
  else
    FButton->SetBounds(FEdit->Left() - w, FEdit->Top(), w, FEdit->Height());
}

void TEditButtonPart::Enter() {
  if (CanceledFlat && FButton) {
    FlatBeforeFocus = FButton->Flat();
    if (FlatBeforeFocus) FButton->SetFlat(false);
  }
}

void TEditButtonPart::Exit() {
  if (CanceledFlat && FButton) FButton->SetFlat(FlatBeforeFocus);
}

void TEditButtonPart::DoClick(TNotifyEvent& AHandler) {
  std::shared_ptr<TControl*> ref = FEdit->Ref();
  if (!FEdit->Focused() && FEdit->CanFocus()) FEdit->SetFocus();
  if (*ref && AHandler) AHandler(FEdit);
}

void TEditButtonPart::SetReadOnly(bool AValue) {
  IsReadOnly = AValue;
  if (FButton) FButton->SetEnabled(FEdit->Enabled());
  FEdit->SetReadOnly(AValue);
}

bool TEditButtonPart::CtrlEnter(Word& AKey, TShiftState AShift, const TNotifyEvent& AHandler) {
  if (AKey != VK_RETURN || !AShift.Contains(ssCtrl) || !AHandler || !FButton) return false;
  AKey = 0;
  FButton->Click();
  return true;
}

namespace {

template <class C>
void PublishEditButton(TPublisher& P, bool AShowHint) {
  P.Property("ButtonOnlyWhenFocused", &C::ButtonOnlyWhenFocused, &C::SetButtonOnlyWhenFocused).Default(false);
  P.Property("ButtonWidth", &C::ButtonWidth, &C::SetButtonWidth);
  P.Property("ButtonHint", &C::ButtonHint, &C::SetButtonHint);
  P.Property("ButtonSpacing", &C::ButtonSpacing, &C::SetButtonSpacing);
  P.Property("ButtonLayot", &C::ButtonLayot, &C::SetButtonLayot);
  if (AShowHint) P.Property("ButtonShowHint", &C::ButtonShowHint, &C::SetButtonShowHint);
  P.Property("CanceledFlat", &C::CanceledFlat, &C::SetCanceledFlat);
  P.Property("ButtonCaption", &C::ButtonCaption, &C::SetButtonCaption);
  P.Property("Flat", &C::Flat, &C::SetFlat).Default(false);
  P.Property("ImageList", &C::ImageList, &C::SetImageList);
  P.Property("ImageIndex", &C::ImageIndex, &C::SetImageIndex).Default(-1);
  P.Property("DownImageIndex", &C::DownImageIndex, &C::SetDownImageIndex).Default(-1);
  P.Field("OnButtonClick", &C::OnButtonClick);
}

}  // namespace

#define VP_EDIT_BUTTON_OVERRIDES(C, B)                                                                   \
  void C::SetEditReadOnly(bool AValue) { FBtn.SetReadOnly(AValue); }                                     \
  void C::SetParent(TWinControl* AParent) {                                                              \
    B::SetParent(AParent);                                                                               \
    if (FBtn.Button()) {                                                                                 \
      FBtn.PositionButton();                                                                             \
      FBtn.CheckVisible();                                                                               \
    }                                                                                                    \
  }                                                                                                      \
  void C::Loaded() {                                                                                     \
    B::Loaded();                                                                                         \
    FBtn.PositionButton();                                                                               \
    FBtn.CheckVisible();                                                                                 \
  }                                                                                                      \
  void C::Notification(TComponent* AComponent, TOperation AOperation) {                                  \
    B::Notification(AComponent, AOperation);                                                             \
    if (AOperation == opRemove) FBtn.Removed(AComponent);                                                \
  }                                                                                                      \
  void C::FontChanged() {                                                                                \
    B::FontChanged();                                                                                    \
    if (Button()) Button()->Font()->Assign(Font());                                                      \
  }                                                                                                      \
  void C::VisibleChanged() {                                                                             \
    B::VisibleChanged();                                                                                 \
    FBtn.CheckVisible();                                                                                 \
  }                                                                                                      \
  void C::EnabledChanged() {                                                                             \
    B::EnabledChanged();                                                                                 \
    if (Button()) Button()->SetEnabled(Enabled());                                                       \
  }                                                                                                      \
  void C::BoundsChanged(bool AFromLayout) {                                                              \
    B::BoundsChanged(AFromLayout);                                                                       \
    FBtn.PositionButton();                                                                               \
  }                                                                                                      \
  void C::DoEnter() {                                                                                    \
    FBtn.Enter();                                                                                        \
    FBtn.CheckVisible();                                                                                 \
    B::DoEnter();                                                                                        \
  }                                                                                                      \
  void C::DoExit() {                                                                                     \
    FBtn.Exit();                                                                                         \
    FBtn.CheckVisible();                                                                                 \
    B::DoExit();                                                                                         \
  }

void TxCustomEditButton::Publish(TPublisher& P) {
  P.UnitName("xDBControls");
  PublishEditButton<TxCustomEditButton>(P, false);
}

TxCustomEditButton::TxCustomEditButton(TComponent* AOwner) : TxCustomLabeledEdit(AOwner) {
  FBtn.Create(this, TNotifyEvent::Of<&TxCustomEditButton::DoButtonClick>(this));
}

TxCustomEditButton::~TxCustomEditButton() = default;

VP_EDIT_BUTTON_OVERRIDES(TxCustomEditButton, TxCustomLabeledEdit)

void TxCustomEditButton::KeyDown(Word& AKey, TShiftState AShift) {
  if (FBtn.CtrlEnter(AKey, AShift, OnButtonClick)) return;
  TxCustomLabeledEdit::KeyDown(AKey, AShift);
}

void TCustomDBEditButton::Publish(TPublisher& P) {
  P.UnitName("xDBControls");
  PublishEditButton<TCustomDBEditButton>(P, true);
}

TCustomDBEditButton::TCustomDBEditButton(TComponent* AOwner) : TCustomLabeledDBEdit(AOwner) {
  FBtn.Create(this, TNotifyEvent::Of<&TCustomDBEditButton::DoButtonClick>(this));
}

TCustomDBEditButton::~TCustomDBEditButton() = default;

VP_EDIT_BUTTON_OVERRIDES(TCustomDBEditButton, TCustomLabeledDBEdit)

void TCustomDBEditButton::KeyDown(Word& AKey, TShiftState AShift) {
  if (FBtn.CtrlEnter(AKey, AShift, OnButtonClick)) return;
  TCustomLabeledDBEdit::KeyDown(AKey, AShift);  // Ctrl+Delete clears the field there
}

// --- Small additions -----------------------------------------------------------------------------------

void TxDBCheckBox::Publish(TPublisher& P) { P.UnitName("xDBControls"); }

void TxBitBtn::Publish(TPublisher& P) { P.UnitName("xDBControls"); }

void TxBitBtn::ActionChanged() {
  TBitBtn::ActionChanged();
  auto* action = dynamic_cast<TCustomAction*>(Action());
  if (!action || !action->ActionList()) return;
  if (auto* images = dynamic_cast<TCustomImageList*>(action->ActionList()->Images)) SetImages(images);
  SetImageIndex(action->ImageIndex);
}

void RegisterDBControlsClasses() {
  RegisterClasses({TEmbededButton::StaticClass(), TxSpeedBtn::StaticClass(), TEmbededLabel::StaticClass(),
                   TxLabeledEdit::StaticClass(), TxLabeledCombo::StaticClass(), TLabeledDBEdit::StaticClass(),
                   TLabeledDBCombo::StaticClass(), TLabeledDBLookupCombo::StaticClass(), TxEditButton::StaticClass(), TDBEditButton::StaticClass(), TxDBCheckBox::StaticClass(),
                   TxBitBtn::StaticClass()});
}
