#include "bindings/documents/vpi_fpspreadsheet.h"

#include <cmath>
#include <cstring>

#include "platform/classes/classes.h"
#include "platform/classes/streams.h"
#include "controls/fpsctrls.h"
#include "controls/fpsgrid.h"
#include "platform/sheet/fpsheet.h"

namespace {

// --- Conversions ---------------------------------------------------------------------------

LongWord Card(TArgs& A, Integer AIndex) { return static_cast<LongWord>(A.Int64(AIndex)); }
TsColor Color(TArgs& A, Integer AIndex) { return static_cast<TsColor>(A.Int64(AIndex)); }
Single Sgl(TArgs& A, Integer AIndex) { return static_cast<Single>(A.Float(AIndex)); }
Variant CardResult(LongWord AValue) { return ResultOf<LongWord>(AValue); }
Variant None() { return Variant(); }

// A set argument: the first four bytes of the script's set storage.
template <class TSetType>
TSetType SetArg(TArgs& A, Integer AIndex) {
  const TVpSetStorage* storage = SetStorageFromAddress(A.Int64(AIndex));
  LongWord bits = 0;
  std::memcpy(&bits, storage->Bits, sizeof bits);
  return TSetType::FromBits(bits);
}

// The unit's set buffers: one for the grid's border reads, one for its
// font-style reads, one for ReadUsedFormatting.  They live as long as the
// program; a read overwrites what the last one of its kind returned.
enum TSetBuffer { sbBorders, sbFontStyles, sbUsedFormatting };
Variant SetResult(TSetBuffer ABuffer, QWord ABits) {
  static TVpSetStorage* const buffers[3] = {[] {
                                               auto* s = new TVpSetStorage();
                                               s->SetOwnedElsewhere(true);
                                               return s;
                                             }(),
                                             [] {
                                               auto* s = new TVpSetStorage();
                                               s->SetOwnedElsewhere(true);
                                               return s;
                                             }(),
                                             [] {
                                               auto* s = new TVpSetStorage();
                                               s->SetOwnedElsewhere(true);
                                               return s;
                                             }()};
  TVpSetStorage* storage = buffers[ABuffer];
  storage->Clear();
  const auto bits = static_cast<LongWord>(ABits);
  std::memcpy(storage->Bits, &bits, sizeof bits);
  return storage->Address();
}

// --- Routine ---------------------------------------------------------------------------------

Variant GetColString_(TArgs& A) { return GetColString(A.Int(0)); }

const TMemberRow kRoutines[] = {
    MethodRow<&GetColString_>("function GetColString(AColIndex: Integer): String", 1),
};

// --- TsWorkbook ------------------------------------------------------------------------------

TsSpreadsheetFormat FormatArg(TArgs& A, Integer AIndex) { return A.Get<TsSpreadsheetFormat>(AIndex); }

Variant Book_Create(TArgs&) { return ResultOf(static_cast<TObject*>(new TsWorkbook())); }
Variant Book_ReadFromFileFormat(TsWorkbook& Self, TArgs& A) {
  Self.ReadFromFile(A.Str(0), FormatArg(A, 1));
  return None();
}
Variant Book_ReadFromFile(TsWorkbook& Self, TArgs& A) {
  Self.ReadFromFile(A.Str(0));
  return None();
}
Variant Book_ReadFromStream(TsWorkbook& Self, TArgs& A) {
  Self.ReadFromStream(A.Obj<TStream>(0), FormatArg(A, 1));
  return None();
}
Variant Book_WriteToFileFormat(TsWorkbook& Self, TArgs& A) {
  Self.WriteToFile(A.Str(0), FormatArg(A, 1), A.Bool(2));
  return None();
}
Variant Book_WriteToFile(TsWorkbook& Self, TArgs& A) {
  Self.WriteToFile(A.Str(0), A.Bool(1));
  return None();
}
Variant Book_WriteToStream(TsWorkbook& Self, TArgs& A) {
  Self.WriteToStream(A.Obj<TStream>(0), FormatArg(A, 1));
  return None();
}
Variant Book_AddWorksheet(TsWorkbook& Self, TArgs& A) { return ResultOf(static_cast<TObject*>(Self.AddWorksheet(A.Str(0)))); }
Variant Book_GetFirstWorksheet(TsWorkbook& Self, TArgs&) { return ResultOf(static_cast<TObject*>(Self.GetFirstWorksheet())); }
Variant Book_GetLastWorksheet(TsWorkbook& Self, TArgs&) { return ResultOf(static_cast<TObject*>(Self.GetLastWorksheet())); }
Variant Book_GetNextWorksheet(TsWorkbook& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.GetNextWorksheet(A.Obj<TsWorksheet>(0, true))));
}
Variant Book_GetWorksheetByIndex(TsWorkbook& Self, TArgs& A) {
  // A Cardinal index: -1 arrives as 4294967295, outside the list.
  return ResultOf(static_cast<TObject*>(Self.GetWorksheetByIndex(static_cast<Int64>(Card(A, 0)))));
}
Variant Book_GetWorksheetByName(TsWorkbook& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.GetWorksheetByName(A.Str(0))));
}
Variant Book_GetWorksheetCount(TsWorkbook& Self, TArgs&) { return ResultOf<Integer>(Self.GetWorksheetCount()); }
Variant Book_AddFont(TsWorkbook& Self, TArgs& A) {
  return ResultOf<Integer>(Self.AddFont(A.Str(0), Sgl(A, 1), SetArg<TsFontStyles>(A, 2), Color(A, 3)));
}
Variant Book_FindFont(TsWorkbook& Self, TArgs& A) {
  return ResultOf<Integer>(Self.FindFont(A.Str(0), Sgl(A, 1), SetArg<TsFontStyles>(A, 2), Color(A, 3)));
}
Variant Book_GetFontCount(TsWorkbook& Self, TArgs&) { return ResultOf<Integer>(Self.GetFontCount()); }
Variant Book_SetDefaultFont(TsWorkbook& Self, TArgs& A) {
  Self.SetDefaultFont(A.Str(0), Sgl(A, 1));
  return None();
}

const TMemberRow kWorkbookMembers[] = {
    MethodRow<&Book_Create>("constructor Create", 0),
    MethodRow<&Book_ReadFromFileFormat>("procedure ReadFromFileFormat(AFileName: string; AFormat: TsSpreadsheetFormat)",
                                        2),
    MethodRow<&Book_ReadFromFile>("procedure ReadFromFile(AFileName: string)", 1),
    MethodRow<&Book_ReadFromStream>("procedure ReadFromStream(AStream: TStream; AFormat: TsSpreadsheetFormat)", 2),
    MethodRow<&Book_WriteToFileFormat>(
        "procedure WriteToFileFormat(const AFileName: string; const AFormat: TsSpreadsheetFormat; const "
        "AOverwriteExisting: Boolean = False)",
        3),
    MethodRow<&Book_WriteToFile>(
        "procedure WriteToFile(const AFileName: String; const AOverwriteExisting: Boolean = False)", 2),
    MethodRow<&Book_WriteToStream>("procedure WriteToStream(AStream: TStream; AFormat: TsSpreadsheetFormat)", 2),
    MethodRow<&Book_AddWorksheet>("function AddWorksheet(AName: string): TsWorksheet", 1),
    MethodRow<&Book_GetFirstWorksheet>("function GetFirstWorksheet: TsWorksheet", 0),
    MethodRow<&Book_GetLastWorksheet>("function  GetLastWorksheet: TsWorksheet", 0),
    MethodRow<&Book_GetNextWorksheet>("function  GetNextWorksheet(AWorksheet: TsWorksheet): TsWorksheet;", 1),
    MethodRow<&Book_GetWorksheetByIndex>("function GetWorksheetByIndex(AIndex: Cardinal): TsWorksheet", 1),
    MethodRow<&Book_GetWorksheetByName>("function GetWorksheetByName(AName: String): TsWorksheet", 1),
    MethodRow<&Book_GetWorksheetCount>("function GetWorksheetCount: Cardinal", 0),
    MethodRow<&MemberStub<&TsWorkbook::RemoveAllWorksheets>>("procedure RemoveAllWorksheets", 0),
    MethodRow<&Book_AddFont>(
        "function AddFont(const AFontName: String; ASize: Single; AStyle: TsFontStyles; AColor: TsColor): Integer", 4),
    MethodRow<&Book_FindFont>(
        "function FindFont(const AFontName: String; ASize: Single; AStyle: TsFontStyles; AColor: TsColor): Integer", 4),
    MethodRow<&Book_GetFontCount>("function GetFontCount: Integer", 0),
    MethodRow<&MemberStub<&TsWorkbook::InitFonts>>("procedure InitFonts", 0),
    MethodRow<&MemberStub<&TsWorkbook::RemoveAllFonts>>("procedure RemoveAllFonts", 0),
    MethodRow<&Book_SetDefaultFont>("procedure SetDefaultFont(const AFontName: String; ASize: Single)", 2),
};

// --- TsWorksheet -----------------------------------------------------------------------------

#define CELL LongWord r = Card(A, 0), c = Card(A, 1)

Variant Sheet_Create(TArgs&) { return ResultOf(static_cast<TObject*>(new TsWorksheet())); }
Variant Sheet_CellPosToText(TsWorksheet&, TArgs& A) {
  CELL;
  return TsWorksheet::CellPosToText(r, c);
}
Variant Sheet_ReadAsUTF8Text(TsWorksheet& Self, TArgs& A) {
  CELL;
  return Self.ReadAsUTF8Text(r, c);
}
Variant Sheet_ReadAsNumber(TsWorksheet& Self, TArgs& A) {
  CELL;
  const Double v = Self.ReadAsNumber(r, c);
  return std::isnan(v) ? 0.0 : v;  // no number reads as 0
}
Variant Sheet_ReadAsDateTime(TsWorksheet& Self, TArgs& A) {
  CELL;
  TDateTime value = 0;
  const bool ok = Self.ReadAsDateTime(r, c, value);
  A.SetOut(2, VarFromDateTime(value));
  return ok;
}
Variant Sheet_ReadFormulaAsString(TsWorksheet& Self, TArgs& A) {
  CELL;
  return Self.ReadFormulaAsString(*Self.GetCell(r, c), A.Bool(2));
}
Variant Sheet_ReadUsedFormatting(TsWorksheet& Self, TArgs& A) {
  CELL;
  return SetResult(sbUsedFormatting, Self.GetCell(r, c)->Format.UsedFormattingFields.Bits());
}
Variant Sheet_ReadBackgroundColor(TsWorksheet& Self, TArgs& A) {
  CELL;
  return ResultOf<LongWord>(Self.ReadBackgroundColor(*Self.GetCell(r, c)));
}
Variant Sheet_WriteBlank(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteBlank(r, c);
  return None();
}
Variant Sheet_WriteBoolValue(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteBoolValue(r, c, A.Bool(2));
  return None();
}
Variant Sheet_WriteCellValueAsString(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteCellValueAsString(r, c, A.Str(2));
  return None();
}
Variant Sheet_WriteCurrencyF(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteCurrency(r, c, A.Float(2), A.Get<TsNumberFormat>(3), A.Str(4));
  return None();
}
Variant Sheet_WriteCurrency(TsWorksheet& Self, TArgs& A) {
  CELL;
  // Through a fixed-point value of four decimals, as a currency variable holds it.
  const Double value = static_cast<Double>(std::llround(A.Float(2) * 10000.0)) / 10000.0;
  Self.WriteCurrency(r, c, value, nfCurrency, 2, "?");
  return None();
}
Variant Sheet_WriteDateTimeF(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteDateTime(r, c, A.Float(2), A.Str(3));
  return None();
}
Variant Sheet_WriteDateTime(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteDateTime(r, c, A.Float(2));
  return None();
}
Variant Sheet_WriteNumberF(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteNumber(r, c, A.Float(2), A.Get<TsNumberFormat>(3), A.Str(4));
  return None();
}
Variant Sheet_WriteNumber(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteNumber(r, c, A.Float(2));
  return None();
}
Variant Sheet_WriteUTF8Text(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteUTF8Text(r, c, A.Str(2));
  return None();
}
Variant Sheet_WriteBackground(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteBackground(r, c, A.Get<TsFillStyle>(2), Color(A, 3), Color(A, 4));
  return None();
}
Variant Sheet_WriteBackgroundColor(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteBackgroundColor(r, c, Color(A, 2));
  return None();
}
Variant Sheet_WriteBorderColor(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteBorderColor(r, c, A.Get<TsCellBorder>(2), Color(A, 3));
  return None();
}
Variant Sheet_WriteBorderLineStyle(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteBorderLineStyle(r, c, A.Get<TsCellBorder>(2), A.Get<TsLineStyle>(3));
  return None();
}
Variant Sheet_WriteBorders(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteBorders(r, c, SetArg<TsCellBorders>(A, 2));
  return None();
}
Variant Sheet_WriteBorderStyleColor(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteBorderStyle(r, c, A.Get<TsCellBorder>(2), A.Get<TsLineStyle>(3), Color(A, 4));
  return None();
}
Variant Sheet_WriteDecimals(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteDecimals(r, c, static_cast<Byte>(A.Int64(2) & 0xFF));
  return None();
}
Variant Sheet_WriteFontF(TsWorksheet& Self, TArgs& A) {
  CELL;
  return ResultOf<Integer>(Self.WriteFont(r, c, A.Str(2), Sgl(A, 3), SetArg<TsFontStyles>(A, 4), Color(A, 5)));
}
Variant Sheet_WriteFont(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteFont(r, c, A.Int(2));
  return None();
}
Variant Sheet_WriteFontColor(TsWorksheet& Self, TArgs& A) {
  CELL;
  return ResultOf<Integer>(Self.WriteFontColor(r, c, Color(A, 2)));
}
Variant Sheet_WriteFontName(TsWorksheet& Self, TArgs& A) {
  CELL;
  return ResultOf<Integer>(Self.WriteFontName(r, c, A.Str(2)));
}
Variant Sheet_WriteFontSize(TsWorksheet& Self, TArgs& A) {
  CELL;
  return ResultOf<Integer>(Self.WriteFontSize(r, c, Sgl(A, 2)));
}
Variant Sheet_WriteFontStyle(TsWorksheet& Self, TArgs& A) {
  CELL;
  return ResultOf<Integer>(Self.WriteFontStyle(r, c, SetArg<TsFontStyles>(A, 2)));
}
Variant Sheet_WriteHorAlignment(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteHorAlignment(r, c, A.Get<TsHorAlignment>(2));
  return None();
}
Variant Sheet_WriteNumberFormat(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteNumberFormat(r, c, A.Get<TsNumberFormat>(2), A.Str(3));
  return None();
}
Variant Sheet_WriteTextRotation(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteTextRotation(r, c, A.Get<TsTextRotation>(2));
  return None();
}
Variant Sheet_WriteUsedFormatting(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteUsedFormatting(r, c, SetArg<TsUsedFormattingFields>(A, 2));
  return None();
}
Variant Sheet_WriteVertAlignment(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteVertAlignment(r, c, A.Get<TsVertAlignment>(2));
  return None();
}
Variant Sheet_WriteWordwrap(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteWordwrap(r, c, A.Bool(2));
  return None();
}
Variant Sheet_WriteFormula(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteFormula(r, c, A.Str(2), A.Bool(3));
  return None();
}
Variant Sheet_CopyCell(TsWorksheet& Self, TArgs& A) {
  Self.CopyCell(Card(A, 0), Card(A, 1), Card(A, 2), Card(A, 3), A.Obj<TsWorksheet>(4, true));
  return None();
}
Variant Sheet_CopyFormat(TsWorksheet& Self, TArgs& A) {
  const TCell source = *Self.GetCell(Card(A, 0), Card(A, 1));
  Self.CopyFormat(source, Card(A, 2), Card(A, 3));
  return None();
}
Variant Sheet_GetCellCount(TsWorksheet& Self, TArgs&) { return CardResult(Self.GetCellCount()); }
Variant Sheet_GetLastColIndex(TsWorksheet& Self, TArgs&) { return CardResult(Self.GetLastColIndex()); }
Variant Sheet_GetLastRowIndex(TsWorksheet& Self, TArgs&) { return CardResult(Self.GetLastRowIndex()); }
Variant Sheet_CalcAutoRowHeight(TsWorksheet& Self, TArgs& A) { return static_cast<Double>(Self.CalcAutoRowHeight(Card(A, 0))); }
Variant Sheet_GetCellCountInRow(TsWorksheet& Self, TArgs& A) { return CardResult(Self.GetCellCountInRow(Card(A, 0))); }
Variant Sheet_GetCellCountInCol(TsWorksheet& Self, TArgs& A) { return CardResult(Self.GetCellCountInCol(Card(A, 0))); }
Variant Sheet_GetRowHeight(TsWorksheet& Self, TArgs& A) { return static_cast<Double>(Self.GetRowHeight(Card(A, 0))); }
Variant Sheet_GetColWidth(TsWorksheet& Self, TArgs& A) { return static_cast<Double>(Self.GetColWidth(Card(A, 0))); }
Variant Sheet_WriteRowHeight(TsWorksheet& Self, TArgs& A) {
  Self.WriteRowHeight(Card(A, 0), Sgl(A, 1));
  return None();
}
Variant Sheet_WriteColWidth(TsWorksheet& Self, TArgs& A) {
  Self.WriteColWidth(Card(A, 0), Sgl(A, 1));
  return None();
}
Variant Sheet_DeleteCol(TsWorksheet& Self, TArgs& A) {
  Self.DeleteCol(Card(A, 0));
  return None();
}
Variant Sheet_DeleteRow(TsWorksheet& Self, TArgs& A) {
  Self.DeleteRow(Card(A, 0));
  return None();
}
Variant Sheet_InsertCol(TsWorksheet& Self, TArgs& A) {
  Self.InsertCol(Card(A, 0));
  return None();
}
Variant Sheet_InsertRow(TsWorksheet& Self, TArgs& A) {
  Self.InsertRow(Card(A, 0));
  return None();
}
Variant Sheet_RemoveCol(TsWorksheet& Self, TArgs& A) {
  Self.RemoveCol(Card(A, 0));
  return None();
}
Variant Sheet_RemoveRow(TsWorksheet& Self, TArgs& A) {
  Self.RemoveRow(Card(A, 0));
  return None();
}
Variant Sheet_EraseCell(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.GetCell(r, c);
  Self.EraseCell(r, c, false);
  return None();
}
Variant Sheet_HasComment(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.GetCell(r, c);
  return Self.HasComment(r, c);
}
Variant Sheet_ReadComment(TsWorksheet& Self, TArgs& A) {
  CELL;
  return Self.ReadComment(r, c);
}
Variant Sheet_WriteComment(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteComment(r, c, A.Str(2));
  return None();
}
Variant Sheet_HasHyperlink(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.GetCell(r, c);
  return Self.HasHyperlink(r, c);
}
Variant Sheet_WriteHyperlink(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.WriteHyperlink(r, c, A.Str(2), A.Str(3));
  return None();
}
Variant Sheet_ReadHyperlink(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.GetCell(r, c);
  return Self.ReadHyperlink(r, c).Target;
}
Variant Sheet_RemoveHyperlink(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.GetCell(r, c);
  Self.RemoveHyperlink(r, c);
  return None();
}
Variant Sheet_MergeCells(TsWorksheet& Self, TArgs& A) {
  Self.MergeCells(Card(A, 0), Card(A, 1), Card(A, 2), Card(A, 3));
  return None();
}
Variant Sheet_MergeCellsRange(TsWorksheet& Self, TArgs& A) {
  Self.MergeCells(A.Str(0));
  return None();
}
Variant Sheet_IsMerged(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.GetCell(r, c);
  return Self.IsMerged(r, c);
}
Variant Sheet_FindMergedRange(TsWorksheet& Self, TArgs& A) {
  CELL;
  Self.GetCell(r, c);
  LongWord r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  const bool found = Self.FindMergedRange(r, c, r1, c1, r2, c2);
  A.SetOut(2, CardResult(r1));
  A.SetOut(3, CardResult(c1));
  A.SetOut(4, CardResult(r2));
  A.SetOut(5, CardResult(c2));
  return found;
}

// Properties.
Variant Sheet_Workbook(TsWorksheet& Self) { return ResultOf(static_cast<TObject*>(Self.Workbook())); }
Variant Sheet_Options(TsWorksheet& Self) {
  // The worksheet's own option set: moved once into set storage the
  // worksheet keeps, whose address scripts hold.
  if (!Self.OptionsKeptOutside()) {
    auto* storage = new TVpSetStorage();
    storage->SetOwnedElsewhere(true);
    Byte* bytes = storage->Bits;
    Self.KeepOptionsIn(TOwned<TObject>(storage), bytes);
  }
  // The storage is the TVpSetStorage whose Bits the worksheet reads.
  const auto* storage = static_cast<const TVpSetStorage*>(Self.OptionsOwner());
  return storage->Address();
}
void Sheet_SetOptions(TsWorksheet& Self, const Variant& AValue) {
  const TVpSetStorage* storage = SetStorageFromAddress(AValue.AsInt64());
  LongWord bits = 0;
  std::memcpy(&bits, storage->Bits, sizeof bits);
  Self.SetOptions(TsSheetOptions::FromBits(bits));
  Self.LayoutChanged();  // (frozen panes taken or dropped)
}
Variant Sheet_LeftPaneWidth(TsWorksheet& Self) { return ResultOf<Integer>(Self.LeftPaneWidth); }
void Sheet_SetLeftPaneWidth(TsWorksheet& Self, const Variant& V) { Self.LeftPaneWidth = static_cast<Integer>(V.AsInt64());
  Self.LayoutChanged();
}
Variant Sheet_TopPaneHeight(TsWorksheet& Self) { return ResultOf<Integer>(Self.TopPaneHeight); }
void Sheet_SetTopPaneHeight(TsWorksheet& Self, const Variant& V) { Self.TopPaneHeight = static_cast<Integer>(V.AsInt64());
  Self.LayoutChanged();
}
Variant Sheet_DefaultColWidth(TsWorksheet& Self) { return static_cast<Double>(Self.DefaultColWidth); }
void Sheet_SetDefaultColWidth(TsWorksheet& Self, const Variant& V) { Self.DefaultColWidth = static_cast<Single>(V.AsDouble());
  Self.LayoutChanged();
}
Variant Sheet_DefaultRowHeight(TsWorksheet& Self) { return static_cast<Double>(Self.DefaultRowHeight); }
void Sheet_SetDefaultRowHeight(TsWorksheet& Self, const Variant& V) { Self.DefaultRowHeight = static_cast<Single>(V.AsDouble());
  Self.LayoutChanged();
}
Variant Sheet_ActiveCellCol(TsWorksheet& Self) { return CardResult(Self.ActiveCellCol); }
Variant Sheet_ActiveCellRow(TsWorksheet& Self) { return CardResult(Self.ActiveCellRow); }
Variant Sheet_Orientation(TsWorksheet& Self) { return ResultOf(Self.PageLayout.Orientation); }
void Sheet_SetOrientation(TsWorksheet& Self, const Variant& V) {
  TsPageOrientation o;
  vp_detail::FromScriptValue(o, V);
  Self.PageLayout.Orientation = o;
}
#define MARGIN(Name)                                                                             \
  Variant Sheet_##Name(TsWorksheet& Self) { return Self.PageLayout.Name; }                     \
  void Sheet_Set##Name(TsWorksheet& Self, const Variant& V) { Self.PageLayout.Name = V.AsDouble(); }
MARGIN(LeftMargin)
MARGIN(RightMargin)
MARGIN(TopMargin)
MARGIN(BottomMargin)
MARGIN(HeaderMargin)
MARGIN(FooterMargin)
#undef MARGIN
Variant Sheet_FitWidthToPages(TsWorksheet& Self) { return ResultOf<Integer>(Self.PageLayout.FitWidthToPages); }
void Sheet_SetFitWidthToPages(TsWorksheet& Self, const Variant& V) {
  Self.PageLayout.SetFitWidthToPages(static_cast<Integer>(V.AsInt64()));
}
Variant Sheet_FitHeightToPages(TsWorksheet& Self) { return ResultOf<Integer>(Self.PageLayout.FitHeightToPages); }
void Sheet_SetFitHeightToPages(TsWorksheet& Self, const Variant& V) {
  Self.PageLayout.SetFitHeightToPages(static_cast<Integer>(V.AsInt64()));
}

const TMemberRow kWorksheetMembers[] = {
    MethodRow<&Sheet_Create>("constructor Create", 0),
    MethodRow<&Sheet_CellPosToText>("function CellPosToText(ARow, ACol: Cardinal): string", 2),
    MethodRow<&Sheet_ReadAsUTF8Text>("function ReadAsUTF8Text(ARow, ACol: Cardinal): ansistring", 2),
    MethodRow<&Sheet_ReadAsNumber>("function ReadAsNumber(ARow, ACol: Cardinal): Double", 2),
    MethodRow<&Sheet_ReadAsDateTime>("function ReadAsDateTime(ARow, ACol: Cardinal; out AResult: TDateTime): Boolean",
                                     3),
    MethodRow<&Sheet_ReadFormulaAsString>(
        "function ReadFormulaAsString(ARow, ACol: Cardinal; ALocalized: Boolean = false): String", 3),
    MethodRow<&Sheet_ReadUsedFormatting>("function ReadUsedFormatting(ARow, ACol: Cardinal): TsUsedFormattingFields",
                                         2),
    MethodRow<&Sheet_ReadBackgroundColor>("function ReadBackgroundColor(ARow, ACol: Cardinal): TsColor", 2),
    MethodRow<&Sheet_WriteBlank>("procedure WriteBlank(ARow, ACol: Cardinal)", 2),
    MethodRow<&Sheet_WriteBoolValue>("procedure WriteBoolValue(ARow, ACol: Cardinal; AValue: Boolean)", 3),
    MethodRow<&Sheet_WriteCellValueAsString>("procedure WriteCellValueAsString(ARow, ACol: Cardinal; AValue: String)",
                                             3),
    MethodRow<&Sheet_WriteCurrencyF>("procedure WriteCurrencyF(ARow, ACol: Cardinal; AValue: Double; AFormat: "
                                     "TsNumberFormat; AFormatString: String)",
                                     5),
    MethodRow<&Sheet_WriteCurrency>("procedure WriteCurrency(ARow, ACol: Cardinal; AValue: Double)", 3),
    MethodRow<&Sheet_WriteDateTimeF>(
        "procedure WriteDateTimeF(ARow, ACol: Cardinal; AValue: TDateTime; AFormatStr: String)", 4),
    MethodRow<&Sheet_WriteDateTime>("procedure WriteDateTime(ARow, ACol: Cardinal; AValue: TDateTime)", 3),
    MethodRow<&Sheet_WriteNumberF>(
        "procedure WriteNumberF(ARow, ACol: Cardinal; ANumber: double; AFormat: TsNumberFormat; AFormatString: String)",
        5),
    MethodRow<&Sheet_WriteNumber>("procedure WriteNumber(ARow, ACol: Cardinal; ANumber: double)", 3),
    MethodRow<&Sheet_WriteUTF8Text>("procedure WriteUTF8Text(ARow, ACol: Cardinal; AText: ansistring)", 3),
    MethodRow<&Sheet_WriteBackground>(
        "procedure WriteBackground(ARow, ACol: Cardinal; AStyle: TsFillStyle; APatternColor: TsColor = scTransparent; "
        "ABackgroundColor: TsColor = scTransparent)",
        5),
    MethodRow<&Sheet_WriteBackgroundColor>("procedure WriteBackgroundColor(ARow, ACol: Cardinal; AColor: TsColor)", 3),
    MethodRow<&Sheet_WriteBorderColor>(
        "procedure WriteBorderColor(ARow, ACol: Cardinal; ABorder: TsCellBorder; AColor: TsColor)", 4),
    MethodRow<&Sheet_WriteBorderLineStyle>(
        "procedure WriteBorderLineStyle(ARow, ACol: Cardinal; ABorder: TsCellBorder; ALineStyle: TsLineStyle)", 4),
    MethodRow<&Sheet_WriteBorders>("procedure WriteBorders(ARow, ACol: Cardinal; ABorders: TsCellBorders)", 3),
    MethodRow<&Sheet_WriteBorderStyleColor>(
        "procedure WriteBorderStyleColor(ARow, ACol: Cardinal; ABorder: TsCellBorder; ALineStyle: TsLineStyle; AColor: "
        "TsColor)",
        5),
    MethodRow<&Sheet_WriteDecimals>("procedure WriteDecimals(ARow, ACol: Cardinal; ADecimals: byte)", 3),
    MethodRow<&Sheet_WriteFontF>(
        "function  WriteFontF(ARow, ACol: Cardinal; const AFontName: String; AFontSize: Single; AFontStyle: "
        "TsFontStyles; AFontColor: TsColor): Integer",
        6),
    MethodRow<&Sheet_WriteFont>("procedure WriteFont(ARow, ACol: Cardinal; AFontIndex: Integer)", 3),
    MethodRow<&Sheet_WriteFontColor>("function WriteFontColor(ARow, ACol: Cardinal; AFontColor: TsColor): Integer", 3),
    MethodRow<&Sheet_WriteFontName>("function WriteFontName(ARow, ACol: Cardinal; AFontName: String): Integer", 3),
    MethodRow<&Sheet_WriteFontSize>("function WriteFontSize(ARow, ACol: Cardinal; ASize: Single): Integer", 3),
    MethodRow<&Sheet_WriteFontStyle>("function WriteFontStyle(ARow, ACol: Cardinal; AStyle: TsFontStyles): Integer", 3),
    MethodRow<&Sheet_WriteHorAlignment>("procedure WriteHorAlignment(ARow, ACol: Cardinal; AValue: TsHorAlignment)", 3),
    MethodRow<&Sheet_WriteNumberFormat>("procedure WriteNumberFormat(ARow, ACol: Cardinal; ANumberFormat: "
                                        "TsNumberFormat; const AFormatString: String = '')",
                                        4),
    MethodRow<&Sheet_WriteTextRotation>("procedure WriteTextRotation(ARow, ACol: Cardinal; ARotation: TsTextRotation)",
                                        3),
    MethodRow<&Sheet_WriteUsedFormatting>(
        "procedure WriteUsedFormatting(ARow, ACol: Cardinal; AUsedFormatting: TsUsedFormattingFields)", 3),
    MethodRow<&Sheet_WriteVertAlignment>("procedure WriteVertAlignment(ARow, ACol: Cardinal; AValue: TsVertAlignment)",
                                         3),
    MethodRow<&Sheet_WriteWordwrap>("procedure WriteWordwrap(ARow, ACol: Cardinal; AValue: boolean)", 3),
    MethodRow<&Sheet_WriteFormula>(
        "procedure WriteFormula(ARow, ACol: Cardinal; AFormula: String; ALocalized: Boolean = false)", 4),
    MethodRow<&Sheet_CopyCell>(
        "procedure CopyCell(AFromRow, AFromCol, AToRow, AToCol: Cardinal; AFromWorksheet: TsWorksheet)", 5),
    MethodRow<&Sheet_CopyFormat>("procedure CopyFormat(AFromRow, AFromCol, AToRow, AToCol: Cardinal)", 4),
    MethodRow<&Sheet_GetCellCount>("function GetCellCount: Cardinal", 0),
    MethodRow<&Sheet_GetLastColIndex>("function GetLastColIndex: Cardinal", 0),
    MethodRow<&Sheet_GetLastRowIndex>("function GetLastRowIndex: Cardinal", 0),
    MethodRow<&Sheet_CalcAutoRowHeight>("function CalcAutoRowHeight(ARow: Cardinal): Single", 1),
    MethodRow<&Sheet_GetCellCountInRow>("function GetCellCountInRow(ARow: Cardinal): Cardinal", 1),
    MethodRow<&Sheet_GetCellCountInCol>("function GetCellCountInCol(ACol: Cardinal): Cardinal", 1),
    MethodRow<&Sheet_GetRowHeight>("function GetRowHeight(ARow: Cardinal): Single", 1),
    MethodRow<&Sheet_GetColWidth>("function GetColWidth(ACol: Cardinal): Single", 1),
    MethodRow<&Sheet_WriteRowHeight>("procedure WriteRowHeight(ARow: Cardinal; AHeight: Single)", 2),
    MethodRow<&Sheet_WriteColWidth>("procedure WriteColWidth(ACol: Cardinal; AWidth: Single)", 2),
    MethodRow<&Sheet_DeleteCol>("procedure DeleteCol(ACol: Cardinal)", 1),
    MethodRow<&Sheet_DeleteRow>("procedure DeleteRow(ARow: Cardinal)", 1),
    MethodRow<&Sheet_InsertCol>("procedure InsertCol(ACol: Cardinal)", 1),
    MethodRow<&Sheet_InsertRow>("procedure InsertRow(ARow: Cardinal)", 1),
    MethodRow<&MemberStub<&TsWorksheet::RemoveAllRows>>("procedure RemoveAllRows", 0),
    MethodRow<&MemberStub<&TsWorksheet::RemoveAllCols>>("procedure RemoveAllCols", 0),
    MethodRow<&Sheet_RemoveCol>("procedure RemoveCol(ACol: Cardinal)", 1),
    MethodRow<&Sheet_RemoveRow>("procedure RemoveRow(ARow: Cardinal)", 1),
    MethodRow<&Sheet_EraseCell>("procedure EraseCell(ARow, ACol: Cardinal)", 2),
    MethodRow<&Sheet_HasComment>("function HasComment(ARow, ACol: Cardinal): Boolean", 2),
    MethodRow<&Sheet_ReadComment>("function ReadComment(ARow, ACol: Cardinal): String", 2),
    MethodRow<&Sheet_WriteComment>("procedure WriteComment(ARow, ACol: Cardinal; AText: String)", 3),
    MethodRow<&Sheet_HasHyperlink>("function HasHyperlink(ARow, ACol: Cardinal): Boolean", 2),
    MethodRow<&Sheet_WriteHyperlink>(
        "procedure WriteHyperlink(ARow, ACol: Cardinal; ATarget: String; ATooltip: String = '')", 4),
    MethodRow<&Sheet_ReadHyperlink>("function ReadHyperlink(ARow, ACol: Cardinal): string", 2),
    MethodRow<&Sheet_RemoveHyperlink>("procedure RemoveHyperlink(ARow, ACol: Cardinal)", 2),
    MethodRow<&Sheet_MergeCells>("procedure MergeCells(ARow1, ACol1, ARow2, ACol2: Cardinal)", 4),
    MethodRow<&Sheet_MergeCellsRange>("procedure MergeCellsRange(ARange: String)", 1),
    MethodRow<&Sheet_IsMerged>("function IsMerged(ARow, Acol: Cardinal): Boolean", 2),
    MethodRow<&Sheet_FindMergedRange>(
        "function FindMergedRange(ARow, Acol: Cardinal; out ARow1, ACol1, ARow2, ACol2: Cardinal): Boolean", 6),
    PropertyRow<&Sheet_Workbook>("Workbook", "TsWorkbook"),
    PropertyRow<&Sheet_Options, &Sheet_SetOptions>("Options", "TsSheetOptions"),
    PropertyRow<&Sheet_LeftPaneWidth, &Sheet_SetLeftPaneWidth>("LeftPaneWidth", "Integer"),
    PropertyRow<&Sheet_TopPaneHeight, &Sheet_SetTopPaneHeight>("TopPaneHeight", "Integer"),
    PropertyRow<&Sheet_DefaultColWidth, &Sheet_SetDefaultColWidth>("DefaultColWidth", "Single"),
    PropertyRow<&Sheet_DefaultRowHeight, &Sheet_SetDefaultRowHeight>("DefaultRowHeight", "Single"),
    PropertyRow<&Sheet_ActiveCellCol>("ActiveCellCol", "Cardinal"),
    PropertyRow<&Sheet_ActiveCellRow>("ActiveCellRow", "Cardinal"),
    PropertyRow<&Sheet_Orientation, &Sheet_SetOrientation>("Orientation", "TsPageOrientation"),
    PropertyRow<&Sheet_LeftMargin, &Sheet_SetLeftMargin>("LeftMargin", "Double"),
    PropertyRow<&Sheet_RightMargin, &Sheet_SetRightMargin>("RightMargin", "Double"),
    PropertyRow<&Sheet_TopMargin, &Sheet_SetTopMargin>("TopMargin", "Double"),
    PropertyRow<&Sheet_BottomMargin, &Sheet_SetBottomMargin>("BottomMargin", "Double"),
    PropertyRow<&Sheet_HeaderMargin, &Sheet_SetHeaderMargin>("HeaderMargin", "Double"),
    PropertyRow<&Sheet_FooterMargin, &Sheet_SetFooterMargin>("FooterMargin", "Double"),
    PropertyRow<&Sheet_FitWidthToPages, &Sheet_SetFitWidthToPages>("FitWidthToPages", "Integer"),
    PropertyRow<&Sheet_FitHeightToPages, &Sheet_SetFitHeightToPages>("FitHeightToPages", "Integer"),
};

#undef CELL

// --- TsWorkbookSource ------------------------------------------------------------------------

Variant Source_Workbook(TsWorkbookSource& Self) { return ResultOf(static_cast<TObject*>(Self.Workbook())); }
Variant Source_Worksheet(TsWorkbookSource& Self) { return ResultOf(static_cast<TObject*>(Self.Worksheet())); }

const TMemberRow kSourceMembers[] = {
    MethodRow<&MemberStub<&TsWorkbookSource::CreateNewWorkbook>>("procedure CreateNewWorkbook", 0),
    MethodRow<&MemberStub<&TsWorkbookSource::LoadFromSpreadsheetFile>>(
        "procedure LoadFromSpreadsheetFile(AFileName: string; AFormatID: TsSpreadFormatID = sfidUnknown; "
        "AWorksheetIndex: Integer = -1)",
        3),
    MethodRow<&MemberStub<&TsWorkbookSource::SaveToSpreadsheetFile>>(
        "procedure SaveToSpreadsheetFile(AFileName: string; AOverwriteExisting: Boolean = true)", 2),
    MethodRow<&MemberStub<&TsWorkbookSource::LoadFromWorkbook, NilObjects>>(
        "procedure LoadFromWorkbook(AWorkbook: TsWorkbook; AWorksheetIndex: Integer = -1)", 2),
    PropertyRow<&Source_Workbook>("Workbook", "TsWorkbook"),
    PropertyRow<&Source_Worksheet>("Worksheet", "TsWorksheet"),
};

// --- TsPalette -------------------------------------------------------------------------------

Variant Pal_Create(TArgs&) { return ResultOf(static_cast<TObject*>(new TsPalette())); }
Variant Pal_AddColor(TsPalette& Self, TArgs& A) { return ResultOf<Integer>(Self.AddColor(Color(A, 0), A.Bool(1))); }
Variant Pal_AddUniqueColor(TsPalette& Self, TArgs& A) {
  return ResultOf<Integer>(Self.AddUniqueColor(Color(A, 0), A.Bool(1)));
}
Variant Pal_CollectFromWorkbook(TsPalette& Self, TArgs& A) {
  Self.CollectFromWorkbook(A.Obj<TsWorkbook>(0, true));
  return None();
}
Variant Pal_ColorUsedInWorkbook(TsPalette& Self, TArgs& A) {
  return Self.ColorUsedInWorkbook(A.Int(0), A.Obj<TsWorkbook>(1, true));
}
Variant Pal_FindClosestColorIndex(TsPalette& Self, TArgs& A) {
  return ResultOf<Integer>(Self.FindClosestColorIndex(Color(A, 0), A.Int(1)));
}
Variant Pal_FindColor(TsPalette& Self, TArgs& A) { return ResultOf<Integer>(Self.FindColor(Color(A, 0), A.Int(1))); }
Variant Pal_Count(TsPalette& Self, TArgs&) { return ResultOf<Integer>(Self.Count()); }
Variant Pal_Colors(TsPalette& Self, TArgs& A) { return ResultOf<LongWord>(Self.Colors(A.Int(0))); }
Variant Pal_SetColors(TsPalette& Self, TArgs& A) {
  Self.SetColors(A.Int(0), Color(A, 1));
  return None();
}

const TMemberRow kPaletteMembers[] = {
    MethodRow<&Pal_Create>("constructor Create", 0),
    MethodRow<&MemberStub<&TsPalette::AddExcelColors>>("procedure AddExcelColors", 0),
    MethodRow<&Pal_AddColor>("function AddColor(AColor: TsColor; ABigEndian: Boolean = false): Integer", 2),
    MethodRow<&Pal_AddUniqueColor>("function AddUniqueColor(AColor: TsColor; ABigEndian: Boolean = false): Integer", 2),
    MethodRow<&MemberStub<&TsPalette::Clear>>("procedure Clear", 0),
    MethodRow<&Pal_CollectFromWorkbook>("procedure CollectFromWorkbook(AWorkbook: TsWorkbook)", 1),
    MethodRow<&Pal_ColorUsedInWorkbook>(
        "function ColorUsedInWorkbook(APaletteIndex: Integer; AWorkbook: TsWorkbook): Boolean", 2),
    MethodRow<&Pal_FindClosestColorIndex>(
        "function FindClosestColorIndex(AColor: TsColor; AMaxPaletteCount: Integer = -1): Integer", 2),
    MethodRow<&Pal_FindColor>("function FindColor(AColor: TsColor; AMaxPaletteCount: Integer = -1): Integer", 2),
    MethodRow<&Pal_Count>("function Count: Integer", 0),
    MethodRow<&MemberStub<&TsPalette::Trim>>("procedure Trim(AMaxSize: Integer)", 1),
    IndexedRow<&Pal_Colors, &Pal_SetColors>("Colors", "TsColor", "Integer"),
};

// --- TsWorksheetGrid ---------------------------------------------------------------------------

using TGrid = TsWorksheetGrid;

// A range of grid cells (left, top, right, bottom from element AFirst on),
// each cell in turn.  A range of more cells than a file may hold is refused.
template <class F>
void ForRange(TArgs& A, Integer AFirst, F AEach) {
  const Integer left = A.Int(AFirst), top = A.Int(AFirst + 1), right = A.Int(AFirst + 2), bottom = A.Int(AFirst + 3);
  if (right < left || bottom < top) return;
  const double cells = (static_cast<double>(right) - left + 1) * (static_cast<double>(bottom) - top + 1);
  if (cells > 5000000.0)
    RaiseNew<EFPSpreadsheet>("The range of " + std::to_string(static_cast<long long>(cells)) +
                             " cells is more than the 5000000 cells a worksheet may be given at once");
  // Wide counters: a range that ends at MaxInt ends.
  for (Int64 row = top; row <= bottom; ++row)
    for (Int64 col = left; col <= right; ++col) AEach(static_cast<Integer>(col), static_cast<Integer>(row));
}

#define GRID_CELL const Integer col = A.Int(0), row = A.Int(1)

Variant Grid_GetGridCol(TGrid& Self, TArgs& A) { return ResultOf<Integer>(Self.GetGridCol(Card(A, 0))); }
Variant Grid_GetGridRow(TGrid& Self, TArgs& A) { return ResultOf<Integer>(Self.GetGridRow(Card(A, 0))); }
Variant Grid_GetWorksheetCol(TGrid& Self, TArgs& A) { return CardResult(Self.GetWorksheetCol(A.Int(0))); }
Variant Grid_GetWorksheetRow(TGrid& Self, TArgs& A) { return CardResult(Self.GetWorksheetRow(A.Int(0))); }
Variant Grid_Convert_sFont_to_Font(TGrid&, TArgs& A) {
  TsCustomWorksheetGrid::Convert_sFont_to_Font(A.Obj<TsFont>(0, true), A.Obj<TFont>(1, true));
  return None();
}
Variant Grid_Convert_Font_to_sFont(TGrid&, TArgs& A) {
  TsCustomWorksheetGrid::Convert_Font_to_sFont(A.Obj<TFont>(0, true), A.Obj<TsFont>(1, true));
  return None();
}
// The borders, then the line style of each chosen border (its colour kept),
// inside one update of the grid that ends also when a step fails.
template <class F>
void WithUpdate(TGrid& Self, F AStep) {
  Self.BeginUpdate();
  try {
    AStep();
  } catch (...) {
    Self.EndUpdate(true);
    throw;
  }
  Self.EndUpdate(true);
}
void SetBordersOf(TGrid& Self, Integer ACol, Integer ARow, TsCellBorders ABorders, TsLineStyle AStyle) {
  Self.SetCellBorder(ACol, ARow, ABorders);
  for (Integer b = cbNorth; b <= cbDiagDown; ++b) {
    const auto border = static_cast<TsCellBorder>(b);
    if (!ABorders.Contains(border)) continue;
    TsCellBorderStyle style = Self.CellBorderStyle(ACol, ARow, border);
    style.LineStyle = AStyle;
    Self.SetCellBorderStyle(ACol, ARow, border, style);
  }
}
Variant Grid_SetBorderLine(TGrid& Self, TArgs& A) {
  GRID_CELL;
  const auto borders = SetArg<TsCellBorders>(A, 2);
  const auto style = A.Get<TsLineStyle>(3);
  WithUpdate(Self, [&] { SetBordersOf(Self, col, row, borders, style); });
  return None();
}
Variant Grid_SetBorderLines(TGrid& Self, TArgs& A) {
  const auto borders = SetArg<TsCellBorders>(A, 4);
  const auto style = A.Get<TsLineStyle>(5);
  WithUpdate(Self, [&] { ForRange(A, 0, [&](Integer c, Integer r) { SetBordersOf(Self, c, r, borders, style); }); });
  return None();
}
Variant Grid_SetSelection(TGrid& Self, TArgs& A) {
  Self.SetSelection(TRect{A.Int(0), A.Int(1), A.Int(2), A.Int(3)});
  return None();
}

// Properties.
Variant Grid_Worksheet(TGrid& Self) { return ResultOf(static_cast<TObject*>(Self.Worksheet())); }
Variant Grid_Workbook(TGrid& Self) { return ResultOf(static_cast<TObject*>(Self.Workbook())); }
Variant Grid_HeaderCount(TGrid& Self) { return ResultOf<Integer>(Self.HeaderCount()); }
Variant Grid_Row(TGrid& Self) { return ResultOf<Integer>(Self.Row()); }
void Grid_SetRow(TGrid& Self, const Variant& V) { Self.SetRow(static_cast<Integer>(V.AsInt64())); }
Variant Grid_Col(TGrid& Self) { return ResultOf<Integer>(Self.Col()); }
void Grid_SetCol(TGrid& Self, const Variant& V) { Self.SetCol(static_cast<Integer>(V.AsInt64())); }
Variant Grid_DefaultColWidth(TGrid& Self) { return ResultOf<Integer>(Self.DefaultColWidth()); }
void Grid_SetDefaultColWidth(TGrid& Self, const Variant& V) { Self.SetDefaultColWidth(static_cast<Integer>(V.AsInt64())); }
Variant Grid_DefaultRowHeight(TGrid& Self) { return ResultOf<Integer>(Self.DefaultRowHeight()); }
void Grid_SetDefaultRowHeight(TGrid& Self, const Variant& V) { Self.SetDefaultRowHeight(static_cast<Integer>(V.AsInt64())); }
Variant Grid_SelectionLeft(TGrid& Self) { return ResultOf<Integer>(Self.Selection().Left); }
Variant Grid_SelectionTop(TGrid& Self) { return ResultOf<Integer>(Self.Selection().Top); }
Variant Grid_SelectionRight(TGrid& Self) { return ResultOf<Integer>(Self.Selection().Right); }
Variant Grid_SelectionBottom(TGrid& Self) { return ResultOf<Integer>(Self.Selection().Bottom); }

// Indexed properties: one cell (column, row) and a range (left, top, right,
// bottom); a range reads as its top left cell.
#define GRID_PAIR(NAME, READ, WRITE)                                   \
  Variant Grid_##NAME(TGrid& Self, TArgs& A) {                        \
    GRID_CELL;                                                         \
    auto& self = Self;                                                 \
    return READ(col, row);                                             \
  }                                                                    \
  Variant Grid_Set##NAME(TGrid& Self, TArgs& A) {                     \
    GRID_CELL;                                                         \
    auto& self = Self;                                                 \
    constexpr Integer kValue = 2;                                      \
    WRITE(col, row);                                                   \
    return None();                                                     \
  }                                                                    \
  Variant Grid_##NAME##s(TGrid& Self, TArgs& A) {                     \
    const Integer col = A.Int(0), row = A.Int(1);                      \
    auto& self = Self;                                                 \
    return READ(col, row);                                             \
  }                                                                    \
  Variant Grid_Set##NAME##s(TGrid& Self, TArgs& A) {                  \
    auto& self = Self;                                                 \
    constexpr Integer kValue = 4;                                      \
    ForRange(A, 0, [&](Integer col, Integer row) { WRITE(col, row); }); \
    return None();                                                     \
  }

#define READ_BG(c, r) ResultOf<LongWord>(self.BackgroundColor(c, r))
#define WRITE_BG(c, r) self.SetBackgroundColor(c, r, Color(A, kValue))
GRID_PAIR(BackgroundColor, READ_BG, WRITE_BG)
#define READ_BORDER(c, r) SetResult(sbBorders, self.CellBorder(c, r).Bits())
#define WRITE_BORDER(c, r) self.SetCellBorder(c, r, SetArg<TsCellBorders>(A, kValue))
GRID_PAIR(CellBorder, READ_BORDER, WRITE_BORDER)
#define READ_FONT(c, r) ResultOf(static_cast<TObject*>(self.CellFont(c, r)))
#define WRITE_FONT(c, r) self.SetCellFont(c, r, A.Obj<TFont>(kValue, true))
GRID_PAIR(CellFont, READ_FONT, WRITE_FONT)
#define READ_FCOLOR(c, r) ResultOf<LongWord>(self.CellFontColor(c, r))
#define WRITE_FCOLOR(c, r) self.SetCellFontColor(c, r, Color(A, kValue))
GRID_PAIR(CellFontColor, READ_FCOLOR, WRITE_FCOLOR)
#define READ_FNAME(c, r) Variant(self.CellFontName(c, r))
#define WRITE_FNAME(c, r) self.SetCellFontName(c, r, A.Str(kValue))
GRID_PAIR(CellFontName, READ_FNAME, WRITE_FNAME)
#define READ_FSTYLE(c, r) SetResult(sbFontStyles, self.CellFontStyle(c, r).Bits())
#define WRITE_FSTYLE(c, r) self.SetCellFontStyle(c, r, SetArg<TsFontStyles>(A, kValue))
GRID_PAIR(CellFontStyle, READ_FSTYLE, WRITE_FSTYLE)
#define READ_FSIZE(c, r) Variant(static_cast<Double>(self.CellFontSize(c, r)))
#define WRITE_FSIZE(c, r) self.SetCellFontSize(c, r, Sgl(A, kValue))
GRID_PAIR(CellFontSize, READ_FSIZE, WRITE_FSIZE)
#define READ_HOR(c, r) ResultOf(self.HorAlignment(c, r))
#define WRITE_HOR(c, r) self.SetHorAlignment(c, r, A.Get<TsHorAlignment>(kValue))
GRID_PAIR(HorAlignment, READ_HOR, WRITE_HOR)
#define READ_ROT(c, r) ResultOf(self.TextRotation(c, r))
#define WRITE_ROT(c, r) self.SetTextRotation(c, r, A.Get<TsTextRotation>(kValue))
GRID_PAIR(TextRotation, READ_ROT, WRITE_ROT)
#define READ_VERT(c, r) ResultOf(self.VertAlignment(c, r))
#define WRITE_VERT(c, r) self.SetVertAlignment(c, r, A.Get<TsVertAlignment>(kValue))
GRID_PAIR(VertAlignment, READ_VERT, WRITE_VERT)
#define READ_WRAP(c, r) Variant(self.Wordwrap(c, r))
#define WRITE_WRAP(c, r) self.SetWordwrap(c, r, A.Bool(kValue))
GRID_PAIR(Wordwrap, READ_WRAP, WRITE_WRAP)

Variant Grid_CellComment(TGrid& Self, TArgs& A) {
  GRID_CELL;
  return Self.CellComment(col, row);
}
Variant Grid_SetCellComment(TGrid& Self, TArgs& A) {
  GRID_CELL;
  Self.SetCellComment(col, row, A.Str(2));
  return None();
}
Variant Grid_Cells(TGrid& Self, TArgs& A) {
  GRID_CELL;
  return Self.Cells(col, row);
}
Variant Grid_SetCells(TGrid& Self, TArgs& A) {
  GRID_CELL;
  Self.SetCells(col, row, A[2]);
  return None();
}
Variant Grid_NumberFormat(TGrid& Self, TArgs& A) {
  GRID_CELL;
  return Self.NumberFormat(col, row);
}
Variant Grid_SetNumberFormat(TGrid& Self, TArgs& A) {
  GRID_CELL;
  Self.SetNumberFormat(col, row, A.Str(2));
  return None();
}
Variant Grid_Hyperlink(TGrid& Self, TArgs& A) {
  GRID_CELL;
  return Self.Hyperlink(col, row);
}
Variant Grid_SetHyperlink(TGrid& Self, TArgs& A) {
  GRID_CELL;
  Self.SetHyperlink(col, row, A.Str(2));
  return None();
}
// The border style halves: (column, row, border) and (left, top, right,
// bottom, border).
Variant Grid_CellLineStyle(TGrid& Self, TArgs& A) {
  GRID_CELL;
  return ResultOf(Self.CellBorderStyle(col, row, A.Get<TsCellBorder>(2)).LineStyle);
}
Variant Grid_SetCellLineStyle(TGrid& Self, TArgs& A) {
  GRID_CELL;
  const auto border = A.Get<TsCellBorder>(2);
  TsCellBorderStyle style = Self.CellBorderStyle(col, row, border);
  style.LineStyle = A.Get<TsLineStyle>(3);
  Self.SetCellBorderStyle(col, row, border, style);
  return None();
}
Variant Grid_CellLineStyles(TGrid& Self, TArgs& A) {
  return ResultOf(Self.CellBorderStyle(A.Int(0), A.Int(1), A.Get<TsCellBorder>(4)).LineStyle);
}
Variant Grid_SetCellLineStyles(TGrid& Self, TArgs& A) {
  const auto border = A.Get<TsCellBorder>(4);
  const auto value = A.Get<TsLineStyle>(5);
  ForRange(A, 0, [&](Integer c, Integer r) {
    TsCellBorderStyle style = Self.CellBorderStyle(c, r, border);
    style.LineStyle = value;
    Self.SetCellBorderStyle(c, r, border, style);
  });
  return None();
}
Variant Grid_CellLineColor(TGrid& Self, TArgs& A) {
  GRID_CELL;
  return ResultOf<LongWord>(Self.CellBorderStyle(col, row, A.Get<TsCellBorder>(2)).Color);
}
Variant Grid_SetCellLineColor(TGrid& Self, TArgs& A) {
  GRID_CELL;
  const auto border = A.Get<TsCellBorder>(2);
  TsCellBorderStyle style = Self.CellBorderStyle(col, row, border);
  style.Color = Color(A, 3);
  Self.SetCellBorderStyle(col, row, border, style);
  return None();
}
Variant Grid_CellLineColors(TGrid& Self, TArgs& A) {
  return ResultOf<LongWord>(Self.CellBorderStyle(A.Int(0), A.Int(1), A.Get<TsCellBorder>(4)).Color);
}
Variant Grid_SetCellLineColors(TGrid& Self, TArgs& A) {
  const auto border = A.Get<TsCellBorder>(4);
  const TsColor value = Color(A, 5);
  ForRange(A, 0, [&](Integer c, Integer r) {
    TsCellBorderStyle style = Self.CellBorderStyle(c, r, border);
    style.Color = value;
    Self.SetCellBorderStyle(c, r, border, style);
  });
  return None();
}
Variant Grid_ColWidths(TGrid& Self, TArgs& A) { return ResultOf<Integer>(Self.ColWidths(A.Int(0))); }
Variant Grid_RowHeights(TGrid& Self, TArgs& A) { return ResultOf<Integer>(Self.RowHeights(A.Int(0))); }

#undef GRID_CELL

constexpr const char* kCell = "Integer, Integer";
constexpr const char* kRange = "Integer, Integer, Integer, Integer";

const TMemberRow kGridMembers[] = {
    MethodRow<&MemberStub<&TGrid::AutoColWidth>>("procedure AutoColWidth(ACol: Integer)", 1),
    MethodRow<&MemberStub<&TGrid::AutoRowHeight>>("procedure AutoRowHeight(ARow: Integer)", 1),
    MethodRow<&MemberStub<&TGrid::BeginUpdate>>("procedure BeginUpdate", 0),
    MethodRow<&MemberStub<&TGrid::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TGrid::EndUpdate>>("procedure EndUpdate(ARefresh: Boolean = true)", 1),
    MethodRow<&Grid_GetGridCol>("function GetGridCol(ASheetCol: Cardinal): Integer", 1),
    MethodRow<&Grid_GetGridRow>("function GetGridRow(ASheetRow: Cardinal): Integer", 1),
    MethodRow<&MemberStub<&TGrid::GetSheets, NilObjects>>("procedure GetSheets(const ASheets: TStrings)", 1),
    MethodRow<&Grid_GetWorksheetCol>("function GetWorksheetCol(AGridCol: Integer): Cardinal", 1),
    MethodRow<&Grid_GetWorksheetRow>("function GetWorksheetRow(AGridRow: Integer): Cardinal", 1),
    MethodRow<&MemberStub<&TGrid::InsertCol>>("procedure InsertCol(AGridCol: Integer)", 1),
    MethodRow<&MemberStub<&TGrid::InsertRow>>("procedure InsertRow(AGridRow: Integer)", 1),
    MethodRow<&MemberStub<&TGrid::DeleteCol>>("procedure DeleteCol(AGridCol: Integer)", 1),
    MethodRow<&MemberStub<&TGrid::DeleteRow>>("procedure DeleteRow(AGridRow: Integer)", 1),
    MethodRow<&MemberStub<&TGrid::EditingDone>>("procedure EditingDone", 0),
    MethodRow<&MemberStub<&TGrid::LoadFromSpreadsheetFile>>(
        "procedure LoadFromSpreadsheetFile(AFileName: string; AFormatID: TsSpreadFormatID = sfidUnknown; "
        "AWorksheetIndex: Integer = -1)",
        3),
    MethodRow<&MemberStub<&TGrid::LoadFromWorkbook, NilObjects>>(
        "procedure LoadFromWorkbook(AWorkbook: TsWorkbook; AWorksheetIndex: Integer = -1)", 2),
    MethodRow<&MemberStub<&TGrid::NewWorkbook>>("procedure NewWorkbook(AColCount, ARowCount: Integer)", 2),
    MethodRow<&MemberStub<&TGrid::SaveToSpreadsheetFile>>(
        "procedure SaveToSpreadsheetFile(AFileName: string; AOverwriteExisting: Boolean = true)", 2),
    MethodRow<&MemberStub<&TGrid::SelectSheetByIndex>>("procedure SelectSheetByIndex(AIndex: Integer)", 1),
    MethodRow<&MemberStub<&TGrid::MergeCells>>("procedure MergeCells(ALeft, ATop, ARight, ABottom: Integer)", 4),
    MethodRow<&MemberStub<&TGrid::UnmergeCells>>("procedure UnmergeCells(ACol, ARow: Integer)", 2),
    MethodRow<&MemberStub<&TGrid::UpdateColWidth>>("procedure UpdateColWidth(ACol: Integer)", 1),
    MethodRow<&MemberStub<&TGrid::UpdateRowHeight>>(
        "procedure UpdateRowHeight(ARow: Integer; AEnforceCalcRowHeight: Boolean = false)", 2),
    MethodRow<&MemberStub<&TGrid::UpdateColWidths>>("procedure UpdateColWidths(AStartIndex: Integer = 0)", 1),
    MethodRow<&MemberStub<&TGrid::UpdateRowHeights>>(
        "procedure UpdateRowHeights(AStartRow: Integer = -1; AEnforceCalcRowHeight: Boolean = false)", 2),
    MethodRow<&Grid_Convert_sFont_to_Font>("procedure Convert_sFont_to_Font(sFont: TsFont; AFont: TFont)", 2),
    MethodRow<&Grid_Convert_Font_to_sFont>("procedure Convert_Font_to_sFont(AFont: TFont; sFont: TsFont)", 2),
    MethodRow<&MemberStub<&TGrid::RemoveWorkbookSource>>("procedure RemoveWorkbookSource", 0),
    MethodRow<&Grid_SetBorderLine>(
        "procedure SetBorderLine(ACol, ARow: Integer; ABorders: TsCellBorders; AStyle: TsLineStyle)", 4),
    MethodRow<&Grid_SetBorderLines>(
        "procedure SetBorderLines(SelectionLeft, SelectionTop, SelectionRight, SelectionBottom: Integer; ABorders: "
        "TsCellBorders; AStyle: TsLineStyle)",
        6),
    PropertyRow<&Grid_Worksheet>("Worksheet", "TsWorksheet"),
    PropertyRow<&Grid_Workbook>("Workbook", "TsWorkbook"),
    PropertyRow<&Grid_HeaderCount>("HeaderCount", "Integer"),
    PropertyRow<&Grid_Row, &Grid_SetRow>("Row", "Integer"),
    PropertyRow<&Grid_Col, &Grid_SetCol>("Col", "Integer"),
    IndexedRow<&Grid_BackgroundColor, &Grid_SetBackgroundColor>("BackgroundColor", "TsColor", kCell),
    IndexedRow<&Grid_BackgroundColors, &Grid_SetBackgroundColors>("BackgroundColors", "TsColor", kRange),
    IndexedRow<&Grid_CellBorder, &Grid_SetCellBorder>("CellBorder", "TsCellBorders", kCell),
    IndexedRow<&Grid_CellBorders, &Grid_SetCellBorders>("CellBorders", "TsCellBorders", kRange),
    IndexedRow<&Grid_CellComment, &Grid_SetCellComment>("CellComment", "String", kCell),
    IndexedRow<&Grid_CellFont, &Grid_SetCellFont>("CellFont", "TFont", kCell),
    IndexedRow<&Grid_CellFonts, &Grid_SetCellFonts>("CellFonts", "TFont", kRange),
    IndexedRow<&Grid_CellFontColor, &Grid_SetCellFontColor>("CellFontColor", "TsColor", kCell),
    IndexedRow<&Grid_CellFontColors, &Grid_SetCellFontColors>("CellFontColors", "TsColor", kRange),
    IndexedRow<&Grid_CellFontName, &Grid_SetCellFontName>("CellFontName", "String", kCell),
    IndexedRow<&Grid_CellFontNames, &Grid_SetCellFontNames>("CellFontNames", "String", kRange),
    IndexedRow<&Grid_CellFontStyle, &Grid_SetCellFontStyle>("CellFontStyle", "TsFontStyles", kCell),
    IndexedRow<&Grid_CellFontStyles, &Grid_SetCellFontStyles>("CellFontStyles", "TsFontStyles", kRange),
    IndexedRow<&Grid_CellFontSize, &Grid_SetCellFontSize>("CellFontSize", "Single", kCell),
    IndexedRow<&Grid_CellFontSizes, &Grid_SetCellFontSizes>("CellFontSizes", "Single", kRange),
    IndexedRow<&Grid_HorAlignment, &Grid_SetHorAlignment>("HorAlignment", "TsHorAlignment", kCell),
    IndexedRow<&Grid_HorAlignments, &Grid_SetHorAlignments>("HorAlignments", "TsHorAlignment", kRange),
    IndexedRow<&Grid_Cells, &Grid_SetCells>("Cells", "Variant", kCell),
    IndexedRow<&Grid_NumberFormat, &Grid_SetNumberFormat>("NumberFormat", "String", kCell),
    IndexedRow<&Grid_Hyperlink, &Grid_SetHyperlink>("Hyperlink", "String", kCell),
    IndexedRow<&Grid_TextRotation, &Grid_SetTextRotation>("TextRotation", "TsTextRotation", kCell),
    IndexedRow<&Grid_TextRotations, &Grid_SetTextRotations>("TextRotations", "TsTextRotation", kRange),
    IndexedRow<&Grid_VertAlignment, &Grid_SetVertAlignment>("VertAlignment", "TsVertAlignment", kCell),
    IndexedRow<&Grid_VertAlignments, &Grid_SetVertAlignments>("VertAlignments", "TsVertAlignment", kRange),
    IndexedRow<&Grid_Wordwrap, &Grid_SetWordwrap>("Wordwrap", "Boolean", kCell),
    IndexedRow<&Grid_Wordwraps, &Grid_SetWordwraps>("Wordwraps", "Boolean", kRange),
    IndexedRow<&Grid_CellLineStyle, &Grid_SetCellLineStyle>("CellLineStyle", "TsLineStyle",
                                                            "Integer, Integer, TsCellBorder"),
    IndexedRow<&Grid_CellLineStyles, &Grid_SetCellLineStyles>("CellLineStyles", "TsLineStyle",
                                                              "Integer, Integer, Integer, Integer, TsCellBorder"),
    IndexedRow<&Grid_CellLineColor, &Grid_SetCellLineColor>("CellLineColor", "TsColor",
                                                            "Integer, Integer, TsCellBorder"),
    IndexedRow<&Grid_CellLineColors, &Grid_SetCellLineColors>("CellLineColors", "TsColor",
                                                              "Integer, Integer, Integer, Integer, TsCellBorder"),
    PropertyRow<&MemberGetter<&TGrid::ZoomFactor>, &MemberSetter<&TGrid::SetZoomFactor>>("ZoomFactor", "Double"),
    IndexedRow<&Grid_ColWidths, &MemberStub<&TGrid::SetSheetColWidth>>("ColWidths", "Integer", "Integer"),
    IndexedRow<&Grid_RowHeights, &MemberStub<&TGrid::SetSheetRowHeight>>("RowHeights", "Integer", "Integer"),
    PropertyRow<&Grid_DefaultColWidth, &Grid_SetDefaultColWidth>("DefaultColWidth", "Integer"),
    PropertyRow<&Grid_DefaultRowHeight, &Grid_SetDefaultRowHeight>("DefaultRowHeight", "Integer"),
    PropertyRow<&Grid_SelectionLeft>("SelectionLeft", "Integer"),
    PropertyRow<&Grid_SelectionTop>("SelectionTop", "Integer"),
    PropertyRow<&Grid_SelectionRight>("SelectionRight", "Integer"),
    PropertyRow<&Grid_SelectionBottom>("SelectionBottom", "Integer"),
    MethodRow<&Grid_SetSelection>("procedure SetSelection(ALeft, ATop, ARight, ABottom: Integer)", 4),
};

// --- TsCellCombobox ------------------------------------------------------------------------------

Variant Combo_AddColor(TsCellCombobox& Self, TArgs& A) {
  Self.AddColor(Color(A, 0), A.Str(1));
  return None();
}

const TMemberRow kComboMembers[] = {
    MethodRow<&Combo_AddColor>("procedure AddColor(AColor: TsColor; AColorName: String)", 2),
};

// --- Tables ----------------------------------------------------------------------------------

const TAliasRow kAliases[] = {{"TsColor", btInt}, {"TsColorValue", btInt}, {"TsSpreadFormatID", btInt}};

const TTypeRow kTypes[] = {
    TypeRow<TCellContentType>(),   TypeRow<TsUsedFormattingField>(), TypeRow<TsUsedFormattingFields>(),
    TypeRow<TsNumberFormat>(),     TypeRow<TsTextRotation>(),        TypeRow<TsHorAlignment>(),
    TypeRow<TsVertAlignment>(),    TypeRow<TsFontStyle>(),           TypeRow<TsFontStyles>(),
    TypeRow<TsFontPosition>(),     TypeRow<TsCellBorder>(),          TypeRow<TsCellBorders>(),
    TypeRow<TsLineStyle>(),        TypeRow<TsSheetOption>(),         TypeRow<TsSheetOptions>(),
    TypeRow<TsPageOrientation>(),  TypeRow<TsSpreadsheetFormat>(),   TypeRow<TsFillStyle>(),
};

const TClassRow kClasses[] = {
    // The font Convert_sFont_to_Font takes: the graphics bindings have it
    // already wherever they run, and a compilation without them gets its
    // name.
    BareClassRow<TFont>(),
    BareClassRow<TsFont>(),
    ClassRow<TsPalette>("", kPaletteMembers),
    ClassRow<TsWorksheet>("", kWorksheetMembers),
    ClassRow<TsWorkbook>("", kWorkbookMembers),
    ClassRow<TsWorkbookSource>("", kSourceMembers),
    ClassRow<TsWorksheetGrid>("", kGridMembers),
    BareClassRow<TsWorkbookTabControl>(),
    BareClassRow<TsCellEdit>(),
    BareClassRow<TsCellIndicator>(),
    ClassRow<TsCellCombobox>("", kComboMembers),
    BareClassRow<TsSpreadsheetInspector>(),
};

const TConstRow kConsts[] = {
    IntConstRow("scBlack", "Integer", varInteger, scBlack),
    IntConstRow("scWhite", "Integer", varInteger, scWhite),
    IntConstRow("scNotDefined", "Integer", varInteger, scNotDefined),
    IntConstRow("scTransparent", "Integer", varInteger, scTransparent),
    IntConstRow("sfidUnknown", "Integer", varInteger, sfidUnknown),
};

const TBindingTable kTable{.Aliases = kAliases,
                           .Types = kTypes,
                           .Classes = kClasses,
                           .Consts = kConsts,
                           .Routines = kRoutines};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TSpradSheetImport, kTable)
