// The GTK backend's entry when it is a module of its own: the machine opens
// the module only when there is a display, so that a run without one does
// not load GTK and the forty libraries it pulls in.
#include "platform/gtk/gtkwidgetset.h"

extern "C" __attribute__((visibility("default"))) bool VarnelUseGtkWhenDisplay() { return UseGtkWhenDisplay(); }
