// The controls of the component library: the enumerations, sets and event
// types of controls, and the control classes (TControl, TGraphicControl,
// TWinControl, TCustomControl, TScrollingWinControl).
//
// The C++ objects keep all of a control's state: bounds, alignment, anchors,
// spacing, constraints, visibility, colour and font, tab order and focus.  A
// windowed control that lies on a form has a peer (platform/ui/widgetset.h),
// which mirrors that state to a widget of the backend and reports the user's
// input back as calls of the control's message methods (WMMouseDown,
// WMKeyDown...).  Those run the platform's order of events:
//   mouse:    OnMouseDown, OnClick (when the button comes up over the
//             control), OnMouseUp;
//   keyboard: the form's OnKeyDown when its KeyPreview is set, then the
//             focused control's OnKeyDown; the same for OnUTF8KeyPress,
//             OnKeyPress and OnKeyUp.  A handler that clears the key stops it.
// Every message runs inside a dispatch of the control's form: a form freed
// while one of its own events (or its ShowModal) runs is freed when that
// dispatch ends, and code after a handler never touches a control the
// handler freed.
//
// Layout: the children with Align are placed in the platform's order (top,
// bottom, left, right, then client) inside the parent's client area, each
// with its BorderSpacing; the others keep their distances to the sides
// their Anchors name when the parent's size changes; Constraints limit every
// size.
#pragma once

#include <memory>
#include <vector>

#include "platform/classes/classes.h"
#include "platform/graphics/graphics.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/rtti.h"
#include "platform/rtl/types.h"
#include "platform/ui/keys.h"

// --- Enumerations and sets ---------------------------------------------------

VP_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle, mbExtra1, mbExtra2)
VP_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
using TAlignSet = TSet<TAlign>;
VP_SET_TYPE(TAlignSet, TAlign)
VP_ENUM(TAnchorKind, akTop, akLeft, akRight, akBottom)
using TAnchors = TSet<TAnchorKind>;
VP_SET_TYPE(TAnchors, TAnchorKind)
VP_ENUM(TDragState, dsDragEnter, dsDragLeave, dsDragMove)
VP_ENUM(TDragMode, dmManual, dmAutomatic)
VP_ENUM(TDragKind, dkDrag, dkDock)
VP_ENUM(TGraphicsBevelCut, bvNone, bvLowered, bvRaised, bvSpace)
VP_ENUM(TControlChildrenLayout, cclNone, cclLeftToRightThenTopToBottom, cclTopToBottomThenLeftToRight)
VP_ENUM(TChildControlResizeStyle, crsAnchorAligning, crsScaleChilds, crsHomogenousChildResize,
        crsHomogenousSpaceResize, crsSameSize)
VP_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
// The border styles of controls: the form's first two (bsNone, bsSingle).
enum TBorderStyle : int {};
const TTypeInfo* VpTypeInfo(TBorderStyle*);
VP_ENUM(TControlRoleForForm, crffDefault, crffCancel)
using TControlRolesForForm = TSet<TControlRoleForForm>;
VP_SET_TYPE(TControlRolesForForm, TControlRoleForForm)
VP_ENUM(TBiDiMode, bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly)

class TControl;
class TDispatch;
class TWinControl;
class TCustomForm;
class TWinPeer;

// What a drag (or dock) operation carries.
class TDragObject : public TObject {
  VP_CLASS(TDragObject, TObject)
 public:
  explicit TDragObject(TControl* AControl) : FControl(AControl) {}
  TControl* Control() const { return FControl; }

 private:
  TControl* FControl;
};

class TDragDockObject : public TDragObject {
  VP_CLASS(TDragDockObject, TDragObject)
 public:
  explicit TDragDockObject(TControl* AControl) : TDragObject(AControl) {}
};

// --- Event types -------------------------------------------------------------

// One character typed, as UTF-8 (at most 7 bytes).
using TUTF8Char = AnsiString;
// A size constraint of a control (0 .. MaxInt).
using TConstraintSize = LongInt;

using TKeyEvent = TMethodPtr<void(TObject* Sender, Word& Key, TShiftState Shift)>;
VP_METHOD_TYPE(TKeyEvent, {"Sender", "TObject", {pfAddress}}, {"Key", "Word", {pfVar}},
               {"Shift", "TShiftState", {}})
using TKeyPressEvent = TMethodPtr<void(TObject* Sender, char& Key)>;
VP_METHOD_TYPE(TKeyPressEvent, {"Sender", "TObject", {pfAddress}}, {"Key", "Char", {pfVar}})
using TUTF8KeyPressEvent = TMethodPtr<void(TObject* Sender, TUTF8Char& UTF8Key)>;
VP_METHOD_TYPE(TUTF8KeyPressEvent, {"Sender", "TObject", {pfAddress}}, {"UTF8Key", "TUTF8Char", {pfVar}})
using TMouseEvent =
    TMethodPtr<void(TObject* Sender, TMouseButton Button, TShiftState Shift, LongInt X, LongInt Y)>;
VP_METHOD_TYPE(TMouseEvent, {"Sender", "TObject", {pfAddress}}, {"Button", "TMouseButton", {}},
               {"Shift", "TShiftState", {}}, {"X", "LongInt", {}}, {"Y", "LongInt", {}})
using TMouseMoveEvent = TMethodPtr<void(TObject* Sender, TShiftState Shift, LongInt X, LongInt Y)>;
VP_METHOD_TYPE(TMouseMoveEvent, {"Sender", "TObject", {pfAddress}}, {"Shift", "TShiftState", {}},
               {"X", "LongInt", {}}, {"Y", "LongInt", {}})
using TDragDropEvent =
    TMethodPtr<void(TObject* Sender, TObject* Source, LongInt X, LongInt Y), struct TDragDropEventTag>;
VP_METHOD_TYPE(TDragDropEvent, {"Sender", "TObject", {pfAddress}}, {"Source", "TObject", {pfAddress}},
               {"X", "LongInt", {}}, {"Y", "LongInt", {}})
using TDragOverEvent =
    TMethodPtr<void(TObject* Sender, TObject* Source, LongInt X, LongInt Y, TDragState State, bool& Accept)>;
VP_METHOD_TYPE(TDragOverEvent, {"Sender", "TObject", {pfAddress}}, {"Source", "TObject", {pfAddress}},
               {"X", "LongInt", {}}, {"Y", "LongInt", {}}, {"State", "TDragState", {}},
               {"Accept", "Boolean", {pfVar}})
using TStartDragEvent = TMethodPtr<void(TObject* Sender, TDragObject*& DragObject)>;
VP_METHOD_TYPE(TStartDragEvent, {"Sender", "TObject", {pfAddress}}, {"DragObject", "TDragObject", {pfVar}})
using TEndDragEvent =
    TMethodPtr<void(TObject* Sender, TObject* Target, LongInt X, LongInt Y), struct TEndDragEventTag>;
VP_METHOD_TYPE(TEndDragEvent, {"Sender", "TObject", {pfAddress}}, {"Target", "TObject", {pfAddress}},
               {"X", "LongInt", {}}, {"Y", "LongInt", {}})
using TDockDropEvent = TMethodPtr<void(TObject* Sender, TDragDockObject* Source, LongInt X, LongInt Y)>;
VP_METHOD_TYPE(TDockDropEvent, {"Sender", "TObject", {pfAddress}}, {"Source", "TDragDockObject", {pfAddress}},
               {"X", "LongInt", {}}, {"Y", "LongInt", {}})
using TDockOverEvent = TMethodPtr<void(TObject* Sender, TDragDockObject* Source, LongInt X, LongInt Y,
                                       TDragState State, bool& Accept)>;
VP_METHOD_TYPE(TDockOverEvent, {"Sender", "TObject", {pfAddress}}, {"Source", "TDragDockObject", {pfAddress}},
               {"X", "LongInt", {}}, {"Y", "LongInt", {}}, {"State", "TDragState", {}},
               {"Accept", "Boolean", {pfVar}})
using TUnDockEvent = TMethodPtr<void(TObject* Sender, TControl* Client, TWinControl* NewTarget, bool& Allow)>;
VP_METHOD_TYPE(TUnDockEvent, {"Sender", "TObject", {pfAddress}}, {"Client", "TControl", {pfAddress}},
               {"NewTarget", "TWinControl", {pfAddress}}, {"Allow", "Boolean", {pfVar}})
using TStartDockEvent = TMethodPtr<void(TObject* Sender, TDragDockObject*& DragObject)>;
VP_METHOD_TYPE(TStartDockEvent, {"Sender", "TObject", {pfAddress}},
               {"DragObject", "TDragDockObject", {pfVar}})
using TGetSiteInfoEvent = TMethodPtr<void(TObject* Sender, TControl* DockClient, TRect& InfluenceRect,
                                          TPoint MousePos, bool& CanDock)>;
VP_METHOD_TYPE(TGetSiteInfoEvent, {"Sender", "TObject", {pfAddress}}, {"DockClient", "TControl", {pfAddress}},
               {"InfluenceRect", "TRect", {pfVar}}, {"MousePos", "TPoint", {}}, {"CanDock", "Boolean", {pfVar}})
using TCanResizeEvent = TMethodPtr<void(TObject* Sender, LongInt& NewSize, bool& Accept)>;
VP_METHOD_TYPE(TCanResizeEvent, {"Sender", "TObject", {pfAddress}}, {"NewSize", "LongInt", {pfVar}},
               {"Accept", "Boolean", {pfVar}})
using TConstrainedResizeEvent =
    TMethodPtr<void(TObject* Sender, TConstraintSize& MinWidth, TConstraintSize& MinHeight,
                    TConstraintSize& MaxWidth, TConstraintSize& MaxHeight)>;
VP_METHOD_TYPE(TConstrainedResizeEvent, {"Sender", "TObject", {pfAddress}},
               {"MinWidth", "TConstraintSize", {pfVar}}, {"MinHeight", "TConstraintSize", {pfVar}},
               {"MaxWidth", "TConstraintSize", {pfVar}}, {"MaxHeight", "TConstraintSize", {pfVar}})
using TMouseWheelEvent =
    TMethodPtr<void(TObject* Sender, TShiftState Shift, LongInt WheelDelta, TPoint MousePos, bool& Handled)>;
VP_METHOD_TYPE(TMouseWheelEvent, {"Sender", "TObject", {pfAddress}}, {"Shift", "TShiftState", {}},
               {"WheelDelta", "LongInt", {}}, {"MousePos", "TPoint", {}}, {"Handled", "Boolean", {pfVar}})
using TMouseWheelUpDownEvent = TMethodPtr<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
VP_METHOD_TYPE(TMouseWheelUpDownEvent, {"Sender", "TObject", {pfAddress}}, {"Shift", "TShiftState", {}},
               {"MousePos", "TPoint", {}}, {"Handled", "Boolean", {pfVar}})
using TContextPopupEvent = TMethodPtr<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
VP_METHOD_TYPE(TContextPopupEvent, {"Sender", "TObject", {pfAddress}}, {"MousePos", "TPoint", {}},
               {"Handled", "Boolean", {pfVar}})
using TAlignInsertBeforeEvent = TMethodPtr<bool(TWinControl* Sender, TControl* Control1, TControl* Control2)>;
VP_METHOD_TYPE(TAlignInsertBeforeEvent, {"Sender", "TWinControl", {pfAddress}},
               {"Control1", "TControl", {pfAddress}}, {"Control2", "TControl", {pfAddress}})

// --- Settings objects ---------------------------------------------------------

// The space a control keeps free around itself: each side's own value plus
// Around.
class TControlBorderSpacing : public TPersistent {
  VP_CLASS(TControlBorderSpacing, TPersistent)
 public:
  explicit TControlBorderSpacing(TControl* AControl) : FControl(AControl) {}
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  TControl* Control() const { return FControl; }
  Integer Left() const { return FLeft; }
  void SetLeft(Integer AValue) { Set(FLeft, AValue); }
  Integer Top() const { return FTop; }
  void SetTop(Integer AValue) { Set(FTop, AValue); }
  Integer Right() const { return FRight; }
  void SetRight(Integer AValue) { Set(FRight, AValue); }
  Integer Bottom() const { return FBottom; }
  void SetBottom(Integer AValue) { Set(FBottom, AValue); }
  Integer Around() const { return FAround; }
  void SetAround(Integer AValue) { Set(FAround, AValue); }
  Integer InnerBorder() const { return FInnerBorder; }
  void SetInnerBorder(Integer AValue) { Set(FInnerBorder, AValue); }
  // The space on one side, Around included.
  Integer Space(TAnchorKind ASide) const;

 private:
  void Set(Integer& AField, Integer AValue);
  TControl* FControl;
  Integer FLeft = 0, FTop = 0, FRight = 0, FBottom = 0, FAround = 0, FInnerBorder = 0;
};

// The least and greatest width and height of a control; 0 is no limit.
class TSizeConstraints : public TPersistent {
  VP_CLASS(TSizeConstraints, TPersistent)
 public:
  explicit TSizeConstraints(TControl* AControl) : FControl(AControl) {}
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  TControl* Control() const { return FControl; }
  TConstraintSize MinWidth() const { return FMinWidth; }
  void SetMinWidth(TConstraintSize AValue) { Set(FMinWidth, AValue); }
  TConstraintSize MinHeight() const { return FMinHeight; }
  void SetMinHeight(TConstraintSize AValue) { Set(FMinHeight, AValue); }
  TConstraintSize MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(TConstraintSize AValue) { Set(FMaxWidth, AValue); }
  TConstraintSize MaxHeight() const { return FMaxHeight; }
  void SetMaxHeight(TConstraintSize AValue) { Set(FMaxHeight, AValue); }
  Integer ConstrainWidth(Integer AWidth) const;
  Integer ConstrainHeight(Integer AHeight) const;
  TNotifyEvent OnChange;

 private:
  void Set(TConstraintSize& AField, TConstraintSize AValue);
  TControl* FControl;
  TConstraintSize FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
};

// How a container spaces its children.  The values are kept as a stored
// text gives them; the spacings of the client area's border are applied to
// aligned children.
class TControlChildSizing : public TPersistent {
  VP_CLASS(TControlChildSizing, TPersistent)
 public:
  explicit TControlChildSizing(TWinControl* AControl) : FControl(AControl) {}
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  TWinControl* Control() const { return FControl; }
  bool IsEqual(const TControlChildSizing* ASizing) const;
  // Every spacing (border and between children) to ASpacing.
  void SetGridSpacing(Integer ASpacing);

  Integer LeftRightSpacing = 0;
  Integer TopBottomSpacing = 0;
  Integer HorizontalSpacing = 0;
  Integer VerticalSpacing = 0;
  TChildControlResizeStyle EnlargeHorizontal = crsAnchorAligning;
  TChildControlResizeStyle EnlargeVertical = crsAnchorAligning;
  TChildControlResizeStyle ShrinkHorizontal = crsAnchorAligning;
  TChildControlResizeStyle ShrinkVertical = crsAnchorAligning;
  TControlChildrenLayout Layout = cclNone;
  Integer ControlsPerLine = 0;

 private:
  TWinControl* FControl;
};

VP_ENUM(TAnchorSideReference, asrTop, asrBottom, asrCenter)

// Which control (and which of its sides) a side of a control is anchored
// to.  Kept as a stored text gives it: the control's stored bounds already
// hold the place the anchoring gave it.
class TAnchorSide : public TPersistent {
  VP_CLASS(TAnchorSide, TPersistent)
 public:
  explicit TAnchorSide(TControl* AOwner) : FOwner(AOwner) {}
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  TControl* Control() const { return FControl; }
  void SetControl(TControl* AValue);
  TAnchorSideReference Side = asrTop;

 protected:
  TPersistent* GetOwner() const override;

 private:
  TControl* FOwner;
  TControl* FControl = nullptr;
  friend class TControl;
};

// --- Controls -------------------------------------------------------------------

// The user-interface backend's kind of widget for a windowed control.
enum TPeerKind {
  pkContainer, pkForm, pkButton, pkEdit, pkMemo, pkCheckBox, pkRadioButton, pkToggleBox, pkListBox,
  pkComboBox, pkScrollBar, pkGroupBox, pkHint
};

class TBasicAction;
class TPopupMenu;

class TControl : public TComponent {
  VP_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  static void Publish(TPublisher& P);
  void BeforeDestruction() override;

  // --- Geometry (relative to the parent's client area)
  Integer Left() const { return FLeft; }
  void SetLeft(Integer AValue) { SetBounds(AValue, FTop, FWidth, FHeight); }
  Integer Top() const { return FTop; }
  void SetTop(Integer AValue) { SetBounds(FLeft, AValue, FWidth, FHeight); }
  Integer Width() const { return FWidth; }
  void SetWidth(Integer AValue) { SetBounds(FLeft, FTop, AValue, FHeight); }
  Integer Height() const { return FHeight; }
  void SetHeight(Integer AValue) { SetBounds(FLeft, FTop, FWidth, AValue); }
  // Sets all four, within the constraints; the parent realigns its
  // children.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetBoundsRect(const TRect& ARect);
  // The client area: the whole control unless a descendant has borders.
  virtual Integer ClientWidth() const { return FWidth; }
  virtual Integer ClientHeight() const { return FHeight; }
  void SetClientWidth(Integer AValue);
  void SetClientHeight(Integer AValue);
  TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
  // Where the client area begins inside the control (a group box's lies
  // under its caption); the children are placed from there.
  virtual TPoint ClientOffset() const { return {}; }
  // The screen position of the client area's origin.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(const TPoint& APoint) const;
  TPoint ScreenToClient(const TPoint& APoint) const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign AValue);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors AValue);
  TControlBorderSpacing* BorderSpacing() const { return FBorderSpacing; }
  void SetBorderSpacing(TControlBorderSpacing* AValue) { FBorderSpacing->Assign(AValue); }
  TSizeConstraints* Constraints() const { return FConstraints; }
  void SetConstraints(TSizeConstraints* AValue) { FConstraints->Assign(AValue); }
  // AnchorSideLeft, AnchorSideTop, AnchorSideRight, AnchorSideBottom.
  TAnchorSide* AnchorSide(TAnchorKind ASide) const { return FAnchorSides[ASide]; }
  TAnchorSide* AnchorSideLeft() const { return FAnchorSides[akLeft]; }
  void SetAnchorSideLeft(TAnchorSide* AValue) { FAnchorSides[akLeft]->Assign(AValue); }
  TAnchorSide* AnchorSideTop() const { return FAnchorSides[akTop]; }
  void SetAnchorSideTop(TAnchorSide* AValue) { FAnchorSides[akTop]->Assign(AValue); }
  TAnchorSide* AnchorSideRight() const { return FAnchorSides[akRight]; }
  void SetAnchorSideRight(TAnchorSide* AValue) { FAnchorSides[akRight]->Assign(AValue); }
  TAnchorSide* AnchorSideBottom() const { return FAnchorSides[akBottom]; }
  void SetAnchorSideBottom(TAnchorSide* AValue) { FAnchorSides[akBottom]->Assign(AValue); }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValue);

  // --- Parent
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  // The outermost windowed parent (the control itself when it is one and
  // has no parent).
  TWinControl* TopParent() const;

  // --- Visibility and enabling
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool AValue);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible with every parent.
  bool IsVisible() const;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  // Enabled with every parent.
  bool IsEnabled() const;

  // --- Text: a label's or button's caption, an edit's text, a form's title
  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& AValue) { SetTextBuf(AValue); }
  virtual AnsiString GetTextBuf() const { return FCaption; }
  virtual void SetTextBuf(const AnsiString& AValue);

  // --- Look
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool AValue);
  TFont* Font() const { return FFont; }
  void SetFont(TFont* AValue) { FFont->Assign(AValue); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool AValue);
  TCursor Cursor() const { return FCursor; }
  // A windowed control's widget shows it over its window.
  void SetCursor(TCursor AValue);
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& AValue) { FHint = AValue; }
  // Whether the control's hint shows: its parent's answer while
  // ParentShowHint (stored only when it is not).
  bool ShowHint() const;
  void SetShowHint(bool AValue);
  bool ShowHintStored() const { return !FParentShowHint; }
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool AValue);
  // The colour painted: Color, or the theme's colour for the default.
  virtual TColor DefaultColor() const { return clBtnFace; }
  TColor PaintColor() const { return FColor == clDefault ? DefaultColor() : FColor; }

  TDragMode DragMode = dmManual;
  TDragKind DragKind = dkDrag;
  TCursor DragCursor = crDrag;
  TBiDiMode BiDiMode = bdLeftToRight;
  bool ParentBiDiMode = true;
  // The help topic: stored and readable, nothing shows it.
  THelpType HelpType = htContext;
  AnsiString HelpKeyword;
  THelpContext HelpContext = 0;

  // --- Painting
  // Asks the backend to paint the control again.
  void Invalidate();
  // Only that part of the client area (the whole control for a control
  // without a window of its own).
  void InvalidateRect(const TRect& ARect);
  void Repaint();
  void Refresh() { Repaint(); }
  // Paints the control at the canvas's origin: windowed controls their
  // background, their own drawing and their graphic children; graphic
  // controls their drawing.  An exception of the drawing is shown once,
  // until the control paints cleanly again.
  void PaintTo(TCanvas* ACanvas);

  // --- Messages (the peer's reports and synthetic input), in client
  // coordinates
  // AClicks: the control turns a left button's down and up over it into a
  // click (a native button reports its clicks itself).
  void WMMouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y, bool AClicks = true);
  void WMMouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y);
  void WMMouseMove(TShiftState AShift, Integer X, Integer Y);
  void WMDblClick();
  // The wheel turned over the control (WheelDelta: 120 per notch, positive
  // away from the user); true when it was handled.
  bool WMMouseWheel(TShiftState AShift, Integer AWheelDelta, Integer X, Integer Y);
  // The pointer left the control.
  void WMMouseLeave();
  // The widget was activated (a native button pressed by mouse or key).
  void WMClick();
  virtual void Click();

  // --- Action and pop-up menu
  // The action the control follows and runs when clicked; nil when none.
  TBasicAction* Action() const { return FAction; }
  void SetAction(TBasicAction* AValue);
  // The action's caption, enabling, visibility or hint changed.
  virtual void ActionChanged();
  // The menu a right click opens; nil when none.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  // The context menu asked for at a client point (a right click), or from
  // the keyboard (AFromKey: the Menu key, Shift+F10; OnContextPopup gets
  // the point (-1, -1) then and the menu shows at the control's middle):
  // OnContextPopup first, then the PopupMenu unless handled.  Whether
  // either took it.
  bool ContextPopup(TPoint AAt, bool AFromKey);
  void SetPopupMenu(TPopupMenu* AValue);

  // A shared handle that reads nil once the control is gone.
  std::shared_ptr<TControl*> Ref() const { return FRef; }

  // --- Dragging
  // Starts dragging this control: at once, or once the pointer has moved
  // AThreshold pixels with the button held (a negative threshold: the
  // mouse's DragThreshold).  Ignored while another drag runs, and for a
  // control whose DragKind is dkDock.
  void BeginDrag(bool AImmediate, Integer AThreshold = -1);
  // Ends this control's drag: dropped where it was last over when ADrop,
  // else cancelled (the target is then nil).
  void EndDrag(bool ADrop);
  // Whether this control is the source of a drag, started or waiting for
  // its threshold.
  bool Dragging() const;
  // A drag over the control (OnDragOver; without it nothing is accepted),
  // a drop on it (OnDragDrop), the start and the end of its own drag
  // (OnStartDrag, OnEndDrag); in client coordinates.
  virtual void DragOver(TObject* ASource, Integer X, Integer Y, TDragState AState, bool& AAccept);
  virtual void DragDrop(TObject* ASource, Integer X, Integer Y);
  virtual void DoStartDrag(TDragObject*& ADragObject);
  virtual void DoEndDrag(TObject* ATarget, Integer X, Integer Y);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TNotifyEvent OnChangeBounds;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TContextPopupEvent OnContextPopup;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  TEndDragEvent OnEndDrag;
  TStartDragEvent OnStartDrag;

 protected:
  friend class TWinControl;
  void SetParentComponent(TComponent* AParent) override;
  void Loaded() override;
  // The button down was a part's of the control (an edit's button): its
  // release makes no click of the control.
  void CancelClick() { FClicked = false; }
  // The control's own drawing (on its canvas, at its client origin).
  virtual void Paint(TCanvas* ACanvas) {}
  // Bounds were set (by the program, or by the parent's layout when
  // AFromLayout).
  virtual void BoundsChanged(bool AFromLayout);
  // The text grows by ASuffix at its end (what TextChanged follows; a
  // windowed control's widget adds the suffix alone, TWinPeer::TextAppended).
  virtual void AppendTextBuf(const AnsiString& ASuffix);
  virtual void TextChanged();
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void VisibleChanged();
  virtual void EnabledChanged();
  // The size the content asks for, when AutoSize is set; false: none.
  virtual bool PreferredSize(Integer& AWidth, Integer& AHeight) const { return false; }
  // Sets the size AutoSize gives.
  void AdjustSize();
  virtual void MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState AShift, Integer X, Integer Y);
  virtual void DblClick();
  // OnMouseWheel; true when a handler handled it.
  virtual bool DoMouseWheel(TShiftState AShift, Integer AWheelDelta, const TPoint& AMousePos);
  virtual void MouseLeave();
  // The user clicked the control (mouse or key): Click, unless the control
  // changes its state first (a check box toggles).
  virtual void UserClick() { Click(); }
  // A character typed with Alt: when it is the accelerator of the
  // control's caption, the control does what its accelerator does and
  // answers true.
  virtual bool AcceleratorTyped(const TUTF8Char& AChar) { return false; }
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  // The parent's font or colour changed (for the children that follow it).
  void ParentFontChanged();
  void ParentColorChanged();
  // The control's place for the anchors: its bounds and the parent's client
  // size when they were last set by the program.
  void RememberAnchorBase();
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  // Sets the flag alone (a form starts hidden).
  void SetVisibleFlag(bool AValue) { FVisible = AValue; }
  // Enabled with its parents, and no modal form blocks its form.
  bool AcceptsInput() const;

 private:
  void FontChange(TObject* Sender);
  void SetBoundsFromLayout(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  void DoSetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight, bool AFromLayout);

  std::shared_ptr<TControl*> FRef;
  TWinControl* FParent = nullptr;
  TBasicAction* FAction = nullptr;
  TPopupMenu* FPopupMenu = nullptr;
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  TControlBorderSpacing* FBorderSpacing;
  TSizeConstraints* FConstraints;
  TAnchorSide* FAnchorSides[4];
  // Some anchor side has named this control: at its end its siblings'
  // sides are cleared (the others never look).
  bool FAnchorTarget = false;
  friend class TAnchorSide;
  bool FAutoSize = false;
  bool FVisible = true;
  bool FEnabled = true;
  AnsiString FCaption;
  TColor FColor = clDefault;
  bool FParentColor = false;
  TFont* FFont;
  bool FParentFont = true;
  bool FFollowingParent = false;
  TCursor FCursor = crDefault;
  AnsiString FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  // An exception of the last paint was shown.
  bool FPaintFailed = false;
  // The mouse went down over the control (a click when it comes up).
  bool FClicked = false;
  // The anchor base: bounds and the parent's client size.
  TRect FBaseBounds{};
  Integer FBaseParentWidth = -1, FBaseParentHeight = -1;
};

class TWinPeer;

// The canvas of a control.  In a paint it draws on the paint's context;
// outside one on the backing image of the window the control lies in, as
// the platform's canvases draw on the window (what is drawn so stays until
// the window paints again).
class TControlCanvas : public TCanvas {
  VP_CLASS(TControlCanvas, TCanvas)
 public:
  explicit TControlCanvas(TControl* AControl) : FControl(AControl) {}
  ~TControlCanvas() override;
  TControl* Control() const { return FControl; }

 protected:
  cairo_t* AcquireHandle() override;
  void Changed() override;

 private:
  // The backing image of the window the control lies in and the control's
  // origin on it; the window's peer, nil when there is none.
  TWinPeer* Backing(cairo_surface_t*& ASurface, TPoint& AOrigin) const;
  TControl* FControl;
  cairo_t* FOwnContext = nullptr;
  TPoint FOwnOrigin{};
  TRect FOwnClip{};
};

// A control without a window of its own: its parent paints it.
class TGraphicControl : public TControl {
  VP_CLASS(TGraphicControl, TControl)
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const { return FCanvas; }

 private:
  TCanvas* FCanvas;
};

class TWinControl : public TControl {
  VP_CLASS(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  static void Publish(TPublisher& P);
  void BeforeDestruction() override;

  // --- Children, in paint order (the last is on top)
  Integer ControlCount() const { return static_cast<Integer>(FControls.size()); }
  // Raises EListError for an index out of range.
  TControl* Controls(Integer AIndex) const;
  // The child (at any depth) of that name, ignoring case; nil when none.
  TControl* FindChildControl(const AnsiString& AName) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);

  // --- Tab order and focus
  Integer TabOrder() const;
  void SetTabOrder(Integer AValue);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool AValue) { FTabStop = AValue; }
  // Visible and enabled with every parent.
  bool CanFocus() const;
  bool Focused() const;
  // Makes the control its form's active control (and the keyboard focus of
  // the form's window).
  virtual void SetFocus();
  // The windowed children at any depth, in tab order.
  void GetTabOrderList(std::vector<TWinControl*>& AList) const;
  // The control after (or before) ACurControl in tab order that can take
  // the focus (and is a tab stop when ACheckTabStop); nil when none.
  TWinControl* FindNextControl(TWinControl* ACurControl, bool AGoForward, bool ACheckTabStop,
                               bool ACheckParent) const;
  // Moves the focus to that control.
  void SelectNext(TWinControl* ACurControl, bool AGoForward, bool ACheckTabStop);

  // --- The window
  // The control's opaque window handle (never an address): made on first
  // use, unique for the life of the process.
  QWord Handle() const;
  bool HandleAllocated() const { return FHandle != 0; }
  // The windowed control with that handle; nil when none.
  static TWinControl* FindByHandle(QWord AHandle);
  TWinPeer* Peer() const { return FPeer; }
  // A top-level window's client area is where the window system shows it.
  TPoint ClientOrigin() const override;
  virtual TPeerKind PeerKind() const { return pkContainer; }
  // A drawn control that handles the keyboard itself (its window takes the
  // keyboard focus).
  virtual bool TakesKeyboard() const { return false; }
  // Whether the Tab walk goes on into the windowed children: not into
  // those of a control that takes the keyboard itself (a grid's editor and
  // scroll bars, a view's), which are its parts.
  virtual bool TabIntoChildren() const { return !TakesKeyboard(); }
  // A native control that shows its font as drawn text shows it (an editor
  // over drawn cells), the default font too, not in the theme's.
  virtual bool DrawnFont() const { return false; }
  // The peer exists while the control lies on a form (or is one).
  void UpdatePeer();
  // A property the peer mirrors changed: the peer shows it (a new peer when
  // the widget no longer fits); nothing while the control is being read,
  // whose end (Loaded) shows them all.
  void PeerPropertiesChanged();
  // Sets a field that the peer mirrors, and tells it.
  template <class T>
  void SetMirrored(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    PeerPropertiesChanged();
  }

  TControlChildSizing* ChildSizing() const { return FChildSizing; }
  void SetChildSizing(TControlChildSizing* AValue) { FChildSizing->Assign(AValue); }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle AValue);
  bool DoubleBuffered = false;
  bool ParentDoubleBuffered = true;

  // Places the children (alignment, anchors); nothing while aligning is
  // disabled.
  void AlignControls();
  void DisableAlign() { ++FAlignLock; }
  void EnableAlign();

  // Paints the window: its background, Paint, then the graphic children
  // (each at its place, clipped).  With AWithWindows (an offscreen backend)
  // the windowed children are painted too.
  void PaintWindow(TCanvas* ACanvas, bool AWithWindows);
  // The canvas peers paint with.
  TCanvas* WindowCanvas() const { return FWindowCanvas; }

  // --- Keyboard messages: the handled flag stops the backend's own handling.
  // AEdit: the control does its own editing (a backend without native
  // edits); else the widget does.
  bool WMKeyDown(Word AKey, TShiftState AShift, bool AEdit = true);
  bool WMKeyUp(Word AKey, TShiftState AShift);
  // One character typed (UTF-8): true when a handler cleared it; AChar is
  // what the handlers left (a widget that edits itself takes that).
  bool WMChar(TUTF8Char& AChar, bool AEdit = true);
  // A character typed with Alt that no key handler took: the accelerator
  // of a control of the form (a label focuses its FocusControl); true when
  // one took it.
  bool WMAccelerator(const TUTF8Char& AChar);
  // The backend moved the keyboard focus to this control's widget.
  void WMSetFocus();
  // The backend changed the control's size (the user resized a window).
  void WMSize(Integer AWidth, Integer AHeight);
  // The backend moved the window (screen coordinates).
  void WMMove(Integer ALeft, Integer ATop);

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TUTF8KeyPressEvent OnUTF8KeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  friend class TCustomForm;
  void BoundsChanged(bool AFromLayout) override;
  void TextChanged() override;
  void AppendTextBuf(const AnsiString& ASuffix) override;
  void FontChanged() override;
  void ColorChanged() override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void Loaded() override;
  void BeginLoadedPass() override { DisableAlign(); }
  void EndLoadedPass() override { EnableAlign(); }
  TComponent* GetChildOwner() override { return nullptr; }
  // The part of the client area the aligned children share (a tab control
  // keeps its tabs out of it); the whole client area by default.
  virtual void AdjustClientRect(TRect& ARect) const {}
  virtual void KeyDown(Word& AKey, TShiftState AShift);
  virtual void KeyUp(Word& AKey, TShiftState AShift);
  virtual void KeyPress(char& AKey);
  virtual void UTF8KeyPress(TUTF8Char& AChar);
  // A character no handler cleared reaches the control (an edit inserts it
  // where the backend has no widget that does).
  virtual void CharTyped(const TUTF8Char& AChar) {}
  // A key no handler cleared (an edit's editing keys).
  virtual bool KeyTyped(Word AKey, TShiftState AShift) { return false; }
  // A key no handler cleared that the control does the work of on every
  // backend, a native widget's too (a spin edit's steps, a radio group's
  // arrows): true when it did.
  virtual bool KeyCommand(Word AKey, TShiftState AShift) { return false; }
  // Whether the control does the work of a dialog key itself (a memo's
  // Return, an editor's Return and Escape): no shortcut, default or cancel
  // button and no move of the focus takes it then.
  virtual bool WantsKey(Word AKey, TShiftState AShift) const { return false; }
  virtual void DoEnter();
  virtual void DoExit();
  // Whether the control paints its background.
  virtual bool PaintsBackground() const { return true; }
  // The offscreen look of a widget the backend draws natively (buttons,
  // edits); nothing for containers.
  virtual void PaintWidget(TCanvas* ACanvas) {}
  void ChildrenChanged();

 private:
  friend class TControl;
  void ApplyAnchors(TControl* AChild, Integer AWidth, Integer AHeight);
  // The first of the visible and enabled controls inside (at any depth, in
  // paint order) whose accelerator AChar is does its work: true then.
  bool AcceleratorInside(const TUTF8Char& AChar);
  // The KeyPress handlers of a character: the form's first when it
  // previews keys, then the control's; false when one cleared it (or the
  // control went).
  bool PressChar(TUTF8Char& AChar, const TDispatch& ADispatch);
  void DestroyPeer();

  std::vector<TControl*> FControls;
  // Windowed children in tab order.
  std::vector<TWinControl*> FTabList;
  bool FTabStop = true;
  mutable QWord FHandle = 0;
  TWinPeer* FPeer = nullptr;
  // While the text changes by an AppendTextBuf: where the suffix begins
  // (npos otherwise).
  std::size_t FAppendedFrom = AnsiString::npos;
  TControlChildSizing* FChildSizing;
  TBorderStyle FBorderStyle = TBorderStyle(bsNone);
  Integer FAlignLock = 0;
  bool FAligning = false;
  bool FRealignPending = false;
  TCanvas* FWindowCanvas;
};

// A windowed control that draws itself: Paint runs OnPaint, on Canvas.
class TCustomControl : public TWinControl {
  VP_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}
  TCanvas* Canvas() const { return WindowCanvas(); }
  TNotifyEvent OnPaint;

 protected:
  void Paint(TCanvas* ACanvas) override;
};

VP_ENUM(TScrollBarKind, sbHorizontal, sbVertical)
VP_ENUM(TScrollBarStyle, ssRegular, ssFlat, ssHotTrack)

class TScrollingWinControl;

// One scroll bar of a scrolling control.  The control's content is laid
// out within its client area; the bar shows when the range exceeds it.
class TControlScrollBar : public TPersistent {
  VP_CLASS(TControlScrollBar, TPersistent)
 public:
  TControlScrollBar(TWinControl* AControl, TScrollBarKind AKind) : FControl(AControl), FKind(AKind) {}
  static void Publish(TPublisher& P);
  void Assign(TPersistent* ASource) override;
  TScrollBarKind Kind() const { return FKind; }
  // The bar's thickness in pixels.
  Integer Size() const;
  // The client size (width for the horizontal bar) with the other bar as
  // it is, with it shown and without it.
  Integer ClientSize() const;
  Integer ClientSizeWithBar() const;
  Integer ClientSizeWithoutBar() const;
  bool IsScrollBarVisible() const;

  Integer Increment = 8;
  Integer Page = 80;
  Integer Position = 0;
  Integer Range = 0;
  bool Smooth = false;
  bool Tracking = false;
  bool Visible = true;

 private:
  TWinControl* FControl;
  TScrollBarKind FKind;
};

class TScrollingWinControl : public TCustomControl {
  VP_CLASS(TScrollingWinControl, TCustomControl)
 public:
  explicit TScrollingWinControl(TComponent* AOwner);
  ~TScrollingWinControl() override;
  static void Publish(TPublisher& P);
  TControlScrollBar* HorzScrollBar() const { return FHorzScrollBar; }
  void SetHorzScrollBar(TControlScrollBar* AValue) { FHorzScrollBar->Assign(AValue); }
  TControlScrollBar* VertScrollBar() const { return FVertScrollBar; }
  void SetVertScrollBar(TControlScrollBar* AValue) { FVertScrollBar->Assign(AValue); }
  bool AutoScroll = false;

 private:
  TControlScrollBar* FHorzScrollBar;
  TControlScrollBar* FVertScrollBar;
};

// --- Dispatching ----------------------------------------------------------------

// Runs while one message of a control is handled.  The window at the top of
// the control's parents (its form) counts the dispatches that run on it: a
// form freed meanwhile (TWinControl::FreeAfterDispatch) is freed when the
// last one ends.
class TDispatch {
 public:
  explicit TDispatch(const TControl* AControl);
  ~TDispatch();
  TDispatch(const TDispatch&) = delete;
  TDispatch& operator=(const TDispatch&) = delete;
  // Whether the control is still there.
  bool Alive() const { return *FControl != nullptr; }

 private:
  std::shared_ptr<TControl*> FControl;
  std::shared_ptr<TControl*> FRoot;
};
// The number of dispatches running on the control's top window.
Integer DispatchDepth(const TWinControl* ATop);
// Frees AControl now, or when the dispatches running on it end.
void FreeAfterDispatch(TWinControl* AControl);
// Whether a free is waiting for the control's dispatches.
bool FreePending(const TWinControl* AControl);

// The number of windowed controls alive (for leak checks).
std::size_t LiveWinControlCount();

// --- The mouse ------------------------------------------------------------------------

// The pointer and the drag settings (the platform's Mouse object).
class TMouse : public TObject {
  VP_CLASS(TMouse, TObject)
 public:
  TMouse() = default;
  // The handle of the window that holds the mouse (0: none).  Writing 0
  // releases it; a handle of a live window takes it; any other value
  // raises EInvalidOperation.
  QWord Capture() const;
  void SetCapture(QWord AHandle);
  // The pointer's place on the screen; writing moves the pointer (the
  // headless backend's virtual one).
  TPoint CursorPos() const;
  void SetCursorPos(const TPoint& APoint);
  // Whether a drag has started (past its threshold).
  bool IsDragging() const;
  Integer WheelScrollLines() const { return 3; }
  bool DragImmediate = true;
  Integer DragThreshold = 5;

 private:
  QWord FCapture = 0;
};

// The process's mouse object.
TMouse* Mouse();

// The pointer's input as the running drag sees it (screen coordinates), from
// the controls' mouse and key messages: true when the drag took it.
namespace DragInput {
// Begins dragging AControl from the screen point (BeginDrag from the
// pointer's place).
void Begin(TControl* AControl, bool AImmediate, Integer AThreshold, const TPoint& AScreen);
// A button went down at the screen point.
void Press(TMouseButton AButton, const TPoint& AScreen);
// Starts a drag waiting for its threshold, or moves a running one.
bool Move(const TPoint& AScreen);
// Drops a running drag (the left button) or forgets one still waiting.
bool Release(TMouseButton AButton, const TPoint& AScreen);
// Escape: cancels a running drag.
bool Cancel();
}  // namespace DragInput
