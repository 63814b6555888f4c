#include "platform/gtk/gtkpeer_internal.h"

#include <algorithm>
#include <utility>

#include "platform/ui/hints.h"

namespace gtk_backend {

namespace {

constexpr const char* kPeerKey = "varnel-peer";

}  // namespace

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

AnsiString Mnemonic(const AnsiString& ACaption) {
  AnsiString text;
  for (std::size_t i = 0; i < ACaption.size(); ++i) {
    if (ACaption[i] == '_') {
      text += "__";
    } else if (ACaption[i] == '&' && i + 1 < ACaption.size()) {
      ++i;
      if (ACaption[i] != '&') text += '_';
      text += ACaption[i];
    } else {
      text += ACaption[i];
    }
  }
  return text;
}

gfloat AlignmentX(TAlignment AAlignment) {
  return AAlignment == taRightJustify ? 1.0f : AAlignment == taCenter ? 0.5f : 0.0f;
}

GdkPixbuf* PixbufOf(const TGraphic* AGraphic) {
  cairo_surface_t* surface = AGraphic ? AGraphic->Surface() : nullptr;
  return surface ? PixbufOfSurface(surface) : nullptr;
}

GtkWidget* Scrolled(GtkWidget* AInner, GtkShadowType AShadow) {
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), AShadow);
  gtk_container_add(GTK_CONTAINER(scrolled), AInner);
  gtk_widget_show(AInner);
  return scrolled;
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

TGtkPeer::TGtkPeer(TWinControl* AControl, GtkWidget* AWidget, GtkWidget* AFixed)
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

TGtkPeer::~TGtkPeer() {
  g_signal_handlers_disconnect_matched(FWidget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  if (FFixed && FFixed != FWidget) g_signal_handlers_disconnect_matched(FFixed, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  g_object_set_data(G_OBJECT(FWidget), kPeerKey, nullptr);
  if (FFixed) g_object_set_data(G_OBJECT(FFixed), kPeerKey, nullptr);
  if (FBacking) cairo_surface_destroy(FBacking);
  gtk_widget_destroy(FWidget);
  g_object_unref(FWidget);
}

TPoint TGtkPeer::PlaceInParent() const {
  const TPoint offset = Control()->Parent() ? Control()->Parent()->ClientOffset() : TPoint{};
  return {offset.X + Control()->Left(), offset.Y + Control()->Top()};
}

void TGtkPeer::Place() {
  TWinControl* parent = Control()->Parent();
  auto* parentPeer = parent ? dynamic_cast<TGtkPeer*>(parent->Peer()) : nullptr;
  if (parentPeer && parentPeer->FFixed) FPlace = parentPeer->Append(FWidget, PlaceInParent());
  SizeWidget();
  VisibleChanged();
  EnabledChanged();
}

void TGtkPeer::BoundsChanged() {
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

void TGtkPeer::VisibleChanged() {
  if (Control()->Visible())
    gtk_widget_show(FWidget);
  else
    gtk_widget_hide(FWidget);
}

void TGtkPeer::EnabledChanged() { gtk_widget_set_sensitive(FWidget, Control()->IsEnabled()); }

void TGtkPeer::Invalidate() {
  FDirty = true;
  FDamage = {};
  gtk_widget_queue_draw(FFixed ? FFixed : FWidget);
}

void TGtkPeer::CursorChanged() {
  GtkWidget* w = FFixed ? FFixed : FWidget;
  if (!w->window) return;
  const TCursor cursor = Control()->Cursor();
  GdkCursor* gdkCursor = cursor == crDefault ? nullptr : gdk_cursor_new(CursorTypeOf(cursor));
  gdk_window_set_cursor(w->window, gdkCursor);
  if (gdkCursor) gdk_cursor_unref(gdkCursor);
}

void TGtkPeer::InvalidateRect(const TRect& ARect) {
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

void TGtkPeer::FocusControl() {
  GtkWidget* target = FocusWidget();
  if (gtk_widget_get_can_focus(target)) gtk_widget_grab_focus(target);
}

bool TGtkPeer::PreferredSize(Integer& AWidth, Integer& AHeight) const {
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

cairo_surface_t* TGtkPeer::BackingSurface(TPoint& AOrigin) {
  if (!FFixed) return nullptr;
  UpdateBacking(FFixed);
  AOrigin = {};
  return FBacking;
}

void TGtkPeer::BackingChanged() {
  if (FFixed) gtk_widget_queue_draw(FFixed);
}

void TGtkPeer::Connect(GtkWidget* AWidget, const char* ASignal, GCallback AHandler, bool AAfter) {
  if (AAfter)
    g_signal_connect_after(AWidget, ASignal, AHandler, this);
  else
    g_signal_connect(AWidget, ASignal, AHandler, this);
}

void TGtkPeer::SizeWidget() {
  gtk_widget_set_size_request(FWidget, std::max(1, Control()->Width()), std::max(1, Control()->Height()));
}

GList* TGtkPeer::Append(GtkWidget* AChild, TPoint AAt) {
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

void TGtkPeer::OnRealizeCursor(GtkWidget*, TGtkPeer* APeer) {
  if (APeer->Control()->Cursor() != crDefault) APeer->CursorChanged();
}

void TGtkPeer::ShowFontAndColors(GtkWidget* AWidget) {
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

void TGtkPeer::ConnectMouse(GtkWidget* AWidget, bool AClicks) {
  FWidgetClicks = AClicks;
  gtk_widget_add_events(AWidget, GDK_POINTER_MOTION_MASK);
  Connect(AWidget, "button-press-event", G_CALLBACK(&TGtkPeer::OnWidgetPress));
  Connect(AWidget, "button-release-event", G_CALLBACK(&TGtkPeer::OnWidgetRelease), !AClicks);
  Connect(AWidget, "motion-notify-event", G_CALLBACK(&TGtkPeer::OnWidgetMotion));
  Connect(AWidget, "enter-notify-event", G_CALLBACK(&TGtkPeer::OnWidgetEnter));
}

TPoint TGtkPeer::ClientPoint(TControl* AControl, gdouble AXRoot, gdouble AYRoot) {
  return AControl->ScreenToClient({static_cast<Integer>(AXRoot), static_cast<Integer>(AYRoot)});
}

gboolean TGtkPeer::OnWidgetMotion(GtkWidget*, GdkEventMotion* AEvent, TGtkPeer* APeer) {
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

gboolean TGtkPeer::OnWidgetEnter(GtkWidget*, GdkEventCrossing*, TGtkPeer* APeer) {
  Guard([&] { HintMouseMoved(APeer->Control()); });
  return FALSE;
}

gboolean TGtkPeer::OnWidgetPress(GtkWidget*, GdkEventButton* AEvent, TGtkPeer* APeer) {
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

gboolean TGtkPeer::OnWidgetRelease(GtkWidget*, GdkEventButton* AEvent, TGtkPeer* APeer) {
  Guard([&] {
    TControl* c = APeer->Control();
    const TPoint p = ClientPoint(c, AEvent->x_root, AEvent->y_root);
    c->WMMouseUp(ButtonOf(AEvent->button), ShiftOf(AEvent->state), p.X, p.Y);
  });
  return FALSE;
}

TControl* TGtkPeer::MouseTarget(TPoint& APoint) const {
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

gboolean TGtkPeer::OnExpose(GtkWidget* AWidget, GdkEventExpose* AEvent, TGtkPeer* APeer) {
  Guard([&] { APeer->PaintArea(AWidget, AEvent); });
  return FALSE;
}

void TGtkPeer::UpdateBacking(GtkWidget* AWidget) {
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

void TGtkPeer::PaintArea(GtkWidget* AWidget, GdkEventExpose* AEvent) {
  UpdateBacking(AWidget);
  cairo_t* cr = gdk_cairo_create(AEvent->window);
  gdk_cairo_region(cr, AEvent->region);
  cairo_clip(cr);
  cairo_set_source_surface(cr, FBacking, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

gboolean TGtkPeer::OnButtonPress(GtkWidget*, GdkEventButton* AEvent, TGtkPeer* APeer) {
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

gboolean TGtkPeer::OnButtonRelease(GtkWidget*, GdkEventButton* AEvent, TGtkPeer* APeer) {
  Guard([&] {
    std::shared_ptr<TControl*> target = std::exchange(APeer->FMouseTarget, nullptr);
    if (!target || !*target) return;
    const TPoint p = (*target)->ScreenToClient(
        {static_cast<Integer>(AEvent->x_root), static_cast<Integer>(AEvent->y_root)});
    (*target)->WMMouseUp(ButtonOf(AEvent->button), ShiftOf(AEvent->state), p.X, p.Y);
  });
  return FALSE;
}

gboolean TGtkPeer::OnScroll(GtkWidget*, GdkEventScroll* AEvent, TGtkPeer* APeer) {
  bool handled = false;
  Guard([&] {
    if (AEvent->direction != GDK_SCROLL_UP && AEvent->direction != GDK_SCROLL_DOWN) return;
    TPoint p{static_cast<Integer>(AEvent->x), static_cast<Integer>(AEvent->y)};
    handled = APeer->MouseTarget(p)->WMMouseWheel(ShiftOf(AEvent->state),
                                                  AEvent->direction == GDK_SCROLL_UP ? 120 : -120, p.X, p.Y);
  });
  return handled;
}

gboolean TGtkPeer::OnLeave(GtkWidget*, GdkEventCrossing* AEvent, TGtkPeer* APeer) {
  if (AEvent->detail == GDK_NOTIFY_INFERIOR) return FALSE;
  Guard([&] { APeer->Control()->WMMouseLeave(); });
  return FALSE;
}

gboolean TGtkPeer::OnEnter(GtkWidget*, GdkEventCrossing* AEvent, TGtkPeer* APeer) {
  if (AEvent->detail == GDK_NOTIFY_INFERIOR || !APeer->OwnEvent(AEvent->window)) return FALSE;
  Guard([&] {
    TPoint p{static_cast<Integer>(AEvent->x), static_cast<Integer>(AEvent->y)};
    APeer->MouseTarget(p)->WMMouseMove(ShiftOf(AEvent->state), p.X, p.Y);
  });
  return FALSE;
}

gboolean TGtkPeer::OnMotion(GtkWidget*, GdkEventMotion* AEvent, TGtkPeer* APeer) {
  if (!APeer->OwnEvent(AEvent->window)) return FALSE;
  Guard([&] {
    TPoint p{static_cast<Integer>(AEvent->x), static_cast<Integer>(AEvent->y)};
    APeer->MouseTarget(p)->WMMouseMove(ShiftOf(AEvent->state), p.X, p.Y);
  });
  return FALSE;
}

TGtkPeer* PeerOf(GtkWidget* AWidget) {
  for (GtkWidget* w = AWidget; w; w = gtk_widget_get_parent(w))
    if (auto* peer = static_cast<TGtkPeer*>(g_object_get_data(G_OBJECT(w), kPeerKey))) return peer;
  return nullptr;
}

}  // namespace gtk_backend
