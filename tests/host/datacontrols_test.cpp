// The data controls from a stored form text over a DBF table with Cyrillic
// text: each control shows its field, the Field property scripts read, and
// what the user (or the script) changes in a control reaches the record.
#include <gtest/gtest.h>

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

}  // namespace
