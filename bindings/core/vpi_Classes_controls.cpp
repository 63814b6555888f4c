// TControl, TWinControl, TCustomControl and TControlChildSizing; the mouse
// and the clipboard.
#include "bindings/core/vpi_Classes.h"
#include "bindings/core/vpi_Classes_rows.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/forms.h"

namespace {

// --- TControl ----------------------------------------------------------------------------

Variant GetBoundsRect(TControl& Self, TVpCompiler& ACompiler) { return RectResult(ACompiler, Self.BoundsRect()); }
Variant GetClientRect(TControl& Self, TVpCompiler& ACompiler) { return RectResult(ACompiler, Self.ClientRect()); }

Variant Control_ClientToScreen(TControl& Self, TArgs& A) {
  return PointResult(*A.Compiler(), Self.ClientToScreen(A.Record<TPoint>(0)));
}
Variant Control_ScreenToClient(TControl& Self, TArgs& A) {
  return PointResult(*A.Compiler(), Self.ScreenToClient(A.Record<TPoint>(0)));
}

const TMemberRow kControlMembers[] = {
    PropertyRow<&MemberGetter<&TControl::Parent>, &MemberSetter<&TControl::SetParent>>("Parent", "TWinControl"),
    PropertyRow<&MemberGetter<&TControl::ClientWidth>, &MemberSetter<&TControl::SetClientWidth>>("ClientWidth",
                                                                                                 "Integer"),
    PropertyRow<&MemberGetter<&TControl::ClientHeight>, &MemberSetter<&TControl::SetClientHeight>>("ClientHeight",
                                                                                                   "Integer"),
    PropertyRow<&GetBoundsRect, &MemberSetter<&TControl::SetBoundsRect>>("BoundsRect", "TRect"),
    PropertyRow<&GetClientRect>("ClientRect", "TRect"),
    MethodRow<&MemberStub<&TControl::Hide>>("procedure Hide", 0),
    MethodRow<&MemberStub<&TControl::Show>>("procedure Show", 0),
    MethodRow<&MemberStub<&TControl::Repaint>>("procedure Repaint", 0),
    MethodRow<&MemberStub<&TControl::Refresh>>("procedure Refresh", 0),
    MethodRow<&MemberStub<&TControl::Invalidate>>("procedure Invalidate", 0),
    MethodRow<&MemberStub<&TControl::BeginDrag>>("procedure BeginDrag(Immediate: Boolean; Threshold: Integer)", 2),
    // The last two are the width and height, as the platform's SetBounds takes them.
    MethodRow<&MemberStub<&TControl::SetBounds>>("procedure SetBounds(ALeft, ATop, ARight, ABottom: Integer)", 4),
    MethodRow<&Control_ClientToScreen>("function ClientToScreen(const Point: TPoint): TPoint", 1),
    MethodRow<&Control_ScreenToClient>("function ScreenToClient(const Point: TPoint): TPoint", 1),
};

// --- TWinControl --------------------------------------------------------------------------

// A control of the class named AClass, named AName, with the given bounds,
// on this container; a form owns it when the container is one, else the
// container's owner.  A name that names no type (the lookup reports it) or
// a type that is no control class raises, naming it.
Variant WinControl_AddControl(TWinControl& Self, TArgs& A) {
  TComponent* owner = Self.Is<TCustomForm>() ? &Self : Self.Owner();
  const AnsiString className = A.Str(0);
  TClass hostClass = HostClassNamed(A.Compiler(), className);
  if (!hostClass || !hostClass->InheritsFrom(TControl::StaticClass()))
    RaiseNew<EInvalidOperation>("Класс " + className + " не является элементом управления");
  const TRect bounds = A.Record<TRect>(2);
  auto* control = static_cast<TControl*>(CreateComponent(hostClass, owner));
  // A refused name leaves the control made with its owner, as the platform does.
  control->SetName(A.Str(1));
  control->SetBoundsRect(bounds);
  control->SetParent(&Self);
  return ResultOf(control);
}

Variant GetHandle(TWinControl& Self) { return ResultOf<QWord>(Self.Handle()); }

const TMemberRow kWinControlMembers[] = {
    MethodRow<&MemberStub<&TWinControl::SetFocus>>("procedure SetFocus", 0),
    MethodRow<&MemberStub<&TWinControl::Focused>>("function Focused: Boolean", 0),
    MethodRow<&MemberStub<&TWinControl::FindChildControl>>(
        "function FindChildControl(const ControlName: string): TControl", 1),
    MethodRow<&WinControl_AddControl>("function AddControl(AClass, AName: string; Bounds: TRect): TControl", 3),
    PropertyRow<&MemberGetter<&TWinControl::ControlCount>>("ControlCount", "Integer"),
    PropertyRow<&GetHandle>("Handle", "Integer"),
    IndexedRow<&MemberStub<&TWinControl::Controls>>("Controls", "TControl", "Integer"),
};

// --- TControlChildSizing --------------------------------------------------------------------

Variant ChildSizing_IsEqual(TControlChildSizing& Self, TArgs& A) {
  return Self.IsEqual(A.Obj<TControlChildSizing>(0, true));
}

const TMemberRow kChildSizingMembers[] = {
    MethodRow<&ChildSizing_IsEqual>("function IsEqual(Sizing: TControlChildSizing): boolean", 1),
    MethodRow<&MemberStub<&TControlChildSizing::SetGridSpacing>>("procedure SetGridSpacing(Spacing: integer)", 1),
    PropertyRow<&MemberGetter<&TControlChildSizing::Control>>("Control", "TWinControl"),
};

// --- TCustomControl ---------------------------------------------------------------------------

const TMemberRow kCustomControlMembers[] = {
    PropertyRow<&MemberGetter<&TCustomControl::Canvas>>("Canvas", "TCanvas"),
};

// --- TMouse ------------------------------------------------------------------------------------

// The one record the cursor position is read into (a live record buffer of
// the process, as the unit's variable it stands for).
TVpRecordBuffer* CursorPosBuffer() {
  static TVpRecordBuffer* const buffer = new TVpRecordBuffer(sizeof(TPoint));
  return buffer;
}

Variant GetCursorPos(TMouse& Self) {
  const TPoint p = Self.CursorPos();
  std::memcpy(CursorPosBuffer()->Data.data(), &p, sizeof(p));
  return CursorPosBuffer()->Address();
}
void SetCursorPos(TMouse& Self, const Variant& AValue) {
  TPoint p{};
  vp_detail::FromScriptValue(p, AValue);
  Self.SetCursorPos(p);
}
Variant GetCapture(TMouse& Self) { return ResultOf<QWord>(Self.Capture()); }
void SetCapture(TMouse& Self, const Variant& AValue) { Self.SetCapture(static_cast<QWord>(AValue.AsInt64())); }
Variant GetDragImmediate(TMouse& Self) { return Self.DragImmediate; }
void SetDragImmediate(TMouse& Self, const Variant& AValue) { Self.DragImmediate = AValue.AsBoolean(); }
Variant GetDragThreshold(TMouse& Self) { return Self.DragThreshold; }
void SetDragThreshold(TMouse& Self, const Variant& AValue) { vp_detail::FromScriptValue(Self.DragThreshold, AValue); }

const TMemberRow kMouseMembers[] = {
    PropertyRow<&GetCapture, &SetCapture>("Capture", "HWND"),
    PropertyRow<&GetCursorPos, &SetCursorPos>("CursorPos", "TPoint"),
    PropertyRow<&MemberGetter<&TMouse::IsDragging>>("IsDragging", "Boolean"),
    PropertyRow<&MemberGetter<&TMouse::WheelScrollLines>>("WheelScrollLines", "Integer"),
    PropertyRow<&GetDragImmediate, &SetDragImmediate>("DragImmediate", "Boolean"),
    PropertyRow<&GetDragThreshold, &SetDragThreshold>("DragThreshold", "Integer"),
};

// --- TClipboard ---------------------------------------------------------------------------------

void SetAsText(TClipboard& Self, const Variant& AValue) { Self.SetAsText(AValue.AsString()); }

const TMemberRow kClipboardMembers[] = {
    PropertyRow<&MemberGetter<&TClipboard::AsText>, &SetAsText>("AsText", "String"),
    PropertyRow<&MemberGetter<&TClipboard::AsText>, &SetAsText>("КакТекст", "строка"),
};

Variant GetClipboard(TArgs&) { return ResultOf(Clipboard()); }

const TMemberRow kClipboardRoutines[] = {
    MethodRow<&GetClipboard>("function Clipboard: TClipboard", 0),
    MethodRow<&GetClipboard>("function БуферОбмена: TClipboard", 0),
};

}  // namespace

namespace vp_classes {
std::span<const TMemberRow> ControlMembers() { return kControlMembers; }
std::span<const TMemberRow> WinControlMembers() { return kWinControlMembers; }
std::span<const TMemberRow> ControlChildSizingMembers() { return kChildSizingMembers; }
std::span<const TMemberRow> CustomControlMembers() { return kCustomControlMembers; }
std::span<const TMemberRow> ClipboardMembers() { return kClipboardMembers; }
std::span<const TMemberRow> MouseMembers() { return kMouseMembers; }
std::span<const TMemberRow> ClipboardRoutines() { return kClipboardRoutines; }
}  // namespace vp_classes
