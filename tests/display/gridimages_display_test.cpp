// The data-aware grid's pictures, from a stored form, on the test's X
// server: a title image from the title image list, field images by the
// field's integer value, by a column's ImagesIndexes map and by an
// OnImageIndexFromField handler, and the sort image that a title click adds
// to the title image list.  Two records and an image list of a red and a
// blue square.
#include <gtest/gtest.h>

#include "controls/xDBGrids.h"
#include "dbf/xdbf.h"
#include "host/datasetsort.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/forms.h"
#include "platform/ui/imglist.h"
#include "tests/display/display_support.h"
#include "tests/support/files.h"
#include "tests/support/forms.h"

namespace {

using namespace test_support;

const char* const kImagesForm = test_support::FormText("gridimages/images");

class GridImagesOnDisplay : public OnDisplay {
 protected:
  GridImagesOnDisplay()
      : OnDisplay({TxDBGrid::StaticClass(), TxColumn::StaticClass(), TDataSource::StaticClass(),
                   TImageList::StaticClass()}) {}
  void SetUp() override {
    OnDisplay::SetUp();
    InstallDataSetSortHooks();
  }
  void TearDown() override {
    OnDisplay::TearDown();
    ApplyDataSetSortHook = nullptr;
    ReadDataSetSortHook = nullptr;
  }
  // A 16 x 16 square of one colour.
  static void AddSquare(TImageList* AList, TColor AColor) {
    TOwned<TBitmap> square = MakeOwned<TBitmap>();
    square->SetSize(16, 16);
    square->Canvas()->Brush()->SetColor(AColor);
    square->Canvas()->FillRect(0, 0, 16, 16);
    AList->Add(square.get());
  }
  // How many pixels of the rectangle have the colour.
  static Integer Count(cairo_surface_t* APicture, const TRect& R, TColor AColor) {
    Integer n = 0;
    for (Integer x = R.Left; x < R.Right; ++x)
      for (Integer y = R.Top; y < R.Bottom; ++y) n += PixelOf(APicture, x, y) == AColor;
    return n;
  }

 public:
  // The image the handler gives: blue for the first column, red for the
  // second, by the column's index.
  Integer ByHandler(TField*, Integer AColIndex) { return AColIndex == 0 ? 1 : 0; }
};

TEST_F(GridImagesOnDisplay, TitleFieldAndSortImagesComeFromTheImageLists) {
  TTempDir dir;
  {
    TOwned<TxDbf> dbf(new TxDbf(nullptr));
    dbf->SetFilePath(dir.Path());
    dbf->SetTableName("kinds.dbf");
    dbf->FieldDefs()->Add("ID", ftInteger);
    dbf->FieldDefs()->Add("KIND", ftString, 10);
    dbf->FieldDefs()->Add("NAME", ftString, 20);
    dbf->SetLanguageID(201);
    dbf->CreateTable();
    dbf->Open();
    const char* kinds[] = {"синий", "красный"};
    const char* names[] = {"Ель", "Астра"};
    for (Integer i = 0; i < 2; ++i) {
      dbf->Append();
      dbf->FieldByName("ID")->SetAsInteger(i);
      dbf->FieldByName("KIND")->SetAsString(kinds[i]);
      dbf->FieldByName("NAME")->SetAsString(names[i]);
      dbf->Post();
    }
  }
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(dir.Path());
  dbf->SetTableName("kinds.dbf");
  dbf->Open();
  TForm* form = ReadForm(kImagesForm);
  auto* images = static_cast<TImageList*>(form->FindComponent("IL"));
  AddSquare(images, clRed);
  AddSquare(images, clBlue);
  static_cast<TDataSource*>(form->FindComponent("DS"))->SetDataSet(dbf.get());
  auto* grid = static_cast<TxDBGrid*>(form->FindComponent("Grid"));
  ASSERT_EQ(grid->ImageList(), images);
  ASSERT_EQ(grid->TitleImageList(), images);
  const std::string xid = ShowForm(form);
  ASSERT_FALSE(xid.empty());

  cairo_surface_t* first = Photograph(xid);
  ASSERT_NE(first, nullptr);
  SavePicture(first, "gridimages-first.png");
  const TRect idTitle = grid->CellRect(1, 0), kindTitle = grid->CellRect(2, 0);
  const TRect id0 = grid->CellRect(1, 1), id1 = grid->CellRect(1, 2);
  const TRect kind0 = grid->CellRect(2, 1), kind1 = grid->CellRect(2, 2);
  // The ID title shows image 0 left of its caption; the KIND title none.
  EXPECT_GE(Count(first, {idTitle.Left, idTitle.Top, idTitle.Left + 24, idTitle.Bottom}, clRed), 200);
  EXPECT_EQ(Count(first, kindTitle, clRed) + Count(first, kindTitle, clBlue), 0);
  // ID by its value (0 red, 1 blue), KIND by the map (синий 1, красный 0).
  EXPECT_GE(Count(first, id0, clRed), 200);
  EXPECT_EQ(Count(first, id0, clBlue), 0);
  EXPECT_GE(Count(first, id1, clBlue), 200);
  EXPECT_GE(Count(first, kind0, clBlue), 200);
  EXPECT_GE(Count(first, kind1, clRed), 200);
  // Centred in the cell.
  EXPECT_EQ(PixelOf(first, (id0.Left + id0.Right) / 2, (id0.Top + id0.Bottom) / 2), clRed);

  // The handler decides for every column.
  grid->OnImageIndexFromField = TOnGetImageIndexFromField::Of<&GridImagesOnDisplay::ByHandler>(this);
  grid->Invalidate();
  Settle();
  cairo_surface_t* handled = Photograph(xid);
  ASSERT_NE(handled, nullptr);
  SavePicture(handled, "gridimages-handler.png");
  EXPECT_GE(Count(handled, id0, clBlue), 200);
  EXPECT_GE(Count(handled, id1, clBlue), 200);
  EXPECT_GE(Count(handled, kind0, clRed), 200);
  EXPECT_GE(Count(handled, kind1, clRed), 200);
  grid->OnImageIndexFromField = {};

  // A click on the KIND title sorts by it: the sort images join the title
  // image list and the title shows the ascending one; the ID title's image
  // goes back to the one it had saved (none).
  XdotoolUntil("mousemove --window " + xid + " " + std::to_string(kindTitle.Left + 10) + " " +
                   std::to_string(kindTitle.Top + 5) + " click 1",
               [&] { return grid->DBColumns()->Items(1)->Sorted() == soxAscending; });
  EXPECT_EQ(grid->DBColumns()->Items(1)->Sorted(), soxAscending);
  EXPECT_EQ(images->Count(), 4);
  EXPECT_EQ(grid->DBColumns()->Items(1)->Title()->ImageIndex(), 2);
  cairo_surface_t* sorted = Photograph(xid);
  ASSERT_NE(sorted, nullptr);
  SavePicture(sorted, "gridimages-sorted.png");
  EXPECT_GE(Count(sorted, kindTitle, TColor(0x008000)), 30);
  EXPECT_EQ(Count(sorted, idTitle, clRed), 0);
  // The table is in KIND order: красный before синий.
  EXPECT_GE(Count(sorted, kind0, clRed), 200);
  EXPECT_GE(Count(sorted, kind1, clBlue), 200);
  cairo_surface_destroy(first);
  cairo_surface_destroy(handled);
  cairo_surface_destroy(sorted);
  form->Free();
  dbf->Close();
}

}  // namespace
