// The grid and extra controls through their importer, in the machine's own
// process (headless): a stored form with the data-aware grid, the forms
// bar, the barcode hook, labelled edits and an edit with a button; the
// grid's events reach five-parameter and two-parameter script handlers,
// sort marks written from a script, the forms bar's members, the enumerations
// as constants, and bad arguments.
#include <gtest/gtest.h>

#include "controls/BarCodeHook.h"
#include "controls/xDBControls.h"
#include "controls/xDBGrids.h"
#include "controls/xFormsBar.h"
#include "tests/support/forms.h"
#include "tests/support/machine.h"

namespace {

using namespace test_support;

const char* const kExtraText = test_support::FormText("extractls/extra");

const char* const kExtraFields = R"(    Bar: TFormsBar; Grid: TxDBGrid; Name1: TxLabeledEdit; Choose: TxEditButton; Host: TPanel;
    DS: TDataSource; Hook: TBarCodeHook; City1: TLabeledDBLookupCombo;
    procedure GridDrawColumnCell(Sender: TObject; const Rect: TRect; DataCol: Integer; Column: TxColumn; State: TxGridDrawState);
    procedure GridCellClick(Column: TxColumn; CellPos: TCellCursorPos);
    procedure ChooseButtonClick(Sender: TObject);
    procedure HookBarcode(Sender: TObject);
  public
    Drawn: Boolean;)";

const char* const kExtraMethods = R"(procedure TForm1.GridDrawColumnCell(Sender: TObject; const Rect: TRect; DataCol: Integer; Column: TxColumn; State: TxGridDrawState);
begin
  if Drawn then Exit;
  Drawn := True;
  ShowMessage('draw ' + TComponent(Sender).Name + ' ' + IntToStr(Rect.Right - Rect.Left) + ' ' + IntToStr(DataCol) + ' ' + Column.FieldName);
end;
procedure TForm1.GridCellClick(Column: TxColumn; CellPos: TCellCursorPos);
begin
  ShowMessage('cell ' + Column.FieldName + ' ' + IntToStr(Ord(CellPos)));
end;
procedure TForm1.ChooseButtonClick(Sender: TObject); begin ShowMessage('choose ' + TComponent(Sender).Name); end;
procedure TForm1.HookBarcode(Sender: TObject); begin ShowMessage('barcode ' + Hook.BarCode); end;)";

const char* const kExtraMain = R"(program p; uses Unit1; var F: TForm1; D: TMemDataset; A, B: TForm;
begin
  F := TForm1.Create(nil);
  D := TMemDataset.Create(F);
  D.FieldDefs.AddSize('NAME', ftString, 20);
  D.FieldDefs.AddSize('CITY', ftString, 20);
  D.CreateTable; D.Open;
  D.Append; D.FieldByName('NAME').AsString := 'Анна'; D.FieldByName('CITY').AsString := 'Тула'; D.Post;
  D.Append; D.FieldByName('NAME').AsString := 'Борис'; D.FieldByName('CITY').AsString := 'Омск'; D.Post;
  D.First;
  F.DS.DataSet := D;
  ShowMessage(IntToStr(Ord(soxAscending)) + ' ' + IntToStr(Ord(ccpBottom)) + ' ' + IntToStr(Ord(xdgRowSelect)) + ' ' + IntToStr(Ord(cbsxPickList)));
  F.Grid.Columns.Items[1].Sorted := soxDescending;
  F.Grid.Columns.Items[0].Sorted := soxAscending;
  ShowMessage('sorted ' + IntToStr(Ord(F.Grid.Columns.Items[0].Sorted)) + ' ' + IntToStr(Ord(F.Grid.Columns.Items[1].Sorted)));
  ShowMessage(F.Grid.Columns.Items[0].Field.AsString + ' ' + F.Grid.Columns.Items[0].xField.FieldName + ' ' + F.Grid.SelectedColumn.FieldName);
  A := TForm.Create(F); A.Caption := 'Первая';
  B := TForm.Create(F); B.Caption := 'Вторая';
  F.Bar.AddForm(A); F.Bar.AddForm(B, 2);
  ShowMessage('bar ' + IntToStr(F.Bar.FormCount) + ' ' + F.Bar.ActiveForm.Caption + ' ' + F.Bar.Items[0].Caption);
  if (F.Bar.Items[5] = nil) and (F.Bar.Items[-1] = nil) then ShowMessage('outside nil');
  F.Hook.BarCode := '42'; ShowMessage('hook ' + F.Hook.BarCode); F.Hook.BarCode := '';
  ShowMessage(F.Name1.LabelCaption + ' ' + F.Choose.ButtonCaption + ' ' + F.Choose.LabelCaption);
  ShowMessage(F.City1.LabelCaption + ' ' + F.City1.ListField + ' ' + IntToStr(F.City1.Width) + ' ' + F.City1.ClassName);
  F.Show;
end.)";

TEST(ExtraControls, TheStoredFormAnswersScriptsAndTheUsersInput) {
  TMachine machine(ProjectXml(kExtraMain, {FormModule(kExtraFields, kExtraMethods, kExtraText)}));
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(ShownText(machine),
            "1 1 9 3\n"
            "sorted 1 0\n"
            "Анна CITY NAME\n"
            "bar 2 Вторая Первая\n"
            "outside nil\n"
            "hook 42\n"
            "Фамилия ... Город\n"
            "Откуда CITY 80 TLabeledDBLookupCombo\n");
  TCustomForm* form = TMachine::Form("Form1");
  ASSERT_NE(form, nullptr);
  machine.Dialogs.Shown.clear();
  Headless::PaintPending();
  auto* grid = TMachine::Child<TxDBGrid>(form, "Grid");
  ASSERT_NE(grid, nullptr);
  // The sort mark is the title's picture of the first column alone.
  EXPECT_EQ(grid->DBColumns()->Items(0)->Sorted(), soxAscending);
  EXPECT_EQ(grid->DBColumns()->Items(1)->Sorted(), soxNone);
  // A click in the upper line of the current double row; the lower line's
  // position reaches the handler as its ordinal too.
  const TRect first = grid->TCustomXGrid::CellRect(1, 1);
  Headless::Click(grid, first.Left + 5, first.Top + 3);
  TVirtualClock::Advance(1000);
  grid->OnCellClick(grid->DBColumns()->Items(0), ccpBottom);
  // The button of a read-only edit still runs, and so does Ctrl+Enter.
  auto* choose = TMachine::Child<TxEditButton>(form, "Choose");
  Headless::Click(choose->Button());
  Headless::PressKey(form, VK_RETURN, {ssCtrl});
  // A scanner's quick keys after a pause (the lone Enter before them began
  // a code of its own, which the pause abandons); the hook holds the form's
  // keys.
  TVirtualClock::Advance(100);
  for (Word key : {Word('7'), Word('0'), Word('1'), VK_RETURN}) {
    Headless::PressKey(form, key);
    TVirtualClock::Advance(5);
  }
  const std::string shown = ShownText(machine);
  EXPECT_NE(shown.find("draw Grid "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" NAME\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("cell NAME 0\ncell NAME 1\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("choose Choose\nchoose Choose\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("barcode 701\n"), std::string::npos) << shown;
}

TEST(ExtraControls, BadArgumentsRaiseClearErrors) {
  const char* main = R"(program p; var F, G: TForm; Bar: TFormsBar; H: TBarCodeHook; M: TDataModule;
begin
  F := TForm.Create(nil);
  Bar := TFormsBar.Create(F); Bar.Parent := F;
  G := TForm.Create(nil);
  G.Free;
  try Bar.AddForm(G); except on E: Exception do ShowMessage(E.ClassName); end;
  try Bar.AddForm(F); except on E: Exception do ShowMessage(E.ClassName + ': ' + E.Message); end;
  try Bar.AddForm(TForm(Bar)); except on E: Exception do ShowMessage(E.ClassName); end;
  Bar.AddForm(nil);
  ShowMessage(IntToStr(Bar.FormCount));
  M := TDataModule.Create(nil);
  H := TBarCodeHook.Create(M);
  H.Active := True;
  if not H.Active then ShowMessage('not active');
  M.Free;
  F.Free;
end.)";
  TMachine machine(ProjectXml(main));
  ASSERT_EQ(machine.StartupError, "");
  EXPECT_EQ(ShownText(machine),
            "EAccessViolation\n"
            "EInvalidOperation: Форма TForm держит панель форм и не может лежать в ней\n"
            "EInvalidCast\n"
            "0\n"
            "not active\n");
}

}  // namespace
