// The widgetset class of the extended grid: how a typed character reaches a
// cell editor and where a vertical smooth scroll starts to repaint, as
// replaceable operations of the backend; and the grid's class registration
// with its three check-box images.
#pragma once

#include "platform/graphics/graphics.h"
#include "platform/ui/controls.h"

class TWSCustomXGrid {
 public:
  virtual ~TWSCustomXGrid() = default;
  // The character as if typed into the cell editor (Backspace: an empty
  // text).
  virtual void SendCharToEditor(TWinControl* AEditor, const TUTF8Char& Ch);
  // The first y repainted after a vertical smooth scroll.
  virtual Integer InvalidateStartY(Integer FixedHeight, Integer RowOffset) { return FixedHeight; }
};

// The grid's widgetset class in use; a backend may put its own in place
// (nil: the default again).
TWSCustomXGrid* WSCustomXGrid();
void SetWSCustomXGrid(TWSCustomXGrid* AValue);

// Registers the widgetset class and the check-box images: the first call
// answers true, later ones false.
bool RegisterCustomXGrid();
// The resources registered: an image's text and its type ("XPM"); false
// when none has that name.
bool FindGridResource(const AnsiString& AName, AnsiString& AText, AnsiString& AType);
// A new bitmap of a registered XPM image; nil when there is none.
TBitmap* LoadGridImage(const AnsiString& AName);
