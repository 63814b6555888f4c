// The tray icon of the GTK backend: a GtkStatusIcon with the icon's picture
// and hint, and a balloon window for ShowBalloonHint.
#pragma once

#include <gtk/gtk.h>

#include "platform/ui/addctrls.h"

TTrayPeer* MakeGtkTrayPeer(TCustomTrayIcon* AIcon);
// The status icon of a tray icon's peer, and its balloon window while one
// shows (nil when none; for tests).
GtkStatusIcon* GtkStatusIconOf(TCustomTrayIcon* AIcon);
GtkWidget* GtkBalloonOf(TCustomTrayIcon* AIcon);
