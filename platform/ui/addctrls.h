// The additional controls: bitmap and speed buttons, static text, shape,
// bevel, labelled edit, splitter, masked edit, check list box, scroll box,
// application properties, pair splitter, colour boxes and the tray icon.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/imglist.h"
#include "platform/ui/miscctrls.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/timers.h"

// --- Buttons ----------------------------------------------------------------------------------

class TBitBtn : public TCustomBitBtn {
  VP_CLASS(TBitBtn, TCustomBitBtn)
 public:
  explicit TBitBtn(TComponent* AOwner) : TCustomBitBtn(AOwner) {}
};

// A flat button drawn by itself: a glyph (or an image of Images) beside the
// caption; with a GroupIndex it stays down, one of its group at a time.
class TCustomSpeedButton : public TGraphicControl {
  VP_CLASS(TCustomSpeedButton, TGraphicControl)
 public:
  explicit TCustomSpeedButton(TComponent* AOwner);
  ~TCustomSpeedButton() override;
  static void Publish(TPublisher& P);
  void Click() override;
  TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(TBitmap* AValue);
  bool Down() const { return FDown; }
  void SetDown(bool AValue);

  bool AllowAllUp = false;
  bool Flat = false;
  Integer GroupIndex = 0;
  TCustomImageList* Images = nullptr;
  Integer ImageIndex = -1;
  TButtonLayout Layout = blGlyphLeft;
  Integer Margin = -1;
  Integer NumGlyphs = 1;
  bool ShowCaption = true;
  Integer Spacing = 4;
  bool Transparent = true;

 protected:
  void Paint(TCanvas* ACanvas) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TBitmap* FGlyph;
  bool FDown = false;
  bool FPressed = false;
};

class TSpeedButton : public TCustomSpeedButton {
  VP_CLASS(TSpeedButton, TCustomSpeedButton)
 public:
  explicit TSpeedButton(TComponent* AOwner) : TCustomSpeedButton(AOwner) {}
};


// --- Static text, shape, bevel -----------------------------------------------------------------

class TStaticText : public TCustomControl {
  VP_CLASS(TStaticText, TCustomControl)
 public:
  explicit TStaticText(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TAlignment Alignment = taLeftJustify;
  TStaticBorderStyle BorderStyle = sbsNone;
  TWinControl* FocusControl = nullptr;
  bool ShowAccelChar = true;
  bool Transparent = true;

 protected:
  // With ShowAccelChar the accelerator is underlined, and typed with Alt
  // it focuses FocusControl (as a label's does).
  void Paint(TCanvas* ACanvas) override;
  bool AcceleratorTyped(const TUTF8Char& AChar) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
};

VP_ENUM(TShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle, stSquaredDiamond,
        stDiamond, stTriangle, stTriangleLeft, stTriangleRight, stTriangleDown, stStar, stStarDown)

class TShape : public TGraphicControl {
  VP_CLASS(TShape, TGraphicControl)
 public:
  explicit TShape(TComponent* AOwner);
  ~TShape() override;
  static void Publish(TPublisher& P);
  TBrush* Brush() const { return FBrush; }
  void SetBrush(TBrush* AValue) { FBrush->Assign(AValue); }
  TPen* Pen() const { return FPen; }
  void SetPen(TPen* AValue) { FPen->Assign(AValue); }
  TShapeType Shape() const { return FShape; }
  void SetShape(TShapeType AValue);

 protected:
  void Paint(TCanvas* ACanvas) override;

 private:
  void StyleChanged(TObject*) { Invalidate(); }
  TBrush* FBrush;
  TPen* FPen;
  TShapeType FShape = stRectangle;
};

VP_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
VP_ENUM(TBevelStyle, bsLowered, bsRaised)

class TBevel : public TGraphicControl {
  VP_CLASS(TBevel, TGraphicControl)
 public:
  explicit TBevel(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TBevelShape Shape = bsBox;
  TBevelStyle Style = bsLowered;

 protected:
  void Paint(TCanvas* ACanvas) override;
};

// --- Labelled edit --------------------------------------------------------------------------------

VP_ENUM(TLabelPosition, lpAbove, lpBelow, lpLeft, lpRight)

// The label of a labelled edit: a sub-component that follows the edit.
class TBoundLabel : public TCustomLabel {
  VP_CLASS(TBoundLabel, TCustomLabel)
 public:
  explicit TBoundLabel(TComponent* AOwner);
  static void Publish(TPublisher& P);
};

class TCustomLabeledEdit : public TCustomEdit {
  VP_CLASS(TCustomLabeledEdit, TCustomEdit)
 public:
  explicit TCustomLabeledEdit(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TBoundLabel* EditLabel() const { return FEditLabel; }
  TLabelPosition LabelPosition() const { return FLabelPosition; }
  void SetLabelPosition(TLabelPosition AValue);
  Integer LabelSpacing() const { return FLabelSpacing; }
  void SetLabelSpacing(Integer AValue);
  // Places the label beside the edit.
  void PlaceLabel();
  void SetParent(TWinControl* AParent) override;

 protected:
  void BoundsChanged(bool AFromLayout) override;
  void VisibleChanged() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TBoundLabel* FEditLabel;
  TLabelPosition FLabelPosition = lpAbove;
  Integer FLabelSpacing = 3;
};

class TLabeledEdit : public TCustomLabeledEdit {
  VP_CLASS(TLabeledEdit, TCustomLabeledEdit)
 public:
  explicit TLabeledEdit(TComponent* AOwner) : TCustomLabeledEdit(AOwner) {}
};

// --- Splitters --------------------------------------------------------------------------------------

VP_ENUM(TResizeStyle, rsNone, rsLine, rsUpdate, rsPattern)

// Dragged by the mouse, it resizes the control aligned before it on its
// side (the one it touches), keeping MinSize for that control and for the
// rest of the parent.
class TCustomSplitter : public TCustomControl {
  VP_CLASS(TCustomSplitter, TCustomControl)
 public:
  explicit TCustomSplitter(TComponent* AOwner);
  static void Publish(TPublisher& P);
  // The control the splitter resizes; nil when none.
  TControl* FindResizeControl() const;
  // Moves the splitter by AOffset pixels (right or down positive); true
  // when the size changed.
  bool MoveSplitter(Integer AOffset);
  Integer GetSplitterPosition() const;
  void SetSplitterPosition(Integer AValue);

  bool AutoSnap = true;
  bool Beveled = false;
  Integer MinSize = 30;
  TAnchorKind ResizeAnchor = akLeft;
  TResizeStyle ResizeStyle = rsUpdate;
  TCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;

 protected:
  void Paint(TCanvas* ACanvas) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseMove(TShiftState AShift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void BoundsChanged(bool AFromLayout) override;

 private:
  bool Vertical() const { return Align() == alLeft || Align() == alRight; }
  bool FDragging = false;
  bool FMoved = false;
  TPoint FDragStart{};
};

class TSplitter : public TCustomSplitter {
  VP_CLASS(TSplitter, TCustomSplitter)
 public:
  explicit TSplitter(TComponent* AOwner) : TCustomSplitter(AOwner) {}
};

VP_EXCEPTION(EDBEditError, Exception)

// --- Masked edit ------------------------------------------------------------------------------------

// An edit whose text follows an edit mask (the syntax of FormatMaskText):
// typed characters overwrite the places of the mask, literals are kept,
// and a character that does not fit its place is refused.
class TCustomMaskEdit : public TCustomEdit {
  VP_CLASS(TCustomMaskEdit, TCustomEdit)
 public:
  explicit TCustomMaskEdit(TComponent* AOwner);
  static void Publish(TPublisher& P);
  const AnsiString& EditMask() const { return FEditMask; }
  void SetEditMask(const AnsiString& AValue);
  bool IsMasked() const { return !FPlaces.empty(); }
  // The text with the mask's literals and blanks.
  AnsiString EditText() const { return Text(); }
  // The text without the literals when the mask says so.
  AnsiString MaskedText() const;
  // Whether every required place is filled.
  bool Validate() const;
  // Raises EDBEditError when not.
  void ValidateEdit() const;
  // Types one character at the caret as the user does; false when the
  // mask refuses it.
  bool TypeChar(const AnsiString& AChar);

 protected:
  void UTF8KeyPress(TUTF8Char& AChar) override;
  void KeyDown(Word& AKey, TShiftState AShift) override;

 public:
  struct TPlace {
    char Kind;  // 0 literal, else the mask character (L l A a C c 0 9 #)
    AnsiString Literal;
    int Case;   // 0 as typed, 1 upper, -1 lower
  };

 private:
  void ParseMask();
  bool Accepts(const TPlace& APlace, const AnsiString& AChar) const;
  AnsiString FEditMask;
  std::vector<TPlace> FPlaces;
  bool FSaveLiterals = true;
  AnsiString FBlank = "_";
};

class TMaskEdit : public TCustomMaskEdit {
  VP_CLASS(TMaskEdit, TCustomMaskEdit)
 public:
  explicit TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}
};

// --- Check list box ---------------------------------------------------------------------------------

using TCheckListClicked = TMethodPtr<void(TObject* Sender, LongInt Index), struct TCheckListClickedTag>;
VP_METHOD_TYPE(TCheckListClicked, {"Sender", "TObject", {pfAddress}}, {"Index", "LongInt", {}})

// A list whose rows have check boxes, drawn by the list itself.
class TCustomCheckListBox : public TCustomListBox {
  VP_CLASS(TCustomCheckListBox, TCustomListBox)
 public:
  explicit TCustomCheckListBox(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TPeerKind PeerKind() const override { return pkContainer; }
  bool TakesKeyboard() const override { return true; }
  // Raise EListError for an index out of range.
  bool Checked(Integer AIndex) const { return State(AIndex) != cbUnchecked; }
  void SetChecked(Integer AIndex, bool AValue) { SetState(AIndex, AValue ? cbChecked : cbUnchecked); }
  TCheckBoxState State(Integer AIndex) const;
  void SetState(Integer AIndex, TCheckBoxState AValue);
  bool ItemEnabled(Integer AIndex) const;
  void SetItemEnabled(Integer AIndex, bool AValue);
  void CheckAll(TCheckBoxState AState, bool AAllowGrayed = true, bool AAllowDisabled = true);
  // The next state of the row as a click gives it.
  void Toggle(Integer AIndex);
  // The user clicked the row's box: Toggle, OnItemClick, OnClickCheck.
  void ClickCheck(Integer AIndex);

  bool AllowGrayed = false;
  TNotifyEvent OnClickCheck;
  TCheckListClicked OnItemClick;

 protected:
  void Paint(TCanvas* ACanvas) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  bool KeyTyped(Word AKey, TShiftState AShift) override;

 private:
  void CheckIndex(Integer AIndex) const;
  void Fit() const;
  mutable std::vector<TCheckBoxState> FStates;
  mutable std::vector<bool> FEnabled;
};

class TCheckListBox : public TCustomCheckListBox {
  VP_CLASS(TCheckListBox, TCustomCheckListBox)
 public:
  explicit TCheckListBox(TComponent* AOwner) : TCustomCheckListBox(AOwner) {}
};

// --- Scroll box -------------------------------------------------------------------------------------

class TScrollBox : public TScrollingWinControl {
  VP_CLASS(TScrollBox, TScrollingWinControl)
 public:
  explicit TScrollBox(TComponent* AOwner);
  static void Publish(TPublisher& P);
};

// --- Application properties -------------------------------------------------------------------------

// Hands its properties and events to the application object: the title
// and the hint settings when read or set, OnHint when the application's
// hint changes.
class TApplicationProperties : public TComponent {
  VP_CLASS(TApplicationProperties, TComponent)
 public:
  explicit TApplicationProperties(TComponent* AOwner);
  static void Publish(TPublisher& P);
  void BeforeDestruction() override;
  const AnsiString& Title() const { return FTitle; }
  void SetTitle(const AnsiString& AValue);
  TColor HintColor() const { return FHintColor; }
  void SetHintColor(TColor AValue);
  Integer HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(Integer AValue);
  Integer HintPause() const { return FHintPause; }
  void SetHintPause(Integer AValue);
  Integer HintShortPause() const { return FHintShortPause; }
  void SetHintShortPause(Integer AValue);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool AValue);
  bool CaptureExceptions = true;
  bool ShowMainForm = true;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnHint;
  TNotifyEvent OnIdle;

 protected:
  void Loaded() override;

 private:
  void HintChanged(TObject* Sender);
  // The hint settings to the application (not while being read).
  void ApplyHints();
  AnsiString FTitle;
  TColor FHintColor = clInfoBk;
  Integer FHintHidePause = 2500;
  Integer FHintPause = 500;
  Integer FHintShortPause = 0;
  bool FShowHint = true;
};

// --- Pair splitter ----------------------------------------------------------------------------------

VP_ENUM(TPairSplitterType, pstHorizontal, pstVertical)

class TPairSplitterSide : public TCustomControl {
  VP_CLASS(TPairSplitterSide, TCustomControl)
 public:
  explicit TPairSplitterSide(TComponent* AOwner);
  static void Publish(TPublisher& P);
};

// Two sides and the bar between them at Position (from the left or top).
class TPairSplitter : public TCustomControl {
  VP_CLASS(TPairSplitter, TCustomControl)
 public:
  explicit TPairSplitter(TComponent* AOwner);
  static void Publish(TPublisher& P);
  TPairSplitterSide* Sides(Integer AIndex) const;
  Integer Position() const { return FPosition; }
  void SetPosition(Integer AValue);
  TPairSplitterType SplitterType() const { return FType; }
  void SetSplitterType(TPairSplitterType AValue);
  // A stored side takes its place.
  void InsertSide(TPairSplitterSide* ASide);
  void RemoveSide(TPairSplitterSide* ASide);

 protected:
  void Loaded() override;
  void BoundsChanged(bool AFromLayout) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;
  void MouseMove(TShiftState AShift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) override;

 private:
  void PlaceSides();
  TPairSplitterSide* FSides[2] = {nullptr, nullptr};
  Integer FPosition = 45;
  TPairSplitterType FType = pstHorizontal;
  bool FDragging = false;
};

// --- Colour boxes -----------------------------------------------------------------------------------

VP_ENUM(TColorBoxStyles, cbStandardColors, cbExtendedColors, cbSystemColors, cbIncludeNone, cbIncludeDefault,
        cbCustomColor, cbPrettyNames, cbCustomColors)
using TColorBoxStyle = TSet<TColorBoxStyles>;
VP_SET_TYPE(TColorBoxStyle, TColorBoxStyles)

// The colours a colour box lists for its style: names and values.
std::vector<std::pair<AnsiString, TColor>> ColorBoxColors(TColorBoxStyle AStyle);

// The rows of a colour box or colour list box: the colour of each row of its
// items, made from the style.
class TColorRows {
 public:
  // Fills AItems with the names of the style's colours.
  void Fill(TStrings* AItems);
  // The colour of row AIndex (EListError when there is no such row).
  TColor At(Integer AIndex) const;
  // The colour of the chosen row AItemIndex; clBlack when none.
  TColor Chosen(Integer AItemIndex) const;
  // The first row of AColor; -1 when no row has it.
  Integer IndexOf(TColor AColor) const;
  TColorBoxStyle Style{cbStandardColors, cbExtendedColors, cbSystemColors};

 private:
  std::vector<TColor> FColors;
};

// The published properties both colour controls share.
template <class C>
void PublishColorRows(TPublisher& P) {
  P.UnitName("ColorBox");
  P.Field("DefaultColorColor", &C::DefaultColorColor).Type(&TypeInfoTColor).Default(clBlack);
  P.Field("NoneColorColor", &C::NoneColorColor).Type(&TypeInfoTColor).Default(clBlack);
  P.Property("Selected", &C::Selected, &C::SetSelected).Type(&TypeInfoTColor).Default(clBlack);
  P.Property("Style", &C::Style, &C::SetStyle).Default(TColorBoxStyle{cbStandardColors, cbExtendedColors, cbSystemColors});
}

class TColorBox : public TCustomComboBox {
  VP_CLASS(TColorBox, TCustomComboBox)
 public:
  explicit TColorBox(TComponent* AOwner);
  static void Publish(TPublisher& P) { PublishColorRows<TColorBox>(P); }
  TColorBoxStyle Style() const { return FRows.Style; }
  void SetStyle(TColorBoxStyle AValue);
  // The colour of the chosen row; clBlack when none.
  TColor Selected() const { return FRows.Chosen(ItemIndex()); }
  void SetSelected(TColor AValue) { SetItemIndex(FRows.IndexOf(AValue)); }
  TColor Colors(Integer AIndex) const { return FRows.At(AIndex); }
  AnsiString ColorNames(Integer AIndex) const;
  TColor DefaultColorColor = clBlack;
  TColor NoneColorColor = clBlack;

 private:
  TColorRows FRows;
};

class TColorListBox : public TCustomListBox {
  VP_CLASS(TColorListBox, TCustomListBox)
 public:
  explicit TColorListBox(TComponent* AOwner);
  static void Publish(TPublisher& P) { PublishColorRows<TColorListBox>(P); }
  TColorBoxStyle Style() const { return FRows.Style; }
  void SetStyle(TColorBoxStyle AValue);
  TColor Selected() const { return FRows.Chosen(ItemIndex()); }
  void SetSelected(TColor AValue) { SetItemIndex(FRows.IndexOf(AValue)); }
  TColor Colors(Integer AIndex) const { return FRows.At(AIndex); }
  TColor DefaultColorColor = clBlack;
  TColor NoneColorColor = clBlack;

 private:
  TColorRows FRows;
};

// --- Tray icon --------------------------------------------------------------------------------------

VP_ENUM(TBalloonFlags, bfNone, bfInfo, bfWarning, bfError)

class TCustomTrayIcon;

// The backend's icon in the notification area (GtkStatusIcon) with its
// balloon window.
class TTrayPeer {
 public:
  virtual ~TTrayPeer() = default;
  // The icon, hint or visibility changed.
  virtual void Update() = 0;
  virtual void ShowBalloon() = 0;
};

// Makes the backend's tray peer; without one the icon keeps its state only.
using TTrayPeerFactory = TTrayPeer* (*)(TCustomTrayIcon*);
void SetTrayPeerFactory(TTrayPeerFactory AFactory);

class TCustomTrayIcon : public TComponent {
  VP_CLASS(TCustomTrayIcon, TComponent)
 public:
  explicit TCustomTrayIcon(TComponent* AOwner);
  ~TCustomTrayIcon() override;
  static void Publish(TPublisher& P);
  bool Show();
  bool Hide();
  void ShowBalloonHint();
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  TIcon* Icon() const { return FIcon; }
  void SetIcon(TIcon* AValue);
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& AValue);
  // The balloon last shown (title and text), for the peer and tests.
  Integer BalloonsShown() const { return FBalloonsShown; }
  // The user clicked the icon.
  void WMClick(TMouseButton AButton);
  // While Animate is on and the icon is shown, the images of Icons take
  // turns every AnimateInterval milliseconds in place of Icon.
  bool Animate() const { return FAnimate; }
  void SetAnimate(bool AValue);
  Cardinal AnimateInterval() const { return FAnimateInterval; }
  void SetAnimateInterval(Cardinal AValue);
  TCustomImageList* Icons() const { return FIcons; }
  void SetIcons(TCustomImageList* AValue);
  // The image of Icons shown now (-1: Icon is shown).
  Integer AnimateFrame() const { return FFrame; }
  // What the icon shows now: the frame of Icons, else Icon.
  const TRasterImage* ShownImage() const;

  TBalloonFlags BalloonFlags = bfNone;
  AnsiString BalloonHint;
  Integer BalloonTimeout = 3000;
  AnsiString BalloonTitle;
  TPopupMenu* PopUpMenu = nullptr;
  bool ShowIcon = true;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void Loaded() override;

 private:
  void Changed();
  void UpdateAnimation();
  void NextFrame(TObject* Sender);
  TIcon* FIcon;
  bool FAnimate = false;
  Cardinal FAnimateInterval = 1000;
  TCustomImageList* FIcons = nullptr;
  Integer FFrame = -1;
  TTimer* FTimer = nullptr;
  AnsiString FHint;
  bool FVisible = false;
  Integer FBalloonsShown = 0;
  std::unique_ptr<TTrayPeer> FPeer;
};

class TTrayIcon : public TCustomTrayIcon {
  VP_CLASS(TTrayIcon, TCustomTrayIcon)
 public:
  explicit TTrayIcon(TComponent* AOwner) : TCustomTrayIcon(AOwner) {}
};
