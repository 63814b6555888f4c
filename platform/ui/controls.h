// The platform's control vocabulary: the enumerations and sets of controls,
// their event types, and the control classes those name.  For now the
// classes are the bare bones that event adapters and bindings name; the
// user-interface layer (GTK 2) fills them in.
#pragma once

#include "platform/classes/classes.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/rtti.h"
#include "platform/rtl/types.h"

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

// --- Control classes ---------------------------------------------------------

class TControl : public TComponent {
  VP_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* AOwner) : TComponent(AOwner) {}
};

class TWinControl : public TControl {
  VP_CLASS(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* AOwner) : TControl(AOwner) {}
};

class TCustomControl : public TWinControl {
  VP_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}
};

// How a container sizes and places its children.
class TControlChildSizing : public TPersistent {
  VP_CLASS(TControlChildSizing, TPersistent)
 public:
  explicit TControlChildSizing(TWinControl* AControl) : FControl(AControl) {}
  TWinControl* Control() const { return FControl; }

 private:
  TWinControl* FControl;
};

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
