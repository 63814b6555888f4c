#include "platform/gtk/gtkwidgetset.h"

#include <gtk/gtk.h>

#include "platform/gtk/gtkdialogs.h"
#include "platform/gtk/gtkpeer_internal.h"
#include "platform/gtk/gtktray.h"
#include "platform/ui/forms.h"
#include "platform/ui/hints.h"

using namespace gtk_backend;

namespace {

// The GDK windows of a window and of all its children.
Integer CountWindows(GdkWindow* AWindow) {
  Integer n = 1;
  for (GList* child = gdk_window_peek_children(AWindow); child; child = child->next)
    n += CountWindows(static_cast<GdkWindow*>(child->data));
  return n;
}

class TGtkWidgetSet : public TWidgetSet {
 public:
  const char* Name() const override { return "gtk2"; }
  bool NativeLists() const override { return true; }

  TWinPeer* CreatePeer(TWinControl* AControl) override {
    TGtkPeer* peer = nullptr;
    switch (AControl->PeerKind()) {
      case pkForm: return NewFormPeer(AControl);
      case pkHint: return NewHintPeer(AControl);
      case pkButton: peer = NewButtonPeer(AControl); break;
      case pkEdit: peer = NewEntryPeer(AControl); break;
      case pkMemo: peer = NewMemoPeer(AControl); break;
      case pkCheckBox: peer = NewCheckPeer(AControl, gtk_check_button_new()); break;
      case pkRadioButton: peer = NewRadioPeer(AControl); break;
      case pkToggleBox: peer = NewCheckPeer(AControl, gtk_toggle_button_new()); break;
      case pkComboBox: peer = NewComboPeer(AControl); break;
      case pkListBox: peer = NewListPeer(AControl); break;
      case pkScrollBar: peer = NewScrollBarPeer(AControl); break;
      default: peer = NewPanelPeer(AControl); break;
    }
    peer->Place();
    return peer;
  }

  std::vector<TMonitorInfo> Monitors() const override {
    GdkScreen* screen = gdk_screen_get_default();
    std::vector<TMonitorInfo> monitors;
    const gint count = gdk_screen_get_n_monitors(screen);
    const gint primary = gdk_screen_get_primary_monitor(screen);
    for (gint i = 0; i < count; ++i) {
      GdkRectangle r;
      gdk_screen_get_monitor_geometry(screen, i, &r);
      const TRect bounds{r.x, r.y, r.x + r.width, r.y + r.height};
      TMonitorInfo info{bounds, bounds, ScreenPixelsPerInch()};
      // The primary monitor comes first.
      if (i == primary)
        monitors.insert(monitors.begin(), info);
      else
        monitors.push_back(info);
    }
    return monitors;
  }

  Integer ScreenPixelsPerInch() const override {
    const gdouble resolution = gdk_screen_get_resolution(gdk_screen_get_default());
    return resolution > 0 ? static_cast<Integer>(resolution + 0.5) : 96;
  }

  TPoint CursorPos() const override {
    gint x = 0, y = 0;
    gdk_display_get_pointer(gdk_display_get_default(), nullptr, &x, &y, nullptr);
    return {x, y};
  }

  void SetCursorPos(const TPoint& APoint) override {
    GdkDisplay* display = gdk_display_get_default();
    gdk_display_warp_pointer(display, gdk_display_get_default_screen(display), APoint.X, APoint.Y);
    gdk_display_sync(display);
  }

  // The CLIPBOARD selection: reading waits for its owner (the loop runs
  // meanwhile); writing makes this program its owner.
  bool ClipboardText(AnsiString& AText) override {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (!text) return false;
    AText = text;
    g_free(text);
    return true;
  }
  void SetClipboardText(const AnsiString& AText) override {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, AText.data(), static_cast<gint>(AText.size()));
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  }

  void SetMouseCapture(QWord AHandle) override {
    TWinControl* control = AHandle ? TWinControl::FindByHandle(AHandle) : nullptr;
    auto* peer = control ? dynamic_cast<TGtkPeer*>(control->Peer()) : nullptr;
    if (peer) gtk_grab_add(peer->Widget());
    else if (GtkWidget* grabbed = gtk_grab_get_current()) gtk_grab_remove(grabbed);
  }

  void CursorChanged() override {
    const TCursor cursor = Screen()->Cursor();
    GdkCursor* gdkCursor = cursor == crDefault ? nullptr : gdk_cursor_new(CursorTypeOf(cursor));
    for (Integer i = 0; i < Screen()->CustomFormCount(); ++i)
      if (auto* peer = dynamic_cast<TGtkPeer*>(Screen()->CustomForms(i)->Peer()); peer && peer->Widget()->window)
        gdk_window_set_cursor(peer->Widget()->window, gdkCursor);
    if (gdkCursor) gdk_cursor_unref(gdkCursor);
  }

  Integer NativeWindowCount() const override {
    Integer n = 0;
    GList* toplevels = gdk_screen_get_toplevel_windows(gdk_screen_get_default());
    for (GList* w = toplevels; w; w = w->next) n += CountWindows(static_cast<GdkWindow*>(w->data));
    g_list_free(toplevels);
    return n;
  }
};

bool gInUse = false;

}  // namespace

// The system colours from the theme's styles of the widgets that show
// them: a list's selected row (highlight), a button's face, edges and text,
// an entry's base and text, a window's face, a menu's, a tooltip's.
static void TakeThemeColors() {
  GdkWindow* root = gdk_get_default_root_window();
  const auto take = [&](const char* APath, GType AType, auto AUse) {
    GtkStyle* style = gtk_rc_get_style_by_paths(gtk_settings_get_default(), APath, g_type_name(AType), AType);
    if (!style) style = gtk_widget_get_default_style();
    if (!style) return;
    // Attached to a window its light and dark shades are made.
    style = gtk_style_attach(gtk_style_copy(style), root);
    AUse(style);
    gtk_style_detach(style);
    g_object_unref(style);
  };
  const auto set = [](LongInt ASystem, const GdkColor& AColor) {
    SetThemeColor(ASystem & 0xFF, static_cast<LongInt>((AColor.red >> 8) | (AColor.green & 0xFF00) | ((AColor.blue >> 8) << 16)));
  };
  take("GtkTreeView", GTK_TYPE_TREE_VIEW, [&](GtkStyle* AStyle) {
    set(clHighlight, AStyle->base[GTK_STATE_SELECTED]);
    set(clHighlightText, AStyle->text[GTK_STATE_SELECTED]);
  });
  take("GtkButton", GTK_TYPE_BUTTON, [&](GtkStyle* AStyle) {
    set(clBtnFace, AStyle->bg[GTK_STATE_NORMAL]);
    set(clBtnText, AStyle->fg[GTK_STATE_NORMAL]);
    set(clBtnHighlight, AStyle->light[GTK_STATE_NORMAL]);
    set(clBtnShadow, AStyle->dark[GTK_STATE_NORMAL]);
    set(clGrayText, AStyle->fg[GTK_STATE_INSENSITIVE]);
  });
  take("GtkEntry", GTK_TYPE_ENTRY, [&](GtkStyle* AStyle) {
    set(clWindow, AStyle->base[GTK_STATE_NORMAL]);
    set(clWindowText, AStyle->text[GTK_STATE_NORMAL]);
  });
  take("GtkWindow", GTK_TYPE_WINDOW, [&](GtkStyle* AStyle) { set(clForm, AStyle->bg[GTK_STATE_NORMAL]); });
  take("GtkMenu", GTK_TYPE_MENU, [&](GtkStyle* AStyle) {
    set(4, AStyle->bg[GTK_STATE_NORMAL]);  // menu
    set(7, AStyle->fg[GTK_STATE_NORMAL]);  // menu text
  });
  take("gtk-tooltip", GTK_TYPE_WINDOW, [&](GtkStyle* AStyle) {
    set(clInfoBk, AStyle->bg[GTK_STATE_NORMAL]);
    set(clInfoText, AStyle->fg[GTK_STATE_NORMAL]);
  });
}

// Every event passes here before the toolkit's own handling, which gives an
// insensitive widget no pointer event: the pointer over a disabled
// control still shows (and leaving it ends) the control's hint, as the
// toolkit's tooltips do.
static void OnAnyEvent(GdkEvent* AEvent, gpointer) {
  const GdkEventType type = AEvent->type;
  if (type == GDK_MOTION_NOTIFY || type == GDK_ENTER_NOTIFY || type == GDK_LEAVE_NOTIFY) {
    GtkWidget* widget = gtk_get_event_widget(AEvent);
    TGtkPeer* peer = widget && !gtk_widget_is_sensitive(widget) ? PeerOf(widget) : nullptr;
    if (peer && !peer->Control()->IsEnabled()) {
      const bool inferior = type != GDK_MOTION_NOTIFY && AEvent->crossing.detail == GDK_NOTIFY_INFERIOR;
      if (!inferior)
        Guard([&] {
          if (type == GDK_LEAVE_NOTIFY)
            HintMouseLeft(peer->Control());
          else
            HintMouseMoved(peer->Control());
        });
    }
  }
  gtk_main_do_event(AEvent);
}

bool UseGtkWhenDisplay() {
  if (gInUse) return true;
  const char* display = g_getenv("DISPLAY");
  if (!display || !*display) return false;
  if (!gtk_init_check(nullptr, nullptr)) return false;
  static TGtkWidgetSet* const widgetSet = new TGtkWidgetSet();
  // An entry selects its text when its control is entered and AutoSelect
  // says so, not whenever the toolkit moves its focus there (a window
  // shown gives its first entry the focus for a moment, whose text then
  // stayed selected).
  g_object_set(gtk_settings_get_default(), "gtk-entry-select-on-focus", FALSE, nullptr);
  SetWidgetSet(widgetSet);
  gdk_event_handler_set(&OnAnyEvent, nullptr, nullptr);
  TakeThemeColors();
  SetMenuPeerFactory(&MakeMenuPeer);
  SetTrayPeerFactory(&MakeGtkTrayPeer);
  SetDialogProvider(GtkDialogs());
  gInUse = true;
  return true;
}

bool GtkInUse() { return gInUse; }

GtkWindow* ActiveGtkWindow() {
  TCustomForm* form = Screen()->ActiveCustomForm() ? Screen()->ActiveCustomForm() : ApplicationMainForm();
  // An embedded form lies in another form's window.
  if (form && form->Parent()) form = GetParentForm(form);
  auto* peer = form && form->Visible() ? dynamic_cast<TGtkPeer*>(form->Peer()) : nullptr;
  return peer && GTK_IS_WINDOW(peer->Widget()) ? GTK_WINDOW(peer->Widget()) : nullptr;
}

GtkWidget* GtkWidgetOf(const TWinControl* AControl) {
  auto* peer = AControl ? dynamic_cast<TGtkPeer*>(AControl->Peer()) : nullptr;
  return peer ? peer->Widget() : nullptr;
}

TWinControl* GtkFocusedControl(const TCustomForm* AForm) {
  GtkWidget* window = GtkWidgetOf(AForm);
  GtkWidget* focus = window && GTK_IS_WINDOW(window) ? gtk_window_get_focus(GTK_WINDOW(window)) : nullptr;
  TGtkPeer* peer = focus ? PeerOf(focus) : nullptr;
  return peer ? peer->Control() : nullptr;
}