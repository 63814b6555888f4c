#include "platform/gtk/gtktray.h"

#include <algorithm>
#include <map>

namespace {

class TGtkTrayPeer;
std::map<TCustomTrayIcon*, TGtkTrayPeer*>& Peers() {
  static std::map<TCustomTrayIcon*, TGtkTrayPeer*> peers;
  return peers;
}

class TGtkTrayPeer : public TTrayPeer {
 public:
  explicit TGtkTrayPeer(TCustomTrayIcon* AIcon) : FIcon(AIcon), FStatus(gtk_status_icon_new()) {
    g_signal_connect(FStatus, "activate", G_CALLBACK(&Activated), this);
    g_signal_connect(FStatus, "popup-menu", G_CALLBACK(&PopupMenu), this);
    Peers()[AIcon] = this;
  }
  ~TGtkTrayPeer() override {
    Peers().erase(FIcon);
    CloseBalloon();
    g_signal_handlers_disconnect_by_data(FStatus, this);
    g_object_unref(FStatus);
  }
  void Update() override {
    gtk_status_icon_set_tooltip_text(FStatus, FIcon->Hint().c_str());
    if (FIcon->ShownImage()->Width() > 0) {
      if (GdkPixbuf* pixbuf = PixbufOfIcon()) {
        gtk_status_icon_set_from_pixbuf(FStatus, pixbuf);
        g_object_unref(pixbuf);
      }
    } else {
      gtk_status_icon_set_from_stock(FStatus, GTK_STOCK_INFO);
    }
    gtk_status_icon_set_visible(FStatus, FIcon->Visible() && FIcon->ShowIcon);
  }
  void ShowBalloon() override {
    CloseBalloon();
    // A small window of tooltip colours near the icon: the title in bold,
    // then the text; it goes after BalloonTimeout or when clicked.
    FBalloon = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_set_name(FBalloon, "gtk-tooltip");
    gtk_container_set_border_width(GTK_CONTAINER(FBalloon), 8);
    GtkWidget* box = gtk_vbox_new(FALSE, 4);
    gchar* title = g_markup_printf_escaped("<b>%s</b>", FIcon->BalloonTitle.c_str());
    GtkWidget* titleLabel = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(titleLabel), title);
    g_free(title);
    gtk_misc_set_alignment(GTK_MISC(titleLabel), 0, 0.5);
    GtkWidget* textLabel = gtk_label_new(FIcon->BalloonHint.c_str());
    gtk_misc_set_alignment(GTK_MISC(textLabel), 0, 0.5);
    gtk_box_pack_start(GTK_BOX(box), titleLabel, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), textLabel, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(FBalloon), box);
    GdkRectangle area{};
    if (gtk_status_icon_get_geometry(FStatus, nullptr, &area, nullptr))
      gtk_window_move(GTK_WINDOW(FBalloon), area.x, area.y + area.height);
    gtk_widget_add_events(FBalloon, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(FBalloon, "button-press-event", G_CALLBACK(&BalloonClicked), this);
    gtk_widget_show_all(FBalloon);
    FTimer = g_timeout_add(static_cast<guint>(std::max(500, FIcon->BalloonTimeout)), &BalloonTimeout, this);
  }
  GtkStatusIcon* Status() const { return FStatus; }
  GtkWidget* Balloon() const { return FBalloon; }

 private:
  GdkPixbuf* PixbufOfIcon() {
    cairo_surface_t* surface = FIcon->ShownImage()->Surface();
    if (!surface) return nullptr;
    return ::PixbufOfSurface(surface);
  }
  void CloseBalloon() {
    if (FTimer) g_source_remove(FTimer);
    FTimer = 0;
    if (FBalloon) gtk_widget_destroy(FBalloon);
    FBalloon = nullptr;
  }
  static gboolean BalloonTimeout(gpointer AData) {
    auto* self = static_cast<TGtkTrayPeer*>(AData);
    self->FTimer = 0;
    self->CloseBalloon();
    return FALSE;
  }
  static gboolean BalloonClicked(GtkWidget*, GdkEventButton*, gpointer AData) {
    static_cast<TGtkTrayPeer*>(AData)->CloseBalloon();
    return TRUE;
  }
  static void Activated(GtkStatusIcon*, gpointer AData) {
    static_cast<TGtkTrayPeer*>(AData)->FIcon->WMClick(mbLeft);
  }
  static void PopupMenu(GtkStatusIcon*, guint, guint, gpointer AData) {
    static_cast<TGtkTrayPeer*>(AData)->FIcon->WMClick(mbRight);
  }

  TCustomTrayIcon* FIcon;
  GtkStatusIcon* FStatus;
  GtkWidget* FBalloon = nullptr;
  guint FTimer = 0;
};

}  // namespace

TTrayPeer* MakeGtkTrayPeer(TCustomTrayIcon* AIcon) { return new TGtkTrayPeer(AIcon); }

GtkStatusIcon* GtkStatusIconOf(TCustomTrayIcon* AIcon) {
  auto it = Peers().find(AIcon);
  return it == Peers().end() ? nullptr : it->second->Status();
}

GtkWidget* GtkBalloonOf(TCustomTrayIcon* AIcon) {
  auto it = Peers().find(AIcon);
  return it == Peers().end() ? nullptr : it->second->Balloon();
}
