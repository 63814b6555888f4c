// The items of list boxes, combo boxes (a short one, whose rows drop down
// as a menu, and a long one, as a list) and memos as the GTK widget shows
// them (the tree model's rows, the combo box's model and active row, the
// text buffer) after each kind of change of the control's strings, one at
// a time and each inside BeginUpdate/EndUpdate: Add, Insert at the start
// and in the middle, Delete of the first, last and chosen item, a put
// string, Exchange, Move, Clear; Cyrillic items throughout.  The item index
// of a list box or combo box stays with its item when the items change one
// at a time (-1 when it is deleted) and where it was otherwise (-1 once
// outside the items); the list box's marks of selection are the tree
// view's.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "tests/display/display_support.h"

namespace lists_display {

using namespace test_support;
using TRows = std::vector<std::string>;

TRows ModelRows(GtkTreeModel* AModel) {
  TRows rows;
  GtkTreeIter it;
  for (bool more = AModel && gtk_tree_model_get_iter_first(AModel, &it); more;
       more = gtk_tree_model_iter_next(AModel, &it)) {
    gchar* text = nullptr;
    gtk_tree_model_get(AModel, &it, 0, &text, -1);
    rows.emplace_back(text ? text : "");
    g_free(text);
  }
  return rows;
}

TRows Items(TStrings* AItems) {
  TRows items;
  for (Integer i = 0; i < AItems->Count(); ++i) items.push_back(AItems->Strings(i));
  return items;
}

std::string Joined(const TRows& ALines) {
  std::string text;
  for (std::size_t i = 0; i < ALines.size(); ++i) text += (i ? "\n" : "") + ALines[i];
  return text;
}

GtkWidget* Inner(TWinControl* AControl) { return gtk_bin_get_child(GTK_BIN(GtkWidgetOf(AControl))); }

bool AppearsAsList(TCustomComboBox* ACombo) {
  gboolean list = FALSE;
  gtk_widget_style_get(GtkWidgetOf(ACombo), "appears-as-list", &list, nullptr);
  return list;
}

// Whether the combo box's menu or list is on the screen, as GTK has it.
bool PopupShown(GtkWidget* ABox) {
  gboolean shown = FALSE;
  g_object_get(ABox, "popup-shown", &shown, nullptr);
  return shown != FALSE;
}

// One change of a control's strings, made on the strings and on the rows
// the test expects; AIndex: the item index the change moves it to
// (AFollows: the index follows its item, as it does outside an update).
struct TChange {
  const char* Name;
  std::function<void(TStrings*)> Make;
  std::function<void(TRows&, Integer& AIndex, bool AFollows)> Expect;
};

// Where the item index goes when the item at AAt is deleted.
void Deleted(TRows& ARows, Integer AAt, Integer& AIndex, bool AFollows) {
  ARows.erase(ARows.begin() + AAt);
  if (AFollows) AIndex = AIndex == AAt ? -1 : AIndex > AAt ? AIndex - 1 : AIndex;
  else if (AIndex >= static_cast<Integer>(ARows.size())) AIndex = -1;
}

void Inserted(TRows& ARows, Integer AAt, const std::string& AItem, Integer& AIndex, bool AFollows) {
  ARows.insert(ARows.begin() + AAt, AItem);
  if (AFollows && AIndex >= AAt) ++AIndex;
}

const std::vector<TChange>& Changes() {
  static const std::vector<TChange> changes = {
      {"Add", [](TStrings* S) { S->Add("ёлка"); },
       [](TRows& R, Integer& I, bool L) { Inserted(R, static_cast<Integer>(R.size()), "ёлка", I, L); }},
      {"Insert(0)", [](TStrings* S) { S->Insert(0, "Юг"); }, [](TRows& R, Integer& I, bool L) { Inserted(R, 0, "Юг", I, L); }},
      {"Insert(middle)", [](TStrings* S) { S->Insert(S->Count() / 2, "щука"); },
       [](TRows& R, Integer& I, bool L) { Inserted(R, static_cast<Integer>(R.size()) / 2, "щука", I, L); }},
      {"Delete(0)", [](TStrings* S) { S->Delete(0); }, [](TRows& R, Integer& I, bool L) { Deleted(R, 0, I, L); }},
      {"Delete(last)", [](TStrings* S) { S->Delete(S->Count() - 1); },
       [](TRows& R, Integer& I, bool L) { Deleted(R, static_cast<Integer>(R.size()) - 1, I, L); }},
      {"Strings[1] :=", [](TStrings* S) { S->SetStrings(1, "жук"); }, [](TRows& R, Integer&, bool) { R[1] = "жук"; }},
      {"Exchange(0, 2)", [](TStrings* S) { S->Exchange(0, 2); }, [](TRows& R, Integer&, bool) { std::swap(R[0], R[2]); }},
      {"Move(0, 3)", [](TStrings* S) { S->Move(0, 3); },
       [](TRows& R, Integer&, bool) {
         const std::string first = R[0];
         R.erase(R.begin());
         R.insert(R.begin() + 3, first);
       }},
      {"Add", [](TStrings* S) { S->Add("Эхо"); },
       [](TRows& R, Integer& I, bool L) { Inserted(R, static_cast<Integer>(R.size()), "Эхо", I, L); }},
      {"Delete(2)", [](TStrings* S) { S->Delete(2); }, [](TRows& R, Integer& I, bool L) { Deleted(R, 2, I, L); }},
      {"Clear", [](TStrings* S) { S->Clear(); },
       [](TRows& R, Integer& I, bool) {
         R.clear();
         I = -1;
       }},
      {"Add", [](TStrings* S) { S->Add("последний"); },
       [](TRows& R, Integer& I, bool L) { Inserted(R, 0, "последний", I, L); }},
  };
  return changes;
}

const TRows kFirst = {"альфа", "бета", "гамма", "дельта", "эпсилон", "зета"};

// A control of each kind on a shown form, its items kFirst (and APadding
// more first ones), its item index 2 where it has one.
enum class TKind { List, Combo, ComboList, LongCombo, Memo };

struct TKindCase {
  const char* Name;
  TKind Kind;
  int Padding;
};

class ListsOnDisplay : public DisplayTest {};

TEST_F(ListsOnDisplay, EachChangeOfTheItemsShowsInTheWidget) {
  ASSERT_TRUE(UseGtkWhenDisplay());
  const TKindCase kinds[] = {
      {"list box", TKind::List, 0},
      {"combo box", TKind::Combo, 0},
      {"drop-down list", TKind::ComboList, 0},
      {"long combo box", TKind::LongCombo, 600},
      {"memo", TKind::Memo, 0},
  };
  for (const TKindCase& kind : kinds) {
    for (const bool update : {false, true}) {
      SCOPED_TRACE(std::string(kind.Name) + (update ? " in updates" : ""));
      TOwned<TForm> form = MakeOwned<TForm>(nullptr);
      form->SetBounds(40, 40, 400, 300);
      TRows rows;
      for (int i = 0; i < kind.Padding; ++i) rows.push_back("строка " + std::to_string(i));
      rows.insert(rows.end(), kFirst.begin(), kFirst.end());
      TListBox* list = nullptr;
      TComboBox* combo = nullptr;
      TMemo* memo = nullptr;
      TStrings* strings = nullptr;
      if (kind.Kind == TKind::List) {
        list = new TListBox(form.get());
        strings = list->Items();
      } else if (kind.Kind == TKind::Memo) {
        memo = new TMemo(form.get());
        strings = memo->Lines();
      } else {
        combo = new TComboBox(form.get());
        if (kind.Kind == TKind::ComboList) combo->SetStyle(csDropDownList);
        strings = combo->Items();
      }
      auto* control = static_cast<TWinControl*>(list ? static_cast<TWinControl*>(list)
                                                     : combo ? static_cast<TWinControl*>(combo) : memo);
      control->SetBounds(10, 10, 300, 200);
      control->SetParent(form.get());
      form->Show();
      ASSERT_TRUE(WaitForShown(GtkWidgetOf(form.get())));
      for (const std::string& row : rows) strings->Add(row);
      Integer index = kind.Padding + 2;
      if (list) list->SetItemIndex(index);
      if (combo) combo->SetItemIndex(index);
      const std::string comboText = combo ? combo->Text() : "";

      // The widget shows the rows expected, the item index and selection.
      const auto check = [&](const char* AStep) {
        SCOPED_TRACE(AStep);
        Settle();
        EXPECT_EQ(Items(strings), rows);
        if (list) {
          EXPECT_EQ(ModelRows(gtk_tree_view_get_model(GTK_TREE_VIEW(Inner(list)))), rows);
          EXPECT_EQ(list->ItemIndex(), index);
          GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(Inner(list)));
          for (Integer i = 0; i < list->Count(); ++i) {
            GtkTreePath* path = gtk_tree_path_new_from_indices(i, -1);
            EXPECT_EQ(gtk_tree_selection_path_is_selected(selection, path) != FALSE, list->Selected(i)) << i;
            EXPECT_EQ(list->Selected(i), i == index) << i;
            gtk_tree_path_free(path);
          }
        }
        if (combo) {
          EXPECT_EQ(ModelRows(gtk_combo_box_get_model(GTK_COMBO_BOX(GtkWidgetOf(combo)))), rows);
          EXPECT_EQ(combo->ItemIndex(), index);
          // The active row: the item index's, but in an entry that shows
          // another text (inside an update the item index stays where it
          // was, its item may not), where GTK has none.
          const bool other = kind.Kind != TKind::ComboList && index >= 0 && rows[index] != comboText;
          EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(GtkWidgetOf(combo))), other ? -1 : index);
          EXPECT_EQ(AppearsAsList(combo), rows.size() > 250 && kind.Padding > 0);
          if (kind.Kind != TKind::ComboList) {
            EXPECT_EQ(combo->Text(), comboText);
            EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(Inner(combo))), comboText);
          }
        }
        if (memo) {
          GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(Inner(memo)));
          GtkTextIter start, end;
          gtk_text_buffer_get_bounds(buffer, &start, &end);
          gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
          EXPECT_EQ(text, Joined(rows));
          g_free(text);
          EXPECT_EQ(memo->Text(), Joined(rows));
        }
      };
      check("filled");
      for (const TChange& change : Changes()) {
        if (update) strings->BeginUpdate();
        change.Make(strings);
        if (update) strings->EndUpdate();
        // (Inside an update the control hears of no single item: its
        // index stays where it was.)
        change.Expect(rows, index, !update);
        check(change.Name);
      }
    }
  }
}

// A sorted list box puts each item added in its place, in the tree view
// as in the items, and its item index and selection stay with their item.
TEST_F(ListsOnDisplay, ASortedListBoxShowsEachItemInItsPlace) {
  ASSERT_TRUE(UseGtkWhenDisplay());
  TOwned<TForm> form = MakeOwned<TForm>(nullptr);
  form->SetBounds(40, 40, 400, 300);
  auto* list = new TListBox(form.get());
  list->SetBounds(10, 10, 300, 200);
  list->SetSorted(true);
  list->SetParent(form.get());
  form->Show();
  ASSERT_TRUE(WaitForShown(GtkWidgetOf(form.get())));
  GtkTreeView* view = GTK_TREE_VIEW(Inner(list));
  for (const char* item : {"м", "я", "б", "ю", "а", "л", "в"}) {
    list->Items()->Add(item);
    if (std::string(item) == "м") list->SetItemIndex(0);
    Settle();
    EXPECT_EQ(ModelRows(gtk_tree_view_get_model(view)), Items(list->Items())) << item;
    ASSERT_GE(list->ItemIndex(), 0);
    EXPECT_EQ(list->Items()->Strings(list->ItemIndex()), "м");
    GtkTreePath* path = gtk_tree_path_new_from_indices(list->ItemIndex(), -1);
    EXPECT_TRUE(gtk_tree_selection_path_is_selected(gtk_tree_view_get_selection(view), path)) << item;
    gtk_tree_path_free(path);
  }
  EXPECT_EQ(Items(list->Items()), (TRows{"а", "б", "в", "л", "м", "ю", "я"}));
}

// A combo box grown long drops down as a list, and back as a menu once
// short again; the rows, the active row and the text stay through both.
TEST_F(ListsOnDisplay, ALongComboBoxDropsDownAsAList) {
  ASSERT_TRUE(UseGtkWhenDisplay());
  TOwned<TForm> form = MakeOwned<TForm>(nullptr);
  form->SetBounds(40, 40, 400, 300);
  auto* combo = new TComboBox(form.get());
  combo->SetBounds(10, 10, 200, 25);
  combo->SetParent(form.get());
  form->Show();
  ASSERT_TRUE(WaitForShown(GtkWidgetOf(form.get())));
  GtkComboBox* box = GTK_COMBO_BOX(GtkWidgetOf(combo));
  TRows rows;
  struct TStep {
    int Count;  // the rows after the step
    bool List;
  };
  for (const TStep step : {TStep{100, false}, TStep{500, false}, TStep{501, true}, TStep{2000, true}}) {
    while (static_cast<int>(rows.size()) < step.Count) {
      rows.push_back("пункт " + std::to_string(rows.size()));
      combo->Items()->Add(rows.back());
    }
    combo->SetItemIndex(7);
    Settle();
    EXPECT_EQ(AppearsAsList(combo), step.List) << step.Count;
    EXPECT_EQ(ModelRows(gtk_combo_box_get_model(box)), rows);
    EXPECT_EQ(gtk_combo_box_get_active(box), 7);
    EXPECT_EQ(combo->Text(), "пункт 7");
  }
  // Down to 251 rows it stays a list; at 250 a menu again.
  while (rows.size() > 251) {
    rows.pop_back();
    combo->Items()->Delete(static_cast<Integer>(rows.size()));
  }
  Settle();
  EXPECT_TRUE(AppearsAsList(combo));
  rows.pop_back();
  combo->Items()->Delete(static_cast<Integer>(rows.size()));
  Settle();
  EXPECT_FALSE(AppearsAsList(combo));
  EXPECT_EQ(ModelRows(gtk_combo_box_get_model(box)), rows);
  EXPECT_EQ(gtk_combo_box_get_active(box), 7);
  // The list of a long one drops down and the user's pick is the item.
  for (int i = 0; i < 400; ++i) combo->Items()->Add("ещё " + std::to_string(i));
  Settle();
  ASSERT_TRUE(AppearsAsList(combo));
  combo->SetDroppedDown(true);
  EXPECT_TRUE(PumpUntil([&] { return PopupShown(GTK_WIDGET(box)); }));
  gtk_combo_box_set_active(box, 9);
  EXPECT_TRUE(PumpUntil([&] { return combo->ItemIndex() == 9; }));
  EXPECT_EQ(combo->Text(), "пункт 9");
  gtk_combo_box_popdown(box);
  EXPECT_TRUE(PumpUntil([&] { return !combo->DroppedDown(); }));
}

// The tree view a long combo box drops down (in a popup window of its own).
GtkTreeView* DroppedList(GtkComboBox* ABox) {
  GtkTreeView* found = nullptr;
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* AWidget) {
    if (found) return;
    if (GTK_IS_TREE_VIEW(AWidget) && gtk_tree_view_get_model(GTK_TREE_VIEW(AWidget)) == gtk_combo_box_get_model(ABox))
      found = GTK_TREE_VIEW(AWidget);
    else if (GTK_IS_CONTAINER(AWidget))
      gtk_container_foreach(GTK_CONTAINER(AWidget), [](GtkWidget* W, gpointer F) { (*static_cast<decltype(walk)*>(F))(W); },
                            &walk);
  };
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) walk(GTK_WIDGET(w->data));
  g_list_free(windows);
  return found;
}

int PathRow(GtkTreePath* APath) {
  const int row = APath ? gtk_tree_path_get_indices(APath)[0] : -1;
  if (APath) gtk_tree_path_free(APath);
  return row;
}

// The row a dropped-down combo box shows current (-1: none), and whether
// it is on the screen: the cursor of a long one's list, the chosen item of
// a short one's menu.
int HighlightedRow(GtkComboBox* ABox, bool& AOnScreen) {
  AOnScreen = false;
  if (GtkTreeView* view = DroppedList(ABox)) {
    GtkTreePath* cursor = nullptr;
    gtk_tree_view_get_cursor(view, &cursor, nullptr);
    const int row = PathRow(cursor);
    GtkTreePath* first = nullptr;
    GtkTreePath* last = nullptr;
    if (gtk_tree_view_get_visible_range(view, &first, &last)) AOnScreen = PathRow(first) <= row && row <= PathRow(last);
    return row;
  }
  int row = -1;
  GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(ABox));
  for (GList* m = menus; m; m = m->next) {
    GtkWidget* item = GTK_MENU_SHELL(m->data)->active_menu_item;
    if (!item || !gtk_widget_get_mapped(GTK_WIDGET(m->data))) continue;
    GList* items = gtk_container_get_children(GTK_CONTAINER(m->data));
    row = g_list_index(items, item);
    g_list_free(items);
    GtkWidget* window = gtk_widget_get_toplevel(item);
    int x = 0;
    int y = 0;
    AOnScreen = gtk_widget_translate_coordinates(item, window, 0, 0, &x, &y) && y >= 0 &&
                y + item->allocation.height <= window->allocation.height;
  }
  return row;
}

// A combo box drops down at the control's item (a long one's list has
// that row current and on the screen) however the items and the item
// index came, and the keys move from there: Down and Return pick the next
// item, the first when none was chosen.  The class: a short combo box (a
// menu) and a long one (a list); items added before the form shows and
// after, the index set before the items that make it long and after, at
// the end, none, changed between two drops, moved by an insert before it;
// items the program adds in OnDropDown; each style; dropped by the button,
// the keys and the program.
TEST_F(ListsOnDisplay, AComboBoxDropsDownAtItsItem) {
  ASSERT_TRUE(UseGtkWhenDisplay());
  // When the items come: before the form shows, after, in OnDropDown.
  enum class TFill { BeforeShow, AfterShow, OnDropDown };
  using enum TFill;
  // What drops it down: a click on its button, Alt+Down, the program.
  enum class TDrop { Button, Keys, Program };
  using enum TDrop;
  struct TCase {
    const char* Name;
    TComboBoxStyle Style;
    int Rows;
    TFill Fill;
    int IndexAt;         // the item index is set after this many items
    Integer Index;
    std::function<void(TComboBox*)> Then;  // after the first drop and pick, before a second
    TDrop Drop;
  };
  const auto none = std::function<void(TComboBox*)>();
  const auto insertFirst = [](TComboBox* C) { C->Items()->Insert(0, "новый"); };
  const std::vector<TCase> cases = {
      {"long, before show", csDropDown, 2000, BeforeShow, 2000, 4, none, Button},
      {"long, after show", csDropDown, 2000, AfterShow, 2000, 1500, none, Button},
      {"long, index before it is long", csDropDown, 2000, AfterShow, 100, 7, none, Button},
      {"long, index at the end", csDropDown, 2000, AfterShow, 2000, 1998, none, Program},
      {"long, list style", csDropDownList, 2000, AfterShow, 2000, 900, none, Button},
      {"long, no item", csDropDown, 2000, AfterShow, 2000, -1, none, Button},
      {"long, list style, no item", csDropDownList, 2000, AfterShow, 2000, -1, none, Program},
      {"long, changed between drops", csDropDown, 2000, AfterShow, 2000, 30,
       [](TComboBox* C) { C->SetItemIndex(1200); }, Button},
      {"long, an insert before it", csDropDown, 2000, AfterShow, 2000, 600, insertFirst, Program},
      {"long, filled in OnDropDown", csDropDown, 2000, OnDropDown, 2000, 700, none, Button},
      {"short", csDropDown, 40, AfterShow, 40, 4, none, Button},
      {"short, list style", csDropDownList, 40, BeforeShow, 40, 30, none, Program},
      {"short, no item", csDropDown, 40, AfterShow, 40, -1, none, Button},
      {"short, list style, no item", csDropDownList, 40, AfterShow, 40, -1, none, Button},
      {"short, an insert before it", csDropDown, 40, AfterShow, 40, 6, insertFirst, Button},
      {"short, filled in OnDropDown", csDropDown, 40, OnDropDown, 40, 12, none, Button},
      {"short, list style, filled in OnDropDown", csDropDownList, 40, OnDropDown, 40, 9, none, Program},
      {"long, by the keys", csDropDown, 2000, AfterShow, 2000, 1700, none, Keys},
      {"short, by the keys", csDropDown, 40, AfterShow, 40, 20, none, Keys},
      {"short, list style, filled in OnDropDown, by the keys", csDropDownList, 40, OnDropDown, 40, 3, none, Keys},
      {"short, filled in OnDropDown, by the keys", csDropDown, 40, OnDropDown, 40, 5, none, Keys},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TForm> form = MakeOwned<TForm>(nullptr);
    form->SetBounds(40, 40, 400, 300);
    auto* combo = new TComboBox(form.get());
    combo->SetStyle(c.Style);
    combo->SetBounds(10, 10, 200, 25);
    combo->SetParent(form.get());
    const auto fill = [&] {
      for (int i = 0; i < c.Rows; ++i) {
        combo->Items()->Add("строка " + std::to_string(i));
        if (i + 1 == c.IndexAt) combo->SetItemIndex(c.Index);
      }
    };
    struct TFiller {
      std::function<void()> Fill;
      void DroppedDown(TObject*) {
        if (Fill) std::exchange(Fill, nullptr)();
      }
    } filler;
    if (c.Fill == OnDropDown) {
      filler.Fill = fill;
      combo->OnDropDown = TNotifyEvent::Of<&TFiller::DroppedDown>(&filler);
    }
    if (c.Fill == BeforeShow) fill();
    form->Show();
    const std::string xid = MapAndFocus(GtkWidgetOf(form.get()));
    ASSERT_FALSE(xid.empty());
    if (c.Fill == AfterShow) fill();
    Settle();
    GtkComboBox* box = GTK_COMBO_BOX(GtkWidgetOf(combo));
    const auto popped = [&] { return PopupShown(GTK_WIDGET(box)); };
    // Drops, checks where a list stands, and picks the next item with the
    // keys.
    const auto dropAndStep = [&](Integer AIndex) {
      SCOPED_TRACE("at " + std::to_string(AIndex));
      if (c.Drop == Button) {
        const GtkAllocation& a = GTK_WIDGET(box)->allocation;
        ASSERT_TRUE(XdotoolUntil("mousemove --window " + xid + " " + std::to_string(a.x + a.width - 8) + " " +
                                     std::to_string(a.y + a.height / 2) + " click 1",
                                 popped));
      } else if (c.Drop == Keys) {
        combo->SetFocus();
        Settle();
        ASSERT_TRUE(XdotoolUntil("key alt+Down", popped));
      } else {
        combo->SetDroppedDown(true);
        ASSERT_TRUE(PumpUntil(popped));
      }
      EXPECT_TRUE(combo->DroppedDown());
      Settle();
      EXPECT_TRUE(popped());
      EXPECT_EQ(ModelRows(gtk_combo_box_get_model(box)), Items(combo->Items()));
      EXPECT_EQ(AppearsAsList(combo), c.Rows > 500);
      bool onScreen = false;
      const int current = HighlightedRow(box, onScreen);
      // With no item GTK shows its first row current, but in the menu of a
      // combo box with an entry, which has none: Down goes on from there.
      EXPECT_EQ(current, AIndex >= 0 ? AIndex : c.Style == csDropDown && c.Rows <= 500 ? -1 : 0);
      if (current >= 0) {
        EXPECT_TRUE(onScreen);
      }
      ASSERT_TRUE(XdotoolUntil("key Down Return", [&] { return !popped(); }));
      EXPECT_FALSE(combo->DroppedDown());
      EXPECT_EQ(combo->ItemIndex(), current + 1);
      EXPECT_EQ(combo->Text(), combo->Items()->Strings(current + 1));
      EXPECT_EQ(gtk_combo_box_get_active(box), current + 1);
    };
    dropAndStep(c.Index);
    if (c.Then) {
      c.Then(combo);
      Settle();
      EXPECT_EQ(combo->Text(), combo->Items()->Strings(combo->ItemIndex()));
      dropAndStep(combo->ItemIndex());
    }
  }
}

// The OnDropDown of an empty combo box may do anything to it: a click on
// its button then leaves a sound combo box or none.  The class: it fills
// it and changes its style (the widget made anew), clears it again, frees
// it.
TEST_F(ListsOnDisplay, AnEmptyComboBoxsOnDropDownMayRemakeOrFreeIt) {
  ASSERT_TRUE(UseGtkWhenDisplay());
  struct THandler {
    std::function<void(TComboBox*)> Do;
    void DroppedDown(TObject* ASender) { Do(static_cast<TComboBox*>(ASender)); }
  };
  struct TCase {
    const char* Name;
    std::function<void(TComboBox*)> Do;
    bool Freed;
    bool Dropped;  // its items show dropped down after the click
  };
  const TCase cases[] = {
      {"fills it and makes it a list",
       [](TComboBox* C) {
         for (int i = 0; i < 30; ++i) C->Items()->Add("пункт " + std::to_string(i));
         C->SetStyle(csDropDownList);
       },
       false, true},
      {"fills it and clears it", [](TComboBox* C) {
         C->Items()->Add("один");
         C->Items()->Clear();
       },
       false, false},
      {"frees it", [](TComboBox* C) { C->Free(); }, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TForm> form = MakeOwned<TForm>(nullptr);
    form->SetBounds(40, 40, 400, 300);
    auto* combo = new TComboBox(form.get());
    combo->SetBounds(10, 10, 200, 25);
    combo->SetParent(form.get());
    THandler handler{c.Do};
    combo->OnDropDown = TNotifyEvent::Of<&THandler::DroppedDown>(&handler);
    form->Show();
    const std::string xid = MapAndFocus(GtkWidgetOf(form.get()));
    ASSERT_FALSE(xid.empty());
    const GtkAllocation a = GtkWidgetOf(combo)->allocation;
    const auto popped = [&] { return form->ComponentCount() > 0 && PopupShown(GtkWidgetOf(combo)); };
    ASSERT_TRUE(XdotoolToEnd("mousemove --window " + xid + " " + std::to_string(a.x + a.width - 8) + " " +
                             std::to_string(a.y + a.height / 2) + " click 1"));
    Settle();
    EXPECT_EQ(form->ComponentCount(), c.Freed ? 0 : 1);
    if (c.Freed) continue;
    EXPECT_EQ(popped(), c.Dropped);
    EXPECT_EQ(combo->DroppedDown(), c.Dropped);
    EXPECT_EQ(ModelRows(gtk_combo_box_get_model(GTK_COMBO_BOX(GtkWidgetOf(combo)))), Items(combo->Items()));
    if (c.Dropped) {
      XdotoolToEnd("key Escape");
      EXPECT_TRUE(PumpUntil([&] { return !combo->DroppedDown(); }));
    }
  }
}

}  // namespace lists_display
