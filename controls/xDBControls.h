// The system's own small controls: the windowless image-list button
// (TEmbededButton, published as TxSpeedBtn), the label a control carries
// beside it (TEmbededLabel), the labelled edit and combo box, the labelled
// data-aware edit, the edits with an embedded button (plain and
// data-aware), the data-aware check box with key events and the bit button
// that takes its image from its action.
//
// The controls are drawn and placed by the machine, so both backends show
// the same.  A label or button lies in the control's parent and follows the
// control: its place is set again whenever the control moves or resizes.
#pragma once

#include "controls/dbctrls.h"
#include "platform/ui/actnlist.h"
#include "platform/ui/addctrls.h"
#include "platform/ui/imglist.h"
#include "platform/ui/stdctrls.h"

// --- Embedded button ------------------------------------------------------------------------

// The look of an embedded button, one at a time.
enum class TEmbedButtonState { Up, Disabled, Down, Exclusive, Hot };

class TEmbededButton : public TGraphicControl {
  VP_CLASS(TEmbededButton, TGraphicControl)
 public:
  explicit TEmbededButton(TComponent* AOwner);
  static void Publish(TPublisher& P);

  bool Down() const { return FDown; }
  void SetDown(bool AValue);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool AValue);
  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer AValue);
  bool Flat() const { return FFlat; }
  void SetFlat(bool AValue) { SetAndRepaint(FFlat, AValue); }
  Integer Margin() const { return FMargin; }
  void SetMargin(Integer AValue) { SetAndRepaint(FMargin, AValue); }
  Integer Spacing() const { return FSpacing; }
  void SetSpacing(Integer AValue) { SetAndRepaint(FSpacing, AValue); }
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout AValue) { SetAndRepaint(FLayout, AValue); }
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool AValue) { SetAndRepaint(FShowCaption, AValue); }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer AValue) { SetAndRepaint(FImageIndex, AValue); }
  Integer DownImageIndex() const { return FDownImageIndex; }
  void SetDownImageIndex(Integer AValue) { FDownImageIndex = AValue; }
  TCustomImageList* ImageList() const { return FImageList; }
  void SetImageList(TCustomImageList* AValue);
  TEmbedButtonState State() const { return FState; }
  bool MouseInControl() const { return FMouseInControl; }
  bool ShowAccelChar = true;
  // The accelerator character of the caption (#0 when none).
  char Shortcut() const { return FShortcut; }

  // A button of the same parent and group went down.
  void GroupNotification(Integer AGroupIndex, TEmbededButton* ASender);
  // The caption's accelerator typed with Alt: toggles a grouped button and
  // clicks; true when it was this button's.
  bool DialogChar(char ACharCode);
  bool AcceleratorTyped(const TUTF8Char& AChar) override { return AChar.size() == 1 && DialogChar(AChar[0]); }

  // The places of the image box and of the caption in the last drawing
  // (client coordinates); the caption's is (0, 0) without a caption.
  TPoint LastImagePos() const { return FLastImagePos; }
  TPoint LastCaptionPos() const { return FLastCaptionPos; }

  // Fired by Paint after the button is drawn (TxSpeedBtn publishes it).
  TNotifyEvent OnPaint;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void Paint(TCanvas* ACanvas) override;
  bool PreferredSize(Integer& AWidth, Integer& AHeight) const override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseMove(TShiftState AShift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseLeave() override;
  void DblClick() override;
  void EnabledChanged() override;
  void TextChanged() override;
  void ActionChanged() override;
  void UpdateExclusive();
  void UpdateState(bool AInvalidateOnChange);
  // Draws (ADraw) or measures the content; the measured size goes to ASize.
  void MeasureDraw(TCanvas* ACanvas, bool ADraw, const TRect& APaintRect, TSize& ASize);

 private:
  template <class T>
  void SetAndRepaint(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Invalidate();
  }
  TEmbedButtonState AtRestState() const { return FMouseInControl ? TEmbedButtonState::Hot : TEmbedButtonState::Up; }
  bool HasImage() const;

  Integer FGroupIndex = 0;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FMargin = -1;
  Integer FSpacing = 4;
  char FShortcut = 0;
  bool FShowCaption = true;
  bool FAllowAllUp = false;
  bool FDown = false;
  bool FDownLoaded = false;
  bool FDownLoadedSet = false;
  bool FDragging = false;
  bool FFlat = false;
  bool FMouseInControl = false;
  TCustomImageList* FImageList = nullptr;
  Integer FImageIndex = -1;
  Integer FDownImageIndex = -1;
  TEmbedButtonState FState = TEmbedButtonState::Up;
  TPoint FLastImagePos{};
  TPoint FLastCaptionPos{};
  // A click the grouped toggle asked for on release.
  bool FClickOnUp = false;
};

class TxSpeedBtn : public TEmbededButton {
  VP_CLASS(TxSpeedBtn, TEmbededButton)
 public:
  explicit TxSpeedBtn(TComponent* AOwner) : TEmbededButton(AOwner) {}
  static void Publish(TPublisher& P);
};

// --- Labels -----------------------------------------------------------------------------------

// The caption label of a labelled control: hidden, it leaves the parent.
class TEmbededLabel : public TLabel {
  VP_CLASS(TEmbededLabel, TLabel)
 public:
  explicit TEmbededLabel(TComponent* AOwner) : TLabel(AOwner) {}
  void SetVisible(bool AValue) override;
  // The size the text asks for.
  bool Measure(Integer& AWidth, Integer& AHeight) const { return PreferredSize(AWidth, AHeight); }
};

// What every labelled control keeps: its label and where the label stands.
class TControlLabel {
 public:
  // Makes the label, owned by AControl, with that caption.
  void Create(TWinControl* AControl, const char* ACaption);
  TEmbededLabel* Label() const { return FLabel; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment AValue);
  TAnchorKind Companion() const { return FCompanion; }
  void SetCompanion(TAnchorKind AValue);
  AnsiString Caption() const { return FLabel ? FLabel->Caption() : AnsiString(); }
  void SetCaption(const AnsiString& AValue) {
    if (FLabel) FLabel->SetCaption(AValue);
  }
  bool Visible() const { return FLabel && FLabel->Visible(); }
  void SetVisible(bool AValue) {
    if (FLabel) FLabel->SetVisible(AValue);
  }
  // Puts the label beside the control by the anchor side.
  void Position();
  void ControlVisibleChanged();
  void ControlFontChanged();
  // The label is going: the control forgets it.
  void Removed(TComponent* AComponent) {
    if (AComponent == FLabel) FLabel = nullptr;
  }

 private:
  TWinControl* FControl = nullptr;
  TEmbededLabel* FLabel = nullptr;
  TAnchorKind FCompanion = akBottom;
  TAlignment FAlignment = taLeftJustify;
};

// A control of the base class B with its caption label: one template serves
// the labelled edits and combos, plain and data-aware.  ACaption is the
// label's first caption; a width other than 0 is the control's first width.
template <class B>
class TLabeled : public B {
 public:
  TLabeled(TComponent* AOwner, const char* ACaption, Integer AWidth = 0) : B(AOwner) {
    FLab.Create(this, ACaption);
    if (AWidth != 0) this->SetWidth(AWidth);
  }
  TEmbededLabel* EmbeddedLabel() const { return FLab.Label(); }
  TAlignment LabelAlignment() const { return FLab.Alignment(); }
  void SetLabelAlignment(TAlignment AValue) { FLab.SetAlignment(AValue); }
  TAnchorKind LabelAncorCompanion() const { return FLab.Companion(); }
  void SetLabelAncorCompanion(TAnchorKind AValue) { FLab.SetCompanion(AValue); }
  AnsiString LabelCaption() const { return FLab.Caption(); }
  void SetLabelCaption(const AnsiString& AValue) { FLab.SetCaption(AValue); }
  bool LabelVisible() const { return FLab.Visible(); }
  void SetLabelVisible(bool AValue) { FLab.SetVisible(AValue); }
  void DoPositionLabel() { FLab.Position(); }
  void SetParent(TWinControl* AParent) override {
    B::SetParent(AParent);
    if (FLab.Label()) FLab.Position();
  }

 protected:
  void Loaded() override {
    B::Loaded();
    FLab.Position();
  }
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    B::Notification(AComponent, AOperation);
    if (AOperation == opRemove) FLab.Removed(AComponent);
  }
  void FontChanged() override {
    B::FontChanged();
    FLab.ControlFontChanged();
  }
  void VisibleChanged() override {
    B::VisibleChanged();
    FLab.ControlVisibleChanged();
  }
  void BoundsChanged(bool AFromLayout) override {
    B::BoundsChanged(AFromLayout);
    FLab.Position();
  }
  TControlLabel FLab;
};

// --- Labelled edits and combos ---------------------------------------------------------------------

class TxCustomLabeledEdit : public TLabeled<TEdit> {
  VP_CLASS(TxCustomLabeledEdit, TLabeled<TEdit>)
 public:
  explicit TxCustomLabeledEdit(TComponent* AOwner) : TLabeled(AOwner, "Caption") {}
  static void Publish(TPublisher& P);
};

class TxLabeledEdit : public TxCustomLabeledEdit {
  VP_CLASS(TxLabeledEdit, TxCustomLabeledEdit)
 public:
  explicit TxLabeledEdit(TComponent* AOwner) : TxCustomLabeledEdit(AOwner) {}
};

// (The combo boxes' first caption is spelled so.)
class TxCustomLabeledCombo : public TLabeled<TComboBox> {
  VP_CLASS(TxCustomLabeledCombo, TLabeled<TComboBox>)
 public:
  explicit TxCustomLabeledCombo(TComponent* AOwner) : TLabeled(AOwner, "Catption", 80) {}
  static void Publish(TPublisher& P);
};

class TxLabeledCombo : public TxCustomLabeledCombo {
  VP_CLASS(TxLabeledCombo, TxCustomLabeledCombo)
 public:
  explicit TxLabeledCombo(TComponent* AOwner) : TxCustomLabeledCombo(AOwner) {}
};

class TCustomLabeledDBEdit : public TLabeled<TDBEdit> {
  VP_CLASS(TCustomLabeledDBEdit, TLabeled<TDBEdit>)
 public:
  explicit TCustomLabeledDBEdit(TComponent* AOwner) : TLabeled(AOwner, "Caption") {}
  static void Publish(TPublisher& P);

 protected:
  // Ctrl+Delete clears the field (after putting the dataset into edit state).
  void KeyDown(Word& AKey, TShiftState AShift) override;
};

class TLabeledDBEdit : public TCustomLabeledDBEdit {
  VP_CLASS(TLabeledDBEdit, TCustomLabeledDBEdit)
 public:
  explicit TLabeledDBEdit(TComponent* AOwner) : TCustomLabeledDBEdit(AOwner) {}
};

class TCustomLabeledDBCombo : public TLabeled<TDBComboBox> {
  VP_CLASS(TCustomLabeledDBCombo, TLabeled<TDBComboBox>)
 public:
  explicit TCustomLabeledDBCombo(TComponent* AOwner) : TLabeled(AOwner, "Catption", 80) {}
  static void Publish(TPublisher& P);

 protected:
  // Ctrl+Delete clears the field when the field may change.
  void KeyDown(Word& AKey, TShiftState AShift) override;
};

class TLabeledDBCombo : public TCustomLabeledDBCombo {
  VP_CLASS(TLabeledDBCombo, TCustomLabeledDBCombo)
 public:
  explicit TLabeledDBCombo(TComponent* AOwner) : TCustomLabeledDBCombo(AOwner) {}
};

class TCustomLabeledDBLookupCombo : public TLabeled<TDBLookupComboBox> {
  VP_CLASS(TCustomLabeledDBLookupCombo, TLabeled<TDBLookupComboBox>)
 public:
  explicit TCustomLabeledDBLookupCombo(TComponent* AOwner) : TLabeled(AOwner, "Catption", 80) {}
  static void Publish(TPublisher& P);

 protected:
  // Ctrl+Delete clears the key field when it may change.
  void KeyDown(Word& AKey, TShiftState AShift) override;
};

class TLabeledDBLookupCombo : public TCustomLabeledDBLookupCombo {
  VP_CLASS(TLabeledDBLookupCombo, TCustomLabeledDBLookupCombo)
 public:
  explicit TLabeledDBLookupCombo(TComponent* AOwner) : TCustomLabeledDBLookupCombo(AOwner) {}
};

// --- Edits with an embedded button --------------------------------------------------------------

// What both edits with a button keep: the button beside the edit and its
// settings.
class TEditButtonPart {
 public:
  void Create(TCustomEdit* AEdit, TNotifyEvent AOnClick);
  TEmbededButton* Button() const { return FButton; }
  bool CalcVisible() const;
  void CheckVisible();
  void PositionButton();
  void Removed(TComponent* AComponent) {
    if (AComponent == FButton) FButton = nullptr;
  }
  void Enter();
  void Exit();
  // The edit's click of its button (focus first, then OnButtonClick).
  void DoClick(TNotifyEvent& AHandler);
  void SetReadOnly(bool AValue);
  // Ctrl+Enter with a handler: clicks the button; true when used.
  bool CtrlEnter(Word& AKey, TShiftState AShift, const TNotifyEvent& AHandler);

  bool OnlyWhenFocused = false;
  bool CanceledFlat = false;
  bool FlatBeforeFocus = false;
  bool IsReadOnly = false;

 private:
  TCustomEdit* FEdit = nullptr;
  TEmbededButton* FButton = nullptr;
};

#define VP_EDIT_BUTTON_MEMBERS                                                                           \
 public:                                                                                                 \
  TEmbededButton* Button() const { return FBtn.Button(); }                                               \
  bool ButtonOnlyWhenFocused() const { return FBtn.OnlyWhenFocused; }                                    \
  void SetButtonOnlyWhenFocused(bool AValue) {                                                           \
    if (FBtn.OnlyWhenFocused == AValue) return;                                                          \
    FBtn.OnlyWhenFocused = AValue;                                                                       \
    FBtn.CheckVisible();                                                                                 \
  }                                                                                                      \
  bool CanceledFlat() const { return FBtn.CanceledFlat; }                                                \
  void SetCanceledFlat(bool AValue) { FBtn.CanceledFlat = AValue; }                                      \
  Integer ButtonWidth() const { return Button() ? Button()->Width() : 0; }                               \
  void SetButtonWidth(Integer AValue) {                                                                  \
    if (Button()) Button()->SetWidth(AValue < Height() ? Height() : AValue);                             \
  }                                                                                                      \
  AnsiString ButtonHint() const { return Button() ? Button()->Hint() : AnsiString(); }                   \
  void SetButtonHint(const AnsiString& AValue) {                                                         \
    if (Button()) Button()->SetHint(AValue);                                                             \
  }                                                                                                      \
  Integer ButtonSpacing() const { return Button() ? Button()->Spacing() : 0; }                           \
  void SetButtonSpacing(Integer AValue) {                                                                \
    if (Button()) Button()->SetSpacing(AValue);                                                          \
  }                                                                                                      \
  TButtonLayout ButtonLayot() const { return Button() ? Button()->Layout() : blGlyphLeft; }              \
  void SetButtonLayot(TButtonLayout AValue) {                                                            \
    if (Button()) Button()->SetLayout(AValue);                                                           \
  }                                                                                                      \
  bool ButtonShowHint() const { return Button() && Button()->ShowHint(); }                               \
  void SetButtonShowHint(bool AValue) {                                                                  \
    if (Button()) Button()->SetShowHint(AValue);                                                         \
  }                                                                                                      \
  AnsiString ButtonCaption() const { return Button() ? Button()->Caption() : AnsiString(); }             \
  void SetButtonCaption(const AnsiString& AValue) {                                                      \
    if (Button()) Button()->SetCaption(AValue);                                                          \
  }                                                                                                      \
  bool Flat() const { return Button() && Button()->Flat(); }                                             \
  void SetFlat(bool AValue) {                                                                            \
    if (Button()) Button()->SetFlat(AValue);                                                             \
  }                                                                                                      \
  TCustomImageList* ImageList() const { return Button() ? Button()->ImageList() : nullptr; }             \
  void SetImageList(TCustomImageList* AValue) {                                                          \
    if (Button()) Button()->SetImageList(AValue);                                                        \
  }                                                                                                      \
  Integer ImageIndex() const { return Button() ? Button()->ImageIndex() : -1; }                          \
  void SetImageIndex(Integer AValue) {                                                                   \
    if (Button()) Button()->SetImageIndex(AValue);                                                       \
  }                                                                                                      \
  Integer DownImageIndex() const { return Button() ? Button()->DownImageIndex() : -1; }                  \
  void SetDownImageIndex(Integer AValue) {                                                               \
    if (Button()) Button()->SetDownImageIndex(AValue);                                                   \
  }                                                                                                      \
  bool GetReadOnly() const { return FBtn.IsReadOnly; }                                                   \
  void SetEditReadOnly(bool AValue);                                                                     \
  void SetParent(TWinControl* AParent) override;                                                         \
  TNotifyEvent OnButtonClick;                                                                            \
                                                                                                         \
 protected:                                                                                              \
  void Loaded() override;                                                                                \
  void Notification(TComponent* AComponent, TOperation AOperation) override;                             \
  void FontChanged() override;                                                                           \
  void VisibleChanged() override;                                                                        \
  void EnabledChanged() override;                                                                        \
  void BoundsChanged(bool AFromLayout) override;                                                         \
  void DoEnter() override;                                                                               \
  void DoExit() override;                                                                                \
  void KeyDown(Word& AKey, TShiftState AShift) override;                                                 \
  void DoButtonClick(TObject* Sender) { FBtn.DoClick(OnButtonClick); }                                   \
  TEditButtonPart FBtn;

class TxCustomEditButton : public TxCustomLabeledEdit {
  VP_CLASS(TxCustomEditButton, TxCustomLabeledEdit)
  VP_EDIT_BUTTON_MEMBERS
 public:
  explicit TxCustomEditButton(TComponent* AOwner);
  ~TxCustomEditButton() override;
  static void Publish(TPublisher& P);
};

class TxEditButton : public TxCustomEditButton {
  VP_CLASS(TxEditButton, TxCustomEditButton)
 public:
  explicit TxEditButton(TComponent* AOwner) : TxCustomEditButton(AOwner) {}
};

class TCustomDBEditButton : public TCustomLabeledDBEdit {
  VP_CLASS(TCustomDBEditButton, TCustomLabeledDBEdit)
  VP_EDIT_BUTTON_MEMBERS
 public:
  explicit TCustomDBEditButton(TComponent* AOwner);
  ~TCustomDBEditButton() override;
  static void Publish(TPublisher& P);
};

class TDBEditButton : public TCustomDBEditButton {
  VP_CLASS(TDBEditButton, TCustomDBEditButton)
 public:
  explicit TDBEditButton(TComponent* AOwner) : TCustomDBEditButton(AOwner) {}
};

// --- Small additions to platform controls ----------------------------------------------------------

// A data-aware check box that stops at Tab and publishes its key events.
class TxDBCheckBox : public TDBCheckBox {
  VP_CLASS(TxDBCheckBox, TDBCheckBox)
 public:
  explicit TxDBCheckBox(TComponent* AOwner) : TDBCheckBox(AOwner) { SetTabStop(true); }
  static void Publish(TPublisher& P);
};

// A bit button that takes its picture from its action's image list.
class TxBitBtn : public TBitBtn {
  VP_CLASS(TxBitBtn, TBitBtn)
 public:
  explicit TxBitBtn(TComponent* AOwner) : TBitBtn(AOwner) {}
  static void Publish(TPublisher& P);

 protected:
  void ActionChanged() override;
};

// Puts the classes of this unit into the class registry.
void RegisterDBControlsClasses();
