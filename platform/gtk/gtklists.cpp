#include <gtk/gtk.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/gtk/gtkpeer_internal.h"
#include "platform/ui/stdctrls.h"

namespace gtk_backend {

namespace {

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

}  // namespace

TGtkPeer* NewListPeer(TWinControl* AControl) { return new TGtkListPeer(AControl); }
TGtkPeer* NewScrollBarPeer(TWinControl* AControl) { return new TGtkScrollBarPeer(AControl); }

}  // namespace gtk_backend
