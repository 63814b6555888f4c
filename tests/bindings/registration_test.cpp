// Every import unit of the bindings list registers its table without a
// failing row (each row is checked as it registers), and what the tables
// give is there for a program.
#include <gtest/gtest.h>

#include "bindings/bindings.h"
#include "bindings/documents/vpi_Chart.h"
#include "bindings/documents/vpi_JSON.h"
#include "bindings/documents/vpi_Xml.h"
#include "bindings/documents/vpi_LazReport.h"
#include "bindings/documents/vpi_fpspreadsheet.h"
#include "bindings/documents/vpi_regexp.h"
#include "bindings/documents/vpi_uos.h"
#include "core/vpCompil_compiler.h"

namespace {

class RegistrationTest : public testing::Test {
 protected:
  void SetUp() override {
    InitBindingUnits();
    Compiler = new TVpCompiler(nullptr);
    Compiler->RussianKeywords = true;
    Compiler->OnGetUnitSource = TOnGetUnitSource::Of<&RegistrationTest::Source>(this);
    Compiler->OnError = TVpOnError::Of<&RegistrationTest::OnError>(this);
    // Every row is read and checked, not only those the program names.
    Compiler->ImportAllDeclarations = true;
  }
  void TearDown() override {
    Compiler->Free();
    DoneBindingUnits();
  }
  AnsiString Source(const AnsiString&) { return Program; }
  void OnError(TVpCompilerMessage* AMessage) { Errors.push_back(AMessage->GetMessageText()); }

  TVpCompiler* Compiler = nullptr;
  AnsiString Program;
  std::vector<AnsiString> Errors;
};

TEST_F(RegistrationTest, EveryUnitRegistersItsTable) {
  // The list, in start-up order.
  std::vector<std::string> names;
  for (const TBindingUnit& unit : BindingUnits()) names.push_back(unit.Name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "vpi_UsersExtraMethods", "vpi_Methods", "vpi_Records", "vpi_Graphics", "vpi_Classes",
                       "vpi_Stdctrls", "vpi_Additional", "vpi_Common", "vpi_Forms", "vpi_DB", "vpi_DataControls",
                       "vpi_DialogImport", "vpi_DataAccess", "vpi_Zelvora", "vpi_Misc", "vpi_System",
                       "xmldecoders", "vpi_Xml", "MoSynapse", "MoZEOSImport", "MoZEOSImport's hour glass", "MoIBX",
                       "vpi_LazReport", "vpi_uos", "vpi_fpspreadsheet", "vpi_JSON", "vpi_regexp", "vpi_Chart",
                       "vpi_WinApi", "MoFrame", "xFormsBar"}));
  // Twice: every compilation registers every table again.
  for (int round = 0; round < 2; ++round) {
    Program = R"(program p;
procedure Use(A: TApplication);
begin
  A.Title := A.ExeName; A.ProcessMessages; A.Terminate;
  Сообщение(GetEnvironmentVariable('HOME')); СоздатьИсключение('x');
  ShowMessage(ExpandEnvironmentVariables('$HOME', emExpandDefaults)); RaiseException('y');
end;
procedure Classes(L: TStringList; P: TPoint; R: TRect; F: TFormatSet; Z: TxZipper; T: TThread);
var S: ТСписокСтрок;
begin
  S := ТСписокСтрок.Создать; S.Добавить('a'); S.Освободить;
  L.Values['a'] := L.Strings[P.X + R.Bottom] + F.DateSeparator;
  Z.Entries.AddFileEntry('a'); T.WaitFor;
end;
procedure Forms(F: ТФорма; S: TScreen; D: TOpenDialog; B: TButton; E: TEdit; C: TLabel);
begin
  F.Показать; F.ModalResult := mrOk + F.ShowModal; F.SelectNext(B, False);
  E.Text := C.Caption + S.Fonts.Strings[S.MonitorFromWindow(B.Handle, mdNull).MonitorNum];
  if D.Execute then D.HistoryList := D.Files;
  S.Cursor := S.DesktopRect.Right + S.Forms[0].ClientWidth + S.HintFont.Size;
end;
procedure Data(D: TxDbf; B: TBufDataset; M: TMemDataset);
begin
  D.FieldByName('A').AsString := D.FN('B').Text; D.Locate('A', 1, [loPartialKey]);
  D.AddIndex('I', 'A', [ixCaseInsensitive]);
  if dbfLangIDToCodePage(FoxLangId_Russia_1251) = 0 then D.Close;
  B.SaveToFile; M.CopyFromDataset(D, True);
end;
begin
end.)";
    EXPECT_TRUE(Compiler->Compile()) << (Errors.empty() ? AnsiString() : Errors[0]);
  }
}

// The document importers, handed over as the host hands them, register
// every declaration text of their tables.
TEST_F(RegistrationTest, DocumentImportersRegisterTheirTables) {
  struct THand {
    void Add(TAddImporterProc AddImporter) {
      AddImporter(TXMLImport::StaticClass());
      AddImporter(TJSONImport::StaticClass());
      AddImporter(TRegExprImport::StaticClass());
      AddImporter(TvpUOSImport::StaticClass());
      AddImporter(TSpradSheetImport::StaticClass());
    }
  } hand;
  Compiler->OnAddClassImporter = TOnAddClassImporter::Of<&THand::Add>(&hand);
  Program = R"(program p;
procedure Use(D: TXMLDocument; E: TDOMElement; L: TDOMNodeList; J: TJSONObject; R: TRegExpr; S: TStringList;
  W: TsWorksheet; P: TsPalette; Src: TsWorkbookSource);
begin
  W.WriteFontF(0, 0, 'Arial', 10, [fssBold], scBlack); W.Options := [soHidden];
  P.Colors[0] := P.Colors[P.Count - 1] + W.Workbook.GetFontCount;
  Src.LoadFromSpreadsheetFile(GetColString(W.GetLastColIndex)); Src.Worksheet.WriteNumberFormat(0, 0, nfFixed);
  E.AttribStrings['a'] := D.DocumentElement.FindElement('b').TagName + L.Item[L.Count - 1].NodeName;
  WriteXMLElementStram(E, nil);
  J.Strings['k'] := J.FormatJSON([foSingleLineArray], 2) + JSONTypeName(jtNull);
  R.ModifierStr := R.Match[R.SubExprMatchCount];
  SplitRegExpr('a', 'b', S);
  if uos_LoadLib + uos_GetVersion < 0 then uos_unloadlib;
  uos_Play(0, 'a'); uos_PlayEx(1, 'b', @Use, nil); uos_Record(2, 'c', False); uos_RecordEx(3, 'd', True, nil, 0);
  uos_Pause(0); uos_RePlay(0); uos_Stop(0);
end;
begin
end.)";
  EXPECT_TRUE(Compiler->Compile()) << (Errors.empty() ? AnsiString() : Errors[0]);
}

// Every member of the worksheet grid and the cell combo box compiles.
TEST_F(RegistrationTest, SpreadsheetGridMembersCompile) {
  struct THand {
    void Add(TAddImporterProc AddImporter) { AddImporter(TSpradSheetImport::StaticClass()); }
  } hand;
  Compiler->OnAddClassImporter = TOnAddClassImporter::Of<&THand::Add>(&hand);
  Program = R"(program p;
procedure Use(G: TsWorksheetGrid; C: TsCellCombobox; L: TStringList; F: TFont; S: TsFont; B: TsWorkbook);
var V: Variant; St: TsFontStyles; Bd: TsCellBorders; N: Cardinal;
begin
  G.AutoColWidth(1); G.AutoRowHeight(1); G.BeginUpdate; G.Clear; G.EndUpdate; G.EndUpdate(False);
  N := G.GetWorksheetCol(G.GetGridCol(0)) + G.GetWorksheetRow(G.GetGridRow(0)); G.GetSheets(L);
  G.InsertCol(1); G.InsertRow(1); G.DeleteCol(1); G.DeleteRow(1); G.EditingDone;
  G.LoadFromSpreadsheetFile('a.xlsx'); G.LoadFromSpreadsheetFile('a.xlsx', sfidUnknown, -1); G.LoadFromWorkbook(B);
  G.NewWorkbook(3, 4); G.SaveToSpreadsheetFile('b.ods'); G.SaveToSpreadsheetFile('b.ods', False); G.SelectSheetByIndex(0);
  G.MergeCells(1, 1, 2, 2); G.UnmergeCells(1, 1); G.UpdateColWidth(1); G.UpdateRowHeight(1); G.UpdateRowHeight(1, True);
  G.UpdateColWidths; G.UpdateRowHeights; G.UpdateRowHeights(1, True); G.Convert_sFont_to_Font(S, F);
  G.Convert_Font_to_sFont(F, S); G.RemoveWorkbookSource; G.SetBorderLine(1, 1, [cbNorth], lsThin);
  G.SetBorderLines(1, 1, 2, 2, [cbWest, cbEast], lsDouble); G.SetSelection(1, 1, 2, 2);
  if (G.Worksheet = nil) or (G.Workbook = nil) then G.Row := G.HeaderCount + G.Col;
  G.BackgroundColor[1, 1] := G.BackgroundColors[1, 1, 2, 2]; Bd := G.CellBorder[1, 1]; G.CellBorders[1, 1, 2, 2] := Bd;
  G.CellComment[1, 1] := 'x'; G.CellFont[1, 1] := G.CellFonts[1, 1, 2, 2]; G.CellFontColors[1, 1, 2, 2] := G.CellFontColor[1, 1];
  G.CellFontNames[1, 1, 2, 2] := G.CellFontName[1, 1]; St := G.CellFontStyle[1, 1]; G.CellFontStyles[1, 1, 2, 2] := St;
  G.CellFontSizes[1, 1, 2, 2] := G.CellFontSize[1, 1]; G.HorAlignments[1, 1, 2, 2] := G.HorAlignment[1, 1];
  V := G.Cells[1, 1]; G.Cells[1, 1] := V; G.NumberFormat[1, 1] := G.Hyperlink[1, 1];
  G.TextRotations[1, 1, 2, 2] := G.TextRotation[1, 1]; G.VertAlignments[1, 1, 2, 2] := G.VertAlignment[1, 1];
  G.Wordwraps[1, 1, 2, 2] := G.Wordwrap[1, 1]; G.CellLineStyles[1, 1, 2, 2, cbNorth] := G.CellLineStyle[1, 1, cbSouth];
  G.CellLineColors[1, 1, 2, 2, cbNorth] := G.CellLineColor[1, 1, cbSouth]; G.ZoomFactor := G.ZoomFactor * 2;
  G.ColWidths[1] := G.RowHeights[1]; G.DefaultColWidth := G.DefaultRowHeight;
  N := G.SelectionLeft + G.SelectionTop + G.SelectionRight + G.SelectionBottom;
  C.AddColor(scWhite, 'white');
end;
begin
end.)";
  EXPECT_TRUE(Compiler->Compile()) << (Errors.empty() ? AnsiString() : Errors[0]);
}

// The report importer registers every declaration text of its table, its
// enumerations, event types and the objects frVariables and Prn.
TEST_F(RegistrationTest, ReportImporterRegistersItsTable) {
  struct THand {
    void Add(TAddImporterProc AddImporter) { AddImporter(TLazReportImport::StaticClass()); }
  } hand;
  Compiler->OnAddClassImporter = TOnAddClassImporter::Of<&THand::Add>(&hand);
  Program = R"(program p;
procedure Got(const ParName: AnsiString; var ParValue: Variant);
begin
end;
procedure Use(R: TfrReport; V: TfrView; P: TfrPage; W: TfrPreview; D: TfrDBDataSet; E: TfrTextExport;
  H: TfrHTMExport; C: TfrCSVExport; Y: TlrCairoExport; K: TfrCompositeReport);
var X: Variant;
begin
  R.GetVariableValue('a', X); R.LoadFromXMLFile(R.FileName); R.Pages.Add; P := R.Pages.Pages[0];
  if R.PrepareReport and (P.TopMargin > 0) then W.Connect(R);
  V.FrameStyle := frsDash; V.Memo.Add('x'); P.Orientation := poLandscape;
  frVariables.Variable['a'] := frVariables.Value[frVariables.IndexOf('a')];
  W.ExportTo('x.pdf'); D.RangeEnd := reCount; D.RangeBegin := rbCurrent;
  R.Options := [roIgnoreFieldNotFound, roPageHeaderBeforeReportTitle];
  R.OnGetValue := @Got;
  if Ord(btMasterData) + Ord(frsDouble) = 10 then R.Clear;
  R.Values.Objects[R.Values.AddValue].Typ := vtDBField; R.Variables.Add('a=1');
  R.PrintPreparedReport('1-2', 2); R.SavePreparedReport('p'); R.LoadPreparedReport('p');
  if Prn.Printer.Printers.Count > Prn.PrinterIndex then Prn.Printer.SetPrinter(Prn.Printers.Strings[0]);
  P.Margins.Left := P.ColGap; P.LayoutOrder := loRows; P.ShowBandByType(btChild);
  if W.Print and (Prn.Printer.PrinterType = ptLocal) then R.ReportCreateDate := Now;
  R.PrepareDsigner; R.DesignReport; R.ShowReport; R.ShowPreparedReport; R.EditPreparedReport(0);
  W.SaveToFile; W.LoadFromFile; W.Edit; W.Find;
end;
begin
end.)";
  EXPECT_TRUE(Compiler->Compile()) << (Errors.empty() ? AnsiString() : Errors[0]);
}

// The chart importer registers every declaration text of its table: the
// colour type and constant, the two event types with their adapters, the
// members of the series, sources, series list and chart (a bubble series
// has those of the series through its parents).
TEST_F(RegistrationTest, ChartImporterRegistersItsTable) {
  struct THand {
    void Add(TAddImporterProc AddImporter) { AddImporter(TChartImport::StaticClass()); }
  } hand;
  Compiler->OnAddClassImporter = TOnAddClassImporter::Of<&THand::Add>(&hand);
  Program = R"(program p;
procedure Mark(var AText: String; AMark: Double);
begin
end;
procedure Keep(AX: Double; out AT: Double);
begin
end;
procedure Use(C: TChart; S: TLineSeries; B: TBubbleSeries; L: TListChartSource; D: TDbChartSource;
  A: TChartAxis; U: TUserDefinedAxisTransform; K: TChartColor);
begin
  C.PaintOnCanvas(nil, 0, 0, 10, 10); C.AddSeries(S); C.DeleteSeries(S); C.RemoveSeries(B); C.ClearSeries;
  C.DisableRedrawing; C.EnableRedrawing; C.Prepare;
  S.XValue[B.Add(1) + B.AddX(2) + S.AddY(3, 'a', clTAColor) + S.AddNull] := S.YValue[S.Count + S.LastValueIndex];
  if S.IsEmpty or (S.MaxXValue + S.MinXValue + S.MaxYValue + S.MinYValue > 0) then S.SetText(0, S.FormattedMark(0));
  S.Delete(0); S.Clear; L := S.ListSource; L.CopyFrom(D); L.Sorted := not L.Sorted; L.Sort;
  K := L.Add(1, 2, 'x', clTAColor) + L.SetXValue(0, 1) + L.Count + D.Count; L.SetYValue(0, 2); L.SetText(0, 'y');
  L.Delete(0); L.Clear;
  if D.FormatItem('%0:g', 0, 0) + D.FormatItemXYText('%0:g', 1, 2, 'z') = '' then K := Round(D.XOfMax + D.XOfMin);
  A.OnMarkToText := @Mark; U.OnAxisToGraph := @Keep; U.OnGraphToAxis := @Keep;
  K := C.Series.Count; C.Series.Items[0].Free; C.Series.Clear;
end;
begin
end.)";
  EXPECT_TRUE(Compiler->Compile()) << (Errors.empty() ? AnsiString() : Errors[0]);
}

}  // namespace
