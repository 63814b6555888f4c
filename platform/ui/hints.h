// Hints: the pointer resting on a control whose hint shows (its ShowHint,
// its own or its parent's, and a Hint text; the first such control from
// the one under the pointer outwards) for the application's HintPause
// brings up the hint window below the pointer with the hint's short part;
// it goes after HintHidePause, when the pointer moves to another control,
// and at a click or a key.  While hints are showing (and for HintPause
// after the last one went) the next control's hint comes after
// HintShortPause.  When the control under the pointer changes, the
// application's Hint becomes the long part of its hint (OnHint runs);
// before a hint shows, the application's OnShowHint may change it.
//
// A hint is "short|long": the short part before the bar, the long part
// after it; a hint without a bar is both.
#pragma once

#include "platform/ui/controls.h"

// The parts of a hint.
AnsiString GetShortHint(const AnsiString& AHint);
AnsiString GetLongHint(const AnsiString& AHint);

// The window a hint shows in: borderless, of the hint colour, above every
// other window, never taking the keyboard.  Left and Top are screen
// coordinates.
class THintWindow : public TCustomControl {
  VP_CLASS(THintWindow, TCustomControl)
 public:
  explicit THintWindow(TComponent* AOwner);
  TPeerKind PeerKind() const override { return pkHint; }
  // The rectangle (from 0, 0) the hint's lines need, no wider than
  // AMaxWidth.
  TRect CalcHintRect(Integer AMaxWidth, const AnsiString& AHint) const;
  // Shows AHint over ARect.
  void ActivateHint(const TRect& ARect, const AnsiString& AHint);

 protected:
  void Paint(TCanvas* ACanvas) override;
};

// The application's hint window (nil before a hint first showed).
THintWindow* HintWindow();

// What the controls report: the pointer moved over AControl; the user
// clicked or typed (the hint goes, and comes back only over another
// control); the pointer left AControl.
void HintMouseMoved(TControl* AControl);
void HintInputCame();
void HintMouseLeft(TControl* AControl);

// The application's hint for the control under the screen point, asked for
// (again): it shows after the pause; HideHint takes the window away.  The
// control whose hint shows or waits; nil when none.
void ActivateHint(const TPoint& ACursorPos);
void HideHint();
TControl* HintControl();
