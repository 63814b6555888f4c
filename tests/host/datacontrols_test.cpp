// The data controls from a stored form text over a DBF table with Cyrillic
// text: each control shows its field, the Field property scripts read, and
// what the user (or the script) changes in a control reaches the record.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/machine.h"

namespace {

using namespace test_support;

const char* const kFields = R"(    DataSource1: TDataSource; DBEdit1: TDBEdit; DBText1: TDBText; DBMemo1: TDBMemo;
    DBComboBox1: TDBComboBox; DBListBox1: TDBListBox; DBRadioGroup1: TDBRadioGroup;
    DBCheckBox1: TDBCheckBox; DBNavigator1: TDBNavigator;)";

const char* const kText = R"(object Form1: TForm1
  Left = 100
  Height = 300
  Top = 100
  Width = 400
  Caption = 'Данные'
  object DataSource1: TDataSource
    left = 8
    top = 8
  end
  object DBEdit1: TDBEdit
    Left = 8
    Top = 8
    DataSource = DataSource1
    DataField = 'NAME'
  end
  object DBText1: TDBText
    Left = 8
    Top = 36
    DataSource = DataSource1
    DataField = 'NAME'
  end
  object DBMemo1: TDBMemo
    Left = 8
    Top = 60
    Height = 50
    DataSource = DataSource1
    DataField = 'NOTE'
  end
  object DBComboBox1: TDBComboBox
    Left = 8
    Top = 120
    DataSource = DataSource1
    DataField = 'CITY'
    Items.Strings = (
      'Москва'
      'Тверь'
    )
  end
  object DBListBox1: TDBListBox
    Left = 200
    Top = 8
    Height = 60
    DataSource = DataSource1
    DataField = 'CITY'
    Items.Strings = (
      'Москва'
      'Тверь'
    )
  end
  object DBRadioGroup1: TDBRadioGroup
    Left = 200
    Top = 80
    Height = 70
    Caption = 'Вид'
    DataSource = DataSource1
    DataField = 'KIND'
    Items.Strings = (
      'Первый'
      'Второй'
    )
    Values.Strings = (
      '1'
      '2'
    )
  end
  object DBCheckBox1: TDBCheckBox
    Left = 200
    Top = 160
    Caption = 'Годен'
    DataSource = DataSource1
    DataField = 'OK'
  end
  object DBNavigator1: TDBNavigator
    Left = 8
    Top = 200
    DataSource = DataSource1
  end
end
)";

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

TEST(DataControls, AStoredFormShowsAndChangesTheRecordsOfADbfTable) {
  TTempDir dir;
  std::string main = kMain;
  main.replace(main.find("$DIR/"), 5, dir.Path());
  TMachine machine(ProjectXml(main, {FormModule(kFields, "", kText)}));
  ASSERT_EQ(machine.StartupError, "");
  std::string shown;
  for (const AnsiString& line : machine.Dialogs.Shown) shown += line + "\n";
  EXPECT_EQ(shown,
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

const char* const kPictureText = R"(object Form1: TForm1
  Left = 100
  Height = 300
  Top = 100
  Width = 400
  Caption = 'Снимки'
  object DataSource1: TDataSource
    left = 8
    top = 8
  end
  object DBImage1: TDBImage
    Left = 8
    Top = 8
    Width = 90
    Height = 90
    DataSource = DataSource1
    DataField = 'PIC'
    Stretch = True
  end
  object DBCalendar1: TDBCalendar
    Left = 120
    Top = 8
    DataSource = DataSource1
    DataField = 'BORN'
  end
end
)";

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

std::string WithDir(std::string AText, const std::string& ADir) {
  for (std::size_t at = AText.find("$DIR/"); at != std::string::npos; at = AText.find("$DIR/"))
    AText.replace(at, 5, ADir);
  return AText;
}

TEST(DataControls, AnImageAndACalendarShowAndChangeABlobAndADateField) {
  TTempDir dir;
  std::ofstream(dir.Path() + "red.png", std::ios::binary).write(kRedPng, sizeof kRedPng - 1);
  TMachine machine(ProjectXml(WithDir(kPictureMain, dir.Path()), {FormModule(kPictureFields, "", kPictureText)}));
  ASSERT_EQ(machine.StartupError, "");
  std::string shown;
  for (const AnsiString& line : machine.Dialogs.Shown) shown += line + "\n";
  EXPECT_EQ(shown,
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

}  // namespace
