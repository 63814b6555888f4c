// The data controls from a stored form text over a DBF table with Cyrillic
// text: each control shows its field, the Field property scripts read, and
// what the user (or the script) changes in a control reaches the record.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "controls/dbgrids.h"
#include "platform/ui/headless.h"
#include "tests/support/forms.h"
#include "tests/support/machine.h"

namespace {

using namespace test_support;

const char* const kFields = R"(    DataSource1: TDataSource; DBEdit1: TDBEdit; DBText1: TDBText; DBMemo1: TDBMemo;
    DBComboBox1: TDBComboBox; DBListBox1: TDBListBox; DBRadioGroup1: TDBRadioGroup;
    DBCheckBox1: TDBCheckBox; DBNavigator1: TDBNavigator;)";

const char* const kText = test_support::FormText("datacontrols/form");

const char* const kMain = R"(program p; uses Unit1; var F: TForm1; D: TxDbf;
procedure Show;
var S: string;
begin
  S := F.DBEdit1.Text + '|' + F.DBText1.Caption + '|' + F.DBMemo1.Text + '|' + F.DBComboBox1.Text + '|' +
    IntToStr(F.DBListBox1.ItemIndex) + '|' + IntToStr(F.DBRadioGroup1.ItemIndex) + '|' + IntToStr(Ord(F.DBCheckBox1.State));
  ShowMessage(S);
end;
procedure Add(const AName, ACity, ANote: string; AKind: Integer; AOk: Boolean);
begin
  D.Append;
  D.FieldByName('NAME').AsString := AName;
  D.FieldByName('CITY').AsString := ACity;
  D.FieldByName('NOTE').AsString := ANote;
  D.FieldByName('KIND').AsInteger := AKind;
  D.FieldByName('OK').AsBoolean := AOk;
  D.Post;
end;
begin
  D := TxDbf.Create(nil);
  D.FilePath := '$DIR/';
  D.TableName := 'people.dbf';
  D.LanguageID := FoxLangId_Russia_866;
  D.FieldDefs.AddSize('NAME', ftString, 20);
  D.FieldDefs.AddSize('CITY', ftString, 20);
  D.FieldDefs.Add('NOTE', ftMemo);
  D.FieldDefs.Add('KIND', ftInteger);
  D.FieldDefs.Add('OK', ftBoolean);
  D.CreateTable;
  D.Open;
  Add('Ёжиков', 'Тверь', 'первая строка' + Chr(13) + Chr(10) + 'вторая', 2, True);
  Add('Щукина', 'Омск', '', 3, False);
  F := TForm1.Create(nil);
  Show;
  F.DataSource1.DataSet := D;
  D.First;
  Show;
  ShowMessage(F.DBEdit1.Field.FieldName + ' ' + F.DBEdit1.Field.AsString + ' ' + F.DBMemo1.Field.ClassName + ' ' +
    F.DBRadioGroup1.Field.AsString + ' ' + F.DBCheckBox1.Field.AsString);
  D.Next;
  Show;
  // The script chooses in the controls: the record follows.
  F.DBRadioGroup1.ItemIndex := 0;
  ShowMessage(IntToStr(Ord(D.State)) + ' ' + D.FieldByName('KIND').AsString);
  F.DBListBox1.ItemIndex := 0;
  ShowMessage(D.FieldByName('CITY').AsString);
  F.DBComboBox1.Text := 'Тверь';
  F.DBMemo1.Text := 'новая заметка';
  F.DBEdit1.Text := 'Щукина-Ёлкина';
  D.Post;
  ShowMessage(D.FieldByName('NAME').AsString + '|' + D.FieldByName('CITY').AsString + '|' + D.FieldByName('NOTE').AsString);
  D.First;
  Show;
  ShowMessage(F.DBNavigator1.Controls[0].ClassName + ' ' + IntToStr(F.DBNavigator1.ControlCount));
  F.DataSource1.DataSet := nil;
  if F.DBEdit1.Field = nil then ShowMessage('no field');
  Show;
  F.Free;
  D.Close;
  D.Free;
end.)";

std::string WithDir(std::string AText, const std::string& ADir) {
  for (std::size_t at = AText.find("$DIR/"); at != std::string::npos; at = AText.find("$DIR/"))
    AText.replace(at, 5, ADir);
  return AText;
}

// A project of one form (Unit1's fields, methods and stored text) and a main
// program over DBF tables in a folder of the test's own, which "$DIR/" in
// the program names.
class DataControls : public testing::Test {
 protected:
  TMachine& Run(const std::string& AMain, const char* AFields, const char* AMethods, const char* AText) {
    FMachine.reset();
    FMachine =
        std::make_unique<TMachine>(ProjectXml(WithDir(AMain, FDir.Path()), {FormModule(AFields, AMethods, AText)}));
    return *FMachine;
  }

  // The form's two data grids, DBGrid1 and DBGrid2.
  void Grids(TDBGrid*& AGrid, TDBGrid*& AGrid2) {
    TCustomForm* form = TMachine::Form("Form1");
    ASSERT_NE(form, nullptr);
    AGrid = TMachine::Child<TDBGrid>(form, "DBGrid1");
    AGrid2 = TMachine::Child<TDBGrid>(form, "DBGrid2");
    ASSERT_NE(AGrid, nullptr);
    ASSERT_NE(AGrid2, nullptr);
  }

  TTempDir FDir;
  std::unique_ptr<TMachine> FMachine;
};

TEST_F(DataControls, AStoredFormShowsAndChangesTheRecordsOfADbfTable) {
  TMachine& machine = Run(kMain, kFields, "", kText);
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(ShownText(machine),
            "||||-1|-1|0\n"
            "Ёжиков|Ёжиков|первая строка\r\nвторая|Тверь|1|1|1\n"
            "NAME Ёжиков TMemoField 2 True\n"
            "Щукина|Щукина||Омск|-1|-1|0\n"
            "2 1\n"
            "Москва\n"
            "Щукина-Ёлкина|Тверь|новая заметка\n"
            "Ёжиков|Ёжиков|первая строка\r\nвторая|Тверь|1|1|1\n"
            "TDBNavButton 10\n"
            "no field\n"
            "||||-1|-1|0\n");
}

// A picture and a date field: the image shows the blob's picture (a blob
// that holds no picture shows nothing), the calendar the date (today for an
// empty one); a picture set in the image and a day picked in the calendar
// reach the record, the picture after a header naming its format.
const char* const kPictureFields = R"(    DataSource1: TDataSource; DBImage1: TDBImage; DBCalendar1: TDBCalendar;)";

const char* const kPictureText = test_support::FormText("datacontrols/picture");

const char* const kPictureMain = R"(program p; uses Unit1; var F: TForm1; D: TxDbf; P: TPicture;
procedure Show;
var S: string;
begin
  S := IntToStr(F.DBImage1.Picture.Width) + 'x' + IntToStr(F.DBImage1.Picture.Height) + '|';
  if F.DBCalendar1.DateTime = Date then S := S + 'сегодня' else S := S + DateToStr(F.DBCalendar1.DateTime);
  ShowMessage(S);
end;
begin
  D := TxDbf.Create(nil);
  D.FilePath := '$DIR/';
  D.TableName := 'photos.dbf';
  D.TableLevel := 4;
  D.LanguageID := FoxLangId_Russia_866;
  D.FieldDefs.AddSize('NAME', ftString, 20);
  D.FieldDefs.Add('PIC', ftBlob);
  D.FieldDefs.Add('BORN', ftDate);
  D.CreateTable;
  D.Open;
  D.Append;
  D.FieldByName('NAME').AsString := 'Ёжиков';
  TBlobField(D.FieldByName('PIC')).LoadFromFile('$DIR/red.png');
  D.FieldByName('BORN').AsDateTime := EncodeDate(1990, 5, 17);
  D.Post;
  D.Append;
  D.FieldByName('NAME').AsString := 'Щукина';
  D.FieldByName('PIC').AsString := 'не картинка';
  D.Post;
  F := TForm1.Create(nil);
  F.DataSource1.DataSet := D;
  D.First;
  Show;
  ShowMessage(F.DBImage1.Field.FieldName + ' ' + F.DBCalendar1.Field.FieldName + ' ' + F.DBImage1.Field.ClassName);
  D.Next;
  Show;
  // The image and the calendar change the second record.
  P := TPicture.Create;
  P.LoadFromFile('$DIR/red.png');
  F.DBImage1.Picture := P;
  P.Free;
  ShowMessage(IntToStr(Ord(D.State)));
  F.DBCalendar1.DateTime := EncodeDate(2001, 2, 3);
  ShowMessage(D.FieldByName('BORN').AsString);
  D.Post;
  ShowMessage(IntToStr(TBlobField(D.FieldByName('PIC')).BlobSize) + ' ' + Copy(D.FieldByName('PIC').AsString, 2, 3));
  D.First;
  D.Next;
  Show;
  // A read-only image keeps the record as it is.
  F.DBImage1.ReadOnly := True;
  F.DBImage1.Picture := nil;
  ShowMessage(IntToStr(Ord(D.State)) + ' ' + IntToStr(F.DBImage1.Picture.Width));
  F.DataSource1.DataSet := nil;
  Show;
  F.Free;
  D.Close;
  D.Free;
end.)";

const char kRedPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02\x08\x02"
    "\x00\x00\x00\x12\x16\xf1\x4d\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x41\x0c\x70\x16"
    "\x00\x41\xd2\x05\xfb\x87\xf0\xb9\x48\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

TEST_F(DataControls, AnImageAndACalendarShowAndChangeABlobAndADateField) {
  std::ofstream(FDir.Path() + "red.png", std::ios::binary).write(kRedPng, sizeof kRedPng - 1);
  TMachine& machine = Run(kPictureMain, kPictureFields, "", kPictureText);
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(ShownText(machine),
            "3x2|17.05.1990\n"
            "PIC BORN TBlobField\n"
            "0x0|сегодня\n"
            "2\n"
            "03.02.2001\n"
            "77 png\n"
            "3x2|03.02.2001\n"
            "1 3\n"
            "0x0|сегодня\n");
}

// A data grid from a stored form over a DBF table: its columns with the
// platform's names (one naming a field the table lacks shows nothing), a
// second grid without Options and columns gets the default options and a
// column per field; a click on a title and on a cell hands the column to
// the script; a closed dataset and a freed data source empty the grid.
const char* const kGridFields = R"(    DataSource1: TDataSource; DBGrid1: TDBGrid; DBGrid2: TDBGrid;
    procedure DBGrid1TitleClick(Column: TColumn);
    procedure DBGrid1CellClick(Column: TColumn);)";

const char* const kGridMethods = R"(procedure TForm1.DBGrid1TitleClick(Column: TColumn);
begin
  ShowMessage('заголовок ' + Column.FieldName + ' ' + IntToStr(Column.Index) + ' ' + Column.ClassName);
end;
procedure TForm1.DBGrid1CellClick(Column: TColumn);
begin
  if Column.Field = nil then ShowMessage('ячейка ' + Column.FieldName + ' без поля')
  else ShowMessage('ячейка ' + Column.FieldName + ' ' + Column.Field.AsString);
end;)";

const char* const kGridText = test_support::FormText("datacontrols/grid");

const char* const kGridMain = R"(program p; uses Unit1; var F: TForm1; D: TxDbf;
procedure Add(const AName, ACity: string);
begin
  D.Append;
  D.FieldByName('NAME').AsString := AName;
  D.FieldByName('CITY').AsString := ACity;
  D.Post;
end;
begin
  F := TForm1.Create(nil);
  D := TxDbf.Create(F);
  D.FilePath := '$DIR/';
  D.TableName := 'grid.dbf';
  D.LanguageID := FoxLangId_Russia_866;
  D.FieldDefs.AddSize('NAME', ftString, 20);
  D.FieldDefs.AddSize('CITY', ftString, 20);
  D.CreateTable;
  D.Open;
  Add('Ёжиков', 'Тверь');
  Add('Щукина', 'Омск');
  Add('Яблоков', 'Москва');
  F.DataSource1.DataSet := D;
  D.First;
  F.Show;
end.)";

TEST_F(DataControls, ADataGridShowsTheRowsOfADbfTableAndHandsClickedColumnsToTheScript) {
  TMachine& machine = Run(kGridMain, kGridFields, kGridMethods, kGridText);
  ASSERT_EQ(machine.StartupError, "");
  TDBGrid *grid = nullptr, *grid2 = nullptr;
  ASSERT_NO_FATAL_FAILURE(Grids(grid, grid2));
  EXPECT_EQ(GetSetProp(grid, "Options", true),
            "[dgTitles,dgIndicator,dgColumnResize,dgColLines,dgRowLines,dgRowSelect,dgRowHighlight]");
  EXPECT_EQ(GetSetProp(grid2, "Options", true),
            "[dgEditing,dgTitles,dgIndicator,dgColumnResize,dgColumnMove,dgColLines,dgRowLines,dgTabs,"
            "dgAlwaysShowSelection,dgConfirmDelete,dgCancelOnExit]");
  ASSERT_EQ(grid->GridColumns()->Count(), 3);
  EXPECT_EQ(grid->GridColumns()->Items(2)->Field(), nullptr);
  ASSERT_EQ(grid2->GridColumns()->Count(), 2);
  EXPECT_STREQ(grid2->GridColumns()->Items(1)->ClassName(), "TColumn");
  auto text = [](TDBGrid* AGrid) {
    std::string rows;
    for (Integer c = 0; c < AGrid->GridColumns()->Count(); ++c)
      rows += AGrid->GridColumns()->Items(c)->Title()->Caption() + "|";
    rows += "\n";
    TCustomXGrid* base = AGrid;
    for (Integer r = 1; r < 4; ++r) {
      for (Integer c = 1; c < base->ColCount(); ++c) rows += base->GetCells(c, r) + "|";
      rows += "\n";
    }
    return rows;
  };
  EXPECT_EQ(text(grid), "Фамилия|Город|Нет|\nЁжиков|Тверь||\nЩукина|Омск||\nЯблоков|Москва||\n");
  EXPECT_EQ(text(grid2), "NAME|CITY|\nЁжиков|Тверь|\nЩукина|Омск|\nЯблоков|Москва|\n");

  // Clicks on the second title, on the first cell of the second row and on
  // the column without a field (a click on another row moves the record;
  // a click on the current row's cell is a cell click).
  auto click = [&](Integer ACol, Integer ARow) {
    const TRect r = grid->TCustomXGrid::CellRect(ACol, ARow);
    Headless::Click(grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  click(2, 0);
  click(1, 2);
  click(1, 2);
  EXPECT_EQ(grid->DataSource()->DataSet()->RecNo(), 2);
  click(3, 3);
  click(3, 3);
  const TRect cell = grid->TCustomXGrid::CellRect(1, 2);
  EXPECT_EQ(ShownText(machine), "заголовок CITY 1 TColumn\nячейка NAME Щукина\nячейка NOSUCH без поля\n");

  // A closed dataset, then a freed data source: empty grids, no crash.
  auto* source = TMachine::Child<TDataSource>(TMachine::Form("Form1"), "DataSource1");
  source->DataSet()->Close();
  EXPECT_EQ(text(grid2), "\n|\n|\n|\n");
  source->DataSet()->Open();
  EXPECT_EQ(text(grid2), "NAME|CITY|\nЁжиков|Тверь|\nЩукина|Омск|\nЯблоков|Москва|\n");
  source->Free();
  EXPECT_EQ(grid->DataSource(), nullptr);
  EXPECT_EQ(grid2->DataSource(), nullptr);
  Headless::Click(grid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  grid->Repaint();
}

// A lookup combo box over a second DBF table: it lists the cities, shows the
// person's city and a choice writes the city's code; it offers scripts no
// Field (it is no data combo box).
const char* const kLookupFields = R"(    People: TDataSource; Cities: TDataSource; DBLookupComboBox1: TDBLookupComboBox;)";

const char* const kLookupText = test_support::FormText("datacontrols/lookup");

const char* const kLookupMain = R"(program p; uses Unit1; var F: TForm1; P, C: TxDbf;
procedure Add(D: TxDbf; const AField1, AField2: string; const AValue1, AValue2: Variant);
begin
  D.Append;
  D.FieldByName(AField1).Value := AValue1;
  D.FieldByName(AField2).Value := AValue2;
  D.Post;
end;
function Table(const AName: string): TxDbf;
begin
  Result := TxDbf.Create(nil);
  Result.FilePath := '$DIR/';
  Result.TableName := AName;
  Result.LanguageID := FoxLangId_Russia_866;
end;
begin
  C := Table('cities.dbf');
  C.FieldDefs.Add('ID', ftInteger);
  C.FieldDefs.AddSize('TITLE', ftString, 20);
  C.CreateTable;
  C.Open;
  Add(C, 'ID', 'TITLE', 1, 'Тверь');
  Add(C, 'ID', 'TITLE', 2, 'Омск');
  P := Table('people.dbf');
  P.FieldDefs.AddSize('NAME', ftString, 20);
  P.FieldDefs.Add('CITY', ftInteger);
  P.CreateTable;
  P.Open;
  Add(P, 'NAME', 'CITY', 'Ёжиков', 2);
  F := TForm1.Create(nil);
  F.Cities.DataSet := C;
  F.People.DataSet := P;
  P.First;
  ShowMessage(IntToStr(F.DBLookupComboBox1.Items.Count) + ' ' + F.DBLookupComboBox1.Text);
  F.DBLookupComboBox1.ItemIndex := 0;
  P.Post;
  ShowMessage(P.FieldByName('CITY').AsString + ' ' + F.DBLookupComboBox1.Text);
  F.Free;
  P.Free;
  C.Free;
end.)";

TEST_F(DataControls, ALookupComboBoxListsASecondDbfTableAndWritesTheChosenKey) {
  {
    TMachine& machine = Run(kLookupMain, kLookupFields, "", kLookupText);
    ASSERT_EQ(machine.StartupError, "");
    EXPECT_EQ(ShownText(machine), "2 Омск\n1 Тверь\n");
    FMachine.reset();
  }
  // No Field on the lookup combo box: the program does not compile.
  std::string main = "program p; uses Unit1; var F: TForm1;\nbegin\n  F := TForm1.Create(nil);\n"
                     "  ShowMessage(F.DBLookupComboBox1.Field.FieldName);\nend.";
  testing::internal::CaptureStderr();
  TMachine& machine = Run(main, kLookupFields, "", kLookupText);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(machine.Dialogs.Shown.empty());
  EXPECT_NE(errors.find("p(4,35)"), std::string::npos) << errors;
  EXPECT_NE(errors.find("'Field'"), std::string::npos) << errors;
}

// Two options of the platform's grid: dgDisplayMemoText shows a memo's text
// (without it the field's "(MEMO)"), dgDblClickAutoSize fits a column to
// its title and the rows shown on a double click on its title's edge.
const char* const kMemoGridFields = R"(    DataSource1: TDataSource; DBGrid1: TDBGrid; DBGrid2: TDBGrid;)";

const char* const kMemoGridText = test_support::FormText("datacontrols/memo_grid");

const char* const kMemoGridMain = R"(program p; uses Unit1; var F: TForm1; D: TxDbf;
procedure Add(const AName, ANote: string);
begin
  D.Append;
  D.FieldByName('NAME').AsString := AName;
  if ANote <> '' then D.FieldByName('NOTE').AsString := ANote;
  D.Post;
end;
begin
  F := TForm1.Create(nil);
  D := TxDbf.Create(F);
  D.FilePath := '$DIR/';
  D.TableName := 'memo.dbf';
  D.LanguageID := FoxLangId_Russia_1251;
  D.FieldDefs.AddSize('NAME', ftString, 30);
  D.FieldDefs.Add('NOTE', ftMemo);
  D.CreateTable;
  D.Open;
  Add('Константинопольский', 'Заметка о встрече');
  Add('Ли', '');
  F.DataSource1.DataSet := D;
  D.First;
  F.Show;
end.)";

TEST_F(DataControls, ADataGridShowsMemoTextsAndSizesAColumnOnADoubleClick) {
  TMachine& machine = Run(kMemoGridMain, kMemoGridFields, "", kMemoGridText);
  ASSERT_EQ(machine.StartupError, "");
  TDBGrid *grid = nullptr, *grid2 = nullptr;
  ASSERT_NO_FATAL_FAILURE(Grids(grid, grid2));
  EXPECT_EQ(GetSetProp(grid, "Options", true),
            "[dgTitles,dgIndicator,dgColumnResize,dgColLines,dgRowLines,dgDblClickAutoSize,dgDisplayMemoText]");
  TCustomXGrid* base = grid;
  TCustomXGrid* base2 = grid2;
  EXPECT_EQ(base->GetCells(2, 1), "Заметка о встрече");
  EXPECT_EQ(base->GetCells(2, 2), "");
  EXPECT_EQ(base2->GetCells(2, 1), "(MEMO)");
  EXPECT_EQ(base2->GetCells(2, 2), "(memo)");
  // Switched off by a script's assignment, the field's text is back.
  grid->SetGridOptions(grid->GridOptions() - TDBGridOptions{dgDisplayMemoText});
  EXPECT_EQ(base->GetCells(2, 1), "(MEMO)");

  // The right edge of the NAME title: a double click fits the column to
  // the long name; the same on the second grid changes nothing.
  auto edgeDoubleClick = [](TDBGrid* AGrid) {
    const TRect r = AGrid->TCustomXGrid::CellRect(1, 0);
    AGrid->WMMouseMove({}, r.Right - 1, (r.Top + r.Bottom) / 2);
    EXPECT_EQ(AGrid->Cursor(), crHSplit);
    AGrid->WMDblClick();
  };
  edgeDoubleClick(grid);
  TCanvas* canvas = grid->Canvas();
  canvas->SetFont(grid->Font());
  const Integer wanted = canvas->TextWidth("Константинопольский") + 8;
  EXPECT_EQ(grid->GridColumns()->Items(0)->Width(), wanted);
  EXPECT_GT(wanted, 30);
  const Integer before = grid2->GridColumns()->Items(0)->Width();
  edgeDoubleClick(grid2);
  EXPECT_EQ(grid2->GridColumns()->Items(0)->Width(), before);
  // Both options go off and on again through the published set.
  grid->SetGridOptions(grid->GridOptions() - TDBGridOptions{dgDblClickAutoSize});
  grid->GridColumns()->Items(0)->SetWidth(30);
  edgeDoubleClick(grid);
  EXPECT_EQ(grid->GridColumns()->Items(0)->Width(), 30);
}

}  // namespace
