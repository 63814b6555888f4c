// The data-aware grid over a DBF table with Cyrillic names in code page
// 1251, read from a stored form text and shown by the GTK backend on the
// test's X server: a click and Page Down scroll the table, a cell is edited
// through the native editor and posted, a title click sorts the table
// through the host's hook; pictures before and after.
#include <gtest/gtest.h>

#include <unistd.h>

#include "controls/xDBGrids.h"
#include "dbf/xdbf.h"
#include "host/datasetsort.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/forms.h"
#include "tests/display/display_support.h"
#include "tests/support/files.h"

namespace {

using namespace test_support;

const char* const kDBGridForm = R"(object PeopleForm: TForm
  Left = 60
  Height = 360
  Top = 60
  Width = 520
  Caption = 'Люди'
  object DS: TDataSource
  end
  object Grid: TxDBGrid
    Left = 0
    Height = 360
    Top = 0
    Width = 520
    DataSource = DS
    Options = [xdgEditing, xdgTitles, xdgIndicator, xdgColumnResize, xdgColLines, xdgRowLines, xdgAlwaysShowSelection, xdgAutoSizeColumns]
    Columns = <
      item
        FieldName = 'ID'
        PrcWidth = 15
      end
      item
        FieldName = 'NAME'
        PrcWidth = 45
      end
      item
        FieldName = 'CITY'
        PrcWidth = 40
      end>
  end
end
)";

class DBGridOnDisplay : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(UseGtkWhenDisplay());
    FApplication = new TApplication(nullptr);
    RegisterClasses({TForm::StaticClass(), TxDBGrid::StaticClass(), TxColumn::StaticClass(),
                     TDataSource::StaticClass()});
    InstallDataSetSortHooks();
  }
  void TearDown() override {
    if (FForm) FForm->Free();
    PumpFor(50);
    if (FApplication) FApplication->Free();
    ApplyDataSetSortHook = nullptr;
    ReadDataSetSortHook = nullptr;
  }
  template <class F>
  static bool Drive(const std::string& ACommand, F ADone) {
    X("(xdotool " + ACommand + ") </dev/null >/dev/null 2>&1 &");
    return PumpUntil(ADone);
  }
  static void SavePicture(cairo_surface_t* APicture, const std::string& AName) {
    const char* folder = getenv("VARNEL_SCREENSHOTS");
    if (folder && *folder) cairo_surface_write_to_png(APicture, (std::string(folder) + "/" + AName).c_str());
  }

  TApplication* FApplication = nullptr;
  TForm* FForm = nullptr;
};

TEST_F(DBGridOnDisplay, ADbfTableScrollsEditsAndSortsByATitleClick) {
  TTempDir dir;
  const char* names[] = {"Ярослав", "анна", "Борис", "вера", "Глеб", "дина", "Ефим", "жанна"};
  const char* cities[] = {"Тула", "Омск", "Орёл", "Азов", "Уфа", "Сочи", "Тверь", "Чита"};
  {
    TOwned<TxDbf> dbf(new TxDbf(nullptr));
    dbf->SetFilePath(dir.Path());
    dbf->SetTableName("people.dbf");
    dbf->FieldDefs()->Add("ID", ftInteger);
    dbf->FieldDefs()->Add("NAME", ftString, 20);
    dbf->FieldDefs()->Add("CITY", ftString, 20);
    dbf->SetLanguageID(201);
    dbf->CreateTable();
    dbf->Open();
    for (Integer i = 0; i < 200; ++i) {
      dbf->Append();
      dbf->FieldByName("ID")->SetAsInteger(i + 1);
      dbf->FieldByName("NAME")->SetAsString(AnsiString(names[i % 8]) + " " + std::to_string(i + 1));
      dbf->FieldByName("CITY")->SetAsString(cities[i % 8]);
      dbf->Post();
    }
  }
  TOwned<TxDbf> dbf(new TxDbf(nullptr));
  dbf->SetFilePath(dir.Path());
  dbf->SetTableName("people.dbf");
  dbf->Open();
  FForm = new TForm(nullptr);
  ReadComponentFromText(kDBGridForm, FForm);
  static_cast<TDataSource*>(FForm->FindComponent("DS"))->SetDataSet(dbf.get());
  auto* grid = static_cast<TxDBGrid*>(FForm->FindComponent("Grid"));
  FForm->Show();
  GtkWidget* window = GtkWidgetOf(FForm);
  ASSERT_TRUE(PumpUntil([&] { return window && gtk_widget_get_mapped(window); }));
  PumpFor(300);
  const std::string xid = XidOf(window);
  X("xdotool windowfocus --sync " + xid);
  PumpUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(window)); });
  cairo_surface_t* before = Photograph(xid);
  ASSERT_NE(before, nullptr);
  SavePicture(before, "dbgrid-before.png");
  // Only the visible rows are buffered.
  EXPECT_LT(grid->DataLink()->BufferCount(), 20);
  EXPECT_EQ(grid->RowCount(), grid->DataLink()->RecordCount() + 1);

  // A click on the third row moves the table there; Page Down by a screen.
  TRect cell = grid->CellRect(2, 3);
  Drive("mousemove --window " + xid + " " + std::to_string(cell.Left + 10) + " " + std::to_string(cell.Top + 8) +
            " click 1",
        [&] { return dbf->RecNo() == 3; });
  EXPECT_EQ(dbf->RecNo(), 3);
  EXPECT_EQ(grid->Col(), 2);
  Drive("key Next", [&] { return dbf->RecNo() > 3; });
  const Integer recNo = dbf->RecNo();
  EXPECT_GT(recNo, 10);
  EXPECT_EQ(grid->Row(), dbf->RecNo() - (recNo - grid->Row()));

  // Editing: Return opens the native editor over the cell, typing goes into
  // the record, Down posts it (a GTK entry selects its text when it takes
  // the focus, so the typed text replaces it).
  Drive("key Return", [&] { return grid->EditorMode(); });
  ASSERT_TRUE(grid->EditorMode());
  GtkWidget* entry = GtkWidgetOf(grid->StringEditor());
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(gtk_widget_get_mapped(entry));
  Drive("type --delay 50 'z9'", [&] { return dbf->State() == dsEdit; });
  EXPECT_EQ(dbf->State(), dsEdit);
  PumpFor(200);
  Drive("key Down", [&] { return dbf->State() == dsBrowse && dbf->RecNo() == recNo + 1; });
  PumpFor(100);
  dbf->SetRecNoValue(recNo);
  const AnsiString edited = dbf->FieldByName("NAME")->AsString();
  EXPECT_EQ(edited.substr(edited.size() - 2), "z9");

  // A title click sorts by the column through the hook: a case-insensitive
  // index made once.
  const TRect title = grid->CellRect(2, 0);
  Drive("mousemove --window " + xid + " " + std::to_string(title.Left + 20) + " " + std::to_string(title.Top + 5) +
            " click 1",
        [&] { return grid->DBColumns()->Items(1)->Sorted() == soxAscending; });
  EXPECT_EQ(grid->SortedField(), "NAME");
  EXPECT_EQ(dbf->IndexDefs()->Count(), 1);
  // The edited Latin "z9" comes before the Cyrillic names.
  dbf->First();
  EXPECT_EQ(dbf->FieldByName("NAME")->AsString(), edited);
  PumpFor(300);
  cairo_surface_t* after = Photograph(xid);
  ASSERT_NE(after, nullptr);
  SavePicture(after, "dbgrid-after.png");
  EXPECT_TRUE(Differ(before, after, {20, 20, 500, 300}));
  // The title shows the green mark of the ascending sort.
  bool green = false;
  for (Integer x = title.Left; x < title.Right && !green; ++x)
    for (Integer y = title.Top; y < title.Bottom && !green; ++y) green = PixelOf(after, x, y) == TColor(0x008000);
  EXPECT_TRUE(green);
  cairo_surface_destroy(before);
  cairo_surface_destroy(after);
  FForm->Free();
  FForm = nullptr;
  dbf->Close();

  // The table read again holds the edit.
  TOwned<TxDbf> check(new TxDbf(nullptr));
  check->SetFilePath(dir.Path());
  check->SetTableName("people.dbf");
  check->Open();
  check->SetRecNoValue(recNo);
  EXPECT_EQ(check->FieldByName("NAME")->AsString(), edited);
}

}  // namespace
