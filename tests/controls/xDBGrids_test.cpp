// The data-aware grid read from stored form texts over in-memory datasets:
// its options, percentage widths, the record buffer of the visible rows,
// highlight rules, the indicator, blobs, editing (also of a lookup column),
// record keys, marks, font zoom, incremental search, the user filter and
// its form, and bad input (missing fields, a freed data source, a closed
// dataset).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <functional>

#include "controls/xDBGrids.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/dataset/memds.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless.h"

// A grid that shows its cell texts to the tests.
class TPeekDBGrid : public TxDBGrid {
  VP_CLASS(TPeekDBGrid, TxDBGrid)
 public:
  explicit TPeekDBGrid(TComponent* AOwner) : TxDBGrid(AOwner) {}
  AnsiString Cell(Integer aCol, Integer aRow) const { return GetCells(aCol, aRow); }
  AnsiString HintText(Integer aCol, Integer aRow) { return GetTruncCellHintText(aCol, aRow); }
};
VP_IMPLEMENT_CLASS(TPeekDBGrid)

namespace {

class DBGridTest : public testing::Test {
 protected:
  void SetUp() override {
    PinHeadlessFonts();
    FApplication.reset(new TApplication(nullptr));
    FApplication->Initialize();
    RegisterClasses({TPeekDBGrid::StaticClass(), TxColumn::StaticClass(), TDataSource::StaticClass(),
                     TRowsHighLightItem::StaticClass()});
    FCities.reset(new TMemDataset(nullptr));
    FCities->FieldDefs()->Add("CODE", ftInteger);
    FCities->FieldDefs()->Add("CITY", ftString, 20);
    FCities->CreateTable();
    FCities->Open();
    FCities->AppendRecord({1, "Тула"});
    FCities->AppendRecord({2, "Омск"});
    FCities->AppendRecord({3, "Орёл"});
    FData.reset(new TMemDataset(nullptr));
    FData->SetName("People");
    FData->FieldDefs()->Add("ID", ftInteger);
    FData->FieldDefs()->Add("NAME", ftString, 20);
    FData->FieldDefs()->Add("CODE", ftInteger);
    FData->FieldDefs()->Add("NOTE", ftBlob);
    for (Integer i = 0; i < 4; ++i) FData->FieldDefs()->Items(i)->CreateField(FData.get());
    TField* f = new TStringField(FData.get());
    f->SetFieldName("CITYNAME");
    f->SetSize(20);
    f->SetFieldKind(fkLookup);
    f->SetKeyFields("CODE");
    f->SetLookupDataSet(FCities.get());
    f->SetLookupKeyFields("CODE");
    f->SetLookupResultField("CITY");
    f->SetDataSet(FData.get());
    FData->CreateTable();
    FData->Open();
    const char* names[] = {"Анна", "Борис", "Вера", "Глеб", "Дина", "Ефим", "Жанна", "Зоя", "Игорь", "Кира",
                           "Лев", "Мила", "Нина", "Олег", "Петр", "Рита", "Семен", "Таня", "Ульяна", "Фёдор"};
    for (Integer i = 0; i < 20; ++i) {
      FData->Append();
      FData->FieldByName("ID")->SetAsInteger(i + 1);
      FData->FieldByName("NAME")->SetAsString(names[i]);
      if (i != 2) FData->FieldByName("CODE")->SetAsInteger(i % 3 + 1);
      FData->Post();
    }
    FData->First();
  }
  void TearDown() override {
    if (FForm) FForm->Free();
    FForm = nullptr;
    FApplication.reset();
    FData.reset();
    FCities.reset();
  }
  // A shown form with a data source DS over the people and the grid.
  TPeekDBGrid* Load(const std::string& ABody, Integer AWidth = 400, Integer AHeight = 300) {
    const std::string text = "object Form1: TForm\n  Left = 0\n  Top = 0\n  Width = " + std::to_string(AWidth) +
                             "\n  Height = " + std::to_string(AHeight) +
                             "\n  object DS: TDataSource\n  end\n  object Grid: TPeekDBGrid\n    Left = 0\n"
                             "    Top = 0\n    Width = " +
                             std::to_string(AWidth) + "\n    Height = " + std::to_string(AHeight) +
                             "\n    DataSource = DS\n" + ABody + "  end\nend\n";
    FForm = static_cast<TForm*>(CreateComponent(TForm::StaticClass(), nullptr));
    auto reader = MakeOwned<TReader>(text);
    reader->ReadRootComponent(FForm);
    static_cast<TDataSource*>(FForm->FindComponent("DS"))->SetDataSet(FData.get());
    FForm->Show();
    auto* grid = static_cast<TPeekDBGrid*>(FForm->FindComponent("Grid"));
    grid->SetFocus();
    return grid;
  }
  TColor Pixel(Integer X, Integer Y) { return Headless::Pixel(FForm, X, Y); }
  static std::string ErrorOf(const std::function<void()>& AAction) {
    try {
      AAction();
    } catch (const RaisedException& e) {
      return AnsiString(e.Object()->ClassName()) + ": " + e.Object()->Message();
    }
    return "";
  }
  // Whether some pixel of the rectangle has the colour.
  bool Has(const TRect& R, TColor AColor) {
    for (Integer y = R.Top; y < R.Bottom; ++y)
      for (Integer x = R.Left; x < R.Right; ++x)
        if (Pixel(x, y) == AColor) return true;
    return false;
  }
  void Press(Word AKey, TShiftState AShift = {}) { Headless::PressKey(FForm, AKey, AShift); }

  TOwned<TApplication> FApplication;
  TOwned<TMemDataset> FData, FCities;
  TForm* FForm = nullptr;
};

constexpr const char* kTwoColumns =
    "    Columns = <\n      item\n        FieldName = 'ID'\n      end\n"
    "      item\n        FieldName = 'NAME'\n      end>\n";

TEST_F(DBGridTest, AStoredGridWithoutOptionsGetsTheConstructorsTwelve) {
  TPeekDBGrid* grid = Load("");
  EXPECT_EQ(grid->DBOptions(),
            (TxDbGridOptions{xdgEditing, xdgTitles, xdgIndicator, xdgColumnResize, xdgColumnMove, xdgColLines,
                             xdgRowLines, xdgAlwaysShowSelection, xdgConfirmDelete, xdgAutoSizeColumns,
                             xdgAnyButtonCanSelect, xdgAutoLocate}));
  // Automatic columns: one per field, the lookup's shown text among them.
  EXPECT_EQ(grid->DBColumns()->Count(), 5);
  EXPECT_EQ(grid->ColCount(), 6);
  EXPECT_EQ(grid->ColWidths(0), 12);
  EXPECT_EQ(grid->Cell(2, 1), "Анна");
  EXPECT_EQ(grid->Cell(5, 1), "Тула");
  EXPECT_EQ(grid->Cell(5, 3), "");
  // Row select takes editing away.
  grid->SetDBOptions(grid->DBOptions() + TxDbGridOptions{xdgRowSelect, xdgAlwaysShowEditor});
  EXPECT_FALSE(grid->DBOptions().Contains(xdgEditing));
  EXPECT_FALSE(grid->DBOptions().Contains(xdgAlwaysShowEditor));
  EXPECT_TRUE(grid->Options().Contains(xgoRowSelect));
  EXPECT_TRUE(grid->Options().Contains(xgoRelaxedRowSelect));
  EXPECT_FALSE(grid->Options().Contains(xgoEditing));
  // The indicator cannot be made a data column.
  grid->SetFixedCols(0);
  EXPECT_EQ(grid->FixedCols(), 1);
}

TEST_F(DBGridTest, PercentWidthsShareTheClientWidth) {
  TPeekDBGrid* grid = Load(
      "    Columns = <\n      item\n        FieldName = 'ID'\n        PrcWidth = 50\n      end\n"
      "      item\n        FieldName = 'NAME'\n        PrcWidth = 50\n      end>\n");
  // The width inside the borders and the shown vertical bar: the columns
  // fit without a horizontal scroll.
  const Integer w = grid->GridClientWidth();
  EXPECT_TRUE(grid->VertBar()->Visible());
  EXPECT_LT(w, grid->ClientWidth());
  const Integer first = static_cast<Integer>(std::nearbyint(w / 100.0 * 50));
  EXPECT_EQ(grid->DBColumns()->Items(0)->Width(), first);
  EXPECT_EQ(grid->DBColumns()->Items(1)->Width(), w - 12 - first);
  EXPECT_EQ(grid->GridWidth(), w);
  TxColumn* c = grid->DBColumns()->Items(0);
  EXPECT_EQ(ErrorOf([&] { c->SetPrcWidth(101); }), "Exception: Invalid Value (procent)");
  EXPECT_EQ(ErrorOf([&] { c->SetPrcWidth(-1); }), "Exception: Invalid Value (procent)");
  EXPECT_EQ(c->PrcWidth(), 50);
}

TEST_F(DBGridTest, TheBufferHoldsTheVisibleRowsAndFollowsTheDataset) {
  TPeekDBGrid* grid = Load(kTwoColumns, 400, 200);
  const Integer rows = grid->DataLink()->BufferCount();
  EXPECT_GT(rows, 3);
  EXPECT_LT(rows, 20);
  EXPECT_EQ(grid->RowCount(), rows + 1);
  EXPECT_EQ(grid->Cell(2, 1), "Анна");
  // Down moves the dataset; Page Down by a screen.
  Press(VK_DOWN);
  EXPECT_EQ(FData->RecNo(), 2);
  EXPECT_EQ(grid->Row(), 2);
  Press(34);
  EXPECT_EQ(FData->RecNo(), 2 + grid->VisibleRowCount());
  // Ctrl+End: the last record, shown in the last row.
  Press(VK_END, {ssCtrl});
  EXPECT_EQ(FData->RecNo(), 20);
  EXPECT_EQ(grid->Cell(2, grid->Row()), "Фёдор");
  // The wheel moves the dataset; Ctrl+wheel zooms 0, 10, 11 and back.
  grid->WMMouseWheel({}, 120, 30, 40);
  EXPECT_EQ(FData->RecNo(), 19);
  EXPECT_EQ(grid->Font()->Size(), 0);
  grid->WMMouseWheel({ssCtrl}, 120, 30, 40);
  EXPECT_EQ(grid->Font()->Size(), 10);
  grid->WMMouseWheel({ssCtrl}, 120, 30, 40);
  EXPECT_EQ(grid->Font()->Size(), 11);
  grid->WMMouseWheel({ssCtrl}, -120, 30, 40);
  grid->WMMouseWheel({ssCtrl}, -120, 30, 40);
  EXPECT_EQ(grid->Font()->Size(), 0);
  grid->WMMouseWheel({ssCtrl}, -120, 30, 40);
  EXPECT_EQ(grid->Font()->Size(), 0);
}

TEST_F(DBGridTest, DownOnTheLastRecordAppendsUnlessInsertIsDisabled) {
  TPeekDBGrid* grid = Load(kTwoColumns);
  FData->Last();
  Press(VK_DOWN);
  EXPECT_EQ(FData->State(), dsInsert);
  // The indicator shows the green I-beam of the insert.
  const TRect r = grid->TCustomXGrid::CellRect(0, grid->Row());
  EXPECT_TRUE(Has(r, 0x008000));
  // Down on the untouched appended record at the end does nothing; Up
  // cancels it.
  Press(VK_DOWN);
  EXPECT_EQ(FData->State(), dsInsert);
  Press(VK_UP);
  EXPECT_EQ(FData->State(), dsBrowse);
  EXPECT_EQ(FData->RecordCount(), 20);
  grid->SetDBOptions(grid->DBOptions() + TxDbGridOptions{xdgDisableInsert});
  FData->Last();
  Press(VK_DOWN);
  EXPECT_EQ(FData->State(), dsBrowse);
  EXPECT_EQ(FData->RecordCount(), 20);
}

TEST_F(DBGridTest, CtrlDeleteAsksAndCancelKeepsTheRecord) {
  Load(kTwoColumns);
  // Plain Delete does nothing; without anyone to answer, the box is
  // answered Cancel.
  Press(VK_DELETE);
  EXPECT_EQ(FData->RecordCount(), 20);
  Press(VK_DELETE, {ssCtrl});
  EXPECT_EQ(FData->RecordCount(), 20);
  EXPECT_EQ(FData->FieldByName("NAME")->AsString(), "Анна");
}

TEST_F(DBGridTest, MarksAreKeptOnceAndShownAsDots) {
  TPeekDBGrid* grid = Load(kTwoColumns);
  grid->SetDBOptions(grid->DBOptions() + TxDbGridOptions{xdgMultiselect});
  grid->SelectedRows()->SetCurrentRowSelected(true);
  grid->SelectedRows()->SetCurrentRowSelected(true);
  EXPECT_EQ(grid->SelectedRows()->Count(), 1);
  EXPECT_TRUE(grid->SelectedRows()->CurrentRowSelected());
  // Another record marked too; the first shows a dot.
  FData->MoveBy(2);
  grid->ToggleSelectedRecord();
  EXPECT_EQ(grid->SelectedRows()->Count(), 2);
  EXPECT_EQ(grid->Row(), 3);
  const TRect dot = grid->TCustomXGrid::CellRect(0, 1);
  EXPECT_TRUE(Has(dot, clBlack));
  FData->MoveBy(-1);
  // Unmarking a record that is not marked changes nothing.
  grid->SelectedRows()->SetCurrentRowSelected(false);
  EXPECT_EQ(grid->SelectedRows()->Count(), 2);
  // Closing the dataset clears the marks; the list then refuses.
  FData->Close();
  EXPECT_EQ(grid->SelectedRows()->Count(), 0);
  EXPECT_EQ(ErrorOf([&] { grid->SelectedRows()->CurrentRowSelected(); }),
            "EInvalidGridOperation: Dataset Inactive");
}

// The IDs of the marked records, in ascending order.
std::string MarkedIds(TMemDataset* AData, TxBookmarkList* AMarks) {
  const TBookmark keep = AData->GetBookmark();
  std::vector<Integer> ids;
  for (Integer i = 0; i < AMarks->Count(); ++i) {
    AData->GotoBookmark(AMarks->Items(i));
    ids.push_back(AData->FieldByName("ID")->AsInteger());
  }
  AData->GotoBookmark(keep);
  std::sort(ids.begin(), ids.end());
  std::string out;
  for (Integer id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
  return out;
}

TEST_F(DBGridTest, ShiftWithUpAndDownMarksARange) {
  TPeekDBGrid* grid = Load(kTwoColumns);
  grid->SetDBOptions(grid->DBOptions() + TxDbGridOptions{xdgMultiselect});
  FData->MoveBy(4);  // ID 5
  struct TStep {
    Word Key;
    TShiftState Shift;
    const char* Marked;
  };
  const std::vector<TStep> steps{
      {VK_DOWN, {ssShift}, "5,6"},        // the range starts where the cursor was
      {VK_DOWN, {ssShift}, "5,6,7"},
      {VK_DOWN, {ssShift}, "5,6,7,8"},
      {VK_UP, {ssShift}, "5,6,7"},        // turning back shrinks it
      {VK_UP, {ssShift}, "5,6"},
      {VK_UP, {ssShift}, "5"},            // back at its start
      {VK_UP, {ssShift}, "4,5"},          // and on the other side
      {VK_UP, {ssShift}, "3,4,5"},
      {VK_DOWN, {ssShift}, "4,5"},
      {VK_DOWN, {}, "5"},                 // without Shift the mark follows the cursor
      {VK_DOWN, {ssShift}, "5,6"},        // a new range from there
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Marked);
    Press(step.Key, step.Shift);
    EXPECT_EQ(MarkedIds(FData.get(), grid->SelectedRows()), step.Marked);
  }
  EXPECT_EQ(FData->FieldByName("ID")->AsInteger(), 6);
  // With persistent marking the keys leave the marks alone.
  grid->SetDBOptions(grid->DBOptions() + TxDbGridOptions{xdgPersistentMultiSelect});
  Press(VK_DOWN, {ssShift});
  Press(VK_DOWN);
  EXPECT_EQ(MarkedIds(FData.get(), grid->SelectedRows()), "5,6");
}

TEST_F(DBGridTest, TheNullRuleMatchesOnlyNulls) {
  TPeekDBGrid* grid = Load(
      std::string(kTwoColumns) +
      "    RowsHighLights = <\n      item\n        FieldName = 'CODE'\n        FieldValue = 'NULL'\n"
      "        Color = clRed\n      end\n      item\n        FieldName = 'NOSUCH'\n        FieldValue = '1'\n"
      "        Color = clBlue\n      end>\n");
  EXPECT_EQ(grid->RowsHighLights()->Count(), 2);
  EXPECT_EQ(grid->RowsHighLights()->Items(0)->FontColor, 0);
  // Record 3 has no CODE: its row is red; the others are not.
  const TRect third = grid->TCustomXGrid::CellRect(2, 3);
  const TRect second = grid->TCustomXGrid::CellRect(2, 2);
  EXPECT_EQ(Pixel(third.Right - 4, third.Top + 3), clRed);
  EXPECT_NE(Pixel(second.Right - 4, second.Top + 3), clRed);
  EXPECT_FALSE(Has(grid->TCustomXGrid::CellRect(2, 4), clBlue));
}

TEST_F(DBGridTest, BlobsShowAsBlobAndMissingFieldsAsNothing) {
  TPeekDBGrid* grid = Load(
      "    Columns = <\n      item\n        FieldName = 'NOTE'\n      end\n"
      "      item\n        FieldName = 'NOSUCH'\n      end>\n");
  EXPECT_EQ(grid->Cell(1, 1), "(blob)");
  EXPECT_EQ(grid->HintText(1, 1), "(blob)");
  EXPECT_EQ(grid->Cell(2, 1), "");
  EXPECT_EQ(grid->DBColumns()->Items(1)->Field(), nullptr);
  Headless::PaintPending();
}

TEST_F(DBGridTest, EditingWritesFieldsAndALookupColumnItsKey) {
  TPeekDBGrid* grid = Load(
      "    Columns = <\n      item\n        FieldName = 'NAME'\n      end\n"
      "      item\n        FieldName = 'CITYNAME'\n      end>\n");
  grid->SetCol(1);
  Press(VK_RETURN);
  ASSERT_TRUE(grid->EditorMode());
  // Entered, the editor selected its text: End puts the caret after it.
  Press(VK_END);
  Headless::TypeText(FForm, "ё");
  Press(VK_RETURN);
  EXPECT_EQ(FData->FieldByName("NAME")->AsString(), "Аннаё");
  if (FData->State() == dsEdit) FData->Post();
  // The lookup column takes the text and writes the key it stands for.
  grid->SetCol(2);
  FData->Edit();
  Press(VK_RETURN);
  ASSERT_TRUE(grid->EditorMode());
  ASSERT_NE(dynamic_cast<TCustomEdit*>(grid->Editor()), nullptr);
  dynamic_cast<TCustomEdit*>(grid->Editor())->SetText("Орёл");
  // Return in the last column goes down a record, which posts the edit.
  Press(VK_RETURN);
  EXPECT_EQ(FData->State(), dsBrowse);
  EXPECT_EQ(FData->RecNo(), 2);
  FData->First();
  EXPECT_EQ(FData->FieldByName("CODE")->AsInteger(), 3);
  EXPECT_EQ(FData->FieldByName("CITYNAME")->AsString(), "Орёл");
}

TEST_F(DBGridTest, TypingInARowSelectGridLocates) {
  TPeekDBGrid* grid = Load(std::string(kTwoColumns) +
                           "    Options = [xdgTitles, xdgIndicator, xdgRowSelect, xdgAutoLocate]\n");
  grid->SetCol(2);
  struct TChanges {
    int Count = 0;
    void Changed(TObject*) { ++Count; }
  } changes;
  grid->OnChangeLocateStr = TNotifyEvent::Of<&TChanges::Changed>(&changes);
  Headless::TypeText(FForm, "ни");
  EXPECT_EQ(grid->LocateStr(), "ни");
  EXPECT_EQ(FData->FieldByName("NAME")->AsString(), "Нина");
  EXPECT_EQ(changes.Count, 2);
  Press(VK_BACK);
  EXPECT_EQ(grid->LocateStr(), "н");
  EXPECT_EQ(FData->FieldByName("NAME")->AsString(), "Нина");
  // Without row select typing does not search.
  TPeekDBGrid* other = grid;
  other->SetDBOptions({xdgTitles, xdgIndicator, xdgAutoLocate});
  other->SetLocateStr("");
  Headless::TypeText(FForm, "а");
  EXPECT_EQ(other->LocateStr(), "");
}

struct TOwnFilter {
  int Calls = 0;
  void Filter(TDataSet*, bool& Accept) {
    ++Calls;
    Accept = true;
  }
};

std::string VisibleNames(TDataSet* ADataSet) {
  std::string out;
  ADataSet->First();
  for (; !ADataSet->Eof(); ADataSet->Next()) out += (out.empty() ? "" : ",") + ADataSet->FieldByName("NAME")->AsString();
  return out;
}

TEST_F(DBGridTest, TheFilterFormKeepsMatchingRowsAndResetRestoresTheDatasetsFilter) {
  TPeekDBGrid* grid = Load(kTwoColumns);
  TOwnFilter own;
  FData->OnFilterRecord = TFilterRecordEvent::Of<&TOwnFilter::Filter>(&own);
  grid->SetCol(2);
  // The form, made from its stored text, is driven while it is shown.
  struct TDriver {
    static void Run(void* AData, PtrInt) {
      auto* form = static_cast<TGridFilterForm*>(TCustomXDBGrid::LastFilterForm());
      auto* self = static_cast<DBGridTest*>(AData);
      (void)self;
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->Caption(), "Фильтр");
      EXPECT_EQ(form->Panel1->Caption(), "NAME");
      EXPECT_EQ(form->RadioButton2->Caption(), "Начинается с");
      EXPECT_EQ(form->CheckBox1->Caption(), "Регистрочувствительный фильтр");
      EXPECT_EQ(form->Button1->Caption(), "Включить фильтр");
      form->RadioButton2->SetChecked(true);
      form->Edit1->SetText("а");
      form->Button1->Click();
      form->Close();
    }
  };
  FApplication->QueueAsyncCall(TAsyncDataEvent(&TDriver::Run, this), 0);
  Press('F', {ssCtrl});
  EXPECT_EQ(TCustomXDBGrid::LastFilterForm(), nullptr);
  EXPECT_TRUE(FData->Filtered());
  EXPECT_EQ(VisibleNames(FData.get()), "Анна");
  grid->ResetFilter();
  EXPECT_FALSE(FData->Filtered());
  EXPECT_EQ(VisibleNames(FData.get()).substr(0, 19), "Анна,Борис");
  EXPECT_TRUE(FData->OnFilterRecord == TFilterRecordEvent::Of<&TOwnFilter::Filter>(&own));
  // Two activations: the second keeps the dataset's own handler saved.
  grid->ActivateFilter("NAME", "Ин", false, true);
  grid->ActivateFilter("NAME", "ер", false, true);
  EXPECT_EQ(VisibleNames(FData.get()), "Вера");
  grid->ResetFilter();
  EXPECT_TRUE(FData->OnFilterRecord == TFilterRecordEvent::Of<&TOwnFilter::Filter>(&own));
  // A case-sensitive filter keeps only the exact case; an empty value keeps
  // the empty texts.
  grid->ActivateFilter("NAME", "анна", true, false);
  EXPECT_EQ(VisibleNames(FData.get()), "");
  grid->ResetFilter();
  grid->ActivateFilter("NAME", "", false, true);
  EXPECT_EQ(VisibleNames(FData.get()), "");
  grid->ResetFilter();
}

TEST_F(DBGridTest, AFreedDataSourceAndAClosedDatasetLeaveAnEmptyGrid) {
  TPeekDBGrid* grid = Load(kTwoColumns);
  FData->Close();
  EXPECT_EQ(grid->RowCount(), 1 + 0);
  EXPECT_EQ(grid->Cell(1, 1), "");
  Headless::PaintPending();
  Press(VK_DOWN);
  FData->Open();
  EXPECT_EQ(grid->Cell(2, 1), "Анна");
  // The data source goes while the grid is shown.
  FForm->FindComponent("DS")->Free();
  EXPECT_EQ(grid->DataSource(), nullptr);
  EXPECT_EQ(grid->DataLink()->DataSetName(), "[???]");
  Headless::PaintPending();
  Press(VK_DOWN);
  grid->Invalidate();
  Headless::PaintPending();
  EXPECT_EQ(grid->Cell(2, 1), "");
}

}  // namespace
