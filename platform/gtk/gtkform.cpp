#include <gtk/gtk.h>

#include <algorithm>
#include <memory>

#include "platform/gtk/gtkkeys.h"
#include "platform/gtk/gtkpeer_internal.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"

namespace gtk_backend {

namespace {

class TGtkFormPeer : public TGtkPeer {
 public:
  explicit TGtkFormPeer(TWinControl* AControl) : TGtkPeer(AControl, gtk_window_new(GTK_WINDOW_TOPLEVEL), gtk_fixed_new()) {
    GtkWidget* window = Widget();
    // The menu bar (when the form has a menu) above the client area.
    FBox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), FBox);
    gtk_box_pack_end(GTK_BOX(FBox), Fixed(), TRUE, TRUE, 0);
    gtk_widget_show(FBox);
    gtk_widget_show(Fixed());
    Connect(window, "delete-event", G_CALLBACK(&TGtkFormPeer::OnDelete));
    Connect(window, "key-press-event", G_CALLBACK(&TGtkFormPeer::OnKeyPress));
    Connect(window, "key-press-event", G_CALLBACK(&TGtkFormPeer::OnAltKeyLeft), true);
    Connect(window, "key-release-event", G_CALLBACK(&TGtkFormPeer::OnKeyRelease));
    Connect(window, "configure-event", G_CALLBACK(&TGtkFormPeer::OnConfigure), true);
    Connect(window, "realize", G_CALLBACK(&TGtkFormPeer::OnRealize), true);
    Connect(window, "focus-in-event", G_CALLBACK(&TGtkFormPeer::OnActivate));
    Connect(window, "focus-out-event", G_CALLBACK(&TGtkFormPeer::OnDeactivate));
    Connect(window, "set-focus", G_CALLBACK(&TGtkFormPeer::OnSetFocus), true);
    Connect(window, "size-allocate", G_CALLBACK(&TGtkFormPeer::OnAllocate), true);
    // The application's icon (the project's AppIcon) marks its windows.
    if (GdkPixbuf* icon = Application ? PixbufOf(Application->Icon()) : nullptr) {
      gtk_window_set_icon(GTK_WINDOW(window), icon);
      g_object_unref(icon);
    }
    // The input method shows what it composes in a window of its own.
    gtk_im_context_set_use_preedit(FInput, FALSE);
    g_signal_connect(FInput, "commit", G_CALLBACK(&TGtkFormPeer::OnCommit), this);
    TextChanged();
    StyleChanged();
    BoundsChanged();
    StateChanged();
  }
  ~TGtkFormPeer() override {
    ShowMenuBar(nullptr);
    g_signal_handlers_disconnect_matched(FInput, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    gtk_im_context_set_client_window(FInput, nullptr);
    g_object_unref(FInput);
  }
  TCustomForm* Form() const { return static_cast<TCustomForm*>(Control()); }

  // The form's menu changed: its bar goes above the client area, which
  // keeps the window's height and loses the bar's.
  void StateChanged() override {
    TMainMenu* menu = Form()->Menu();
    ShowMenuBar(menu ? MenuShell(menu) : nullptr);
    SizeClientArea();
    Form()->AlignControls();
  }
  // The client area (the fixed area under the menu bar) once shown: the
  // window manager's frame puts it away from the window's position.
  bool ClientScreenOrigin(TPoint& AOrigin) const override {
    GdkWindow* window = Fixed()->window;
    if (!window || !gtk_widget_get_mapped(Fixed())) return false;
    gint x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    AOrigin = {x, y};
    return true;
  }
  Integer MenuBarHeight() const override {
    if (!FMenuBar) return 0;
    GtkRequisition r{};
    gtk_widget_size_request(FMenuBar, &r);
    return r.height;
  }
  // The bar is held while shown: the menu may go first.
  void ShowMenuBar(GtkWidget* ABar) {
    if (ABar == FMenuBar) return;
    if (FMenuBar) {
      if (gtk_widget_get_parent(FMenuBar) == FBox) gtk_container_remove(GTK_CONTAINER(FBox), FMenuBar);
      g_object_unref(FMenuBar);
    }
    FMenuBar = ABar;
    if (!ABar) return;
    g_object_ref(ABar);
    if (GtkWidget* parent = gtk_widget_get_parent(ABar)) gtk_container_remove(GTK_CONTAINER(parent), ABar);
    gtk_box_pack_start(GTK_BOX(FBox), ABar, FALSE, FALSE, 0);
    gtk_widget_show(ABar);
  }

  void BoundsChanged() override {
    FMoving = true;
    gtk_window_move(GTK_WINDOW(Widget()), Control()->Left(), Control()->Top());
    gtk_window_resize(GTK_WINDOW(Widget()), std::max(1, Control()->Width()), std::max(1, Control()->Height()));
    SizeClientArea();
    FMoving = false;
    Invalidate();
  }
  // A window the user cannot resize takes the size its content asks for:
  // the client area asks for the form's client size.  One the user
  // resizes asks for nothing of its own (the children do not hold it open).
  void SizeClientArea() {
    if (Resizable())
      gtk_widget_set_size_request(Fixed(), 1, 1);
    else
      gtk_widget_set_size_request(Fixed(), std::max(1, Control()->ClientWidth()), std::max(1, Control()->ClientHeight()));
  }
  bool Resizable() const {
    const TFormBorderStyle style = Form()->FormBorderStyle();
    return style == bsSizeable || style == bsSizeToolWin;
  }
  void TextChanged() override { gtk_window_set_title(GTK_WINDOW(Widget()), Control()->Caption().c_str()); }
  void VisibleChanged() override {
    if (Control()->Visible()) {
      // The toolkit gives a window shown without a focused widget its first
      // one in its own order; the form chooses (its active control, else
      // the first in tab order) once shown.
      FShowing = true;
      if (DialogLike()) gtk_window_set_transient_for(GTK_WINDOW(Widget()), OwnerWindow());
      gtk_widget_show(Widget());
      gtk_window_present(GTK_WINDOW(Widget()));
      FShowing = false;
    } else {
      gtk_widget_hide(Widget());
    }
  }
  void FocusControl() override { gtk_window_present(GTK_WINDOW(Widget())); }
  void BringToFront() override { gtk_window_present(GTK_WINDOW(Widget())); }
  void StyleChanged() override {
    GtkWindow* window = GTK_WINDOW(Widget());
    TCustomForm* form = Form();
    const TFormBorderStyle border = form->FormBorderStyle();
    gtk_window_set_decorated(window, border != bsNone);
    gtk_window_set_resizable(window, Resizable());
    SizeClientArea();
    // The kind of window the window manager is told of (before the window
    // shows), and the buttons of its frame (when it exists).
    if (!gtk_widget_get_mapped(Widget()))
      gtk_window_set_type_hint(window, border == bsDialog                                 ? GDK_WINDOW_TYPE_HINT_DIALOG
                                       : border == bsToolWindow || border == bsSizeToolWin ? GDK_WINDOW_TYPE_HINT_UTILITY
                                                                                           : GDK_WINDOW_TYPE_HINT_NORMAL);
    FrameFunctions();
    const TFormStyle style = form->FormStyle();
    gtk_window_set_keep_above(window, style == fsStayOnTop || style == fsSystemStayOnTop || style == fsSplash);
    switch (form->WindowState()) {
      case wsMinimized: gtk_window_iconify(window); break;
      case wsMaximized: gtk_window_maximize(window); break;
      case wsFullScreen: gtk_window_fullscreen(window); break;
      default:
        gtk_window_deiconify(window);
        gtk_window_unmaximize(window);
        gtk_window_unfullscreen(window);
        break;
    }
  }
  // The shape is set on the window once it exists.
  void ShapeChanged() override {
    GdkWindow* window = Widget()->window;
    if (!window) return;
    const std::vector<TRect>& shape = Form()->WindowShape();
    if (shape.empty()) return gdk_window_shape_combine_region(window, nullptr, 0, 0);
    GdkRegion* region = gdk_region_new();
    for (const TRect& r : shape) {
      GdkRectangle rect{r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
      gdk_region_union_with_rect(region, &rect);
    }
    gdk_window_shape_combine_region(window, region, 0, 0);
    gdk_region_destroy(region);
  }
  void ModalChanged(bool AModal) override {
    GtkWindow* window = GTK_WINDOW(Widget());
    gtk_window_set_modal(window, AModal);
    if (AModal || !DialogLike()) gtk_window_set_transient_for(window, AModal ? OwnerWindow() : nullptr);
  }

 private:
  static gboolean OnDelete(GtkWidget*, GdkEvent*, TGtkFormPeer* APeer) {
    Guard([&] { APeer->Form()->Close(); });
    return TRUE;
  }
  // The peer of the window's focused widget; nil when none.
  static TGtkPeer* FocusPeer(GtkWidget* AWindow) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(AWindow));
    return focus ? PeerOf(focus) : nullptr;
  }
  // Whether the form and its peer outlived the handlers that just ran.
  static bool Outlived(const std::shared_ptr<TControl*>& AForm, const TGtkFormPeer* APeer) {
    return *AForm && static_cast<TWinControl*>(*AForm)->Peer() == APeer;
  }
  static gboolean OnKeyPress(GtkWidget* AWindow, GdkEventKey* AEvent, TGtkFormPeer* APeer) {
    bool handled = false;
    Guard([&] {
      TGtkPeer* focusPeer = FocusPeer(AWindow);
      TWinControl* target = focusPeer ? focusPeer->Control() : APeer->Form();
      std::shared_ptr<TControl*> ref = target->Ref(), form = APeer->Form()->Ref();
      const TTranslatedKey key = TranslateKey(StrokeOf(AEvent));
      const TShiftState shift = ShiftOf(AEvent->state);
      // A drawn control that takes the keyboard does its keys' work itself
      // (a native widget does it for the others).
      const bool drawn = focusPeer && focusPeer->Fixed() && target->TakesKeyboard();
      if (key.Key && target->WMKeyDown(key.Key, shift, drawn)) {
        handled = true;
        return;
      }
      if (!*ref || !Outlived(form, APeer)) return;
      // With Alt: a label's accelerator (the widgets' own mnemonics are
      // the toolkit's).
      if (shift.Contains(ssAlt)) {
        if (!key.Char.empty()) handled = target->WMAccelerator(key.Char);
        return;
      }
      // (The control may have a new peer.)
      focusPeer = FocusPeer(AWindow);
      if (shift.Contains(ssCtrl)) {
        handled = LatinBinding(AWindow, AEvent, key.Key);
        return;
      }
      if (focusPeer && focusPeer->TypesItself()) return;
      handled = APeer->Compose(AEvent, key.Char, target);
    });
    return handled;
  }
  // Ctrl with the key of a letter that types another letter (a Greek or
  // Cyrillic layout): the focused widget's own binding of the Latin letter
  // (an entry's or a memo's Ctrl+A, Ctrl+C, Ctrl+V), which GTK looks for
  // only among the keys that type that letter, and where no layout of the
  // keyboard is Latin finds none.  The bindings of the widget's classes,
  // its own first; whether one ran.
  static bool LatinBinding(GtkWidget* AWindow, const GdkEventKey* AEvent, Word AKey) {
    if (AKey < VK_A || AKey > VK_Z) return false;
    const guint latin = KeyvalOf(AKey);
    if (gdk_keyval_to_lower(AEvent->keyval) == latin) return false;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(AWindow));
    if (!focus) return false;
    const auto modifiers = static_cast<GdkModifierType>(AEvent->state & gtk_accelerator_get_default_mod_mask());
    for (GType type = G_OBJECT_TYPE(focus); type && type != GTK_TYPE_OBJECT; type = g_type_parent(type))
      if (GtkBindingSet* bindings = gtk_binding_set_find(g_type_name(type)))
        if (gtk_binding_set_activate(bindings, latin, modifiers, GTK_OBJECT(focus))) return true;
    return false;
  }
  // The characters of a key that no widget's own input method takes: the
  // form's composes them (a dead key and the letter after it are one
  // character), and each goes to the control.  Whether the key is done
  // with: all but a key whose own character went through unchanged, which
  // its native widget may still want (a button's space, a list's search).
  bool Compose(GdkEventKey* AEvent, const TUTF8Char& AOwn, TWinControl* ATarget) {
    AnsiString committed;
    FCommitted = &committed;
    const bool filtered = gtk_im_context_filter_keypress(FInput, AEvent);
    FCommitted = nullptr;
    if (!filtered) committed = AOwn;
    if (committed.empty()) return filtered;
    return TypeText(committed, committed == AOwn, ATarget);
  }
  // Each character of the text to the control, its handlers first; one
  // they change goes into the widget instead.
  static bool TypeText(const AnsiString& AText, bool AOwn, TWinControl* ATarget) {
    std::shared_ptr<TControl*> ref = ATarget->Ref();
    bool done = !AOwn;
    for (const gchar* c = AText.c_str(); *c; c = g_utf8_next_char(c)) {
      const TUTF8Char ch(c, static_cast<std::size_t>(g_utf8_next_char(c) - c));
      TUTF8Char typed = ch;
      if (ATarget->WMChar(typed, false)) {
        done = true;
        continue;
      }
      if (!*ref) return true;
      if (typed == ch && AOwn) continue;
      if (auto* peer = dynamic_cast<TGtkPeer*>(ATarget->Peer())) peer->InsertTyped(typed);
      done = true;
    }
    return done;
  }
  // What the input method commits outside a key's filtering (a word picked
  // from an input method's window) goes to the focused control.
  static void OnCommit(GtkIMContext*, const gchar* AText, TGtkFormPeer* APeer) {
    if (APeer->FCommitted) {
      *APeer->FCommitted += AText;
      return;
    }
    Guard([&] {
      TGtkPeer* focusPeer = FocusPeer(APeer->Widget());
      TypeText(AText, false, focusPeer ? focusPeer->Control() : APeer->Form());
    });
  }
  // A key with Alt that nothing took in the layout in use (no accelerator
  // of a control, no mnemonic of GTK's): the accelerator that its key gives
  // in another layout, as GTK's mnemonics answer there too (Alt with the
  // key of Д shows the page "&Два" whichever layout is on).
  static gboolean OnAltKeyLeft(GtkWidget* AWindow, GdkEventKey* AEvent, TGtkFormPeer* APeer) {
    if (!(AEvent->state & GDK_MOD1_MASK) || (AEvent->state & GDK_CONTROL_MASK)) return FALSE;
    bool handled = false;
    Guard([&] {
      TGtkPeer* focusPeer = FocusPeer(AWindow);
      TWinControl* target = focusPeer ? focusPeer->Control() : APeer->Form();
      std::shared_ptr<TControl*> ref = target->Ref();
      for (const TUTF8Char& typed : CharsInOtherGroups(StrokeOf(AEvent)))
        if (!*ref || (handled = target->WMAccelerator(typed))) return;
    });
    return handled;
  }
  static gboolean OnKeyRelease(GtkWidget* AWindow, GdkEventKey* AEvent, TGtkFormPeer* APeer) {
    bool handled = false;
    Guard([&] {
      TGtkPeer* focusPeer = FocusPeer(AWindow);
      TWinControl* target = focusPeer ? focusPeer->Control() : APeer->Form();
      std::shared_ptr<TControl*> form = APeer->Form()->Ref();
      if (const Word key = TranslateKey(StrokeOf(AEvent)).Key) handled = target->WMKeyUp(key, ShiftOf(AEvent->state));
      if (handled || !Outlived(form, APeer)) return;
      focusPeer = FocusPeer(AWindow);
      if (!(focusPeer && focusPeer->TypesItself())) handled = gtk_im_context_filter_keypress(APeer->FInput, AEvent);
    });
    return handled;
  }
  static gboolean OnConfigure(GtkWidget* AWindow, GdkEventConfigure*, TGtkFormPeer* APeer) {
    if (APeer->FMoving) return FALSE;
    Guard([&] {
      gint x = 0, y = 0;
      gtk_window_get_position(GTK_WINDOW(AWindow), &x, &y);
      TCustomForm* form = APeer->Form();
      if (x != form->Left() || y != form->Top()) form->WMMove(x, y);
    });
    return FALSE;
  }
  static void OnAllocate(GtkWidget*, GtkAllocation* AAllocation, TGtkFormPeer* APeer) {
    // The window's size is the form's (the menu bar and the client area).
    if (APeer->FMoving) return;
    Guard([&] {
      TCustomForm* form = APeer->Form();
      if (AAllocation->width != form->Width() || AAllocation->height != form->Height())
        form->WMSize(AAllocation->width, AAllocation->height);
    });
  }
  static void OnRealize(GtkWidget*, TGtkFormPeer* APeer) {
    gtk_im_context_set_client_window(APeer->FInput, APeer->Widget()->window);
    Guard([&] {
      APeer->ShapeChanged();
      APeer->FrameFunctions();
    });
  }
  // A dialog or a tool window belongs to the window it was opened from: it
  // stays above it and goes (is minimised) with it, as the toolkit's own
  // dialogs do; window managers offer no maximising for it.
  bool DialogLike() const {
    const TFormBorderStyle border = Form()->FormBorderStyle();
    return border == bsDialog || border == bsToolWindow || border == bsSizeToolWin;
  }
  // The window a dialog or a modal form is shown for: the active form's,
  // else the main form's, when shown and not itself (nor one that already
  // belongs to it); nil for none.
  GtkWindow* OwnerWindow() {
    GtkWindow* self = GTK_WINDOW(Widget());
    for (TCustomForm* form : {Screen()->ActiveCustomForm(), ApplicationMainForm()}) {
      if (form && form->Parent()) form = GetParentForm(form);
      if (!form || form == Form() || !form->Visible()) continue;
      auto* peer = dynamic_cast<TGtkFormPeer*>(form->Peer());
      if (!peer || !GTK_IS_WINDOW(peer->Widget())) continue;
      GtkWindow* owner = GTK_WINDOW(peer->Widget());
      bool cycle = false;
      for (GtkWindow* w = owner; w && !cycle; w = gtk_window_get_transient_for(w)) cycle = w == self;
      if (!cycle) return owner;
    }
    return nullptr;
  }
  // What the frame offers: a dialog or tool window only moving and
  // closing, a fixed border no resizing, and the border icons.
  void FrameFunctions() {
    GdkWindow* window = Widget()->window;
    if (!window) return;
    TCustomForm* form = Form();
    const TFormBorderStyle border = form->FormBorderStyle();
    const bool dialog = DialogLike();
    const bool minimize = !dialog && form->BorderIcons.Contains(biMinimize) && form->BorderIcons.Contains(biSystemMenu);
    const bool maximize = !dialog && form->BorderIcons.Contains(biMaximize) && form->BorderIcons.Contains(biSystemMenu);
    guint functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
    guint decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU;
    if (Resizable()) functions |= GDK_FUNC_RESIZE, decorations |= GDK_DECOR_RESIZEH;
    if (minimize) functions |= GDK_FUNC_MINIMIZE, decorations |= GDK_DECOR_MINIMIZE;
    if (maximize) functions |= GDK_FUNC_MAXIMIZE, decorations |= GDK_DECOR_MAXIMIZE;
    gdk_window_set_functions(window, static_cast<GdkWMFunction>(functions));
    if (border != bsNone) gdk_window_set_decorations(window, static_cast<GdkWMDecoration>(decorations));
  }
  // The keyboard focus moved inside the window: the control whose widget
  // has it becomes the form's focused control, whichever way it came
  // (Tab, a click, a mnemonic, the toolkit's own moves).
  static void OnSetFocus(GtkWindow*, GtkWidget* AFocus, TGtkFormPeer* APeer) {
    // What was being composed stays with the control it was typed at.
    gtk_im_context_reset(APeer->FInput);
    if (!AFocus || APeer->FShowing) return;
    TGtkPeer* peer = PeerOf(AFocus);
    if (!peer || peer == APeer) return;
    Guard([&] { peer->Control()->WMSetFocus(); });
  }
  static gboolean OnActivate(GtkWidget*, GdkEventFocus*, TGtkFormPeer* APeer) {
    gtk_im_context_focus_in(APeer->FInput);
    Guard([&] { Screen()->FormActivated(APeer->Form()); });
    return FALSE;
  }
  static gboolean OnDeactivate(GtkWidget*, GdkEventFocus*, TGtkFormPeer* APeer) {
    gtk_im_context_focus_out(APeer->FInput);
    return FALSE;
  }

  bool FMoving = false;
  bool FShowing = false;  // the window is being shown
  GtkWidget* FBox = nullptr;
  GtkWidget* FMenuBar = nullptr;
  // The form's input method, for the controls without one of their own
  // (drawn controls, buttons, lists, read-only texts).
  GtkIMContext* FInput = gtk_im_multicontext_new();
  AnsiString* FCommitted = nullptr;  // what it commits while it filters a key
};

// The hint window: a pop-up window (the window manager leaves it alone, it
// never takes the keyboard) at the control's screen place, painted by the
// control.
class TGtkHintPeer : public TGtkPeer {
 public:
  explicit TGtkHintPeer(TWinControl* AControl) : TGtkPeer(AControl, gtk_window_new(GTK_WINDOW_POPUP), gtk_fixed_new()) {
    gtk_container_add(GTK_CONTAINER(Widget()), Fixed());
    gtk_widget_show(Fixed());
    gtk_window_set_type_hint(GTK_WINDOW(Widget()), GDK_WINDOW_TYPE_HINT_TOOLTIP);
    gtk_widget_set_name(Widget(), "gtk-tooltip");
    BoundsChanged();
  }
  void BoundsChanged() override {
    gtk_window_move(GTK_WINDOW(Widget()), Control()->Left(), Control()->Top());
    SizeWidget();
    Invalidate();
  }
  void VisibleChanged() override {
    if (Control()->Visible())
      gtk_widget_show(Widget());
    else
      gtk_widget_hide(Widget());
  }
  void FocusControl() override {}

 protected:
  void SizeWidget() override {
    const gint w = std::max(1, Control()->Width()), h = std::max(1, Control()->Height());
    gtk_widget_set_size_request(Fixed(), w, h);
    gtk_window_resize(GTK_WINDOW(Widget()), w, h);
  }
};

// A container other than a form: its fixed area is the widget.
class TGtkPanelPeer : public TGtkPeer {
 public:
  TGtkPanelPeer(TWinControl* AControl, GtkWidget* AFixed) : TGtkPeer(AControl, AFixed, AFixed) {}
};

}  // namespace

TGtkPeer* NewFormPeer(TWinControl* AControl) { return new TGtkFormPeer(AControl); }
TGtkPeer* NewHintPeer(TWinControl* AControl) { return new TGtkHintPeer(AControl); }
TGtkPeer* NewPanelPeer(TWinControl* AControl) { return new TGtkPanelPeer(AControl, gtk_fixed_new()); }

}  // namespace gtk_backend
