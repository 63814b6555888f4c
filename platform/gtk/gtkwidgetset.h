// The GTK 2 backend: a GtkWindow per form with a GtkFixed as its client area
// (our layout places the children), a GtkFixed with a window of its own per
// other container, native GtkButton and GtkEntry widgets; forms, containers
// and the controls on them (labels, images...) paint through the canvas on
// a backing surface.  The user's input comes back as the controls' messages.
// Its dialog provider shows GTK's message, file, font, colour and folder
// dialogs and our own forms for finding, replacing, dates and sums.
#pragma once

#include "platform/ui/widgetset.h"

// When a display can be opened: initialises GTK and puts its backend and
// dialogs in place; true.  Otherwise nothing changes (the headless backend
// and the text dialogs serve) and false.
bool UseGtkWhenDisplay();
// Whether the GTK backend is in place.
bool GtkInUse();

typedef struct _GtkWidget GtkWidget;
class TWinControl;
class TCustomForm;
// The widget that stands for the control (a form's window, a memo's
// scrolled window); nil when it has none.
GtkWidget* GtkWidgetOf(const TWinControl* AControl);
// The control whose widget has the keyboard focus of the form's window;
// nil when none.
TWinControl* GtkFocusedControl(const TCustomForm* AForm);
