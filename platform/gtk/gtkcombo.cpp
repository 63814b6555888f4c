#include <gtk/gtk.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/gtk/gtkpeer_internal.h"
#include "platform/ui/stdctrls.h"

namespace gtk_backend {

namespace {

// The combo box: an entry with a list (csDropDownList: the list alone),
// whose items follow the control's.
class TGtkComboPeer : public TGtkPeer {
  // Where the popup stands between GTK and the control.
  enum class TPopup {
    Settled,        // nothing of it is on its way
    NewsComing,     // GTK showed or hid it: the control hears of it from the loop
    ShowComing,     // the control is dropped down, the widget not yet: it drops from the loop
    DroppingEmpty,  // OnDropDown runs for a press on a combo box without rows
  };

 public:
  explicit TGtkComboPeer(TWinControl* AControl)
      : TGtkPeer(AControl, NewCombo(static_cast<TCustomComboBox*>(AControl)->Style == csDropDownList), nullptr) {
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
  bool TypesItself() const override {
    GtkWidget* entry = Entry();
    return entry && FTyped.Hooked() && gtk_editable_get_editable(GTK_EDITABLE(entry));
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
    if (FPopupCall) g_source_remove(FPopupCall);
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
    std::deque<TSwatch> swatches;
    for (Integer i = 0; i < combo->Items()->Count(); ++i) {
      items.push_back(combo->Items()->Strings(i));
      swatches.push_back(SwatchOf(i));
    }
    if (items != FItems || swatches != FSwatches) {
      ShowAs(static_cast<Integer>(items.size()));
      Detach();
      gtk_list_store_clear(FStore);
      for (std::size_t i = 0; i < items.size(); ++i) {
        GtkTreeIter it;
        gtk_list_store_append(FStore, &it);
        SetRow(&it, items[i], swatches[i]);
      }
      FItems = std::move(items);
      FSwatches = std::move(swatches);
    }
    Attach();
    // Set only when it differs: setting it again would take the list's
    // selection, which a pick reads after the popup has gone.
    if (gtk_combo_box_get_active(GTK_COMBO_BOX(Widget())) != combo->ItemIndex())
      gtk_combo_box_set_active(GTK_COMBO_BOX(Widget()), combo->ItemIndex());
    // The popup as the control has it, unless GTK's news of it has yet
    // to reach the control.
    if (FPopup == TPopup::Settled && !FAttach && combo->DroppedDown() != PopupShown()) {
      if (!combo->DroppedDown()) {
        gtk_combo_box_popdown(GTK_COMBO_BOX(Widget()));
      } else if (!FItems.empty()) {
        gtk_combo_box_popup(GTK_COMBO_BOX(Widget()));
        // A widget just made is not on the screen yet: it drops down from
        // the loop, or the control closes up.
        if (!PopupShown()) FromLoop(TPopup::ShowComing);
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
      FSwatches.erase(FSwatches.begin() + AIndex);
    }
    if (AChange != TItemEdit::Delete) {
      AnsiString item = combo->Items()->Strings(AIndex);
      const TSwatch swatch = SwatchOf(AIndex);
      gtk_list_store_insert(FStore, &it, AIndex);
      SetRow(&it, item, swatch);
      FItems.insert(FItems.begin() + AIndex, std::move(item));
      FSwatches.insert(FSwatches.begin() + AIndex, swatch);
    }
    // The active row is the control's item index (GTK's moved with its row).
    if (!FAttach && gtk_combo_box_get_active(GTK_COMBO_BOX(Widget())) != combo->ItemIndex())
      gtk_combo_box_set_active(GTK_COMBO_BOX(Widget()), combo->ItemIndex());
    FSetting = false;
    TextChanged();
  }

 private:
  // The list's columns: the item's text, its colour swatch and whether it
  // has one (a combo box without swatches looks as GTK's text combo box).
  enum { kTextColumn, kSwatchColumn, kHasSwatchColumn };
  static GtkWidget* NewCombo(bool AList) {
    GtkListStore* store = gtk_list_store_new(3, G_TYPE_STRING, GDK_TYPE_PIXBUF, G_TYPE_BOOLEAN);
    GtkWidget* combo = AList ? gtk_combo_box_new_with_model(GTK_TREE_MODEL(store))
                             : gtk_combo_box_entry_new_with_model(GTK_TREE_MODEL(store), kTextColumn);
    g_object_unref(store);
    GtkCellRenderer* swatch = gtk_cell_renderer_pixbuf_new();
    g_object_set(swatch, "xpad", 0, "ypad", 0, nullptr);
    gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(combo), swatch, FALSE);
    gtk_cell_layout_set_attributes(GTK_CELL_LAYOUT(combo), swatch, "pixbuf", kSwatchColumn, "visible", kHasSwatchColumn,
                                   nullptr);
    if (AList) {
      GtkCellRenderer* text = gtk_cell_renderer_text_new();
      gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(combo), text, TRUE);
      gtk_cell_layout_set_attributes(GTK_CELL_LAYOUT(combo), text, "text", kTextColumn, nullptr);
    } else {
      gtk_cell_layout_reorder(GTK_CELL_LAYOUT(combo), swatch, 0);
    }
    return combo;
  }
  // What the control asks for an item's swatch (Width 0: none).
  struct TSwatch {
    TColor Color = clNone;
    Integer Offset = 0, Width = 0;
    bool operator==(const TSwatch& B) const { return Color == B.Color && Offset == B.Offset && Width == B.Width; }
  };
  TSwatch SwatchOf(Integer AIndex) const {
    TSwatch s;
    if (!static_cast<TCustomComboBox*>(Control())->ItemSwatch(AIndex, s.Color, s.Offset, s.Width)) return TSwatch{};
    s.Offset = std::clamp<Integer>(s.Offset, 0, 200);
    s.Width = std::clamp<Integer>(s.Width, 0, 400);
    return s;
  }
  void SetRow(GtkTreeIter* AIter, const AnsiString& AText, const TSwatch& ASwatch) {
    GdkPixbuf* pixbuf = ASwatch.Width > 0 ? SwatchPixbuf(ASwatch) : nullptr;
    gtk_list_store_set(FStore, AIter, kTextColumn, AText.c_str(), kSwatchColumn, pixbuf, kHasSwatchColumn,
                       pixbuf != nullptr, -1);
    if (pixbuf) g_object_unref(pixbuf);
  }
  // The swatch as the row shows it: the colour in a dark frame, Offset
  // pixels of room on its left and on its right, as high as a line of the
  // widget's text less a pixel above and below (clNone: the room alone).
  GdkPixbuf* SwatchPixbuf(const TSwatch& ASwatch) const {
    PangoLayout* layout = gtk_widget_create_pango_layout(Widget(), "Ag");
    int lineHeight = 0;
    pango_layout_get_pixel_size(layout, nullptr, &lineHeight);
    g_object_unref(layout);
    const int height = std::max(lineHeight, 4), width = ASwatch.Offset * 2 + ASwatch.Width;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    if (!pixbuf) return nullptr;
    gdk_pixbuf_fill(pixbuf, 0);
    if (ASwatch.Color == clNone) return pixbuf;
    const LongInt rgb = ColorToRGB(ASwatch.Color);
    const guint32 frame = 0x404040FF;
    const guint32 fill = (static_cast<guint32>(rgb & 0xFF) << 24) | (static_cast<guint32>((rgb >> 8) & 0xFF) << 16) |
                         (static_cast<guint32>((rgb >> 16) & 0xFF) << 8) | 0xFF;
    GdkPixbuf* rect = gdk_pixbuf_new_subpixbuf(pixbuf, ASwatch.Offset, 1, ASwatch.Width, height - 2);
    gdk_pixbuf_fill(rect, frame);
    g_object_unref(rect);
    if (ASwatch.Width > 2 && height > 4) {
      rect = gdk_pixbuf_new_subpixbuf(pixbuf, ASwatch.Offset + 1, 2, ASwatch.Width - 2, height - 4);
      gdk_pixbuf_fill(rect, fill);
      g_object_unref(rect);
    }
    return pixbuf;
  }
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
    if (FPopup == TPopup::Settled && combo->DroppedDown() && !PopupShown())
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
    FPopup = TPopup::DroppingEmpty;
    Guard([&] { combo->WMDropDown(true); });
    // (OnDropDown may have freed the control, or made it a peer anew.)
    if (!dispatch.Alive() || combo->Peer() != self) return true;
    if (gtk_tree_model_iter_n_children(GTK_TREE_MODEL(FStore), nullptr) == 0) {
      FPopup = TPopup::Settled;
      Guard([&] { combo->WMDropDown(false); });
      return true;
    }
    Attach();
    FPopup = TPopup::Settled;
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
    if (APeer->FSetting || APeer->FPopup != TPopup::Settled) return;
    APeer->FromLoop(TPopup::NewsComing);
  }
  // The loop's call for the news or the popup coming.
  void FromLoop(TPopup AComing) {
    FPopup = AComing;
    if (!FPopupCall) FPopupCall = g_idle_add_full(G_PRIORITY_HIGH, &TGtkComboPeer::DropNews, this, nullptr);
  }
  static gboolean DropNews(gpointer APeer) {
    auto* peer = static_cast<TGtkComboPeer*>(APeer);
    peer->FPopupCall = 0;
    const bool show = std::exchange(peer->FPopup, TPopup::Settled) == TPopup::ShowComing;
    auto* combo = static_cast<TCustomComboBox*>(peer->Control());
    if (show && combo->DroppedDown() && !peer->PopupShown()) peer->PopupForControl();
    const bool shown = peer->PopupShown();
    if (shown) peer->SelectActiveItem();
    if (shown != combo->DroppedDown()) Guard([&] { combo->WMDropDown(shown); });
    return G_SOURCE_REMOVE;
  }
  GtkListStore* FStore = GTK_LIST_STORE(g_object_ref(gtk_combo_box_get_model(GTK_COMBO_BOX(Widget()))));
  std::deque<AnsiString> FItems;
  std::deque<TSwatch> FSwatches;  // each item's, as the list shows it
  guint FAttach = 0;  // the model comes back from the loop
  TPopup FPopup = TPopup::Settled;
  guint FPopupCall = 0;  // the loop's call while news or a popup is coming
  bool FAsList = false;  // the rows drop down as a list, not a menu
  bool FSetting = false;
  TTypedText FTyped{this, Entry() ? GTK_ENTRY(Entry())->im_context : nullptr, Entry()};
};

}  // namespace

TGtkPeer* NewComboPeer(TWinControl* AControl) { return new TGtkComboPeer(AControl); }

}  // namespace gtk_backend
