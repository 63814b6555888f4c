// The one thin interface between the component library and a user-interface
// backend.  The controls keep all their state; a peer mirrors one windowed
// control to a widget (the control calls it when something changed) and
// reports the user's input as the control's messages.  The widget set makes
// the peers and tells what the screen is like.
//
// Two backends: GTK 2 (platform/gtk), used when a display can be opened, and
// the headless one (platform/ui/headless.h): no windows, an offscreen image
// per form, one 1280x1024 monitor at 96 pixels per inch.  The headless one
// serves until another is put in place.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/rtl/types.h"

class TWinControl;
class TCustomForm;

struct TMonitorInfo {
  TRect Bounds;
  TRect WorkArea;
  Integer PixelsPerInch = 96;
};

// What one change of a control's items did.
enum class TItemEdit { Insert, Delete, Put };

class TWinPeer {
 public:
  explicit TWinPeer(TWinControl* AControl);
  virtual ~TWinPeer();
  TWinPeer(const TWinPeer&) = delete;
  TWinPeer& operator=(const TWinPeer&) = delete;
  TWinControl* Control() const { return FControl; }

  // The control's bounds, visibility, enabling or text changed.
  virtual void BoundsChanged() = 0;
  virtual void VisibleChanged() = 0;
  virtual void EnabledChanged() = 0;
  virtual void TextChanged() = 0;
  // The control's text grew at its end from byte AFrom (the text before it
  // as it was): the widget adds that part alone; by default the whole text
  // is shown again.
  virtual void TextAppended(std::size_t AFrom) { TextChanged(); }
  // The control (or what is drawn on it) must be painted again.
  virtual void Invalidate() = 0;
  // The control's Cursor changed.
  virtual void CursorChanged() {}
  // Only that part of the control (client coordinates) must be painted
  // again; a backend may paint more.
  virtual void InvalidateRect(const TRect& ARect) { Invalidate(); }
  // The control takes the keyboard focus of its window.
  virtual void FocusControl() = 0;
  // A form's window: its style (border, stay on top, state), its shape, its
  // place in the stacking order, a modal show beginning or ending.
  virtual void StyleChanged() {}
  virtual void ShapeChanged() {}
  virtual void BringToFront() {}
  virtual void ModalChanged(bool AModal) {}
  // The image the control's window is painted from, painted first when it
  // is out of date, and where the control's client origin lies on it; nil
  // when the backend keeps none (a native widget).  A canvas draws there
  // outside a paint.
  virtual cairo_surface_t* BackingSurface(TPoint& AOrigin) { return nullptr; }
  // Something was drawn on the backing image outside a paint: show it.
  virtual void BackingChanged() {}
  // The control's own state changed (check state, items, item index,
  // position, a form's menu).
  virtual void StateChanged() {}
  // One item of a list or combo box was inserted, deleted or replaced at
  // AIndex (the rest of the state as it was): the widget changes that
  // item alone; by default the whole state is shown again.
  virtual void ItemChanged(TItemEdit AChange, Integer AIndex) { StateChanged(); }
  // An edit's selection in the widget (characters from 0); false when the
  // widget keeps none.
  virtual bool GetSelection(Integer& AStart, Integer& ALength) const { return false; }
  virtual void SelectionChanged() {}
  // The control's published properties that the widget mirrors (an edit's
  // password character, a memo's wrapping...) changed, or were read with
  // the control: the widget shows them.  The one path for all of them.
  virtual void PropertiesChanged() {}
  // Whether the widget still fits the control's properties (a combo box's
  // style, a scroll bar's kind); when not, the control makes a new peer.
  virtual bool Fits() const { return true; }
  // The size the native widget asks for its content (a check box's mark
  // and caption); false when the backend has no native widget.
  virtual bool PreferredSize(Integer& AWidth, Integer& AHeight) const { return false; }
  // The height of a form's menu bar (outside its client area).
  virtual Integer MenuBarHeight() const { return 0; }
  // Where a top-level window's client area lies on the screen, as the
  // window system placed it (a window manager's frame moves it from the
  // window's position); false when the backend does not know.
  virtual bool ClientScreenOrigin(TPoint& AOrigin) const { return false; }

 private:
  TWinControl* FControl;
};

class TWidgetSet {
 public:
  virtual ~TWidgetSet() = default;
  virtual const char* Name() const = 0;
  // A peer for the windowed control (the control owns it).
  virtual TWinPeer* CreatePeer(TWinControl* AControl) = 0;
  virtual std::vector<TMonitorInfo> Monitors() const = 0;
  virtual Integer ScreenPixelsPerInch() const = 0;
  // The names of the installed fonts.
  virtual std::vector<AnsiString> FontNames() const;
  // Whether list boxes and scroll bars are native widgets that report the
  // user's choices themselves (else the controls read their mouse input).
  virtual bool NativeLists() const { return false; }
  // The pointer's position on the screen.
  virtual TPoint CursorPos() const { return {}; }
  // Moves the pointer there.
  virtual void SetCursorPos(const TPoint& APoint) {}
  // The text of the desktop's clipboard; false when it holds none.
  virtual bool ClipboardText(AnsiString& AText) { return false; }
  virtual void SetClipboardText(const AnsiString& AText) {}
  // Whether a mouse button is held by a window (Capture), its handle.
  virtual void SetMouseCapture(QWord AHandle) {}
  // The screen's cursor changed.
  virtual void CursorChanged() {}
  // The windows of the window system the backend holds (for leak checks).
  virtual Integer NativeWindowCount() const { return 0; }
};

// The backend in use: the headless one until another is put in place.
TWidgetSet* WidgetSet();
// Puts AWidgetSet in place (nil: the headless one again); the caller keeps
// it alive.  Controls made before keep their peers.
void SetWidgetSet(TWidgetSet* AWidgetSet);
// The number of peers alive.
Integer LivePeerCount();
