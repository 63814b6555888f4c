// The headless backend: no windows.  Each form's window is an offscreen
// Cairo image of its client area, painted from the loop after a change (as a
// window system asks for paints) and on demand for pixel probes; there is
// one 1280x1024 monitor at 96 pixels per inch.  Text is set in the fonts
// the machine has; the test programs (VARNEL_PINNED_FONTS=1 in their
// environment, tests/support/paths.cpp) pin fontconfig to the DejaVu fonts, so their images do not
// depend on the machine.
//
// Input comes as messages: the functions below click, type and press keys
// the way a user's input arrives (through the controls' message methods).
#pragma once

#include "platform/ui/forms.h"
#include "platform/ui/widgetset.h"

class THeadlessWidgetSet : public TWidgetSet {
 public:
  THeadlessWidgetSet();
  const char* Name() const override { return "headless"; }
  TWinPeer* CreatePeer(TWinControl* AControl) override;
  std::vector<TMonitorInfo> Monitors() const override;
  Integer ScreenPixelsPerInch() const override { return 96; }
  TPoint CursorPos() const override { return FCursorPos; }
  void SetCursorPos(const TPoint& APoint) override { FCursorPos = APoint; }
  bool ClipboardText(AnsiString& AText) override;
  void SetClipboardText(const AnsiString& AText) override;

 private:
  TPoint FCursorPos{};
  AnsiString FClipboard;
  bool FClipboardSet = false;
};

// The process's headless backend.
THeadlessWidgetSet* HeadlessWidgetSet();
// Whether the environment asks for the pinned fonts (VARNEL_PINNED_FONTS
// set and not "0"; the tests' environment).
bool FontsPinned();
// When FontsPinned: makes fontconfig know the DejaVu fonts alone, once,
// before any text is measured: when the drawing libraries open (at once if
// they are open).  Otherwise nothing.
void PinHeadlessFonts();

namespace Headless {
// A click of the left button at client point X, Y of the control (its
// middle when X is negative): down, then up.
void Click(TControl* AControl, Integer X = -1, Integer Y = -1);
// A key pressed and released on the form's focused control (the form
// itself when none has the focus).
void PressKey(TCustomForm* AForm, Word AKey, TShiftState AShift = {});
// Each character of the text typed on the form's focused control.
void TypeText(TCustomForm* AForm, const AnsiString& AText);
// A character typed with Alt (the key of a Latin letter or digit first,
// then the accelerators of the form's controls).
void PressAlt(TCustomForm* AForm, const TUTF8Char& AChar);
// The colour at client point X, Y of the form's window ($00BBGGRR); the
// window is painted first when something changed.  clNone outside it.
TColor Pixel(TCustomForm* AForm, Integer X, Integer Y);
// Whether the form's window is shown, and how often it was painted.
bool Shown(const TCustomForm* AForm);
Integer PaintCount(const TCustomForm* AForm);
// Runs the paints the loop has waiting now.
void PaintPending();
}  // namespace Headless
