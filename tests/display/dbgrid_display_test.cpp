// The data-aware grid over a DBF table with Cyrillic names in code page
// 1251, read from a stored form text and shown by the GTK backend on the
// test's X server: a click and Page Down scroll the table, a cell is edited
// through the native editor and posted, a title click sorts the table
// through the host's hook, the filter form filters it; pictures before and
// after.
#include <gtest/gtest.h>

#include <unistd.h>

#include "controls/dbctrls.h"
#include "controls/xDBGrids.h"
#include "dbf/xdbf.h"
#include "host/datasetsort.h"
#include "platform/app/application.h"
#include "platform/classes/objtext.h"
#include "platform/gtk/gtkwidgetset.h"
#include "platform/ui/forms.h"
#include "tests/display/display_support.h"
#include "tests/support/files.h"
#include "tests/support/forms.h"
#include "tests/support/process.h"

namespace {

using namespace test_support;

const char* const kDBGridForm = test_support::FormText("dbgrid/db_grid");

class DBGridOnDisplay : public OnDisplay {
 protected:
  DBGridOnDisplay() : OnDisplay({TxDBGrid::StaticClass(), TxColumn::StaticClass(), TDataSource::StaticClass()}) {}
  void SetUp() override {
    OnDisplay::SetUp();
    InstallDataSetSortHooks();
  }
  void TearDown() override {
    OnDisplay::TearDown();
    ApplyDataSetSortHook = nullptr;
    ReadDataSetSortHook = nullptr;
  }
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
  TForm* form = ReadForm(kDBGridForm);
  static_cast<TDataSource*>(form->FindComponent("DS"))->SetDataSet(dbf.get());
  auto* grid = static_cast<TxDBGrid*>(form->FindComponent("Grid"));
  const std::string xid = ShowForm(form);
  ASSERT_FALSE(xid.empty());
  cairo_surface_t* before = Photograph(xid);
  ASSERT_NE(before, nullptr);
  SavePicture(before, "dbgrid-before.png");
  // The columns fit (their percentages of the width inside the vertical
  // bar): the horizontal bar stays, disabled, and the square between the
  // bars is the bars' face.
  EXPECT_LE(grid->GridWidth(), grid->GridClientWidth());
  EXPECT_TRUE(grid->HorzBar()->Visible());
  EXPECT_FALSE(grid->HorzBar()->Enabled());
  EXPECT_TRUE(grid->VertBar()->Enabled());
  // The thumb is as long as the page is of the whole.
  GtkAdjustment* rows = gtk_range_get_adjustment(GTK_RANGE(GtkWidgetOf(grid->VertBar())));
  EXPECT_EQ(gtk_adjustment_get_page_size(rows), grid->VertBar()->PageSize());
  EXPECT_EQ(gtk_adjustment_get_upper(rows), grid->VertBar()->Max() + 1);
  {
    const TPoint corner = grid->ClientToScreen({(grid->GridClientWidth() + grid->ClientWidth()) / 2,
                                                (grid->GridClientHeight() + grid->ClientHeight()) / 2});
    const TPoint origin = form->ClientToScreen({0, 0});
    EXPECT_EQ(PixelOf(before, corner.X - origin.X, corner.Y - origin.Y), ColorToRGB(clBtnFace));
  }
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
  Drive("key Down", [&] { return dbf->State() == dsBrowse && dbf->RecNo() == recNo + 1; });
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
  Settle();
  cairo_surface_t* after = Photograph(xid);
  ASSERT_NE(after, nullptr);
  SavePicture(after, "dbgrid-after.png");
  EXPECT_TRUE(Differ(before, after, {20, 20, 500, 300}));
  // The title shows the green mark of the ascending sort.
  bool green = false;
  for (Integer x = title.Left; x < title.Right && !green; ++x)
    for (Integer y = title.Top; y < title.Bottom && !green; ++y) green = PixelOf(after, x, y) == TColor(0x008000);
  EXPECT_TRUE(green);

  // A title click while a record is in edit posts it first, then sorts:
  // the rows follow the arrow.
  Drive("key Down", [&] { return dbf->RecNo() == 2; });
  Drive("key Return", [&] { return grid->EditorMode(); });
  ASSERT_TRUE(grid->EditorMode());
  // The editor's text is as large as the cells'.
  GtkWidget* editor = GtkWidgetOf(grid->StringEditor());
  const PangoFontDescription* editorFont = gtk_widget_get_style(editor)->font_desc;
  EXPECT_EQ(pango_font_description_get_size(editorFont) / PANGO_SCALE, 9);
  const Integer editedId = dbf->FieldByName("ID")->AsInteger();
  Drive("type --delay 50 'Юлия'", [&] { return grid->StringEditor()->Text() == "Юлия"; });
  EXPECT_EQ(dbf->State(), dsEdit);
  const TRect cityTitle = grid->CellRect(3, 0);
  Drive("mousemove --window " + xid + " " + std::to_string(cityTitle.Left + 20) + " " +
            std::to_string(cityTitle.Top + 5) + " click 1",
        [&] { return grid->DBColumns()->Items(2)->Sorted() == soxAscending; });
  EXPECT_EQ(dbf->State(), dsBrowse);
  EXPECT_EQ(grid->SortedField(), "CITY");
  std::vector<std::string> cityOrder;
  AnsiString editedName;
  for (dbf->First(); !dbf->Eof(); dbf->Next()) {
    if (cityOrder.empty() || cityOrder.back() != dbf->FieldByName("CITY")->AsString())
      cityOrder.push_back(dbf->FieldByName("CITY")->AsString());
    if (dbf->FieldByName("ID")->AsInteger() == editedId) editedName = dbf->FieldByName("NAME")->AsString();
  }
  EXPECT_EQ(cityOrder, (std::vector<std::string>{"Азов", "Омск", "Орёл", "Сочи", "Тверь", "Тула", "Уфа", "Чита"}));
  EXPECT_EQ(editedName, "Юлия");
  dbf->First();
  Settle();
  cairo_surface_t* sorted = Photograph(xid);
  ASSERT_NE(sorted, nullptr);
  SavePicture(sorted, "dbgrid-sorted-after-edit.png");
  cairo_surface_destroy(sorted);
  cairo_surface_destroy(before);
  cairo_surface_destroy(after);
  form->Free();
  dbf->Close();

  // The table read again holds the edit.
  TOwned<TxDbf> check(new TxDbf(nullptr));
  check->SetFilePath(dir.Path());
  check->SetTableName("people.dbf");
  check->Open();
  check->SetRecNoValue(recNo);
  EXPECT_EQ(check->FieldByName("NAME")->AsString(), edited);
  for (check->First(); !check->Eof(); check->Next()) {
    if (check->FieldByName("ID")->AsInteger() == editedId) {
      EXPECT_EQ(check->FieldByName("NAME")->AsString(), "Юлия");
    }
  }
}

// A form over two DBF tables in code page 1251: people in a grid, a
// navigator and two data edits, and their city chosen in a lookup combo box
// over the table of cities.  The navigator moves and posts, an edit takes
// typed Cyrillic text, the title click sorts; the files are read afterwards
// by python3-dbf.
const char* const kTwoTablesForm = test_support::FormText("dbgrid/two_tables");

TEST_F(DBGridOnDisplay, TwoDbfTablesBehindAGridANavigatorEditsAndALookupCombo) {
  RegisterClasses({TDBNavigator::StaticClass(), TDBEdit::StaticClass(), TDBLookupComboBox::StaticClass()});
  TTempDir dir;
  auto make = [&](const char* AName, std::vector<std::pair<Integer, std::string>> ARows, const char* AText) {
    TOwned<TxDbf> dbf(new TxDbf(nullptr));
    dbf->SetFilePath(dir.Path());
    dbf->SetTableName(AName);
    dbf->FieldDefs()->Add("CODE", ftInteger);
    dbf->FieldDefs()->Add(AText, ftString, 20);
    dbf->SetLanguageID(201);
    dbf->CreateTable();
    dbf->Open();
    for (auto& [code, text] : ARows) {
      dbf->Append();
      dbf->FieldByName("CODE")->SetAsInteger(code);
      dbf->FieldByName(AText)->SetAsString(text);
      dbf->Post();
    }
  };
  make("cities.dbf", {{1, "Тула"}, {2, "Омск"}, {3, "Орёл"}}, "CITY");
  make("people.dbf", {{2, "Ярослав"}, {1, "анна"}, {3, "Борис"}, {1, "вера"}}, "NAME");
  auto open = [&](const char* AName) {
    TOwned<TxDbf> dbf(new TxDbf(nullptr));
    dbf->SetFilePath(dir.Path());
    dbf->SetTableName(AName);
    dbf->Open();
    return dbf;
  };
  TOwned<TxDbf> cities = open("cities.dbf");
  TOwned<TxDbf> people = open("people.dbf");
  TForm* form = ReadForm(kTwoTablesForm);
  static_cast<TDataSource*>(form->FindComponent("Cities"))->SetDataSet(cities.get());
  static_cast<TDataSource*>(form->FindComponent("People"))->SetDataSet(people.get());
  auto* grid = static_cast<TxDBGrid*>(form->FindComponent("Grid"));
  auto* nav = static_cast<TDBNavigator*>(form->FindComponent("Nav"));
  auto* nameEdit = static_cast<TDBEdit*>(form->FindComponent("NameEdit"));
  auto* city = static_cast<TDBLookupComboBox*>(form->FindComponent("City"));
  const std::string xid = ShowForm(form);
  ASSERT_FALSE(xid.empty());
  EXPECT_EQ(city->Text(), "Омск");
  cairo_surface_t* before = Photograph(xid);
  ASSERT_NE(before, nullptr);
  SavePicture(before, "two-tables-before.png");
  // The navigator's buttons show pictures, not text: the middle of Next
  // is its black arrow.
  for (Integer i = nbFirst; i <= nbRefresh; ++i) {
    EXPECT_EQ(nav->Buttons(static_cast<TDBNavButtonType>(i))->Caption(), "");
    EXPECT_EQ(nav->Buttons(static_cast<TDBNavButtonType>(i))->ImageIndex(), i);
  }
  {
    auto* b = nav->Buttons(nbNext);
    const TPoint middle = b->ClientToScreen({b->Width() / 2, b->Height() / 2});
    const TPoint origin = form->ClientToScreen({0, 0});
    EXPECT_EQ(PixelOf(before, middle.X - origin.X, middle.Y - origin.Y), TColor(0));
  }

  // The navigator's Next: the second person, whose city is Тула.
  auto clickAt = [&](TControl* AControl, Integer AX, Integer AY, auto ADone) {
    const TPoint s = AControl->ClientToScreen({AX, AY});
    const TPoint o = form->ClientToScreen({0, 0});
    const TPoint p{s.X - o.X, s.Y - o.Y};
    return Drive("mousemove --window " + xid + " " + std::to_string(p.X) + " " + std::to_string(p.Y) + " click 1",
                 ADone);
  };
  auto* next = nav->Buttons(nbNext);
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(clickAt(next, next->Width() / 2, next->Height() / 2, [&] { return people->RecNo() == 2; }));
  EXPECT_EQ(city->Text(), "Тула");
  EXPECT_EQ(nameEdit->Text(), "анна");
  // Typed into the name edit (its text selected on focus is replaced), posted
  // by the navigator.
  EXPECT_TRUE(clickAt(nameEdit, 20, 10, [&] { return nameEdit->Focused(); }));
  Drive("key ctrl+a");
  Drive("type --delay 100 'Агния'", [&] { return nameEdit->Text() == "Агния"; });
  EXPECT_EQ(nameEdit->Text(), "Агния");
  EXPECT_EQ(people->State(), dsEdit);
  auto* post = nav->Buttons(nbPost);
  EXPECT_TRUE(clickAt(post, post->Width() / 2, post->Height() / 2, [&] { return people->State() == dsBrowse; }));
  EXPECT_EQ(people->FieldByName("NAME")->AsString(), "Агния");
  // A title click sorts the names without regard to case.
  const TRect title = grid->CellRect(1, 0);
  Drive("mousemove --window " + xid + " " + std::to_string(title.Left + 20) + " " + std::to_string(title.Top + 5) +
            " click 1",
        [&] { return grid->DBColumns()->Items(0)->Sorted() == soxAscending; });
  EXPECT_EQ(grid->SortedField(), "NAME");
  std::string order;
  for (people->First(); !people->Eof(); people->Next()) order += people->FieldByName("NAME")->AsString() + ",";
  EXPECT_EQ(order, "Агния,Борис,вера,Ярослав,");
  people->First();

  // The user filter: Ctrl+F on the grid opens the filter form in a window
  // of its own (modal); "Начинается с" and a capital В keep вера alone (the
  // check box off compares without case; Ярослав holds a в but does not
  // start with one); Ctrl+Enter applies and closes.  The form again, its
  // "Снять фильтр" and Escape bring every row back.
  auto filterFormOpen = [&] {
    for (Integer i = 0; i < grid->ComponentCount(); ++i)
      if (grid->Components(i)->InheritsFrom(TGridFilterForm::StaticClass())) return true;
    return false;
  };
  auto rows = [&] {
    std::string out;
    for (people->First(); !people->Eof(); people->Next()) out += people->FieldByName("NAME")->AsString() + ",";
    people->First();
    return out;
  };
  // The grid takes the focus from the name edit by a click on the first
  // row, which is the current one.
  const TRect firstRow = grid->CellRect(1, 1);
  Drive("mousemove --window " + xid + " " + std::to_string(firstRow.Left + 20) + " " +
            std::to_string(firstRow.Top + 5) + " click 1",
        [&] { return grid->Focused(); });
  EXPECT_EQ(people->FieldByName("NAME")->AsString(), "Агния");
  // Opens the filter form with Ctrl+F and gives it the keyboard, does the
  // steps on it (the form runs a loop of its own: the steps run from a
  // timer inside it, each once the one before came to its state), waits
  // for the form to go and gives the main form the keyboard again.  The
  // keys go to the focused window as a keyboard's do: xdotool's "key
  // --window" sends each press and release through the server only while
  // that window has the focus, and as a synthetic event once it has not, so
  // the releases of a key that opens a window never reached the server,
  // which then held Ctrl down for the keys typed next.
  auto filterForm = [] { return static_cast<TGridFilterForm*>(TCustomXDBGrid::LastFilterForm()); };
  auto shown = [&] {
    TForm* f = filterForm();
    return f && f->Visible() && GtkWidgetOf(f) && gtk_widget_get_mapped(GtkWidgetOf(f));
  };
  auto filterWindow = [&] { return XidOf(GtkWidgetOf(filterForm())); };
  using TStep = TSteps::TStep;
  auto throughFilterForm = [&](std::vector<TStep> ASteps, bool AFiltered) {
    std::vector<TStep> steps{
        {[] { return std::string("key ctrl+f"); }, shown},
        {[&] { return "windowfocus --sync " + filterWindow(); },
         [&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(GtkWidgetOf(filterForm()))) != FALSE; }}};
    steps.insert(steps.end(), ASteps.begin(), ASteps.end());
    TSteps driver(std::move(steps));
    driver.Start();
    EXPECT_TRUE(PumpUntil([&] { return driver.Done() && people->Filtered() == AFiltered && !filterFormOpen(); }))
        << "step " << driver.Step();
    EXPECT_FALSE(driver.Failed()) << "step " << driver.Step();
    // The last key's release follows the window's close.
    EXPECT_TRUE(PumpUntil([] { return HeldKeys() == 0; })) << "a key was left down on the X server";
    X("xdotool windowfocus --sync " + xid);
    EXPECT_TRUE(PumpUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(GtkWidgetOf(form))) != FALSE; }));
    Settle();
  };
  auto clickIn = [&](Integer X, Integer Y) {
    return [&, X, Y] { return "mousemove --window " + filterWindow() + " " + std::to_string(X) + " " + std::to_string(Y) + " click 1"; };
  };
  // The form opens with the focus in its edit (tab order 0), seen from a
  // timer (the form runs a loop of its own) before the steps begin.
  struct TSeen {
    bool Done = false;
    std::string Focused;     // the form's active control
    bool GtkAgrees = false;  // the window's focused widget is its
  } seen;
  const guint timer = g_timeout_add(
      20,
      +[](gpointer AData) -> gboolean {
        auto* s = static_cast<TSeen*>(AData);
        TForm* form = TCustomXDBGrid::LastFilterForm();
        if (!form || !form->Visible()) return TRUE;
        s->Done = true;
        TWinControl* active = form->ActiveControl();
        s->Focused = active ? active->Name() : AnsiString("nil");
        s->GtkAgrees = active && gtk_window_get_focus(GTK_WINDOW(GtkWidgetOf(form))) == GtkWidgetOf(active);
        if (cairo_surface_t* picture = Photograph(XidOf(GtkWidgetOf(form)))) {
          SavePicture(picture, "dbgrid-filter-form.png");
          cairo_surface_destroy(picture);
        }
        return FALSE;
      },
      &seen);
  throughFilterForm({{clickIn(190, 58), [&] { return filterForm()->RadioButton2->Checked(); }},
                     {clickIn(100, 92), [&] { return filterForm()->ActiveControl() == filterForm()->Edit1; }},
                     {[] { return std::string("type --delay 80 'В'"); }, [&] { return filterForm()->Edit1->Text() == "В"; }},
                     {[] { return std::string("key ctrl+Return"); }, [&] { return !filterFormOpen(); }}},
                    true);
  EXPECT_EQ(rows(), "вера,");
  if (!seen.Done) g_source_remove(timer);
  EXPECT_EQ(seen.Focused, "Edit1");
  EXPECT_TRUE(seen.GtkAgrees);
  cairo_surface_t* filtered = Photograph(xid);
  ASSERT_NE(filtered, nullptr);
  SavePicture(filtered, "two-tables-filtered.png");
  cairo_surface_destroy(filtered);
  throughFilterForm({{clickIn(252, 198), [&] { return !people->Filtered(); }},
                     {[] { return std::string("key Escape"); }, [&] { return !filterFormOpen(); }}},
                    false);
  EXPECT_EQ(rows(), "Агния,Борис,вера,Ярослав,");
  cairo_surface_t* after = Photograph(xid);
  ASSERT_NE(after, nullptr);
  SavePicture(after, "two-tables-after.png");
  EXPECT_TRUE(Differ(before, after, {10, 20, 400, 200}));
  cairo_surface_destroy(before);
  cairo_surface_destroy(after);
  form->Free();
  people->Close();
  cities->Close();

  // Another reader sees the edit in the file.
  if (HavePythonModule("dbf")) {
    const std::string py = dir.Write(
        "read.py",
        "import dbf,sys\n"
        "t=dbf.Table(sys.argv[1]);t.open()\n"
        "sys.stdout.write(','.join('%s:%d' % (r['name'].strip(), r['code']) for r in t))\n");
    EXPECT_EQ(RunCommand("/usr/bin/python3 " + ShellQuote(py) + " " + ShellQuote(dir.File("people.dbf"))),
              "Ярослав:2,Агния:1,Борис:3,вера:1");
  }
}

}  // namespace
