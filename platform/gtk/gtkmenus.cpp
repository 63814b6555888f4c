#include <gtk/gtk.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gtk/gtkkeys.h"
#include "platform/gtk/gtkpeer_internal.h"
#include "platform/ui/imglist.h"

namespace gtk_backend {

namespace {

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

}  // namespace

std::unique_ptr<TMenuPeer> MakeMenuPeer(TMenu* AMenu) { return std::make_unique<TGtkMenuPeer>(AMenu); }

GtkWidget* MenuShell(TMenu* AMenu) {
  auto* peer = dynamic_cast<TGtkMenuPeer*>(AMenu->Peer());
  return peer ? peer->Shell() : nullptr;
}

}  // namespace gtk_backend
