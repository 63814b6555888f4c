#include "platform/gtk/gtkwidgetset.h"

#include "platform/gtk/gtktray.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "platform/app/application.h"
#include "platform/app/translations.h"
#include "platform/gtk/gtkdialogs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/invariant.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/forms.h"
#include "platform/ui/hints.h"
#include "platform/ui/imglist.h"
#include "platform/ui/menus.h"
#include "platform/ui/miscctrls.h"
#include "platform/ui/stdctrls.h"

namespace {

constexpr const char* kPeerKey = "varnel-peer";

// No exception crosses into GTK: the application's handler gets it.
template <class F>
void Guard(F&& ABody) {
  try {
    ABody();
  } catch (...) {
    HandleApplicationException();
  }
}

TShiftState ShiftOf(guint AState) {
  TShiftState shift;
  if (AState & GDK_SHIFT_MASK) shift.Include(ssShift);
  if (AState & GDK_CONTROL_MASK) shift.Include(ssCtrl);
  if (AState & GDK_MOD1_MASK) shift.Include(ssAlt);
  if (AState & GDK_BUTTON1_MASK) shift.Include(ssLeft);
  if (AState & GDK_BUTTON2_MASK) shift.Include(ssMiddle);
  if (AState & GDK_BUTTON3_MASK) shift.Include(ssRight);
  return shift;
}

TMouseButton ButtonOf(guint AButton) {
  return AButton == 3 ? mbRight : AButton == 2 ? mbMiddle : mbLeft;
}

// The GDK keys of the virtual keys outside the ranges of letters, digits
// and function keys, both ways; Shown: the key a shortcut shows (the first
// of a virtual key's rows).  The keypad's keys without NumLock are the
// keys they stand for; its operators keep codes of their own.
struct TGdkKey {
  guint Keyval;
  Word Key;
  bool Shown;
};
// clang-format off
constexpr TGdkKey kGdkKeys[] = {
    {GDK_KEY_BackSpace, VK_BACK, true},  {GDK_KEY_Tab, VK_TAB, true},          {GDK_KEY_ISO_Left_Tab, VK_TAB, false},
    {GDK_KEY_Return, VK_RETURN, true},   {GDK_KEY_KP_Enter, VK_RETURN, false}, {GDK_KEY_Shift_L, VK_SHIFT, false},
    {GDK_KEY_Shift_R, VK_SHIFT, false},  {GDK_KEY_Control_L, VK_CONTROL, false}, {GDK_KEY_Control_R, VK_CONTROL, false},
    {GDK_KEY_Alt_L, VK_MENU, false},     {GDK_KEY_Alt_R, VK_MENU, false},      {GDK_KEY_Pause, VK_PAUSE, false},
    {GDK_KEY_Escape, VK_ESCAPE, true},   {GDK_KEY_space, VK_SPACE, true},      {GDK_KEY_Page_Up, VK_PRIOR, true},
    {GDK_KEY_Page_Down, VK_NEXT, true},  {GDK_KEY_End, VK_END, true},          {GDK_KEY_Home, VK_HOME, true},
    {GDK_KEY_Left, VK_LEFT, true},       {GDK_KEY_Up, VK_UP, true},            {GDK_KEY_Right, VK_RIGHT, true},
    {GDK_KEY_Down, VK_DOWN, true},       {GDK_KEY_Insert, VK_INSERT, true},    {GDK_KEY_Delete, VK_DELETE, true},
    {GDK_KEY_KP_Space, VK_SPACE, false}, {GDK_KEY_KP_Tab, VK_TAB, false},      {GDK_KEY_KP_Home, VK_HOME, false},
    {GDK_KEY_KP_Left, VK_LEFT, false},   {GDK_KEY_KP_Up, VK_UP, false},        {GDK_KEY_KP_Right, VK_RIGHT, false},
    {GDK_KEY_KP_Down, VK_DOWN, false},   {GDK_KEY_KP_Page_Up, VK_PRIOR, false}, {GDK_KEY_KP_Page_Down, VK_NEXT, false},
    {GDK_KEY_KP_End, VK_END, false},     {GDK_KEY_KP_Begin, VK_CLEAR, false},  {GDK_KEY_KP_Insert, VK_INSERT, false},
    {GDK_KEY_KP_Delete, VK_DELETE, false}, {GDK_KEY_KP_Multiply, VK_MULTIPLY, true}, {GDK_KEY_KP_Add, VK_ADD, true},
    {GDK_KEY_KP_Separator, VK_SEPARATOR, true}, {GDK_KEY_KP_Subtract, VK_SUBTRACT, true},
    {GDK_KEY_KP_Decimal, VK_DECIMAL, true}, {GDK_KEY_KP_Divide, VK_DIVIDE, true},
    {GDK_KEY_Menu, VK_APPS, true},       {GDK_KEY_Caps_Lock, VK_CAPITAL, false}, {GDK_KEY_Num_Lock, VK_NUMLOCK, false},
    {GDK_KEY_Scroll_Lock, VK_SCROLL, false}, {GDK_KEY_Print, VK_SNAPSHOT, false}, {GDK_KEY_Super_L, VK_LWIN, false},
    {GDK_KEY_Super_R, VK_RWIN, false},   {GDK_KEY_Clear, VK_CLEAR, false},     {GDK_KEY_Help, VK_HELP, false},
    {GDK_KEY_semicolon, VK_OEM_1, true}, {GDK_KEY_colon, VK_OEM_1, false},     {GDK_KEY_equal, VK_OEM_PLUS, true},
    {GDK_KEY_plus, VK_OEM_PLUS, false},  {GDK_KEY_comma, VK_OEM_COMMA, true},  {GDK_KEY_less, VK_OEM_COMMA, false},
    {GDK_KEY_minus, VK_OEM_MINUS, true}, {GDK_KEY_underscore, VK_OEM_MINUS, false}, {GDK_KEY_period, VK_OEM_PERIOD, true},
    {GDK_KEY_greater, VK_OEM_PERIOD, false}, {GDK_KEY_slash, VK_OEM_2, true}, {GDK_KEY_question, VK_OEM_2, false},
    {GDK_KEY_grave, VK_OEM_3, true},     {GDK_KEY_asciitilde, VK_OEM_3, false}, {GDK_KEY_bracketleft, VK_OEM_4, true},
    {GDK_KEY_braceleft, VK_OEM_4, false}, {GDK_KEY_backslash, VK_OEM_5, true}, {GDK_KEY_bar, VK_OEM_5, false},
    {GDK_KEY_bracketright, VK_OEM_6, true}, {GDK_KEY_braceright, VK_OEM_6, false}, {GDK_KEY_apostrophe, VK_OEM_7, true},
    {GDK_KEY_quotedbl, VK_OEM_7, false},
};
// clang-format on

// The virtual key of a key symbol by itself: a Latin letter, a digit, a
// function key, a keypad digit or one of the table's; 0 for others.
Word KeyOfKeyval(guint AKeyval) {
  const guint upper = gdk_keyval_to_upper(AKeyval);
  if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) return static_cast<Word>(VK_A + (upper - GDK_KEY_A));
  if (AKeyval >= GDK_KEY_0 && AKeyval <= GDK_KEY_9) return static_cast<Word>('0' + (AKeyval - GDK_KEY_0));
  if (AKeyval >= GDK_KEY_F1 && AKeyval <= GDK_KEY_F24) return static_cast<Word>(VK_F1 + (AKeyval - GDK_KEY_F1));
  if (AKeyval >= GDK_KEY_KP_0 && AKeyval <= GDK_KEY_KP_9)
    return static_cast<Word>(VK_NUMPAD0 + (AKeyval - GDK_KEY_KP_0));
  for (const TGdkKey& key : kGdkKeys)
    if (key.Keyval == AKeyval) return key.Key;
  return 0;
}

// The platform's virtual key of a key event; 0 for a key it has none for.
// Letters and digits are the key's whatever the layout and the shift: the
// key's Latin letter or digit in any of its groups (the A key is VK_A in a
// Cyrillic layout, Shift+1 is '1'); other keys are their symbol's (the
// keypad's with NumLock as it is), else those of the key's other symbols
// (Shift+minus is VK_OEM_MINUS, the comma key of a Cyrillic layout too).
// The symbols of the key of a key event, each with its group (layout)
// and level.
std::vector<std::pair<GdkKeymapKey, guint>> SymbolsOfKey(const GdkEventKey* AEvent) {
  std::vector<std::pair<GdkKeymapKey, guint>> symbols;
  GdkKeymapKey* keys = nullptr;
  guint* keyvals = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keycode(gdk_keymap_get_default(), AEvent->hardware_keycode, &keys, &keyvals, &n)) {
    for (gint i = 0; i < n; ++i) symbols.emplace_back(keys[i], keyvals[i]);
    g_free(keys);
    g_free(keyvals);
  }
  return symbols;
}

Word KeyOf(const GdkEventKey* AEvent) {
  const guint keyval = AEvent->keyval;
  const Word own = KeyOfKeyval(keyval);
  const bool letterOrDigit = (own >= VK_A && own <= VK_Z) || (own >= '0' && own <= '9');
  if (own && !letterOrDigit) return own;
  const auto symbols = SymbolsOfKey(AEvent);
  Word fromKey = 0, other = 0;
  // The event's own group first, then the others in order.
  for (int pass = 0; pass < 2 && !fromKey; ++pass)
    for (const auto& [entry, symbol] : symbols) {
      if ((entry.group == AEvent->group) != (pass == 0)) continue;
      const Word key = KeyOfKeyval(symbol);
      if ((key >= VK_A && key <= VK_Z) || (key >= '0' && key <= '9')) {
        fromKey = key;
        break;
      }
      if (key && !other && !(symbol >= GDK_KEY_KP_Space && symbol <= GDK_KEY_KP_9)) other = key;
    }
  if (fromKey) return fromKey;
  return own ? own : other;
}

// The characters the key of a key event types unshifted in the keyboard's
// other groups (layouts), in their order.
std::vector<TUTF8Char> CharsInOtherLayouts(const GdkEventKey* AEvent) {
  std::vector<TUTF8Char> chars;
  for (const auto& [entry, symbol] : SymbolsOfKey(AEvent)) {
    if (entry.group == AEvent->group || entry.level != 0) continue;
    const gunichar code = gdk_keyval_to_unicode(symbol);
    if (code >= 32) chars.push_back(Utf8FromCodePoint(code));
  }
  return chars;
}

// A caption with accelerator marks as GTK's mnemonics ("&Save" is "_Save").
AnsiString Mnemonic(const AnsiString& ACaption) {
  AnsiString text;
  for (std::size_t i = 0; i < ACaption.size(); ++i) {
    if (ACaption[i] == '_') {
      text += "__";
    } else if (ACaption[i] == '&' && i + 1 < ACaption.size()) {
      text += ACaption[++i] == '&' ? "&" : "_" + AnsiString(1, ACaption[i]);
    } else {
      text += ACaption[i];
    }
  }
  return text;
}

// A text's horizontal alignment as GTK's fraction.
gfloat AlignmentX(TAlignment AAlignment) {
  return AAlignment == taRightJustify ? 1.0f : AAlignment == taCenter ? 0.5f : 0.0f;
}

// The pixels of a decoded graphic as a pixbuf (nil without an image).
GdkPixbuf* PixbufOf(const TGraphic* AGraphic) {
  cairo_surface_t* surface = AGraphic ? AGraphic->Surface() : nullptr;
  return surface ? PixbufOfSurface(surface) : nullptr;
}

class TGtkPeer;
TGtkPeer* PeerOf(GtkWidget* AWidget);
GdkCursorType CursorTypeOf(TCursor ACursor);

// One windowed control's widget.  Containers (forms included) have a
// GtkFixed with a window of their own where their children are placed and
// which they paint through the canvas, from a backing surface.
class TGtkPeer : public TWinPeer {
 public:
  // AFixed: the fixed area inside AWidget (a form's), AWidget itself (a
  // panel's), or nil (a native widget has none).
  TGtkPeer(TWinControl* AControl, GtkWidget* AWidget, GtkWidget* AFixed)
      : TWinPeer(AControl), FWidget(AWidget), FFixed(AFixed) {
    g_object_ref_sink(FWidget);
    g_object_set_data(G_OBJECT(FWidget), kPeerKey, this);
    if (FFixed) {
      g_object_set_data(G_OBJECT(FFixed), kPeerKey, this);
      gtk_fixed_set_has_window(GTK_FIXED(FFixed), TRUE);
      gtk_widget_add_events(FFixed, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                        GDK_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
      // A drawn control that handles keys itself takes the keyboard focus.
      if (AControl->TakesKeyboard()) gtk_widget_set_can_focus(FFixed, TRUE);
      Connect(FFixed, "expose-event", G_CALLBACK(&TGtkPeer::OnExpose));
      Connect(FFixed, "button-press-event", G_CALLBACK(&TGtkPeer::OnButtonPress));
      Connect(FFixed, "button-release-event", G_CALLBACK(&TGtkPeer::OnButtonRelease));
      Connect(FFixed, "motion-notify-event", G_CALLBACK(&TGtkPeer::OnMotion));
      Connect(FFixed, "scroll-event", G_CALLBACK(&TGtkPeer::OnScroll));
      Connect(FFixed, "leave-notify-event", G_CALLBACK(&TGtkPeer::OnLeave));
      Connect(FFixed, "enter-notify-event", G_CALLBACK(&TGtkPeer::OnEnter));
      Connect(FFixed, "remove", G_CALLBACK(&TGtkPeer::OnChildRemoved));
    }
    // A cursor set before the window existed shows once it does.
    Connect(FFixed ? FFixed : FWidget, "realize", G_CALLBACK(&TGtkPeer::OnRealizeCursor), true);
  }
  ~TGtkPeer() override {
    g_signal_handlers_disconnect_matched(FWidget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    if (FFixed && FFixed != FWidget) g_signal_handlers_disconnect_matched(FFixed, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    g_object_set_data(G_OBJECT(FWidget), kPeerKey, nullptr);
    if (FFixed) g_object_set_data(G_OBJECT(FFixed), kPeerKey, nullptr);
    if (FBacking) cairo_surface_destroy(FBacking);
    gtk_widget_destroy(FWidget);
    g_object_unref(FWidget);
  }

  GtkWidget* Widget() const { return FWidget; }
  GtkWidget* Fixed() const { return FFixed; }
  // The widget's place in its parent's area: its bounds from the parent's
  // client offset.
  TPoint PlaceInParent() const {
    const TPoint offset = Control()->Parent() ? Control()->Parent()->ClientOffset() : TPoint{};
    return {offset.X + Control()->Left(), offset.Y + Control()->Top()};
  }

  // A child widget goes into the parent's fixed area at its place.
  void Place() {
    TWinControl* parent = Control()->Parent();
    auto* parentPeer = parent ? dynamic_cast<TGtkPeer*>(parent->Peer()) : nullptr;
    if (parentPeer && parentPeer->FFixed) FPlace = parentPeer->Append(FWidget, PlaceInParent());
    SizeWidget();
    VisibleChanged();
    EnabledChanged();
  }

  void BoundsChanged() override {
    TWinControl* parent = Control()->Parent();
    auto* parentPeer = parent ? dynamic_cast<TGtkPeer*>(parent->Peer()) : nullptr;
    if (parentPeer && parentPeer->FFixed && FPlace && gtk_widget_get_parent(FWidget) == parentPeer->FFixed) {
      // The fixed area's own move searches its list of children for the
      // widget: a form read from text moved each of its controls several
      // times, in quadratic time.  Our place in that list is known.
      auto* child = static_cast<GtkFixedChild*>(FPlace->data);
      const TPoint at = PlaceInParent();
      if (child->widget == FWidget && (child->x != at.X || child->y != at.Y)) {
        child->x = at.X;
        child->y = at.Y;
        if (gtk_widget_get_visible(FWidget) && gtk_widget_get_visible(parentPeer->FFixed))
          gtk_widget_queue_resize(parentPeer->FFixed);
      }
    }
    SizeWidget();
    Invalidate();
  }
  void VisibleChanged() override {
    if (Control()->Visible())
      gtk_widget_show(FWidget);
    else
      gtk_widget_hide(FWidget);
  }
  void EnabledChanged() override { gtk_widget_set_sensitive(FWidget, Control()->IsEnabled()); }
  void TextChanged() override { Invalidate(); }
  void Invalidate() override {
    FDirty = true;
    FDamage = {};
    gtk_widget_queue_draw(FFixed ? FFixed : FWidget);
  }
  void CursorChanged() override {
    GtkWidget* w = FFixed ? FFixed : FWidget;
    if (!w->window) return;
    const TCursor cursor = Control()->Cursor();
    GdkCursor* gdkCursor = cursor == crDefault ? nullptr : gdk_cursor_new(CursorTypeOf(cursor));
    gdk_window_set_cursor(w->window, gdkCursor);
    if (gdkCursor) gdk_cursor_unref(gdkCursor);
  }
  // A painted area repaints only the damaged part of its backing image.
  void InvalidateRect(const TRect& ARect) override {
    if (!FFixed || FDirty || !FBacking) {
      Invalidate();
      return;
    }
    if (ARect.Right <= ARect.Left || ARect.Bottom <= ARect.Top) return;
    if (FDamage.Right <= FDamage.Left)
      FDamage = ARect;
    else
      FDamage = {std::min(FDamage.Left, ARect.Left), std::min(FDamage.Top, ARect.Top),
                 std::max(FDamage.Right, ARect.Right), std::max(FDamage.Bottom, ARect.Bottom)};
    gtk_widget_queue_draw_area(FFixed, ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
  }
  void FocusControl() override {
    GtkWidget* target = FocusWidget();
    if (gtk_widget_get_can_focus(target)) gtk_widget_grab_focus(target);
  }
  // The widget that takes the keyboard focus for the control.
  virtual GtkWidget* FocusWidget() const { return FWidget; }
  // A character the handlers changed goes in where the cursor is (false:
  // the widget takes no text).
  virtual bool InsertTyped(const AnsiString& AText) { return false; }
  // The widget's own size for its content, whatever size it was given.
  bool PreferredSize(Integer& AWidth, Integer& AHeight) const override {
    gint w = -1, h = -1;
    gtk_widget_get_size_request(FWidget, &w, &h);
    gtk_widget_set_size_request(FWidget, -1, -1);
    GtkRequisition r{};
    gtk_widget_size_request(FWidget, &r);
    gtk_widget_set_size_request(FWidget, w, h);
    AWidth = r.width;
    AHeight = r.height;
    return true;
  }
  cairo_surface_t* BackingSurface(TPoint& AOrigin) override {
    if (!FFixed) return nullptr;
    UpdateBacking(FFixed);
    AOrigin = {};
    return FBacking;
  }
  // The backing image is shown again as it is.
  void BackingChanged() override {
    if (FFixed) gtk_widget_queue_draw(FFixed);
  }

 protected:
  void Connect(GtkWidget* AWidget, const char* ASignal, GCallback AHandler, bool AAfter = false) {
    if (AAfter)
      g_signal_connect_after(AWidget, ASignal, AHandler, this);
    else
      g_signal_connect(AWidget, ASignal, AHandler, this);
  }
  virtual void SizeWidget() {
    gtk_widget_set_size_request(FWidget, std::max(1, Control()->Width()), std::max(1, Control()->Height()));
  }
  // Puts AChild into the fixed area at AAt, as the fixed area's put does but
  // at the remembered end of its list (the put walks the whole list, which
  // made building a form quadratic).  Returns the child's link in the list.
  GList* Append(GtkWidget* AChild, TPoint AAt) {
    GtkFixed* fixed = GTK_FIXED(FFixed);
    auto* child = g_new(GtkFixedChild, 1);
    child->widget = AChild;
    child->x = AAt.X;
    child->y = AAt.Y;
    gtk_widget_set_parent(AChild, FFixed);
    GList* link = g_list_alloc();
    link->data = child;
    link->next = nullptr;
    link->prev = FLastChild ? FLastChild : g_list_last(fixed->children);
    if (link->prev)
      link->prev->next = link;
    else
      fixed->children = link;
    FLastChild = link;
    return link;
  }
  static void OnRealizeCursor(GtkWidget*, TGtkPeer* APeer) {
    if (APeer->Control()->Cursor() != crDefault) APeer->CursorChanged();
  }
  // Any child leaving the fixed area makes the remembered end unknown.
  static void OnChildRemoved(GtkContainer*, GtkWidget*, TGtkPeer* APeer) { APeer->FLastChild = nullptr; }
  // The control's own font and colours on a text widget (its font, the
  // font's colour for the text, its Color behind the text); the theme's
  // where the control keeps the defaults.
  void ShowFontAndColors(GtkWidget* AWidget) {
    TControl* c = Control();
    const TFont* font = c->Font();
    const TFontStyles style = font->Style();
    const bool ownFace = !(font->Name().empty() || font->Name() == "default") || font->Size() != 0 ||
                         (c->InheritsFrom(TWinControl::StaticClass()) && static_cast<TWinControl*>(c)->DrawnFont());
    if (ownFace || style.Contains(fsBold) || style.Contains(fsItalic)) {
      // A style alone changes the theme's font.
      gtk_widget_modify_font(AWidget, nullptr);
      PangoFontDescription* desc = ownFace ? pango_font_description_from_string(font->PangoDescription().c_str())
                                           : pango_font_description_copy(gtk_widget_get_style(AWidget)->font_desc);
      if (style.Contains(fsBold)) pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
      if (style.Contains(fsItalic)) pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
      gtk_widget_modify_font(AWidget, desc);
      pango_font_description_free(desc);
    } else {
      gtk_widget_modify_font(AWidget, nullptr);
    }
    const auto modify = [&](void (*AModify)(GtkWidget*, GtkStateType, const GdkColor*), TColor AColor,
                            TColor AThemes) {
      if (AColor == clDefault || AColor == AThemes) return AModify(AWidget, GTK_STATE_NORMAL, nullptr);
      const LongInt rgb = ColorToRGB(AColor);
      const GdkColor color{0, static_cast<guint16>((rgb & 0xFF) * 257), static_cast<guint16>(((rgb >> 8) & 0xFF) * 257),
                           static_cast<guint16>(((rgb >> 16) & 0xFF) * 257)};
      AModify(AWidget, GTK_STATE_NORMAL, &color);
    };
    modify(&gtk_widget_modify_text, font->Color(), clWindowText);
    modify(&gtk_widget_modify_base, c->Color(), clWindow);
  }
  // Mouse input on a native widget (buttons, pointer movement); its clicks
  // come from the widget, or with AClicks from the buttons (a text widget
  // has no click of its own, and keeps its button release when it handled
  // the press).
  void ConnectMouse(GtkWidget* AWidget, bool AClicks = false) {
    FWidgetClicks = AClicks;
    gtk_widget_add_events(AWidget, GDK_POINTER_MOTION_MASK);
    Connect(AWidget, "button-press-event", G_CALLBACK(&TGtkPeer::OnWidgetPress));
    Connect(AWidget, "button-release-event", G_CALLBACK(&TGtkPeer::OnWidgetRelease), !AClicks);
    Connect(AWidget, "motion-notify-event", G_CALLBACK(&TGtkPeer::OnWidgetMotion));
    Connect(AWidget, "enter-notify-event", G_CALLBACK(&TGtkPeer::OnWidgetEnter));
  }
  // The event's place in the control's client coordinates (a native
  // widget's events come from windows of its own inside it).
  static TPoint ClientPoint(TControl* AControl, gdouble AXRoot, gdouble AYRoot) {
    return AControl->ScreenToClient({static_cast<Integer>(AXRoot), static_cast<Integer>(AYRoot)});
  }
  static gboolean OnWidgetMotion(GtkWidget*, GdkEventMotion* AEvent, TGtkPeer* APeer) {
    // A widget that asks for motion hints gets the next movement only
    // when it asks again.
    if (AEvent->is_hint) gdk_event_request_motions(AEvent);
    Guard([&] {
      TControl* c = APeer->Control();
      const TPoint p = ClientPoint(c, AEvent->x_root, AEvent->y_root);
      c->WMMouseMove(ShiftOf(AEvent->state), p.X, p.Y);
    });
    return FALSE;
  }
  // The pointer came onto the widget (a jump of the pointer brings no
  // movement over it): its hint waits.
  static gboolean OnWidgetEnter(GtkWidget*, GdkEventCrossing*, TGtkPeer* APeer) {
    Guard([&] { HintMouseMoved(APeer->Control()); });
    return FALSE;
  }
  static gboolean OnWidgetPress(GtkWidget*, GdkEventButton* AEvent, TGtkPeer* APeer) {
    // A control with a context menu of its own (or a handler asking for
    // one) shows that one at the release: not the widget's own as well.
    TControl* control = APeer->Control();
    const bool ownMenu = AEvent->button == 3 && (control->PopupMenu() || control->OnContextPopup);
    if (AEvent->type == GDK_BUTTON_PRESS)
      Guard([&] {
        TControl* c = APeer->Control();
        const TPoint p = ClientPoint(c, AEvent->x_root, AEvent->y_root);
        c->WMMouseDown(ButtonOf(AEvent->button), ShiftOf(AEvent->state), p.X, p.Y, APeer->FWidgetClicks);
      });
    return ownMenu;
  }
  static gboolean OnWidgetRelease(GtkWidget*, GdkEventButton* AEvent, TGtkPeer* APeer) {
    Guard([&] {
      TControl* c = APeer->Control();
      const TPoint p = ClientPoint(c, AEvent->x_root, AEvent->y_root);
      c->WMMouseUp(ButtonOf(AEvent->button), ShiftOf(AEvent->state), p.X, p.Y);
    });
    return FALSE;
  }

 private:
  // The control that takes the mouse at a point of the area: a graphic
  // child there, else the container; APoint becomes its client point.
  TControl* MouseTarget(TPoint& APoint) const {
    TWinControl* c = Control();
    const TPoint offset = c->ClientOffset();
    for (Integer i = c->ControlCount() - 1; i >= 0; --i) {
      TControl* child = c->Controls(i);
      if (dynamic_cast<TWinControl*>(child) || !child->Visible()) continue;
      TRect r = child->BoundsRect();
      r = {r.Left + offset.X, r.Top + offset.Y, r.Right + offset.X, r.Bottom + offset.Y};
      if (APoint.X >= r.Left && APoint.X < r.Right && APoint.Y >= r.Top && APoint.Y < r.Bottom) {
        APoint = {APoint.X - r.Left, APoint.Y - r.Top};
        return child;
      }
    }
    return c;
  }
  static gboolean OnExpose(GtkWidget* AWidget, GdkEventExpose* AEvent, TGtkPeer* APeer) {
    Guard([&] { APeer->PaintArea(AWidget, AEvent); });
    return FALSE;
  }
  // The backing image at the area's size, painted when out of date.
  void UpdateBacking(GtkWidget* AWidget) {
    Integer w = AWidget->allocation.width, h = AWidget->allocation.height;
    // Not laid out yet: the control's own size.
    if (w <= 1 && h <= 1) w = Control()->ClientWidth(), h = Control()->ClientHeight();
    w = std::max(1, w), h = std::max(1, h);
    if (FBacking && (cairo_image_surface_get_width(FBacking) != w || cairo_image_surface_get_height(FBacking) != h)) {
      cairo_surface_destroy(FBacking);
      FBacking = nullptr;
    }
    if (!FBacking) {
      FBacking = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
      FDirty = true;
    }
    const bool partly = !FDirty && FDamage.Right > FDamage.Left;
    if (FDirty || partly) {
      FDirty = false;
      cairo_t* cr = cairo_create(FBacking);
      TWinControl* c = Control();
      if (partly) {
        cairo_rectangle(cr, FDamage.Left, FDamage.Top, FDamage.Right - FDamage.Left, FDamage.Bottom - FDamage.Top);
        cairo_clip(cr);
        c->WindowCanvas()->SetClipRect(FDamage);
      }
      FDamage = {};
      c->WindowCanvas()->SetHandle(cr);
      c->PaintWindow(c->WindowCanvas(), false);
      c->WindowCanvas()->SetHandle(nullptr);
      c->WindowCanvas()->SetClipRect(TCanvas::kNoClip);
      cairo_destroy(cr);
    }
  }
  void PaintArea(GtkWidget* AWidget, GdkEventExpose* AEvent) {
    UpdateBacking(AWidget);
    cairo_t* cr = gdk_cairo_create(AEvent->window);
    gdk_cairo_region(cr, AEvent->region);
    cairo_clip(cr);
    cairo_set_source_surface(cr, FBacking, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  // Whether an event of the drawing area came from its own window: a
  // child's events that GTK hands on to the parents are the child's.
  bool OwnEvent(GdkWindow* AWindow) const { return AWindow == gtk_widget_get_window(FFixed); }
  static gboolean OnButtonPress(GtkWidget*, GdkEventButton* AEvent, TGtkPeer* APeer) {
    if (!APeer->OwnEvent(AEvent->window)) return FALSE;
    // A drawn control that takes the keyboard takes the focus with a
    // click, as native widgets do.
    if (AEvent->type == GDK_BUTTON_PRESS && gtk_widget_get_can_focus(APeer->FFixed) &&
        !gtk_widget_has_focus(APeer->FFixed) && APeer->Control()->CanFocus())
      gtk_widget_grab_focus(APeer->FFixed);
    Guard([&] {
      TPoint p{static_cast<Integer>(AEvent->x), static_cast<Integer>(AEvent->y)};
      TControl* target = APeer->MouseTarget(p);
      APeer->FMouseTarget = target->Ref();
      if (AEvent->type == GDK_2BUTTON_PRESS)
        target->WMDblClick();
      else if (AEvent->type == GDK_BUTTON_PRESS)
        target->WMMouseDown(ButtonOf(AEvent->button), ShiftOf(AEvent->state), p.X, p.Y);
    });
    return FALSE;
  }
  static gboolean OnButtonRelease(GtkWidget*, GdkEventButton* AEvent, TGtkPeer* APeer) {
    Guard([&] {
      std::shared_ptr<TControl*> target = std::exchange(APeer->FMouseTarget, nullptr);
      if (!target || !*target) return;
      const TPoint p = (*target)->ScreenToClient(
          {static_cast<Integer>(AEvent->x_root), static_cast<Integer>(AEvent->y_root)});
      (*target)->WMMouseUp(ButtonOf(AEvent->button), ShiftOf(AEvent->state), p.X, p.Y);
    });
    return FALSE;
  }
  static gboolean OnScroll(GtkWidget*, GdkEventScroll* AEvent, TGtkPeer* APeer) {
    bool handled = false;
    Guard([&] {
      if (AEvent->direction != GDK_SCROLL_UP && AEvent->direction != GDK_SCROLL_DOWN) return;
      TPoint p{static_cast<Integer>(AEvent->x), static_cast<Integer>(AEvent->y)};
      handled = APeer->MouseTarget(p)->WMMouseWheel(ShiftOf(AEvent->state),
                                                    AEvent->direction == GDK_SCROLL_UP ? 120 : -120, p.X, p.Y);
    });
    return handled;
  }
  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* AEvent, TGtkPeer* APeer) {
    if (AEvent->detail == GDK_NOTIFY_INFERIOR) return FALSE;
    Guard([&] { APeer->Control()->WMMouseLeave(); });
    return FALSE;
  }
  // The pointer came onto the area: where it is counts as a movement (a
  // jump of the pointer brings none over the area).
  static gboolean OnEnter(GtkWidget*, GdkEventCrossing* AEvent, TGtkPeer* APeer) {
    if (AEvent->detail == GDK_NOTIFY_INFERIOR || !APeer->OwnEvent(AEvent->window)) return FALSE;
    Guard([&] {
      TPoint p{static_cast<Integer>(AEvent->x), static_cast<Integer>(AEvent->y)};
      APeer->MouseTarget(p)->WMMouseMove(ShiftOf(AEvent->state), p.X, p.Y);
    });
    return FALSE;
  }
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* AEvent, TGtkPeer* APeer) {
    if (!APeer->OwnEvent(AEvent->window)) return FALSE;
    Guard([&] {
      TPoint p{static_cast<Integer>(AEvent->x), static_cast<Integer>(AEvent->y)};
      APeer->MouseTarget(p)->WMMouseMove(ShiftOf(AEvent->state), p.X, p.Y);
    });
    return FALSE;
  }

  GtkWidget* FWidget;
  GtkWidget* FFixed;
  GList* FPlace = nullptr;      // the widget's link in the parent's list of children
  GList* FLastChild = nullptr;  // the last link of FFixed's children, when known
  cairo_surface_t* FBacking = nullptr;
  bool FDirty = true;
  TRect FDamage{};  // the part of the backing image out of date, when not all of it
  std::shared_ptr<TControl*> FMouseTarget;
  bool FWidgetClicks = false;  // the native widget's buttons make its clicks
};

TGtkPeer* PeerOf(GtkWidget* AWidget) {
  for (GtkWidget* w = AWidget; w; w = gtk_widget_get_parent(w))
    if (auto* peer = static_cast<TGtkPeer*>(g_object_get_data(G_OBJECT(w), kPeerKey))) return peer;
  return nullptr;
}

class TGtkButtonPeer : public TGtkPeer {
 public:
  explicit TGtkButtonPeer(TWinControl* AControl) : TGtkPeer(AControl, gtk_button_new(), nullptr) {
    gtk_button_set_use_underline(GTK_BUTTON(Widget()), TRUE);
    TextChanged();
    PropertiesChanged();
    Connect(Widget(), "clicked", G_CALLBACK(&TGtkButtonPeer::OnClicked));
    ConnectMouse(Widget());
  }
  void TextChanged() override {
    if (FLabel)
      gtk_label_set_text_with_mnemonic(GTK_LABEL(FLabel), Mnemonic(Control()->Caption()).c_str());
    else
      gtk_button_set_label(GTK_BUTTON(Widget()), Mnemonic(Control()->Caption()).c_str());
  }
  // A bit button's picture (its image or glyph) beside its caption, placed
  // by its layout, in a box of the button's own (GTK's own button image
  // follows a desktop setting that may hide it).
  void PropertiesChanged() override {
    auto* bit = dynamic_cast<TCustomBitBtn*>(Control());
    if (!bit) return;
    GtkButton* button = GTK_BUTTON(Widget());
    auto picture = MakeOwned<TBitmap>();
    GdkPixbuf* pixbuf = bit->ShownPicture(picture.get()) ? PixbufOf(picture.get()) : nullptr;
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(button)); child && (pixbuf || FLabel))
      gtk_container_remove(GTK_CONTAINER(button), child);
    FLabel = nullptr;
    if (!pixbuf) {
      TextChanged();
      return;
    }
    const bool across = bit->Layout == blGlyphLeft || bit->Layout == blGlyphRight;
    const gint spacing = std::max(bit->Spacing, 0);
    GtkWidget* box = across ? gtk_hbox_new(FALSE, spacing) : gtk_vbox_new(FALSE, spacing);
    GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
    FLabel = gtk_label_new_with_mnemonic(Mnemonic(bit->Caption()).c_str());
    const bool imageFirst = bit->Layout == blGlyphLeft || bit->Layout == blGlyphTop;
    gtk_box_pack_start(GTK_BOX(box), imageFirst ? image : FLabel, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), imageFirst ? FLabel : image, FALSE, FALSE, 0);
    GtkWidget* align = gtk_alignment_new(0.5f, 0.5f, 0.0f, 0.0f);
    gtk_container_add(GTK_CONTAINER(align), box);
    gtk_container_add(GTK_CONTAINER(button), align);
    gtk_widget_show_all(align);
  }

 private:
  static void OnClicked(GtkButton*, TGtkButtonPeer* APeer) {
    Guard([&] { APeer->Control()->WMClick(); });
  }
  GtkWidget* FLabel = nullptr;  // the caption beside a picture
};

class TGtkEntryPeer : public TGtkPeer {
 public:
  explicit TGtkEntryPeer(TWinControl* AControl) : TGtkPeer(AControl, gtk_entry_new(), nullptr) {
    PropertiesChanged();
    TextChanged();
    Connect(Widget(), "changed", G_CALLBACK(&TGtkEntryPeer::OnChanged));
    ConnectMouse(Widget(), true);
  }
  void PropertiesChanged() override {
    auto* edit = static_cast<TCustomEdit*>(Control());
    GtkEntry* entry = GTK_ENTRY(Widget());
    const bool hidden = edit->PasswordChar || edit->EchoMode != emNormal;
    gtk_entry_set_visibility(entry, !hidden);
    if (hidden) gtk_entry_set_invisible_char(entry, edit->EchoMode == emNone ? 0 : edit->PasswordChar ? edit->PasswordChar : '*');
    gtk_entry_set_max_length(entry, std::max(0, edit->MaxLength));
    gtk_editable_set_editable(GTK_EDITABLE(entry), !edit->ReadOnly);
    gtk_entry_set_alignment(entry, AlignmentX(edit->Alignment));
    gtk_entry_set_has_frame(entry, edit->BorderStyle() != TBorderStyle(bsNone));
    ShowFontAndColors(Widget());
    ShowEditButton();
  }
  // The button's (the arrows') picture follows the edit's height.
  void BoundsChanged() override {
    TGtkPeer::BoundsChanged();
    if (Control()->Height() != FShownHeight) ShowEditButton();
  }
  // An edit with a button shows the button at its right end, inside the
  // entry (its text stops before it); a press there is the button's.
  void ShowEditButton() {
    FShownHeight = Control()->Height();
    if (dynamic_cast<TCustomFloatSpinEdit*>(Control())) return ShowSpinArrows();
    auto* edit = dynamic_cast<TCustomEditButton*>(Control());
    if (!edit) return;
    GtkEntry* entry = GTK_ENTRY(Widget());
    GtkStyle* style = gtk_widget_get_style(Widget());
    const int w = std::max(8, edit->ButtonWidth - 4), h = std::max(8, edit->Height() - 8);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    const auto colour = [&](const GdkColor& AColor) {
      cairo_set_source_rgb(cr, AColor.red / 65535.0, AColor.green / 65535.0, AColor.blue / 65535.0);
    };
    // The face and edges of a raised button in the theme's colours.
    colour(style->bg[GTK_STATE_NORMAL]);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    colour(style->light[GTK_STATE_NORMAL]);
    cairo_move_to(cr, 0.5, h - 0.5);
    cairo_line_to(cr, 0.5, 0.5);
    cairo_line_to(cr, w - 0.5, 0.5);
    cairo_stroke(cr);
    colour(style->dark[GTK_STATE_NORMAL]);
    cairo_move_to(cr, w - 0.5, 0.5);
    cairo_line_to(cr, w - 0.5, h - 0.5);
    cairo_line_to(cr, 0.5, h - 0.5);
    cairo_stroke(cr);
    const AnsiString caption = edit->ButtonCaption.empty() ? AnsiString("...") : edit->ButtonCaption;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, style->font_desc);
    pango_layout_set_text(layout, caption.c_str(), -1);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    colour(style->fg[edit->IsEnabled() ? GTK_STATE_NORMAL : GTK_STATE_INSENSITIVE]);
    cairo_move_to(cr, (w - tw) / 2.0, (h - th) / 2.0);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    GdkPixbuf* pixbuf = PixbufOfSurface(surface);
    cairo_surface_destroy(surface);
    gtk_entry_set_icon_from_pixbuf(entry, GTK_ENTRY_ICON_SECONDARY, pixbuf);
    if (pixbuf) g_object_unref(pixbuf);
    if (!edit->ButtonHint.empty()) gtk_entry_set_icon_tooltip_text(entry, GTK_ENTRY_ICON_SECONDARY, edit->ButtonHint.c_str());
  }
  // A spin edit shows its two arrows at its right end, inside the entry,
  // in the theme's colours: a press on the upper one steps up, on the
  // lower one down (the control's own mouse handling).
  void ShowSpinArrows() {
    auto* spin = static_cast<TCustomFloatSpinEdit*>(Control());
    GtkStyle* style = gtk_widget_get_style(Widget());
    const int w = TCustomFloatSpinEdit::kArrowsWidth - 4, h = std::max(10, spin->Height() - 6);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    const auto colour = [&](const GdkColor& AColor) {
      cairo_set_source_rgb(cr, AColor.red / 65535.0, AColor.green / 65535.0, AColor.blue / 65535.0);
    };
    const double middle = h / 2.0;
    for (int half = 0; half < 2; ++half) {
      const double top = half == 0 ? 0 : middle, bottom = half == 0 ? middle : h;
      colour(style->bg[GTK_STATE_NORMAL]);
      cairo_rectangle(cr, 0, top, w, bottom - top);
      cairo_fill(cr);
      cairo_set_line_width(cr, 1);
      colour(style->light[GTK_STATE_NORMAL]);
      cairo_move_to(cr, 0.5, bottom - 0.5);
      cairo_line_to(cr, 0.5, top + 0.5);
      cairo_line_to(cr, w - 0.5, top + 0.5);
      cairo_stroke(cr);
      colour(style->dark[GTK_STATE_NORMAL]);
      cairo_move_to(cr, w - 0.5, top + 0.5);
      cairo_line_to(cr, w - 0.5, bottom - 0.5);
      cairo_line_to(cr, 0.5, bottom - 0.5);
      cairo_stroke(cr);
      // The arrow: up in the upper half, down in the lower.
      colour(style->fg[spin->IsEnabled() ? GTK_STATE_NORMAL : GTK_STATE_INSENSITIVE]);
      const double cx = w / 2.0, cy = (top + bottom) / 2.0, dx = std::min(4.0, w / 2.0 - 2), dy = std::min(2.5, (bottom - top) / 2 - 1);
      cairo_move_to(cr, cx - dx, half == 0 ? cy + dy : cy - dy);
      cairo_line_to(cr, cx + dx, half == 0 ? cy + dy : cy - dy);
      cairo_line_to(cr, cx, half == 0 ? cy - dy : cy + dy);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    GdkPixbuf* pixbuf = PixbufOfSurface(surface);
    cairo_surface_destroy(surface);
    gtk_entry_set_icon_from_pixbuf(GTK_ENTRY(Widget()), GTK_ENTRY_ICON_SECONDARY, pixbuf);
    if (pixbuf) g_object_unref(pixbuf);
  }
  bool InsertTyped(const AnsiString& AText) override {
    if (!gtk_editable_get_editable(GTK_EDITABLE(Widget()))) return true;
    Insert(AText);
    return true;
  }
  void TextChanged() override {
    const AnsiString& text = Control()->Caption();
    if (text == gtk_entry_get_text(GTK_ENTRY(Widget()))) return;
    FSetting = true;
    gtk_entry_set_text(GTK_ENTRY(Widget()), text.c_str());
    FSetting = false;
  }
  bool GetSelection(Integer& AStart, Integer& ALength) const override {
    gint start = 0, end = 0;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(Widget()), &start, &end))
      start = end = gtk_editable_get_position(GTK_EDITABLE(Widget()));
    AStart = start;
    ALength = end - start;
    return true;
  }
  void SelectionChanged() override {
    auto* edit = static_cast<TCustomEdit*>(Control());
    gtk_editable_select_region(GTK_EDITABLE(Widget()), edit->KeptSelStart(),
                               edit->KeptSelStart() + edit->KeptSelLength());
  }
  // A character the handlers changed goes in where the cursor is.
  void Insert(const AnsiString& AText) {
    gint at = gtk_editable_get_position(GTK_EDITABLE(Widget()));
    gtk_editable_insert_text(GTK_EDITABLE(Widget()), AText.data(), static_cast<gint>(AText.size()), &at);
    gtk_editable_set_position(GTK_EDITABLE(Widget()), at);
  }

 private:
  static void OnChanged(GtkEditable* AEditable, TGtkEntryPeer* APeer) {
    if (APeer->FSetting) return;
    Guard([&] { static_cast<TCustomEdit*>(APeer->Control())->WMTextChanged(gtk_entry_get_text(GTK_ENTRY(AEditable))); });
  }
  bool FSetting = false;
  Integer FShownHeight = -1;  // the height the button's picture was made for
};


// The GDK key of a virtual key (0: none), for the shortcut shown beside an
// item.
guint KeyvalOf(Word AKey) {
  if (AKey >= VK_A && AKey <= VK_Z) return GDK_KEY_a + (AKey - VK_A);
  if (AKey >= '0' && AKey <= '9') return GDK_KEY_0 + (AKey - '0');
  if (AKey >= VK_F1 && AKey <= VK_F24) return GDK_KEY_F1 + (AKey - VK_F1);
  for (const TGdkKey& key : kGdkKeys)
    if (key.Key == AKey && key.Shown) return key.Keyval;
  return 0;
}

// A menu bar (a form's main menu) or a pop-up menu, rebuilt from the items
// whenever they change.  Shortcuts are shown beside the items; the form's
// key handling runs them (the accelerator group is never attached to a
// window, so GTK does not run them a second time).
class TGtkMenuPeer : public TMenuPeer {
 public:
  explicit TGtkMenuPeer(TMenu* AMenu)
      : FMenu(AMenu), FShell(AMenu->Is<TMainMenu>() ? gtk_menu_bar_new() : gtk_menu_new()),
        FAccel(gtk_accel_group_new()) {
    g_object_ref_sink(FShell);
    if (!AMenu->Is<TMainMenu>())
      g_signal_connect(FShell, "deactivate", G_CALLBACK(&TGtkMenuPeer::OnDeactivate), this);
    Build();
  }
  ~TGtkMenuPeer() override {
    g_signal_handlers_disconnect_matched(FShell, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    Clear(FShell);
    if (GtkWidget* parent = gtk_widget_get_parent(FShell)) gtk_container_remove(GTK_CONTAINER(parent), FShell);
    gtk_widget_destroy(FShell);
    g_object_unref(FShell);
    g_object_unref(FAccel);
  }
  GtkWidget* Shell() const { return FShell; }

  void Changed() override {
    if (FBuilding) return;
    // Rebuilt from the loop: an item's handler may be changing the menu.
    if (!FIdle) FIdle = g_idle_add(&TGtkMenuPeer::RebuildLater, this);
  }
  void Popup(Integer X, Integer Y) override {
    RebuildNow();
    FPopupAt = {X, Y};
    gtk_menu_popup(GTK_MENU(FShell), nullptr, nullptr, &TGtkMenuPeer::Position, this, 0, gtk_get_current_event_time());
  }

 private:
  static gboolean RebuildLater(gpointer APeer) {
    auto* peer = static_cast<TGtkMenuPeer*>(APeer);
    peer->FIdle = 0;
    Guard([&] { peer->Build(); });
    return G_SOURCE_REMOVE;
  }
  void RebuildNow() {
    if (FIdle) {
      g_source_remove(FIdle);
      FIdle = 0;
      Build();
    }
  }
  void Clear(GtkWidget* AShell) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(AShell));
    for (GList* c = children; c; c = c->next) {
      g_signal_handlers_disconnect_matched(c->data, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
      gtk_widget_destroy(GTK_WIDGET(c->data));
    }
    g_list_free(children);
  }
  void Build() {
    FBuilding = true;
    Clear(FShell);
    FItems.clear();
    Fill(FShell, FMenu->Items());
    FBuilding = false;
  }
  void Fill(GtkWidget* AShell, TMenuItem* AParent) {
    std::vector<std::pair<Byte, GSList*>> groups;
    for (Integer i = 0; i < AParent->Count(); ++i) {
      TMenuItem* item = AParent->Items(i);
      GtkWidget* widget = nullptr;
      const AnsiString caption = Mnemonic(item->Caption());
      if (item->IsLine()) {
        widget = gtk_separator_menu_item_new();
      } else if (item->RadioItem) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == item->GroupIndex; });
        GSList* list = group == groups.end() ? nullptr : group->second;
        widget = gtk_radio_menu_item_new_with_mnemonic(list, caption.c_str());
        GSList* newList = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(widget));
        if (group == groups.end()) groups.emplace_back(item->GroupIndex, newList);
        else group->second = newList;
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item->Checked());
      } else if (item->IsCheckItem()) {
        widget = gtk_check_menu_item_new_with_mnemonic(caption.c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item->Checked());
      } else if (item->HasIcon()) {
        widget = gtk_image_menu_item_new_with_mnemonic(caption.c_str());
        if (GdkPixbuf* pixbuf = MenuImageOf(item)) {
          gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(widget), gtk_image_new_from_pixbuf(pixbuf));
          gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(widget), TRUE);
          g_object_unref(pixbuf);
        }
      } else {
        widget = gtk_menu_item_new_with_mnemonic(caption.c_str());
      }
      if (const guint key = KeyvalOf(item->ShortCutValue() & 0xFF); key && !item->IsLine()) {
        guint mods = 0;
        if (item->ShortCutValue() & scShift) mods |= GDK_SHIFT_MASK;
        if (item->ShortCutValue() & scCtrl) mods |= GDK_CONTROL_MASK;
        if (item->ShortCutValue() & scAlt) mods |= GDK_MOD1_MASK;
        gtk_widget_add_accelerator(widget, "activate", FAccel, key, static_cast<GdkModifierType>(mods),
                                   GTK_ACCEL_VISIBLE);
      }
      gtk_widget_set_sensitive(widget, item->Enabled());
      gtk_menu_shell_append(GTK_MENU_SHELL(AShell), widget);
      if (item->Visible()) gtk_widget_show(widget);
      if (item->Count() > 0) {
        GtkWidget* sub = gtk_menu_new();
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), sub);
        Fill(sub, item);
      } else if (!item->IsLine()) {
        FItems.push_back(item);
        g_object_set_data(G_OBJECT(widget), "varnel-item", reinterpret_cast<gpointer>(FItems.size()));
        g_signal_connect(widget, "activate", G_CALLBACK(&TGtkMenuPeer::OnActivate), this);
      }
    }
  }
  // The picture of an item: its image of the menu's image list.
  static GdkPixbuf* MenuImageOf(TMenuItem* AItem) {
    auto* images = AItem->Menu() ? dynamic_cast<TCustomImageList*>(AItem->Menu()->Images) : nullptr;
    const TBitmap* image = images ? images->Image(AItem->ImageIndex) : nullptr;
    return image ? PixbufOf(image) : nullptr;
  }
  static void OnActivate(GtkMenuItem* AWidget, TGtkMenuPeer* APeer) {
    if (APeer->FBuilding) return;
    // A radio item's group emits for the item that goes off too.
    if (GTK_IS_RADIO_MENU_ITEM(AWidget) && !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(AWidget))) return;
    const auto at = reinterpret_cast<std::size_t>(g_object_get_data(G_OBJECT(AWidget), "varnel-item"));
    if (at == 0 || at > APeer->FItems.size()) return;
    // The item may have gone since the menu was built.
    TMenuItem* item = APeer->FItems[at - 1];
    Guard([&] {
      if (IsLiveObject(item) && item->Is<TMenuItem>()) item->Click();
    });
    if (IsLiveObject(APeer->FMenu)) APeer->Changed();
  }
  static void OnDeactivate(GtkMenuShell*, TGtkMenuPeer* APeer) {
    Guard([&] {
      if (auto* popup = dynamic_cast<TPopupMenu*>(APeer->FMenu)) popup->Closed();
    });
  }
  static void Position(GtkMenu*, gint* X, gint* Y, gboolean* APushIn, gpointer APeer) {
    auto* peer = static_cast<TGtkMenuPeer*>(APeer);
    *X = peer->FPopupAt.X;
    *Y = peer->FPopupAt.Y;
    *APushIn = TRUE;
  }

  TMenu* FMenu;
  GtkWidget* FShell;
  GtkAccelGroup* FAccel;
  std::vector<TMenuItem*> FItems;
  TPoint FPopupAt{};
  bool FBuilding = false;
  guint FIdle = 0;
};

std::unique_ptr<TMenuPeer> MakeMenuPeer(TMenu* AMenu) { return std::make_unique<TGtkMenuPeer>(AMenu); }

GtkWidget* MenuShell(TMenu* AMenu) {
  auto* peer = dynamic_cast<TGtkMenuPeer*>(AMenu->Peer());
  return peer ? peer->Shell() : nullptr;
}


// Check boxes, radio buttons and toggle boxes: a click asks the control,
// which decides the next state (grayed included) and shows it.
class TGtkCheckPeer : public TGtkPeer {
 public:
  TGtkCheckPeer(TWinControl* AControl, GtkWidget* AWidget) : TGtkPeer(AControl, AWidget, nullptr) {
    gtk_button_set_use_underline(GTK_BUTTON(Widget()), TRUE);
    TextChanged();
    StateChanged();
    Connect(Widget(), "toggled", G_CALLBACK(&TGtkCheckPeer::OnToggled));
    ConnectMouse(Widget());
  }
  void TextChanged() override { gtk_button_set_label(GTK_BUTTON(Widget()), Mnemonic(Control()->Caption()).c_str()); }
  void StateChanged() override {
    auto* box = static_cast<TCustomCheckBox*>(Control());
    FSetting = true;
    gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(Widget()), box->State() == cbGrayed);
    SetActive(box->State() == cbChecked);
    FSetting = false;
  }

 protected:
  virtual void SetActive(bool AActive) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Widget()), AActive); }

 private:
  static void OnToggled(GtkToggleButton*, TGtkCheckPeer* APeer) {
    if (APeer->FSetting) return;
    Guard([&] {
      std::shared_ptr<TControl*> ref = APeer->Control()->Ref();
      APeer->Control()->WMClick();
      // The widget shows the control's state, whatever GTK toggled.
      if (*ref) APeer->StateChanged();
    });
  }
  bool FSetting = false;
};

// A radio button: the control unchecks its siblings itself, so each widget
// is alone in its group with a partner that is never shown and takes the
// check when the control's goes off.
class TGtkRadioPeer : public TGtkCheckPeer {
 public:
  explicit TGtkRadioPeer(TWinControl* AControl) : TGtkRadioPeer(AControl, gtk_radio_button_new(nullptr)) {}
  ~TGtkRadioPeer() override {
    gtk_widget_destroy(FPartner);
    g_object_unref(FPartner);
  }

 protected:
  void SetActive(bool AActive) override {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(AActive ? Widget() : FPartner), TRUE);
  }

 private:
  TGtkRadioPeer(TWinControl* AControl, GtkWidget* APartner)
      : TGtkCheckPeer(AControl, gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(APartner))), FPartner(APartner) {
    g_object_ref_sink(FPartner);
    StateChanged();
  }
  GtkWidget* FPartner;
};

// A widget inside a scrolled window (the memo's text view, the list's tree
// view): the scrolled window is placed, the inner widget takes the input.
GtkWidget* Scrolled(GtkWidget* AInner, GtkShadowType AShadow = GTK_SHADOW_IN) {
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), AShadow);
  gtk_container_add(GTK_CONTAINER(scrolled), AInner);
  gtk_widget_show(AInner);
  return scrolled;
}

class TGtkMemoPeer : public TGtkPeer {
 public:
  explicit TGtkMemoPeer(TWinControl* AControl)
      : TGtkPeer(AControl, Scrolled(gtk_text_view_new()), nullptr),
        FView(gtk_bin_get_child(GTK_BIN(Widget()))),
        FBuffer(gtk_text_view_get_buffer(GTK_TEXT_VIEW(FView))) {
    PropertiesChanged();
    TextChanged();
    g_signal_connect(FBuffer, "changed", G_CALLBACK(&TGtkMemoPeer::OnChanged), this);
    ConnectMouse(FView, true);
  }
  void PropertiesChanged() override {
    auto* memo = static_cast<TCustomMemo*>(Control());
    GtkTextView* view = GTK_TEXT_VIEW(FView);
    gtk_text_view_set_wrap_mode(view, memo->WordWrap ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
    gtk_text_view_set_editable(view, !memo->ReadOnly);
    gtk_text_view_set_justification(view, memo->Alignment == taRightJustify ? GTK_JUSTIFY_RIGHT
                                          : memo->Alignment == taCenter     ? GTK_JUSTIFY_CENTER
                                                                            : GTK_JUSTIFY_LEFT);
    // The scroll bars asked for; a word-wrapped text never scrolls sideways.
    auto policy = [](bool AShown, bool AAuto) {
      return AShown ? (AAuto ? GTK_POLICY_AUTOMATIC : GTK_POLICY_ALWAYS) : GTK_POLICY_NEVER;
    };
    const TScrollStyle bars = memo->ScrollBars;
    const bool automatic = bars == ssAutoBoth || bars == ssAutoHorizontal || bars == ssAutoVertical;
    const bool horizontal = bars == ssBoth || bars == ssHorizontal || bars == ssAutoBoth || bars == ssAutoHorizontal;
    const bool vertical = bars == ssBoth || bars == ssVertical || bars == ssAutoBoth || bars == ssAutoVertical;
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(Widget()), policy(horizontal && !memo->WordWrap, automatic),
                                   policy(vertical, automatic));
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(Widget()),
                                        memo->BorderStyle() == TBorderStyle(bsNone) ? GTK_SHADOW_NONE : GTK_SHADOW_IN);
    ShowFontAndColors(FView);
  }
  GtkWidget* FocusWidget() const override { return FView; }
  bool InsertTyped(const AnsiString& AText) override {
    if (!gtk_text_view_get_editable(GTK_TEXT_VIEW(FView))) return true;
    gtk_text_buffer_insert_at_cursor(FBuffer, AText.data(), static_cast<gint>(AText.size()));
    return true;
  }
  ~TGtkMemoPeer() override {
    g_signal_handlers_disconnect_matched(FBuffer, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    g_signal_handlers_disconnect_matched(FView, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  }
  // Text added at the end (a line added): inserted at the buffer's end,
  // without a look at the text before it.
  void TextAppended(std::size_t AFrom) override {
    const AnsiString& text = Control()->Caption();
    VP_INVARIANT(!FShownValid || AFrom != FShown.size() || text.compare(0, AFrom, FShown) == 0,
                 "the memo's buffer holds the text before the part added");
    const char* added = text.data() + AFrom;
    const auto addedSize = static_cast<gssize>(text.size() - std::min(AFrom, text.size()));
    if (!FShownValid || AFrom != FShown.size() || addedSize == 0 || (static_cast<unsigned char>(*added) & 0xC0) == 0x80 ||
        !g_utf8_validate(added, addedSize, nullptr))
      return TextChanged();
    FSetting = true;
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(FBuffer, &end);
    gtk_text_buffer_insert(FBuffer, &end, added, static_cast<gint>(addedSize));
    FShown.append(added, static_cast<std::size_t>(addedSize));
    VP_INVARIANT(Text() == FShown, "the memo's buffer holds the control's text");
    FSetting = false;
  }
  // The buffer changes where the text did (a line added changes that
  // line alone, not the whole layout of the text).
  void TextChanged() override {
    const AnsiString& text = Control()->Caption();
    if (text == FShown) return;
    FSetting = true;
    // Text added at the end (a line added): inserted at the buffer's end.
    if (FShownValid && text.size() > FShown.size() && text.compare(0, FShown.size(), FShown) == 0 &&
        !((static_cast<unsigned char>(text[FShown.size()]) & 0xC0) == 0x80)) {
      const char* added = text.data() + FShown.size();
      const auto addedSize = static_cast<gssize>(text.size() - FShown.size());
      if (g_utf8_validate(added, addedSize, nullptr)) {
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(FBuffer, &end);
        gtk_text_buffer_insert(FBuffer, &end, added, static_cast<gint>(addedSize));
        FShown = text;
        VP_INVARIANT(Text() == FShown, "the memo's buffer holds the control's text");
        FSetting = false;
        return;
      }
    }
    const auto continuation = [](const AnsiString& AText, std::size_t AAt) {
      return AAt < AText.size() && (static_cast<unsigned char>(AText[AAt]) & 0xC0) == 0x80;
    };
    const std::size_t shortest = std::min(text.size(), FShown.size());
    std::size_t prefix = 0;
    while (prefix < shortest && text[prefix] == FShown[prefix]) ++prefix;
    while (prefix > 0 && (continuation(text, prefix) || continuation(FShown, prefix))) --prefix;
    std::size_t suffix = 0;
    while (suffix < shortest - prefix && text[text.size() - 1 - suffix] == FShown[FShown.size() - 1 - suffix]) ++suffix;
    while (suffix > 0 && (continuation(text, text.size() - suffix) || continuation(FShown, FShown.size() - suffix)))
      --suffix;
    const char* inserted = text.data() + prefix;
    const std::size_t insertedSize = text.size() - suffix - prefix;
    if (FShownValid &&
        g_utf8_validate(inserted, static_cast<gssize>(insertedSize), nullptr)) {
      GtkTextIter start, end;
      const glong from = g_utf8_strlen(FShown.data(), static_cast<gssize>(prefix));
      const glong to = from + g_utf8_strlen(FShown.data() + prefix, static_cast<gssize>(FShown.size() - suffix - prefix));
      gtk_text_buffer_get_iter_at_offset(FBuffer, &start, static_cast<gint>(from));
      gtk_text_buffer_get_iter_at_offset(FBuffer, &end, static_cast<gint>(to));
      if (to > from) gtk_text_buffer_delete(FBuffer, &start, &end);
      if (insertedSize > 0) gtk_text_buffer_insert(FBuffer, &start, inserted, static_cast<gint>(insertedSize));
    } else {
      gtk_text_buffer_set_text(FBuffer, text.data(), static_cast<gint>(text.size()));
    }
    FShown = text;
    FShownValid = g_utf8_validate(FShown.data(), static_cast<gssize>(FShown.size()), nullptr);
    VP_INVARIANT(Text() == FShown || !FShownValid, "the memo's buffer holds the control's text");
    FSetting = false;
  }
  bool GetSelection(Integer& AStart, Integer& ALength) const override {
    GtkTextIter start, end;
    gtk_text_buffer_get_selection_bounds(FBuffer, &start, &end);
    AStart = gtk_text_iter_get_offset(&start);
    ALength = gtk_text_iter_get_offset(&end) - AStart;
    return true;
  }
  void SelectionChanged() override {
    auto* memo = static_cast<TCustomEdit*>(Control());
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(FBuffer, &start, memo->KeptSelStart());
    gtk_text_buffer_get_iter_at_offset(FBuffer, &end, memo->KeptSelStart() + memo->KeptSelLength());
    gtk_text_buffer_select_range(FBuffer, &start, &end);
  }

 private:
  AnsiString Text() const {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(FBuffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(FBuffer, &start, &end, FALSE);
    AnsiString result = text;
    g_free(text);
    return result;
  }
  static void OnChanged(GtkTextBuffer*, TGtkMemoPeer* APeer) {
    if (APeer->FSetting) return;
    APeer->FShown = APeer->Text();
    APeer->FShownValid = true;
    Guard([&] { static_cast<TCustomEdit*>(APeer->Control())->WMTextChanged(APeer->FShown); });
  }
  GtkWidget* FView;
  GtkTextBuffer* FBuffer;
  AnsiString FShown;  // the text the buffer holds
  bool FShownValid = true;  // it is valid UTF-8 (the buffer holds it as it is)
  bool FSetting = false;
};

// The combo box: an entry with a list (csDropDownList: the list alone),
// whose items follow the control's.
class TGtkComboPeer : public TGtkPeer {
 public:
  explicit TGtkComboPeer(TWinControl* AControl)
      : TGtkPeer(AControl,
                 static_cast<TCustomComboBox*>(AControl)->Style == csDropDownList ? gtk_combo_box_new_text()
                                                                                   : gtk_combo_box_entry_new_text(),
                 nullptr) {
    StateChanged();
    PropertiesChanged();
    Connect(Widget(), "changed", G_CALLBACK(&TGtkComboPeer::OnChanged));
    Connect(Widget(), "notify::popup-shown", G_CALLBACK(&TGtkComboPeer::OnPopupShown));
    Connect(Widget(), "popup", G_CALLBACK(&TGtkComboPeer::OnPopupKey));
    Connect(Widget(), "style-set", G_CALLBACK(&TGtkComboPeer::OnStyleSet), true);
    if (GtkWidget* entry = Entry()) Connect(entry, "changed", G_CALLBACK(&TGtkComboPeer::OnEntryChanged));
    // The button takes a press without rows too (see DropEmpty).
    g_object_set(Widget(), "button-sensitivity", GTK_SENSITIVITY_ON, nullptr);
    HookButton();
  }
  // A list alone for csDropDownList, an entry with a list otherwise.
  bool Fits() const override {
    return (static_cast<TCustomComboBox*>(Control())->Style == csDropDownList) == (Entry() == nullptr);
  }
  void PropertiesChanged() override {
    auto* combo = static_cast<TCustomComboBox*>(Control());
    if (GtkWidget* entry = Entry()) {
      gtk_entry_set_max_length(GTK_ENTRY(entry), std::max(0, combo->MaxLength));
      gtk_editable_set_editable(GTK_EDITABLE(entry), !combo->ReadOnly);
    }
  }
  // The entry, or the combo box itself, which hands the focus to its
  // button (neither says it can take the focus).
  void FocusControl() override {
    GtkWidget* entry = Entry();
    gtk_widget_grab_focus(entry ? entry : Widget());
  }
  bool InsertTyped(const AnsiString& AText) override {
    GtkWidget* entry = Entry();
    if (!entry) return true;
    if (gtk_editable_get_editable(GTK_EDITABLE(entry))) {
      gint at = gtk_editable_get_position(GTK_EDITABLE(entry));
      gtk_editable_insert_text(GTK_EDITABLE(entry), AText.data(), static_cast<gint>(AText.size()), &at);
      gtk_editable_set_position(GTK_EDITABLE(entry), at);
    }
    return true;
  }
  ~TGtkComboPeer() override {
    if (FAttach) g_source_remove(FAttach);
    if (FDropNews) g_source_remove(FDropNews);
    ForButtons([](GtkWidget* AButton, TGtkComboPeer* APeer) {
      g_signal_handlers_disconnect_matched(AButton, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, APeer);
    });
    if (GtkWidget* entry = Entry())
      g_signal_handlers_disconnect_matched(entry, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    g_object_unref(FStore);
  }
  void TextChanged() override {
    GtkWidget* entry = Entry();
    if (!entry || Control()->Caption() == gtk_entry_get_text(GTK_ENTRY(entry))) return;
    FSetting = true;
    gtk_entry_set_text(GTK_ENTRY(entry), Control()->Caption().c_str());
    FSetting = false;
  }
  void StateChanged() override {
    auto* combo = static_cast<TCustomComboBox*>(Control());
    FSetting = true;
    std::deque<AnsiString> items;
    for (Integer i = 0; i < combo->Items()->Count(); ++i) items.push_back(combo->Items()->Strings(i));
    if (items != FItems) {
      ShowAs(static_cast<Integer>(items.size()));
      Detach();
      gtk_list_store_clear(FStore);
      for (const AnsiString& item : items) {
        GtkTreeIter it;
        gtk_list_store_append(FStore, &it);
        gtk_list_store_set(FStore, &it, 0, item.c_str(), -1);
      }
      FItems = std::move(items);
    }
    Attach();
    // Set only when it differs: setting it again would take the list's
    // selection, which a pick reads after the popup has gone.
    if (gtk_combo_box_get_active(GTK_COMBO_BOX(Widget())) != combo->ItemIndex())
      gtk_combo_box_set_active(GTK_COMBO_BOX(Widget()), combo->ItemIndex());
    // The popup as the control has it, unless GTK's news of it has yet
    // to reach the control.
    if (!FDropNews && !FAttach && !FDroppingEmpty && combo->DroppedDown() != PopupShown()) {
      if (!combo->DroppedDown()) {
        gtk_combo_box_popdown(GTK_COMBO_BOX(Widget()));
      } else if (!FItems.empty()) {
        gtk_combo_box_popup(GTK_COMBO_BOX(Widget()));
        // A widget just made is not on the screen yet: it drops down from
        // the loop, or the control closes up.
        if (!PopupShown()) {
          FWantPopup = true;
          FDropNews = g_idle_add_full(G_PRIORITY_HIGH, &TGtkComboPeer::DropNews, this, nullptr);
        }
      }
    }
    FSetting = false;
    TextChanged();
  }
  // One item changed: that row of the list alone.
  void ItemChanged(TItemEdit AChange, Integer AIndex) override {
    auto* combo = static_cast<TCustomComboBox*>(Control());
    const auto at = static_cast<std::size_t>(AIndex);
    const Integer delta = AChange == TItemEdit::Insert ? 1 : AChange == TItemEdit::Delete ? -1 : 0;
    const bool known = AIndex >= 0 && (AChange == TItemEdit::Insert ? at <= FItems.size() : at < FItems.size()) &&
                       combo->Items()->Count() == static_cast<Integer>(FItems.size()) + delta;
    if (!known) return StateChanged();
    FSetting = true;
    ShowAs(combo->Items()->Count());
    // A menu follows each row at the cost of all of them; the list takes
    // each row at the cost of that row.
    if (!FAsList) Detach();
    GtkTreeIter it;
    if (AChange != TItemEdit::Insert && gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(FStore), &it, nullptr, AIndex)) {
      gtk_list_store_remove(FStore, &it);
      FItems.erase(FItems.begin() + AIndex);
    }
    if (AChange != TItemEdit::Delete) {
      AnsiString item = combo->Items()->Strings(AIndex);
      gtk_list_store_insert(FStore, &it, AIndex);
      gtk_list_store_set(FStore, &it, 0, item.c_str(), -1);
      FItems.insert(FItems.begin() + AIndex, std::move(item));
    }
    // The active row is the control's item index (GTK's moved with its row).
    if (!FAttach && gtk_combo_box_get_active(GTK_COMBO_BOX(Widget())) != combo->ItemIndex())
      gtk_combo_box_set_active(GTK_COMBO_BOX(Widget()), combo->ItemIndex());
    FSetting = false;
    TextChanged();
  }

 private:
  // Up to kMenuRows rows drop down as a menu (the theme's look); more as a
  // list with a scroll bar, whose rows come and go one at a time (GTK
  // makes a menu one item after the other, each at the cost of all before
  // it).  Back to a menu at half as many, so a list near the bound does not
  // switch at each change.
  static constexpr Integer kMenuRows = 500;
  void ShowAs(Integer ARows) {
    const bool list = FAsList ? ARows > kMenuRows / 2 : ARows > kMenuRows;
    if (list == FAsList) return;
    static const bool styled = [] {
      gtk_rc_parse_string(
          "style \"varnel-long-combo\" { GtkComboBox::appears-as-list = 1 }\n"
          "widget \"*.varnel-long-combo\" style \"varnel-long-combo\"\n");
      return true;
    }();
    (void)styled;
    FAsList = list;
    gtk_widget_set_name(Widget(), list ? "varnel-long-combo" : nullptr);
  }
  // The list's rows change while the combo box has no model: its menu
  // (made of one item a row) would follow each change at the cost of all
  // its rows.  The model comes back, the menu made once, before the loop
  // handles anything else.
  void Detach() {
    if (FAttach) return;
    // A menu on the screen goes with its model; it comes back, made
    // again, with the model.
    if (PopupShown()) gtk_combo_box_popdown(GTK_COMBO_BOX(Widget()));
    gtk_combo_box_set_model(GTK_COMBO_BOX(Widget()), nullptr);
    FAttach = g_idle_add_full(G_PRIORITY_HIGH, &TGtkComboPeer::AttachLater, this, nullptr);
  }
  void Attach() {
    if (!FAttach) return;
    g_source_remove(FAttach);
    FAttach = 0;
    Reattach();
  }
  static gboolean AttachLater(gpointer APeer) {
    auto* peer = static_cast<TGtkComboPeer*>(APeer);
    if (!peer->FAttach) return G_SOURCE_REMOVE;
    g_source_remove(peer->FAttach);
    peer->FAttach = 0;
    Guard([&] { peer->Reattach(); });
    Guard([&] { peer->TextChanged(); });
    return G_SOURCE_REMOVE;
  }
  // The model back, its active row the item index's, and the popup again
  // where the control has it dropped down.
  void Reattach() {
    auto* combo = static_cast<TCustomComboBox*>(Control());
    const bool setting = std::exchange(FSetting, true);
    gtk_combo_box_set_model(GTK_COMBO_BOX(Widget()), GTK_TREE_MODEL(FStore));
    gtk_combo_box_set_active(GTK_COMBO_BOX(Widget()), combo->ItemIndex());
    if (!FDropNews && !FDroppingEmpty && combo->DroppedDown() && !PopupShown())
      gtk_combo_box_popup(GTK_COMBO_BOX(Widget()));
    FSetting = setting;
  }
  // A combo box with an entry drops its menu down below itself, or above
  // where there is no room, with no item chosen: its active item is
  // chosen, in view, so that the keys go on from it (as they do in a
  // combo box without an entry, whose menu opens over it at that item).
  void SelectActiveItem() {
    if (FAsList) return;
    GList* menus = gtk_menu_get_for_attach_widget(Widget());
    for (GList* m = menus; m; m = m->next) {
      GtkMenuShell* menu = GTK_MENU_SHELL(m->data);
      GtkWidget* active = gtk_combo_box_get_active(GTK_COMBO_BOX(Widget())) >= 0 ? gtk_menu_get_active(GTK_MENU(menu)) : nullptr;
      if (active && gtk_widget_get_mapped(GTK_WIDGET(menu)) && menu->active_menu_item != active)
        gtk_menu_shell_select_item(menu, active);
    }
  }
  // GTK drops nothing down for a combo box without rows, and says
  // nothing; a program may fill it in OnDropDown.  A press on its button
  // (the button GTK makes anew as the combo box changes between a menu and
  // a list) or the keys that drop it down tell the control then, before
  // GTK would; the rows the program adds drop down, and where it adds none
  // the control closes up again.
  template <class F>
  void ForButtons(F ADo) {
    std::pair<F*, TGtkComboPeer*> call{&ADo, this};
    gtk_container_forall(
        GTK_CONTAINER(Widget()),
        [](GtkWidget* AChild, gpointer ACall) {
          auto* call = static_cast<std::pair<F*, TGtkComboPeer*>*>(ACall);
          if (GTK_IS_TOGGLE_BUTTON(AChild)) (*call->first)(AChild, call->second);
        },
        &call);
  }
  void HookButton() {
    ForButtons([](GtkWidget* AButton, TGtkComboPeer* APeer) {
      if (g_signal_handler_find(AButton, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, APeer)) return;
      g_signal_connect(AButton, "event", G_CALLBACK(&TGtkComboPeer::OnButtonEvent), APeer);
    });
  }
  static void OnStyleSet(GtkWidget*, GtkStyle*, TGtkComboPeer* APeer) { APeer->HookButton(); }
  static gboolean OnButtonEvent(GtkWidget*, GdkEvent* AEvent, TGtkComboPeer* APeer) {
    if (AEvent->type != GDK_BUTTON_PRESS || AEvent->button.button != 1) return FALSE;
    return APeer->DropEmpty();
  }
  static void OnPopupKey(GtkComboBox* ABox, TGtkComboPeer* APeer) {
    if (APeer->DropEmpty()) g_signal_stop_emission_by_name(ABox, "popup");
  }
  // Whether the press or key is done with: no rows came, or they are on
  // the screen already (a list); else GTK drops the menu down for it, with
  // its grab (a menu dropped by the program would go at the release).
  bool DropEmpty() {
    if (FSetting || gtk_tree_model_iter_n_children(GTK_TREE_MODEL(FStore), nullptr) > 0) return false;
    auto* combo = static_cast<TCustomComboBox*>(Control());
    const TWinPeer* self = this;
    TDispatch dispatch(combo);
    FDroppingEmpty = true;
    Guard([&] { combo->WMDropDown(true); });
    // (OnDropDown may have freed the control, or made it a peer anew.)
    if (!dispatch.Alive() || combo->Peer() != self) return true;
    if (gtk_tree_model_iter_n_children(GTK_TREE_MODEL(FStore), nullptr) == 0) {
      FDroppingEmpty = false;
      Guard([&] { combo->WMDropDown(false); });
      return true;
    }
    Attach();
    FDroppingEmpty = false;
    if (!combo->DroppedDown() || PopupShown()) return true;
    if (!FAsList) return false;
    // (The rows made it a list: the button pressed may be gone.)
    PopupForControl();
    return true;
  }
  // GTK's popup shown for a control that is dropped down already.
  void PopupForControl() {
    const bool setting = std::exchange(FSetting, true);
    gtk_combo_box_popup(GTK_COMBO_BOX(Widget()));
    FSetting = setting;
  }
  bool PopupShown() const {
    gboolean shown = FALSE;
    g_object_get(Widget(), "popup-shown", &shown, nullptr);
    return shown != FALSE;
  }
  GtkWidget* Entry() const { return GTK_IS_COMBO_BOX_ENTRY(Widget()) ? gtk_bin_get_child(GTK_BIN(Widget())) : nullptr; }
  static void OnChanged(GtkComboBox* ABox, TGtkComboPeer* APeer) {
    if (APeer->FSetting) return;
    const gint active = gtk_combo_box_get_active(ABox);
    if (active >= 0) Guard([&] { static_cast<TCustomComboBox*>(APeer->Control())->WMSelect(active); });
  }
  static void OnEntryChanged(GtkEntry* AEntry, TGtkComboPeer* APeer) {
    if (APeer->FSetting) return;
    Guard([&] { static_cast<TCustomComboBox*>(APeer->Control())->WMTextChanged(gtk_entry_get_text(AEntry)); });
  }
  // GTK tells of its popup in the middle of showing it (a menu before it
  // has its place) and of hiding it before it hands on the row picked:
  // the control hears of it once GTK is done, so that nothing the program
  // does in OnDropDown or OnCloseUp comes between.
  static void OnPopupShown(GObject*, GParamSpec*, TGtkComboPeer* APeer) {
    if (APeer->FSetting || APeer->FDropNews) return;
    APeer->FDropNews = g_idle_add_full(G_PRIORITY_HIGH, &TGtkComboPeer::DropNews, APeer, nullptr);
  }
  static gboolean DropNews(gpointer APeer) {
    auto* peer = static_cast<TGtkComboPeer*>(APeer);
    peer->FDropNews = 0;
    auto* combo = static_cast<TCustomComboBox*>(peer->Control());
    if (std::exchange(peer->FWantPopup, false) && combo->DroppedDown() && !peer->PopupShown()) peer->PopupForControl();
    const bool shown = peer->PopupShown();
    if (shown) peer->SelectActiveItem();
    if (shown != combo->DroppedDown()) Guard([&] { combo->WMDropDown(shown); });
    return G_SOURCE_REMOVE;
  }
  GtkListStore* FStore = GTK_LIST_STORE(g_object_ref(gtk_combo_box_get_model(GTK_COMBO_BOX(Widget()))));
  std::deque<AnsiString> FItems;
  guint FAttach = 0;  // the model comes back from the loop
  guint FDropNews = 0;  // the control hears of GTK's popup from the loop
  bool FDroppingEmpty = false;  // OnDropDown runs for a press on an empty one
  bool FWantPopup = false;  // the control is dropped down, the widget not yet
  bool FAsList = false;  // the rows drop down as a list, not a menu
  bool FSetting = false;
};

// The list box: a tree view of one text column without headers or
// separators, each row exactly the control's ItemHeight from the top, so
// the control's geometry (GetIndexAtXY, ItemVisible) is the widget's.
class TGtkListPeer : public TGtkPeer {
 public:
  explicit TGtkListPeer(TWinControl* AControl)
      : TGtkPeer(AControl, Scrolled(gtk_tree_view_new(), GTK_SHADOW_NONE), nullptr),
        FView(gtk_bin_get_child(GTK_BIN(Widget()))),
        FStore(gtk_list_store_new(1, G_TYPE_STRING)) {
    static const bool styled = [] {
      gtk_rc_parse_string(
          "style \"varnel-list\" { GtkTreeView::vertical-separator = 0 GtkTreeView::focus-line-width = 0 }\n"
          "widget \"*.varnel-list\" style \"varnel-list\"\n");
      return true;
    }();
    (void)styled;
    gtk_widget_set_name(FView, "varnel-list");
    gtk_tree_view_set_model(GTK_TREE_VIEW(FView), GTK_TREE_MODEL(FStore));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(FView), FALSE);
    FRenderer = gtk_cell_renderer_text_new();
    g_object_set(FRenderer, "ypad", 0, nullptr);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(FView), -1, "", FRenderer, "text", 0, nullptr);
    StateChanged();
    PropertiesChanged();
    g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(FView)), "changed",
                     G_CALLBACK(&TGtkListPeer::OnSelection), this);
    ConnectMouse(FView);
  }
  void PropertiesChanged() override {
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(Widget()),
                                        Control()->BorderStyle() == TBorderStyle(bsNone) ? GTK_SHADOW_NONE : GTK_SHADOW_IN);
  }
  GtkWidget* FocusWidget() const override { return FView; }
  ~TGtkListPeer() override {
    g_signal_handlers_disconnect_matched(gtk_tree_view_get_selection(GTK_TREE_VIEW(FView)), G_SIGNAL_MATCH_DATA, 0, 0,
                                         nullptr, nullptr, this);
    g_signal_handlers_disconnect_matched(FView, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    g_object_unref(FStore);
  }
  void StateChanged() override {
    auto* list = static_cast<TCustomListBox*>(Control());
    FSetting = true;
    std::deque<AnsiString> items;
    for (Integer i = 0; i < list->Count(); ++i) items.push_back(list->Items()->Strings(i));
    if (items != FItems) {
      gtk_list_store_clear(FStore);
      for (const AnsiString& item : items) {
        GtkTreeIter it;
        gtk_list_store_append(FStore, &it);
        gtk_list_store_set(FStore, &it, 0, item.c_str(), -1);
      }
      FItems = std::move(items);
    }
    gtk_cell_renderer_set_fixed_size(FRenderer, -1, list->ItemHeight());
    ShowSelection();
    FSetting = false;
  }
  // One item changed: that row alone (the selection moves with the rows,
  // in the widget as in the control).
  void ItemChanged(TItemEdit AChange, Integer AIndex) override {
    auto* list = static_cast<TCustomListBox*>(Control());
    const auto at = static_cast<std::size_t>(AIndex);
    const Integer delta = AChange == TItemEdit::Insert ? 1 : AChange == TItemEdit::Delete ? -1 : 0;
    const bool known = AIndex >= 0 && (AChange == TItemEdit::Insert ? at <= FItems.size() : at < FItems.size()) &&
                       list->Count() == static_cast<Integer>(FItems.size()) + delta;
    if (!known) return StateChanged();
    FSetting = true;
    GtkTreeIter it;
    if (AChange == TItemEdit::Insert) {
      AnsiString item = list->Items()->Strings(AIndex);
      gtk_list_store_insert(FStore, &it, AIndex);
      gtk_list_store_set(FStore, &it, 0, item.c_str(), -1);
      FItems.insert(FItems.begin() + AIndex, std::move(item));
    } else if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(FStore), &it, nullptr, AIndex)) {
      if (AChange == TItemEdit::Delete) {
        gtk_list_store_remove(FStore, &it);
        FItems.erase(FItems.begin() + AIndex);
      } else {
        FItems[at] = list->Items()->Strings(AIndex);
        gtk_list_store_set(FStore, &it, 0, FItems[at].c_str(), -1);
      }
    }
    // A deleted selected row takes its selection with it; an item put in
    // keeps its row's.
    FSetting = false;
  }

 private:
  // The control's marks of selection on the rows.
  void ShowSelection() {
    auto* list = static_cast<TCustomListBox*>(Control());
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(FView));
    gtk_tree_selection_set_mode(selection, list->MultiSelect ? GTK_SELECTION_MULTIPLE : GTK_SELECTION_SINGLE);
    gtk_tree_selection_unselect_all(selection);
    for (Integer i = 0; i < list->Count(); ++i)
      if (list->IsSelectedKept(i)) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(i, -1);
        gtk_tree_selection_select_path(selection, path);
        gtk_tree_path_free(path);
      }
  }
  static void OnSelection(GtkTreeSelection* ASelection, TGtkListPeer* APeer) {
    if (APeer->FSetting) return;
    GtkTreePath* cursor = nullptr;
    gtk_tree_view_get_cursor(GTK_TREE_VIEW(APeer->FView), &cursor, nullptr);
    if (!cursor) return;
    const gint row = gtk_tree_path_get_indices(cursor)[0];
    gtk_tree_path_free(cursor);
    GdkModifierType state{};
    gtk_get_current_event_state(&state);
    Guard([&] { static_cast<TCustomListBox*>(APeer->Control())->WMSelect(row, ShiftOf(state), true); });
  }
  GtkWidget* FView;
  GtkListStore* FStore;
  GtkCellRenderer* FRenderer = nullptr;
  std::deque<AnsiString> FItems;
  bool FSetting = false;
};

// The scroll bar: the user's scrolls come as the control's codes; the
// control sets the position.
class TGtkScrollBarPeer : public TGtkPeer {
 public:
  explicit TGtkScrollBarPeer(TWinControl* AControl)
      : TGtkPeer(AControl,
                 static_cast<TCustomScrollBar*>(AControl)->Kind() == sbHorizontal ? gtk_hscrollbar_new(nullptr)
                                                                                  : gtk_vscrollbar_new(nullptr),
                 nullptr) {
    StateChanged();
    Connect(Widget(), "change-value", G_CALLBACK(&TGtkScrollBarPeer::OnChangeValue));
    Connect(Widget(), "button-release-event", G_CALLBACK(&TGtkScrollBarPeer::OnRelease));
  }
  bool Fits() const override {
    return (static_cast<TCustomScrollBar*>(Control())->Kind() == sbHorizontal) == GTK_IS_HSCROLLBAR(Widget());
  }
  void StateChanged() override {
    auto* bar = static_cast<TCustomScrollBar*>(Control());
    GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(Widget()));
    const gdouble page = std::max(0, bar->PageSize());
    // A dragged thumb stays under the pointer, whatever the control did
    // with the tracked positions.
    const gdouble value = FTracking ? gtk_adjustment_get_value(adjustment) : bar->Position();
    // The bar's positions run from Min to Max - PageSize + 1: the toolkit's
    // from its lower bound to its upper one less the page.
    gtk_adjustment_configure(adjustment, value, bar->Min(), bar->Max() + 1, bar->SmallChange, bar->LargeChange,
                             std::max<gdouble>(1, page));
  }

 private:
  // The thumb let go: its place is the bar's position.
  static gboolean OnRelease(GtkWidget*, GdkEventButton*, TGtkScrollBarPeer* APeer) {
    if (!std::exchange(APeer->FTracking, false)) return FALSE;
    Guard([&] {
      std::shared_ptr<TControl*> ref = APeer->Control()->Ref();
      static_cast<TCustomScrollBar*>(APeer->Control())->WMScroll(scPosition, static_cast<Integer>(APeer->FTrackValue + 0.5));
      if (*ref) APeer->StateChanged();
    });
    return FALSE;
  }
  static gboolean OnChangeValue(GtkRange*, GtkScrollType AScroll, gdouble AValue, TGtkScrollBarPeer* APeer) {
    TScrollCode code = scPosition;
    switch (AScroll) {
      case GTK_SCROLL_STEP_BACKWARD:
      case GTK_SCROLL_STEP_UP:
      case GTK_SCROLL_STEP_LEFT: code = scLineUp; break;
      case GTK_SCROLL_STEP_FORWARD:
      case GTK_SCROLL_STEP_DOWN:
      case GTK_SCROLL_STEP_RIGHT: code = scLineDown; break;
      case GTK_SCROLL_PAGE_BACKWARD:
      case GTK_SCROLL_PAGE_UP:
      case GTK_SCROLL_PAGE_LEFT: code = scPageUp; break;
      case GTK_SCROLL_PAGE_FORWARD:
      case GTK_SCROLL_PAGE_DOWN:
      case GTK_SCROLL_PAGE_RIGHT: code = scPageDown; break;
      case GTK_SCROLL_START: code = scTop; break;
      case GTK_SCROLL_END: code = scBottom; break;
      case GTK_SCROLL_JUMP: code = scTrack; break;
      default: code = scPosition; break;
    }
    // The thumb dragged: the control tracks it (or not), the toolkit
    // moves it; its release gives the final position.
    const bool tracking = code == scTrack;
    if (tracking) {
      APeer->FTracking = true;
      APeer->FTrackValue = AValue;
    }
    Guard([&] {
      std::shared_ptr<TControl*> ref = APeer->Control()->Ref();
      static_cast<TCustomScrollBar*>(APeer->Control())->WMScroll(code, static_cast<Integer>(AValue + 0.5));
      if (*ref && !tracking) APeer->StateChanged();
    });
    return !tracking;
  }

  bool FTracking = false;  // the thumb is being dragged
  gdouble FTrackValue = 0;
};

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
    Connect(window, "set-focus", G_CALLBACK(&TGtkFormPeer::OnSetFocus), true);
    Connect(window, "size-allocate", G_CALLBACK(&TGtkFormPeer::OnAllocate), true);
    // The application's icon (the project's AppIcon) marks its windows.
    if (GdkPixbuf* icon = Application ? PixbufOf(Application->Icon()) : nullptr) {
      gtk_window_set_icon(GTK_WINDOW(window), icon);
      g_object_unref(icon);
    }
    TextChanged();
    StyleChanged();
    BoundsChanged();
    StateChanged();
  }
  ~TGtkFormPeer() override { ShowMenuBar(nullptr); }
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
  static gboolean OnKeyPress(GtkWidget* AWindow, GdkEventKey* AEvent, TGtkFormPeer* APeer) {
    bool handled = false;
    Guard([&] {
      TGtkPeer* focusPeer = FocusPeer(AWindow);
      TWinControl* target = focusPeer ? focusPeer->Control() : APeer->Form();
      std::shared_ptr<TControl*> ref = target->Ref();
      const Word key = KeyOf(AEvent);
      const TShiftState shift = ShiftOf(AEvent->state);
      // A drawn control that takes the keyboard does its keys' work itself
      // (a native widget does it for the others).
      const bool drawn = focusPeer && focusPeer->Fixed() && target->TakesKeyboard();
      if (key && target->WMKeyDown(key, shift, drawn)) {
        handled = true;
        return;
      }
      const gunichar code = gdk_keyval_to_unicode(AEvent->keyval);
      if (!*ref || code < 32 || shift.Contains(ssCtrl)) return;
      const TUTF8Char typed = Utf8FromCodePoint(code);
      // With Alt: a label's accelerator (the widgets' own mnemonics are
      // the toolkit's).
      if (shift.Contains(ssAlt)) {
        handled = target->WMAccelerator(typed);
        return;
      }
      TUTF8Char ch = typed;
      if (target->WMChar(ch, false)) {
        handled = true;
      } else if (ch != typed && *ref) {
        if (focusPeer) focusPeer->InsertTyped(ch);
        handled = true;
      }
    });
    return handled;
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
      for (const TUTF8Char& typed : CharsInOtherLayouts(AEvent))
        if (!*ref || (handled = target->WMAccelerator(typed))) return;
    });
    return handled;
  }
  static gboolean OnKeyRelease(GtkWidget* AWindow, GdkEventKey* AEvent, TGtkFormPeer* APeer) {
    bool handled = false;
    Guard([&] {
      TGtkPeer* focusPeer = FocusPeer(AWindow);
      TWinControl* target = focusPeer ? focusPeer->Control() : APeer->Form();
      if (const Word key = KeyOf(AEvent)) handled = target->WMKeyUp(key, ShiftOf(AEvent->state));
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
    if (!AFocus || APeer->FShowing) return;
    TGtkPeer* peer = PeerOf(AFocus);
    if (!peer || peer == APeer) return;
    Guard([&] { peer->Control()->WMSetFocus(); });
  }
  static gboolean OnActivate(GtkWidget*, GdkEventFocus*, TGtkFormPeer* APeer) {
    Guard([&] { Screen()->FormActivated(APeer->Form()); });
    return FALSE;
  }

  bool FMoving = false;
  bool FShowing = false;  // the window is being shown
  GtkWidget* FBox = nullptr;
  GtkWidget* FMenuBar = nullptr;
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

// The GDK windows of a window and of all its children.
Integer CountWindows(GdkWindow* AWindow) {
  Integer n = 1;
  for (GList* child = gdk_window_peek_children(AWindow); child; child = child->next)
    n += CountWindows(static_cast<GdkWindow*>(child->data));
  return n;
}

GdkCursorType CursorTypeOf(TCursor ACursor) {
  switch (ACursor) {
    case -3: return GDK_CROSSHAIR;
    case -4: return GDK_XTERM;
    case -11:
    case -17:
    case -19: return GDK_WATCH;
    case -21: return GDK_HAND2;
    case -7:
    case -15: return GDK_SB_V_DOUBLE_ARROW;  // crSizeNS, crVSplit
    case -9:
    case -14: return GDK_SB_H_DOUBLE_ARROW;  // crSizeWE, crHSplit
    case -22: return GDK_FLEUR;
    case -18:
    case -13: return GDK_X_CURSOR;
    case -20: return GDK_QUESTION_ARROW;
    default: return GDK_LEFT_PTR;
  }
}

class TGtkWidgetSet : public TWidgetSet {
 public:
  const char* Name() const override { return "gtk2"; }
  bool NativeLists() const override { return true; }

  TWinPeer* CreatePeer(TWinControl* AControl) override {
    TGtkPeer* peer = nullptr;
    switch (AControl->PeerKind()) {
      case pkForm: return new TGtkFormPeer(AControl);
      case pkHint: return new TGtkHintPeer(AControl);
      case pkButton: peer = new TGtkButtonPeer(AControl); break;
      case pkEdit: peer = new TGtkEntryPeer(AControl); break;
      case pkMemo: peer = new TGtkMemoPeer(AControl); break;
      case pkCheckBox: peer = new TGtkCheckPeer(AControl, gtk_check_button_new()); break;
      case pkRadioButton: peer = new TGtkRadioPeer(AControl); break;
      case pkToggleBox: peer = new TGtkCheckPeer(AControl, gtk_toggle_button_new()); break;
      case pkComboBox: peer = new TGtkComboPeer(AControl); break;
      case pkListBox: peer = new TGtkListPeer(AControl); break;
      case pkScrollBar: peer = new TGtkScrollBarPeer(AControl); break;
      default: peer = new TGtkPanelPeer(AControl, gtk_fixed_new()); break;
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
