// Dragging between controls inside the application: one drag at a time.
//
// A drag starts with BeginDrag (a script's call, or the left button going
// down on a control whose DragMode is dmAutomatic), at once or once the
// pointer has moved the threshold with the button held.  From its start
// every pointer movement the backends report, on whatever control they
// report it, is the drag's: the control under the pointer (the deepest
// visible one of the visible forms, a disabled one giving way to its
// parent) gets OnDragOver with dsDragEnter, dsDragMove and dsDragLeave and
// says whether it accepts; the button coming up drops: the last target
// gets dsDragLeave, then OnDragDrop when it accepted, and the source gets
// OnEndDrag with the target (nil and 0, 0 when nothing accepted).  Escape
// cancels.  A drag whose source is freed ends without events.
//
// The handlers see the source control as Source, or the drag object that
// the source's OnStartDrag supplied.  Handlers may free controls and end
// or start drags: every step checks that its drag and its controls still
// live.
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/widgetset.h"

namespace {

struct TDragRun {
  std::shared_ptr<TControl*> Source;
  TDragObject* Object = nullptr;  // the source's own, or ours (Owned)
  bool Owned = false;
  bool Started = false;
  TPoint Start{};      // where a waiting drag began (screen)
  Integer Threshold = 5;
  std::shared_ptr<TControl*> Target;
  bool Accepted = false;
  TPoint Last{};       // the last point seen (screen)
  TCursor SavedCursor = crDefault;
  unsigned Serial = 0;
};

std::optional<TDragRun> gDrag;
unsigned gSerial = 0;
// Where the left button went down, while it is held: a drag begun then
// (from OnMouseDown, say) measures its threshold from there.
std::optional<TPoint> gPressed;

TControl* Alive(const std::shared_ptr<TControl*>& ARef) { return ARef ? *ARef : nullptr; }

// Whether the drag numbered ASerial is still the running one.
bool Current(unsigned ASerial) { return gDrag && gDrag->Serial == ASerial; }

TObject* SourceObject() { return gDrag->Owned ? static_cast<TObject*>(Alive(gDrag->Source)) : gDrag->Object; }

// The control a drop at the screen point would reach.
TControl* TargetAt(const TPoint& APoint) {
  TControl* c = FindControlAtPosition(APoint);
  while (c && !c->Enabled()) c = c->Parent();
  return c;
}

void ShowCursor() {
  TControl* source = Alive(gDrag->Source);
  Screen()->SetCursor(gDrag->Accepted && source ? source->DragCursor : crNoDrop);
}

// The drag is over: the cursor comes back, our drag object goes.
void Finish() {
  const TCursor cursor = gDrag->SavedCursor;
  const bool started = gDrag->Started;
  TDragObject* object = gDrag->Owned ? gDrag->Object : nullptr;
  gDrag.reset();
  delete object;
  if (started) Screen()->SetCursor(cursor);
}

// Tells the target under APoint, and the one the pointer left, where the
// drag is.  False when a handler ended the drag.
bool MoveTo(const TPoint& APoint) {
  const unsigned serial = gDrag->Serial;
  gDrag->Last = APoint;
  TControl* target = TargetAt(APoint);
  TControl* old = Alive(gDrag->Target);
  if (old && old != target) {
    gDrag->Target = nullptr;
    gDrag->Accepted = false;
    bool ignored = false;
    const TPoint p = old->ScreenToClient(APoint);
    old->DragOver(SourceObject(), p.X, p.Y, dsDragLeave, ignored);
    if (!Current(serial)) return false;
    target = TargetAt(APoint);
  }
  if (target) {
    const TDragState state = target == Alive(gDrag->Target) ? dsDragMove : dsDragEnter;
    gDrag->Target = target->Ref();
    bool accept = false;
    const TPoint p = target->ScreenToClient(APoint);
    target->DragOver(SourceObject(), p.X, p.Y, state, accept);
    if (!Current(serial)) return false;
    gDrag->Accepted = accept && Alive(gDrag->Target) == target;
  } else {
    gDrag->Target = nullptr;
    gDrag->Accepted = false;
  }
  ShowCursor();
  return true;
}

// The source's OnStartDrag, then the first position.
void StartDrag(const TPoint& APoint) {
  const unsigned serial = gDrag->Serial;
  TControl* source = Alive(gDrag->Source);
  gDrag->Started = true;
  gDrag->SavedCursor = Screen()->Cursor();
  TDragObject* object = nullptr;
  source->DoStartDrag(object);
  if (!Current(serial)) return;
  if (!Alive(gDrag->Source)) return Finish();
  if (object) {
    gDrag->Object = object;
  } else {
    gDrag->Object = new TDragObject(Alive(gDrag->Source));
    gDrag->Owned = true;
  }
  MoveTo(APoint);
}

// Ends the running drag: a drop on the accepting target, or a cancel.
void StopDrag(bool ADrop) {
  if (!gDrag) return;
  const unsigned serial = gDrag->Serial;
  if (!gDrag->Started || !Alive(gDrag->Source)) return Finish();
  TControl* target = Alive(gDrag->Target);
  const TPoint at = gDrag->Last;
  TObject* source = SourceObject();
  if (target) {
    bool ignored = false;
    const TPoint p = target->ScreenToClient(at);
    target->DragOver(source, p.X, p.Y, dsDragLeave, ignored);
    if (!Current(serial)) return;
    target = Alive(gDrag->Target);
  }
  const bool dropped = ADrop && target && gDrag->Accepted;
  TPoint p{};
  if (dropped) {
    p = target->ScreenToClient(at);
    target->DragDrop(source, p.X, p.Y);
    if (!Current(serial)) return;
    target = Alive(gDrag->Target);
  }
  std::shared_ptr<TControl*> sourceRef = gDrag->Source;
  Finish();
  if (TControl* s = Alive(sourceRef)) s->DoEndDrag(dropped ? target : nullptr, p.X, p.Y);
}

}  // namespace

void TControl::BeginDrag(bool AImmediate, Integer AThreshold) {
  DragInput::Begin(this, AImmediate, AThreshold, gPressed ? *gPressed : Mouse()->CursorPos());
}

void TControl::EndDrag(bool ADrop) {
  if (Dragging()) StopDrag(ADrop);
}

bool TControl::Dragging() const { return gDrag && Alive(gDrag->Source) == this; }

bool TMouse::IsDragging() const { return gDrag && gDrag->Started && Alive(gDrag->Source); }

void TControl::DragOver(TObject* ASource, Integer X, Integer Y, TDragState AState, bool& AAccept) {
  AAccept = static_cast<bool>(OnDragOver);
  if (AAccept) OnDragOver(this, ASource, X, Y, AState, AAccept);
}

void TControl::DragDrop(TObject* ASource, Integer X, Integer Y) {
  if (OnDragDrop) OnDragDrop(this, ASource, X, Y);
}

void TControl::DoStartDrag(TDragObject*& ADragObject) {
  if (OnStartDrag) OnStartDrag(this, ADragObject);
}

void TControl::DoEndDrag(TObject* ATarget, Integer X, Integer Y) {
  if (OnEndDrag) OnEndDrag(this, ATarget, X, Y);
}

namespace DragInput {

void Begin(TControl* AControl, bool AImmediate, Integer AThreshold, const TPoint& AScreen) {
  if (gDrag || AControl->DragKind != dkDrag) return;
  gDrag.emplace();
  gDrag->Source = AControl->Ref();
  gDrag->Serial = ++gSerial;
  gDrag->Threshold = AThreshold < 0 ? Mouse()->DragThreshold : AThreshold;
  gDrag->Start = gDrag->Last = AScreen;
  if (AImmediate) StartDrag(AScreen);
}

bool Move(const TPoint& AScreen) {
  if (!gDrag) return false;
  if (!Alive(gDrag->Source)) {
    Finish();
    return false;
  }
  if (!gDrag->Started) {
    const TPoint d{AScreen.X - gDrag->Start.X, AScreen.Y - gDrag->Start.Y};
    if (std::abs(d.X) < gDrag->Threshold && std::abs(d.Y) < gDrag->Threshold) return false;
    StartDrag(AScreen);
    return true;
  }
  MoveTo(AScreen);
  return true;
}

void Press(TMouseButton AButton, const TPoint& AScreen) {
  if (AButton == mbLeft) gPressed = AScreen;
}

bool Release(TMouseButton AButton, const TPoint& AScreen) {
  if (AButton == mbLeft) gPressed.reset();
  if (!gDrag) return false;
  if (!gDrag->Started || !Alive(gDrag->Source)) {
    // The button came up before the threshold: an ordinary click.
    Finish();
    return false;
  }
  if (AButton != mbLeft) return true;
  const unsigned serial = gDrag->Serial;
  if ((AScreen.X != gDrag->Last.X || AScreen.Y != gDrag->Last.Y) && !MoveTo(AScreen)) return true;
  if (Current(serial)) StopDrag(true);
  return true;
}

bool Cancel() {
  if (!gDrag || !gDrag->Started) return false;
  StopDrag(false);
  return true;
}

}  // namespace DragInput
