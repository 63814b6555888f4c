// A tree view of 1 000 nodes and a list view in report style read from a
// stored form text, shown by the GTK backend on the test's X server and
// driven with real input (xdotool): a node expanded by its triangle and
// selected by a click, the keyboard walk, a caption edited in place through
// the native entry, the report sorted by clicks on its column titles.
#include <gtest/gtest.h>

#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/addctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/listview.h"
#include "platform/ui/menus.h"
#include "platform/ui/miscctrls.h"
#include "platform/ui/treeview.h"
#include "tests/display/display_support.h"
#include "tests/support/forms.h"

namespace {

using namespace test_support;

const char* const kViewsForm = test_support::FormText("treelist/views");

class ViewsOnDisplay : public OnDisplay {
 protected:
  ViewsOnDisplay()
      : OnDisplay({TTreeView::StaticClass(), TListView::StaticClass(), TImageList::StaticClass(),
                   TBitBtn::StaticClass(), TMainMenu::StaticClass(), TMenuItem::StaticClass()}) {}
  static std::string At(const std::string& AXid, Integer X, Integer Y) {
    return "mousemove --window " + AXid + " " + std::to_string(X) + " " + std::to_string(Y);
  }

  TForm* FForm = nullptr;
};

// Whether a pop-up menu shows.
bool MenuShown() {
  GList* toplevels = gtk_window_list_toplevels();
  bool shown = false;
  for (GList* w = toplevels; w && !shown; w = w->next)
    shown = gtk_widget_get_mapped(GTK_WIDGET(w->data)) && gtk_window_get_window_type(GTK_WINDOW(w->data)) == GTK_WINDOW_POPUP &&
            GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(w->data)));
  g_list_free(toplevels);
  return shown;
}

TEST_F(ViewsOnDisplay, TheTreeAndTheReportFollowTheMouseAndTheKeyboard) {
  FForm = ReadForm(kViewsForm);
  auto* tree = static_cast<TTreeView*>(FForm->FindComponent("Tree"));
  auto* list = static_cast<TListView*>(FForm->FindComponent("List"));
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(list, nullptr);
  // 100 folders of 9 files each: 1 000 nodes.
  tree->BeginUpdate();
  for (Integer i = 0; i < 100; ++i) {
    TTreeNode* folder = tree->Items()->Add(nullptr, "Папка " + std::to_string(i));
    for (Integer j = 0; j < 9; ++j) tree->Items()->AddChild(folder, "файл " + std::to_string(i) + "." + std::to_string(j));
  }
  tree->EndUpdate();
  ASSERT_EQ(tree->Items()->Count(), 1000);
  const char* const names[] = {"дельта", "альфа", "гамма", "бета"};
  const char* const sizes[] = {"30", "4", "200", "1000"};
  for (Integer i = 0; i < 4; ++i) {
    TListItem* item = list->Items()->Add();
    item->SetCaption(names[i]);
    item->SubItems()->Add(sizes[i]);
  }
  EXPECT_EQ(list->Items()->Item(0)->Caption(), "альфа");  // sorted by the stored SortType
  const std::string xid = ShowForm(FForm);
  ASSERT_FALSE(xid.empty());
  cairo_surface_t* before = Photograph(xid);
  ASSERT_NE(before, nullptr);
  SavePicture(before, "treelist-before.png");

  // The triangle of the second folder expands it; a click on its caption
  // selects it.
  const Integer h = tree->RowHeight();
  TTreeNode* second = tree->Items()->TopLvlItems(1);
  Drive("mousemove --window " + xid + " 8 " + std::to_string(h + h / 2) + " click 1",
        [&] { return second->Expanded(); });
  EXPECT_TRUE(second->Expanded());
  Drive(At(xid, 50, h + h / 2) + " click 1", [&] { return tree->Selected() == second; });
  EXPECT_EQ(tree->Selected(), second);
  EXPECT_EQ(tree->GetNodeAt(50, 2 * h + 2), second->Items(0));
  // The keyboard walks into the folder and back.
  Drive("key --delay 50 Down Down", [&] { return tree->Selected() == second->Items(1); });
  EXPECT_EQ(tree->Selected(), second->Items(1));
  Drive("key --delay 50 Left", [&] { return tree->Selected() == second; });
  Drive("key --delay 50 End", [&] { return tree->Selected() == tree->Items()->GetLastNode(); });
  EXPECT_EQ(tree->Selected(), tree->Items()->GetLastNode());
  EXPECT_GT(tree->ScrolledTop(), 0);
  EXPECT_LT(tree->RowsPainted(), 30);  // a screen of rows, not the whole tree
  Drive("key --delay 50 Home", [&] { return tree->Selected() == tree->Items()->GetFirstNode(); });
  // F2 opens the native entry over the caption; Return ends the edit.
  Drive("key F2", [&] { return tree->IsEditing(); });
  ASSERT_TRUE(tree->IsEditing());
  GtkWidget* entry = GtkWidgetOf(tree->Editor());
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(GTK_IS_ENTRY(entry));
  EXPECT_TRUE(gtk_widget_get_mapped(entry));
  Drive("key --delay 30 ctrl+a type --delay 50 'Root'", [&] { return tree->Editor()->Text() == "Root"; });
  cairo_surface_t* editing = Photograph(xid);
  ASSERT_NE(editing, nullptr);
  SavePicture(editing, "treelist-editing.png");
  Drive("key Return", [&] { return !tree->IsEditing(); });
  EXPECT_EQ(tree->Items()->GetFirstNode()->Text(), "Root");

  // The report: a click on the second title sorts by it, a second click
  // turns the order round; a click on a row selects it.
  const Integer header = list->HeaderHeight();
  const std::string listX = std::to_string(list->Left() + 200), titleY = std::to_string(header / 2);
  Drive("mousemove --window " + xid + " " + listX + " " + titleY + " click 1",
        [&] { return list->SortColumn() == 1; });
  EXPECT_EQ(list->Items()->Item(0)->Caption(), "бета");  // "1000" < "200" < "30" < "4" as text
  Drive("click 1", [&] { return list->SortDirection() == sdDescending; });
  EXPECT_EQ(list->Items()->Item(0)->Caption(), "альфа");
  const Integer row = list->RowHeight();
  Drive(At(xid, list->Left() + 30, header + row + row / 2) + " click 1",
        [&] { return list->Selected() == list->Items()->Item(1); });
  EXPECT_EQ(list->Selected()->Caption(), "дельта");
  Drive("key Down", [&] { return list->Selected() == list->Items()->Item(2); });
  EXPECT_EQ(list->Selected()->Caption(), "гамма");
  cairo_surface_t* after = Photograph(xid);
  ASSERT_NE(after, nullptr);
  SavePicture(after, "treelist-after.png");
  // The selected row of the focused report is in the highlight colour.
  const TRect selected = list->ItemRect(list->Selected());
  EXPECT_EQ(PixelOf(after, list->Left() + selected.Left + 60, selected.Top + 2), ColorToRGB(clHighlight));
  EXPECT_TRUE(Differ(before, after, {0, 0, 600, 400}));
  cairo_surface_destroy(before);
  cairo_surface_destroy(editing);
  cairo_surface_destroy(after);
}

// Three images of 16 x 16 pixels (red, green, blue) as the platform stores
// them compressed; a tree, a report, a bit button and a menu drawing them.
const char* const kTreeImagesForm = test_support::FormText("treelist/images");

TEST_F(ViewsOnDisplay, ImagesShowInTheViewsTheButtonAndTheMenu) {
  FForm = ReadForm(kTreeImagesForm);
  auto* tree = static_cast<TTreeView*>(FForm->FindComponent("Tree"));
  auto* list = static_cast<TListView*>(FForm->FindComponent("List"));
  ASSERT_NE(tree, nullptr);
  TTreeNode* folder = tree->Items()->Add(nullptr, "Папка с очень длинным именем, шире дерева");
  folder->SetImageIndex(0);
  folder->SetStateIndex(2);
  TTreeNode* file = tree->Items()->AddChild(folder, "файл");
  file->SetImageIndex(1);
  folder->Expand(false);
  TListItem* item = list->Items()->Add();
  item->SetCaption("строка");
  item->SetImageIndex(0);
  item->SubItems()->Add("синий");
  item->SetSubItemImages(0, 2);
  const std::string xid = ShowForm(FForm, false);
  ASSERT_FALSE(xid.empty());
  cairo_surface_t* shot = Photograph(xid);
  ASSERT_NE(shot, nullptr);
  SavePicture(shot, "images-views.png");
  // The window's picture holds the menu bar above the client area.
  const Integer top = cairo_image_surface_get_height(shot) - FForm->ClientHeight();
  EXPECT_GT(top, 10);
  auto at = [&](TControl* AControl, Integer AX, Integer AY) {
    const TPoint p = FForm->ScreenToClient(AControl->ClientToScreen({AX, AY}));
    return PixelOf(shot, p.X, p.Y + top);
  };
  auto count = [&](cairo_surface_t* AShot, const TRect& AArea, TColor AColor) {
    Integer n = 0;
    for (Integer y = AArea.Top; y < AArea.Bottom; ++y)
      for (Integer x = AArea.Left; x < AArea.Right; ++x)
        if (PixelOf(AShot, x, y) == AColor) ++n;
    return n;
  };
  const TColor red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
  const TRect folderText = tree->NodeRect(folder);
  const Integer mid = (folderText.Top + folderText.Bottom) / 2;
  EXPECT_EQ(at(tree, folderText.Left - 10, mid), red);
  EXPECT_EQ(at(tree, folderText.Left - 28, mid), blue);
  const TRect fileText = tree->NodeRect(file);
  EXPECT_EQ(at(tree, fileText.Left - 10, (fileText.Top + fileText.Bottom) / 2), green);
  const TRect row = list->ItemRect(item);
  EXPECT_EQ(at(list, 10, (row.Top + row.Bottom) / 2), red);
  // The long caption gives the tree a horizontal bar; the report's columns
  // are wider than the report: it has one too.
  tree->ScrollToLeft(30);
  EXPECT_EQ(tree->ScrolledLeft(), 30);
  tree->ScrollToLeft(0);
  // The bit button's picture in its native button: blue pixels in it.
  auto* button = static_cast<TBitBtn*>(FForm->FindComponent("BitBtn1"));
  const TPoint b = FForm->ScreenToClient(button->ClientToScreen({0, 0}));
  EXPECT_GT(count(shot, {b.X, b.Y + top, b.X + button->Width(), b.Y + top + button->Height()}, blue), 100);
  // The menu opens with its item's image (green).
  MapAndFocus(GtkWidgetOf(FForm));
  Drive("mousemove --window " + xid + " 20 " + std::to_string(std::max<Integer>(top / 2, 5)) + " click 1", MenuShown);
  const TPoint screen = FForm->ClientToScreen({0, 0});
  cairo_surface_t* menu = PhotographWhen("root", [&](cairo_surface_t* APicture) {
    return count(APicture, {screen.X, screen.Y, screen.X + 200, screen.Y + 80}, green) > 100;
  });
  ASSERT_NE(menu, nullptr);
  SavePicture(menu, "images-menu.png");
  EXPECT_GT(count(menu, {screen.X, screen.Y, screen.X + 200, screen.Y + 80}, green), 100);
  Drive("key Escape", [] { return !MenuShown(); });
  cairo_surface_destroy(shot);
  cairo_surface_destroy(menu);
}

}  // namespace
