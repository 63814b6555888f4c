// The items of list boxes, combo boxes (a short one, whose rows drop down
// as a menu, and a long one, as a list) and memos as the GTK widget shows
// them (the tree model's rows, the combo box's model and active row, the
// text buffer) after each kind of change of the control's strings, one at
// a time and each inside BeginUpdate/EndUpdate: Add, Insert at the start
// and in the middle, Delete of the first, last and chosen item, a put
// string, Exchange, Move, Clear; Cyrillic items throughout.  The item index
// stays with its item in a list box changed one item at a time and stays
// where it was otherwise and in a combo box (-1 once outside the items);
// the list box's marks of selection are the tree view's.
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

// One change of a control's strings, made on the strings and on the rows
// the test expects; AIndex: the item index the change moves it to
// (AList: a list box's, whose index follows its item; else a combo box's).
struct TChange {
  const char* Name;
  std::function<void(TStrings*)> Make;
  std::function<void(TRows&, Integer& AIndex, bool AList)> Expect;
};

// Where the item index goes when the item at AAt is deleted.
void Deleted(TRows& ARows, Integer AAt, Integer& AIndex, bool AList) {
  ARows.erase(ARows.begin() + AAt);
  if (AList) AIndex = AIndex == AAt ? -1 : AIndex > AAt ? AIndex - 1 : AIndex;
  else if (AIndex >= static_cast<Integer>(ARows.size())) AIndex = -1;
}

void Inserted(TRows& ARows, Integer AAt, const std::string& AItem, Integer& AIndex, bool AList) {
  ARows.insert(ARows.begin() + AAt, AItem);
  if (AList && AIndex >= AAt) ++AIndex;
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
          // another text (the item index stays where it was, its item may
          // not), where GTK has none.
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
        // (Inside an update the list box hears of no single item: its
        // index stays where it was, as a combo box's.)
        change.Expect(rows, index, list != nullptr && !update);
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
  EXPECT_TRUE(PumpUntil([&] {
    gboolean shown = FALSE;
    g_object_get(box, "popup-shown", &shown, nullptr);
    return shown;
  }));
  gtk_combo_box_set_active(box, 9);
  EXPECT_TRUE(PumpUntil([&] { return combo->ItemIndex() == 9; }));
  EXPECT_EQ(combo->Text(), "пункт 9");
  gtk_combo_box_popdown(box);
  EXPECT_TRUE(PumpUntil([&] { return !combo->DroppedDown(); }));
}

}  // namespace lists_display
