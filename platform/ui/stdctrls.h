// The standard controls: buttons, edits and memos, labels, check and radio
// boxes, list and combo boxes, scroll bars, group boxes with the radio and
// check groups composed of buttons, and panels.  Buttons, edits, memos,
// check and radio boxes, lists, combo boxes and scroll bars are native
// widgets where the backend has them (their offscreen look otherwise);
// labels, panels and group boxes are painted by us.
//
// Every control keeps its whole state (texts, items, selection, check
// state, position); the peer mirrors it (TWinPeer::StateChanged) and
// reports the user's changes through the control's message methods.
#pragma once

#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "platform/classes/lists.h"
#include "platform/ui/controls.h"
#include "platform/ui/widgetset.h"

VP_ENUM(TEditCharCase, ecNormal, ecUppercase, ecLowercase)
VP_ENUM(TEchoMode, emNormal, emNone, emPassword)
VP_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth, ssAutoHorizontal, ssAutoVertical, ssAutoBoth)
VP_ENUM(TScrollCode, scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom,
        scEndScroll)
VP_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable,
        csOwnerDrawEditableFixed, csOwnerDrawEditableVariable)
VP_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual)
VP_ENUM(TListBoxOption, lboDrawFocusRect)
using TListBoxOptions = TSet<TListBoxOption>;
VP_SET_TYPE(TListBoxOptions, TListBoxOption)
VP_ENUM(TStaticBorderStyle, sbsNone, sbsSingle, sbsSunken)
VP_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)
VP_ENUM(TGlyphShowMode, gsmAlways, gsmNever, gsmApplication, gsmSystem)
VP_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
VP_ENUM(TColumnLayout, clHorizontalThenVertical, clVerticalThenHorizontal)

using TScrollEvent = TMethodPtr<void(TObject* Sender, TScrollCode ScrollCode, Integer& ScrollPos)>;
VP_METHOD_TYPE(TScrollEvent, {"Sender", "TObject", {pfAddress}}, {"ScrollCode", "TScrollCode", {}},
               {"ScrollPos", "Integer", {pfVar}})
using TSelectionChangeEvent = TMethodPtr<void(TObject* Sender, bool User)>;
VP_METHOD_TYPE(TSelectionChangeEvent, {"Sender", "TObject", {pfAddress}}, {"User", "Boolean", {}})
using TCheckGroupClicked = TMethodPtr<void(TObject* Sender, Integer Index)>;
VP_METHOD_TYPE(TCheckGroupClicked, {"Sender", "TObject", {pfAddress}}, {"Index", "Integer", {}})

// A string list that tells its control of every change (a list box's or
// combo box's Items, a memo's Lines): the control and its widget follow at
// once.
class TControlStrings : public TStringList {
  VP_CLASS(TControlStrings, TStringList)
 public:
  explicit TControlStrings(std::function<void()> AOnChange) : FOnChange(std::move(AOnChange)) {}
  Integer Add(const AnsiString& S) override;
  void Insert(Integer AIndex, const AnsiString& S) override;
  void Delete(Integer AIndex) override;
  // While the control hears of a change: whether it was one item's
  // insertion, deletion or replacement (AIndex: where), outside an update;
  // false for any other change (the control shows all items again).
  bool OneItemChanged(TItemEdit& AChange, Integer& AIndex) const {
    if (!FOne) return false;
    AChange = FChange;
    AIndex = FIndex;
    return true;
  }
  // AItemIndex after the change that is being heard of, following its item
  // across one item's insertion or deletion (-1 when it was that item's);
  // as it was after a replacement or any other change.
  Integer Followed(Integer AItemIndex) const {
    if (!FOne || AItemIndex < 0 || FChange == TItemEdit::Put) return AItemIndex;
    if (FChange == TItemEdit::Insert) return AItemIndex >= FIndex ? AItemIndex + 1 : AItemIndex;
    return AItemIndex == FIndex ? -1 : AItemIndex > FIndex ? AItemIndex - 1 : AItemIndex;
  }

 protected:
  void Put(Integer AIndex, const AnsiString& S) override;
  void Changed() override;

 private:
  // Runs AChange, telling the control that it was one item's at AIndex.
  template <class F>
  void OneItem(TItemEdit AChange, Integer AIndex, F ADo);
  std::function<void()> FOnChange;
  bool FOne = false;
  TItemEdit FChange = TItemEdit::Insert;
  Integer FIndex = -1;
};

// An ItemIndex a stored text gives before the items: kept while loading,
// set in Loaded (still loading, so no events run).
class TDeferredIndex {
 public:
  void Keep(bool ALoading, Integer AValue) {
    if (ALoading && !FApplying) FIndex = AValue;
  }
  template <class F>
  void Apply(F ASet) {
    if (FIndex < 0) return;
    const Integer index = std::exchange(FIndex, -1);
    FApplying = true;
    struct TReset {
      bool& Flag;
      ~TReset() { Flag = false; }
    } reset{FApplying};
    ASet(index);
  }

 private:
  Integer FIndex = -1;
  bool FApplying = false;
};

// --- Buttons -------------------------------------------------------------------------

class TCustomButton : public TWinControl {
  VP_CLASS(TCustomButton, TWinControl)
 public:
  explicit TCustomButton(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TPeerKind PeerKind() const override { return pkButton; }
  // Sets the form's ModalResult when the button has one, then OnClick.
  void Click() override;

  // Return clicks the default button of a form, Escape the cancel button.
  bool Default = false;
  bool Cancel = false;
  Integer ModalResult = 0;

 protected:
  bool PreferredSize(Integer& AWidth, Integer& AHeight) const override;
  void PaintWidget(TCanvas* ACanvas) override;
};

class TButton : public TCustomButton {
  VP_CLASS(TButton, TCustomButton)
 public:
  explicit TButton(TComponent* AOwner) : TCustomButton(AOwner) {}
};

// --- Edits ---------------------------------------------------------------------------

class TCustomEdit : public TWinControl {
  VP_CLASS(TCustomEdit, TWinControl)
 public:
  explicit TCustomEdit(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TPeerKind PeerKind() const override { return pkEdit; }
  TColor DefaultColor() const override { return clWindow; }

  const AnsiString& Text() const { return Caption(); }
  void SetText(const AnsiString& AValue) { SetTextBuf(AValue); }
  // The widget's text changed (the user typed): the control takes it.
  void WMTextChanged(const AnsiString& AText);

  // The selection, in characters from 0 (the caret is at SelStart +
  // SelLength).
  Integer SelStart() const;
  void SetSelStart(Integer AValue);
  Integer SelLength() const;
  void SetSelLength(Integer AValue);
  AnsiString SelText() const;
  // Replaces the selection (the caret goes after the new text).
  void SetSelText(const AnsiString& AValue);
  void SelectAll();
  void ClearSelection() { SetSelText(""); }
  void Clear() { SetText(""); }
  // Back to the text before the last change (the whole run of typing); a
  // second Undo undoes the Undo.
  void Undo();
  bool CanUndo() const { return FCanUndo; }
  // The widget's selection changed (the user moved the caret).
  void WMSelectionChanged(Integer AStart, Integer ALength);
  // The selection the control keeps (what a peer shows after a change).
  Integer KeptSelStart() const { return FSelStart; }
  Integer KeptSelLength() const { return FSelLength; }

  // Mirrored by the widget: written through their setters.
  bool ReadOnly = false;
  void SetReadOnly(bool AValue) { SetMirrored(ReadOnly, AValue); }
  Integer MaxLength = 0;
  void SetMaxLength(Integer AValue) { SetMirrored(MaxLength, AValue); }
  char PasswordChar = 0;
  void SetPasswordChar(char AValue) { SetMirrored(PasswordChar, AValue); }
  TEchoMode EchoMode = emNormal;
  void SetEchoMode(TEchoMode AValue) { SetMirrored(EchoMode, AValue); }
  TAlignment Alignment = taLeftJustify;
  void SetAlignment(TAlignment AValue) { SetMirrored(Alignment, AValue); }
  TEditCharCase CharCase = ecNormal;
  bool NumbersOnly = false;
  AnsiString TextHint;
  bool AutoSelect = true;
  bool HideSelection = true;
  TNotifyEvent OnChange;

 protected:
  void TextChanged() override;
  void SetTextBuf(const AnsiString& AValue) override;
  // A change by the program that adds ASuffix to the end of the text: as
  // SetTextBuf of the longer text, at the cost of the suffix alone.
  void AppendTextBuf(const AnsiString& ASuffix) override;
  bool PreferredSize(Integer& AWidth, Integer& AHeight) const override;
  void PaintWidget(TCanvas* ACanvas) override;
  // Ctrl+Z undoes (in every backend: GTK's entry has no undo).
  void KeyDown(Word& AKey, TShiftState AShift) override;
  // CharCase and NumbersOnly apply to every character typed, whoever
  // edits (the widget inserts the character the handlers leave).
  void UTF8KeyPress(TUTF8Char& AChar) override;
  // Without a native widget the control edits its text: a character
  // replaces the selection, Backspace and Delete remove one, the arrows,
  // Home and End move the caret.
  void CharTyped(const TUTF8Char& AChar) override;
  bool KeyTyped(Word AKey, TShiftState AShift) override;
  // Entered (by the keyboard or the program) the edit selects its whole
  // text when AutoSelect says so; until then it selects nothing.
  void DoEnter() override;
  virtual void Change();
  // The text shown (password characters for a hidden one).
  AnsiString ShownText() const;

 private:
  // A change of the text by the user: the text before the run of typing
  // is kept for Undo.
  void UserEdit(const AnsiString& ANewText, Integer ACaret);
  // The text Undo goes back to, made from the kept length when the text
  // has only grown since (FUndoPrefix).
  void SettleUndo();
  Integer FSelStart = 0;
  Integer FSelLength = 0;
  AnsiString FUndoText;
  // Undo goes back to the first FUndoPrefix bytes of the text (npos: to
  // FUndoText): what a run of text added at the end keeps instead of a copy.
  std::size_t FUndoPrefix = AnsiString::npos;
  // The text's length in characters, -1 when not known.
  Integer FTextChars = -1;
  bool FCanUndo = false;
  // The user is typing (a run of typing is one step of Undo).
  bool FTyping = false;
  bool FSettingByUser = false;
};

class TEdit : public TCustomEdit {
  VP_CLASS(TEdit, TCustomEdit)
 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

class TCustomMemo : public TCustomEdit {
  VP_CLASS(TCustomMemo, TCustomEdit)
 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  static void Publish(TPublisher& P);
  TPeerKind PeerKind() const override { return pkMemo; }
  // The text's lines (written through to the text).
  TStrings* Lines() const { return FLines; }
  void SetLines(TStrings* AValue) { FLines->Assign(AValue); }

  TScrollStyle ScrollBars = ssNone;
  void SetScrollBars(TScrollStyle AValue) { SetMirrored(ScrollBars, AValue); }
  bool WantReturns = true;
  bool WantTabs = false;
  bool WordWrap = true;
  void SetWordWrap(bool AValue) { SetMirrored(WordWrap, AValue); }

 protected:
  void TextChanged() override;
  bool PreferredSize(Integer& AWidth, Integer& AHeight) const override { return false; }
  void PaintWidget(TCanvas* ACanvas) override;
  bool KeyTyped(Word AKey, TShiftState AShift) override;
  // Return with WantReturns, Tab with WantTabs.
  bool WantsKey(Word AKey, TShiftState AShift) const override;
  // A memo keeps its caret where it was.
  void DoEnter() override { TWinControl::DoEnter(); }

 private:
  void LinesChanged();
  TControlStrings* FLines;
  bool FSyncing = false;
  // The text is the lines joined by line breaks (the lines wrote it), so a
  // line added at the end adds its break and itself to the text.
  bool FJoined = true;
};

class TMemo : public TCustomMemo {
  VP_CLASS(TMemo, TCustomMemo)
 public:
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

// --- Check boxes, radio buttons, toggle boxes ---------------------------------------------

class TButtonControl : public TWinControl {
  VP_CLASS(TButtonControl, TWinControl)
 public:
  explicit TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}
  static void Publish(TPublisher& P);
  TNotifyEvent OnChange;
};

class TCustomCheckBox : public TButtonControl {
  VP_CLASS(TCustomCheckBox, TButtonControl)
 public:
  explicit TCustomCheckBox(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TPeerKind PeerKind() const override { return pkCheckBox; }

  TCheckBoxState State() const { return FState; }
  // A change runs OnChange, then OnClick (also when a program changes it).
  void SetState(TCheckBoxState AValue);
  bool Checked() const { return FState == cbChecked; }
  void SetChecked(bool AValue) { SetState(AValue ? cbChecked : cbUnchecked); }
  // The next state of a click: unchecked, checked, grayed (with
  // AllowGrayed), unchecked.
  virtual void Toggle();
  // The widget's state changed (the user clicked it).
  void WMStateChanged(TCheckBoxState AState);
  void ActionChanged() override;

  bool AllowGrayed = false;
  TAlignment Alignment = taRightJustify;

 protected:
  void UserClick() override { Toggle(); }
  bool PreferredSize(Integer& AWidth, Integer& AHeight) const override;
  void PaintWidget(TCanvas* ACanvas) override;
  virtual void StateSet() {}

 private:
  TCheckBoxState FState = cbUnchecked;
};

class TCheckBox : public TCustomCheckBox {
  VP_CLASS(TCheckBox, TCustomCheckBox)
 public:
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

class TToggleBox : public TCustomCheckBox {
  VP_CLASS(TToggleBox, TCustomCheckBox)
 public:
  explicit TToggleBox(TComponent* AOwner);
  TPeerKind PeerKind() const override { return pkToggleBox; }

 protected:
  void PaintWidget(TCanvas* ACanvas) override;
};

// Checking a radio button unchecks the other radio buttons of its parent;
// a click only checks it.
class TRadioButton : public TCustomCheckBox {
  VP_CLASS(TRadioButton, TCustomCheckBox)
 public:
  explicit TRadioButton(TComponent* AOwner);
  TPeerKind PeerKind() const override { return pkRadioButton; }
  void Toggle() override { SetChecked(true); }
  bool KeyCommand(Word AKey, TShiftState AShift) override;

 protected:
  void StateSet() override;
  void PaintWidget(TCanvas* ACanvas) override;
};

// --- List boxes --------------------------------------------------------------------------

class TCustomListBox : public TWinControl {
  VP_CLASS(TCustomListBox, TWinControl)
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  static void Publish(TPublisher& P);
  TPeerKind PeerKind() const override { return pkListBox; }
  TColor DefaultColor() const override { return clWindow; }

  TStrings* Items() const { return FItems; }
  void SetItems(TStrings* AValue) { FItems->Assign(AValue); }
  Integer Count() const { return FItems->Count(); }
  Integer ItemIndex() const { return FItemIndex; }
  // -1 clears it; an index outside the items selects nothing.
  void SetItemIndex(Integer AValue);
  // Raise EListError for an index out of range.
  bool Selected(Integer AIndex) const;
  void SetSelected(Integer AIndex, bool AValue);
  Integer SelCount() const;
  void SelectAll();
  void ClearSelection();
  void Clear() { FItems->Clear(); }
  void AddItem(const AnsiString& AItem, TObject* AObject) { FItems->AddObject(AItem, AObject); }
  // OnSelectionChange is held back while locked.
  void LockSelectionChange() { ++FSelectionLock; }
  void UnlockSelectionChange() { if (FSelectionLock > 0) --FSelectionLock; }

  // --- Geometry: rows of ItemHeight (the font's line with a margin when 0)
  // from TopIndex, in columns when Columns > 1.
  Integer ItemHeight() const;
  void SetItemHeight(Integer AValue);
  Integer TopIndex() const { return FTopIndex; }
  void SetTopIndex(Integer AValue);
  // The row at client point X, Y; -1 when none.
  Integer GetIndexAtXY(Integer X, Integer Y) const;
  // Whether the whole row is in the client area.
  bool ItemVisible(Integer AIndex) const;
  TRect ItemRect(Integer AIndex) const;

  // The widget's selection changed (the user clicked a row); AClick: the
  // widget reports no click of its own, so the selection clicks.
  void WMSelect(Integer AIndex, TShiftState AShift = {}, bool AClick = false);
  bool IsSelectedKept(Integer AIndex) const { return FSelected[static_cast<std::size_t>(AIndex)]; }

  bool MultiSelect = false;
  bool ExtendedSelect = true;
  Integer Columns = 0;
  bool IntegralHeight = false;
  bool Sorted() const { return FItems->Sorted(); }
  void SetSorted(bool AValue) { FItems->SetSorted(AValue); }
  TListBoxStyle Style = lbStandard;
  TListBoxOptions Options{lboDrawFocusRect};
  bool ClickOnSelChange = true;
  TSelectionChangeEvent OnSelectionChange;

 protected:
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void PaintWidget(TCanvas* ACanvas) override;
  bool KeyTyped(Word AKey, TShiftState AShift) override;
  // An ItemIndex read before the items is applied after them.
  void Loaded() override;
  // The selection changed (AUser: by the user); OnSelectionChange unless
  // held back or loading.
  virtual void SelectionChanged(bool AUser);

 private:
  void ItemsChanged();
  TDeferredIndex FLoadedIndex;
  TControlStrings* FItems;
  // The marks of selection, one an item (a deque: a row put in or taken
  // out at either end moves no other mark).
  std::deque<bool> FSelected;
  Integer FItemIndex = -1;
  Integer FItemHeight = 0;
  Integer FTopIndex = 0;
  Integer FSelectionLock = 0;
};

class TListBox : public TCustomListBox {
  VP_CLASS(TListBox, TCustomListBox)
 public:
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

// --- Combo boxes ---------------------------------------------------------------------------

class TCustomComboBox : public TWinControl {
  VP_CLASS(TCustomComboBox, TWinControl)
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  static void Publish(TPublisher& P);
  TPeerKind PeerKind() const override { return pkComboBox; }
  TColor DefaultColor() const override { return clWindow; }

  TStrings* Items() const { return FItems; }
  void SetItems(TStrings* AValue) { FItems->Assign(AValue); }
  const AnsiString& Text() const { return Caption(); }
  void SetText(const AnsiString& AValue) { SetTextBuf(AValue); }
  Integer ItemIndex() const { return FItemIndex; }
  // The text becomes the item's (empty for -1); an index outside the items
  // selects nothing.
  void SetItemIndex(Integer AValue);
  bool DroppedDown() const { return FDroppedDown; }
  // Opening runs OnDropDown, closing OnCloseUp.
  void SetDroppedDown(bool AValue);
  bool Sorted() const { return FItems->Sorted(); }
  void SetSorted(bool AValue) { FItems->SetSorted(AValue); }
  void Clear();
  void AddItem(const AnsiString& AItem, TObject* AObject) { FItems->AddObject(AItem, AObject); }

  // The user picked an item in the widget's list: OnSelect, then OnChange.
  void WMSelect(Integer AIndex);
  // The user typed in the widget's entry.
  void WMTextChanged(const AnsiString& AText);
  // The widget's list opened or closed.
  void WMDropDown(bool AOpen);
  // The colour swatch drawn in an item before its text (false: none): a
  // rectangle of AColor (clNone: room for it, left empty) AWidth pixels
  // wide, AOffset pixels from the item's left and from its text.
  virtual bool ItemSwatch(Integer AIndex, TColor& AColor, Integer& AOffset, Integer& AWidth) const {
    (void)AIndex, (void)AColor, (void)AOffset, (void)AWidth;
    return false;
  }

  // Mirrored by the widget: written through their setters.
  TComboBoxStyle Style = csDropDown;
  void SetStyle(TComboBoxStyle AValue) { SetMirrored(Style, AValue); }
  Integer MaxLength = 0;
  void SetMaxLength(Integer AValue) { SetMirrored(MaxLength, AValue); }
  bool ReadOnly = false;
  void SetReadOnly(bool AValue) { SetMirrored(ReadOnly, AValue); }
  Integer DropDownCount = 8;
  Integer ItemHeight = 0;
  Integer ItemWidth = 0;
  bool AutoComplete = true;
  bool AutoDropDown = false;
  bool AutoSelect = true;
  TEditCharCase CharCase = ecNormal;
  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

 protected:
  void TextChanged() override;
  bool PreferredSize(Integer& AWidth, Integer& AHeight) const override;
  void PaintWidget(TCanvas* ACanvas) override;
  void CharTyped(const TUTF8Char& AChar) override;
  bool KeyTyped(Word AKey, TShiftState AShift) override;
  void UTF8KeyPress(TUTF8Char& AChar) override;
  void Loaded() override;

 private:
  void ItemsChanged();
  TControlStrings* FItems;
  Integer FItemIndex = -1;
  TDeferredIndex FLoadedIndex;
  bool FDroppedDown = false;
  bool FSelecting = false;
};

class TComboBox : public TCustomComboBox {
  VP_CLASS(TComboBox, TCustomComboBox)
 public:
  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};

// --- Scroll bars ---------------------------------------------------------------------------

class TCustomScrollBar : public TWinControl {
  VP_CLASS(TCustomScrollBar, TWinControl)
 public:
  explicit TCustomScrollBar(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TPeerKind PeerKind() const override { return pkScrollBar; }

  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind AValue);
  Integer Min() const { return FMin; }
  void SetMin(Integer AValue) { SetParams(FPosition, AValue, FMax); }
  Integer Max() const { return FMax; }
  void SetMax(Integer AValue) { SetParams(FPosition, FMin, AValue); }
  Integer Position() const { return FPosition; }
  // Within Min .. Max - PageSize + 1; a change runs OnChange.
  void SetPosition(Integer AValue) { SetParams(AValue, FMin, FMax); }
  void SetParams(Integer APosition, Integer AMin, Integer AMax);
  Integer PageSize() const { return FPageSize; }
  void SetPageSize(Integer AValue);

  // A scroll of the user: OnScroll with the code and the position it
  // leads to (which the handler may change), the position set, then
  // OnScroll with scEndScroll.  scTrack and scPosition take APosition.
  void WMScroll(TScrollCode ACode, Integer APosition = 0);

  Integer SmallChange = 1;
  Integer LargeChange = 1;
  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 protected:
  // Headless: the arrows at both ends scroll a line, the track beside the
  // thumb a page.
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void PaintWidget(TCanvas* ACanvas) override;

 private:
  TScrollBarKind FKind = sbHorizontal;
  Integer FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0;
};

class TScrollBar : public TCustomScrollBar {
  VP_CLASS(TScrollBar, TCustomScrollBar)
 public:
  explicit TScrollBar(TComponent* AOwner) : TCustomScrollBar(AOwner) {}
};

// --- Group boxes and the radio and check groups ---------------------------------------------

class TCustomGroupBox : public TWinControl {
  VP_CLASS(TCustomGroupBox, TWinControl)
 public:
  explicit TCustomGroupBox(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TPeerKind PeerKind() const override { return pkGroupBox; }
  // The client area is inside the frame, under the caption.
  TPoint ClientOffset() const override;
  Integer ClientWidth() const override;
  Integer ClientHeight() const override;

 protected:
  void Paint(TCanvas* ACanvas) override;
};

class TGroupBox : public TCustomGroupBox {
  VP_CLASS(TGroupBox, TCustomGroupBox)
 public:
  explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};

// A group box of buttons, one per item, laid out in Columns from the top
// left: radio buttons for the radio group, check boxes for the check group.
class TButtonGroupBox : public TCustomGroupBox {
  VP_CLASS(TButtonGroupBox, TCustomGroupBox)
 public:
  explicit TButtonGroupBox(TComponent* AOwner);
  ~TButtonGroupBox() override;
  TStrings* Items() const { return FItems; }
  void SetItems(TStrings* AValue) { FItems->Assign(AValue); }
  Integer Columns() const { return FColumns; }
  void SetColumns(Integer AValue);
  // The number of rows the items take.
  Integer Rows() const;
  // The button of an item.
  TCustomCheckBox* Button(Integer AIndex) const;
  Integer ButtonCount() const { return static_cast<Integer>(FButtons.size()); }

  TColumnLayout ColumnLayout = clHorizontalThenVertical;

 protected:
  virtual TCustomCheckBox* NewButton() = 0;
  virtual void ButtonsMade() {}
  virtual void ButtonClicked(Integer AIndex) = 0;
  void BoundsChanged(bool AFromLayout) override;
  void Loaded() override;

 private:
  void ItemsChanged();
  void ArrangeButtons();
  void OnButtonClick(TObject* Sender);
  TControlStrings* FItems;
  std::vector<TCustomCheckBox*> FButtons;
  Integer FColumns = 1;
};

class TCustomRadioGroup : public TButtonGroupBox {
  VP_CLASS(TCustomRadioGroup, TButtonGroupBox)
 public:
  explicit TCustomRadioGroup(TComponent* AOwner) : TButtonGroupBox(AOwner) {}
  static void Publish(TPublisher& P);
  Integer ItemIndex() const { return FItemIndex; }
  // Checks that item's button; OnSelectionChanged, then OnClick.
  void SetItemIndex(Integer AValue);
  TNotifyEvent OnSelectionChanged;

 protected:
  TCustomCheckBox* NewButton() override;
  void ButtonsMade() override;
  void ButtonClicked(Integer AIndex) override;
  void Loaded() override;

 private:
  friend class TRadioButton;
  // An arrow on the focused button: the next enabled item that way (round
  // from the last to the first) becomes the choice, focused and clicked;
  // false for another key.
  bool ArrowKey(TCustomCheckBox* AButton, Word AKey);
  Integer FItemIndex = -1;
  TDeferredIndex FLoadedIndex;
};

class TRadioGroup : public TCustomRadioGroup {
  VP_CLASS(TRadioGroup, TCustomRadioGroup)
 public:
  explicit TRadioGroup(TComponent* AOwner) : TCustomRadioGroup(AOwner) {}
};

class TCustomCheckGroup : public TButtonGroupBox {
  VP_CLASS(TCustomCheckGroup, TButtonGroupBox)
 public:
  explicit TCustomCheckGroup(TComponent* AOwner) : TButtonGroupBox(AOwner) {}
  static void Publish(TPublisher& P);
  // Raise EListError for an index out of range.
  bool Checked(Integer AIndex) const;
  void SetChecked(Integer AIndex, bool AValue);
  bool CheckEnabled(Integer AIndex) const;
  void SetCheckEnabled(Integer AIndex, bool AValue);
  TCheckGroupClicked OnItemClick;

 protected:
  TCustomCheckBox* NewButton() override;
  void ButtonClicked(Integer AIndex) override;
};

class TCheckGroup : public TCustomCheckGroup {
  VP_CLASS(TCheckGroup, TCustomCheckGroup)
 public:
  explicit TCheckGroup(TComponent* AOwner) : TCustomCheckGroup(AOwner) {}
};

// --- Panels --------------------------------------------------------------------------------

class TCustomPanel : public TCustomControl {
  VP_CLASS(TCustomPanel, TCustomControl)
 public:
  explicit TCustomPanel(TComponent* AOwner);
  static void Publish(TPublisher& P);

  TAlignment Alignment = taCenter;
  TGraphicsBevelCut BevelInner = bvNone;
  TGraphicsBevelCut BevelOuter = bvRaised;
  Integer BevelWidth = 1;
  Integer BorderWidth = 0;
  bool FullRepaint = true;
  bool ParentBackground = true;
  TVerticalAlignment VerticalAlignment = taVerticalCenter;
  bool Wordwrap = false;

 protected:
  void Paint(TCanvas* ACanvas) override;
};

class TPanel : public TCustomPanel {
  VP_CLASS(TPanel, TCustomPanel)
 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// --- Labels --------------------------------------------------------------------------------

class TCustomLabel : public TGraphicControl {
  VP_CLASS(TCustomLabel, TGraphicControl)
 public:
  explicit TCustomLabel(TComponent* AOwner);
  static void Publish(TPublisher& P);

  TAlignment Alignment = taLeftJustify;
  TTextLayout Layout = tlTop;
  bool WordWrap = false;
  bool Transparent = true;
  bool ShowAccelChar = true;
  bool OptimalFill = false;
  TWinControl* FocusControl = nullptr;

 protected:
  bool PreferredSize(Integer& AWidth, Integer& AHeight) const override;
  // With ShowAccelChar the accelerator is underlined, and typed with Alt
  // it focuses FocusControl.
  void Paint(TCanvas* ACanvas) override;
  bool AcceleratorTyped(const TUTF8Char& AChar) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
};

class TLabel : public TCustomLabel {
  VP_CLASS(TLabel, TCustomLabel)
 public:
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

// A raised or sunken frame of the theme's colours (right and bottom
// excluded).
void DrawBevel(TCanvas* ACanvas, const TRect& ARect, bool ARaised);

// A caption's accelerator: the text shown (the marks taken out, "&&" one
// "&") and the bytes of the character after the first single "&" in it
// (Length 0 when there is none).
struct TAccelerator {
  AnsiString Shown;
  std::size_t At = 0;
  std::size_t Length = 0;
};
TAccelerator AcceleratorOf(const AnsiString& ACaption);
// Whether AChar is the caption's accelerator, ignoring case.
bool IsAccelerator(const AnsiString& ACaption, const TUTF8Char& AChar);
// A label's accelerator typed (AChar the caption's): AFocusControl takes
// the focus, when it can; true then.
bool FocusForAccelerator(const AnsiString& ACaption, TWinControl* AFocusControl, const TUTF8Char& AChar);
// The caption's text at X, Y inside ARect, its accelerator underlined.
void DrawAcceleratorText(TCanvas* ACanvas, const TRect& ARect, Integer X, Integer Y, const AnsiString& ACaption);
