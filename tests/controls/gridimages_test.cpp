// The data-aware grid's sort images: a sort mark written to a column (as a
// script does) loads "sortasc" and "sortdesc" into the title image list
// once, a list of the grid's own when it has none, and the title shows the
// mark's image; clearing the mark gives the title its saved image back.
#include <gtest/gtest.h>

#include "controls/xDBGrids.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/ui/forms.h"

namespace {

TEST(GridSortImages, AMarkWrittenToAColumnBringsTheImages) {
  TOwned<TApplication> application(new TApplication(nullptr));
  RegisterClasses({TxDBGrid::StaticClass(), TxColumn::StaticClass()});
  TOwned<TForm> form(static_cast<TForm*>(CreateComponent(TForm::StaticClass(), nullptr)));
  auto reader = MakeOwned<TReader>(
      "object Form1: TForm\n  object Grid: TxDBGrid\n    Columns = <\n      item\n        FieldName = 'A'\n"
      "      end\n      item\n        FieldName = 'B'\n        xFieldName = 'C'\n      end>\n  end\nend\n");
  reader->ReadRootComponent(form.get());
  auto* grid = static_cast<TxDBGrid*>(form->FindComponent("Grid"));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->TitleImageList(), nullptr);
  TxColumn* a = grid->DBColumns()->Items(0);
  TxColumn* b = grid->DBColumns()->Items(1);
  a->SetSorted(soxAscending);
  ASSERT_NE(grid->TitleImageList(), nullptr);
  EXPECT_EQ(grid->TitleImageList()->Owner(), grid);
  EXPECT_EQ(grid->TitleImageList()->Count(), 2);
  EXPECT_EQ(a->Title()->ImageIndex(), 0);
  // The second line of the other column, descending: the first mark goes.
  b->SetxSorted(soxDescending);
  EXPECT_EQ(grid->TitleImageList()->Count(), 2);
  EXPECT_EQ(b->Title()->xImageIndex(), 1);
  EXPECT_EQ(a->Sorted(), soxNone);
  EXPECT_EQ(a->Title()->ImageIndex(), -1);
  // The two images: green pointing up, green pointing down.
  TOwned<TBitmap> up = MakeOwned<TBitmap>(), down = MakeOwned<TBitmap>();
  ASSERT_TRUE(grid->TitleImageList()->GetBitmap(0, up.get()));
  ASSERT_TRUE(grid->TitleImageList()->GetBitmap(1, down.get()));
  EXPECT_EQ(up->Canvas()->Pixel(8, 14), clGreen);
  EXPECT_EQ(down->Canvas()->Pixel(8, 8), clGreen);
  EXPECT_NE(up->Canvas()->Pixel(1, 8), clGreen);
}

}  // namespace
