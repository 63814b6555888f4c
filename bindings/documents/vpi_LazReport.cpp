#include "bindings/documents/vpi_LazReport.h"

#include <cmath>
#include <cstring>

#include "bindings/core/moneywords.h"
#include "platform/classes/streams.h"
#include "platform/dataset/db.h"
#include "platform/reportbarcodes/barcodeview.h"
#include "platform/reportbarcodes/reportbarcodes.h"
#include "platform/reportedit/lr_designer.h"
#include "platform/reportedit/lr_preview.h"

VP_IMPLEMENT_CLASS(TPrintReportEventHandler)
VP_IMPLEMENT_CLASS(TBeginEndDocEventHandler)
VP_IMPLEMENT_CLASS(TBeginEndPageEventHandler)
VP_IMPLEMENT_CLASS(TEnterRectEventHandler)
VP_IMPLEMENT_CLASS(TDetailEventHandler)
VP_IMPLEMENT_CLASS(TFunctionEventHandler)
VP_IMPLEMENT_CLASS(TvpFunctionLibrary)

// --- Adapters with a Variant to copy back ---

void TDetailEventHandler::CallHandler(void* AData, const AnsiString& ParName, Variant& ParValue) {
  TVpEventHandler* handler = vp_detail::LiveEventHandler(AData);
  if (!handler) return;
  handler->Fire([&] {
    handler->Param(0)->SetValue(Variant(ParName));
    handler->Param(1)->SetValue(ParValue);
    Variant result;
    handler->Execute(result);
    Variant value;
    handler->Param(1)->Evaluate(value);
    ParValue = value;
  });
}

void TFunctionEventHandler::CallHandler(void* AData, const AnsiString& AName, Variant p1, Variant p2, Variant p3,
                                        Variant& Val) {
  TVpEventHandler* handler = vp_detail::LiveEventHandler(AData);
  if (!handler) return;
  handler->Fire([&] {
    const Variant a1 = p1, a2 = p2, a3 = p3;
    handler->Param(0)->SetValue(Variant(AName));
    handler->Param(1)->SetValue(a1);
    handler->Param(2)->SetValue(a2);
    handler->Param(3)->SetValue(a3);
    handler->Param(4)->SetValue(Val);
    Variant result;
    handler->Execute(result);
    Variant value;
    handler->Param(4)->Evaluate(value);
    Val = value;
  });
}

// --- The function library ---

TvpFunctionLibrary::TvpFunctionLibrary() {
  List()->Add("SUMPROP");
  List()->Add("INTPROPIS");
  List()->Add("CEIL");
}

void TvpFunctionLibrary::DoFunction(Integer FNo, const Variant& p1, const Variant& p2, const Variant& p3,
                                    Variant& Val) {
  Val = Variant(0);
  auto calc = [](const Variant& AArg) { return frParser()->Calc(VarToStr(AArg)); };
  switch (FNo) {
    case 0: {
      const bool upperFirst = calc(p3).AsBoolean();
      const bool smallFormat = calc(p2).AsBoolean();
      const Variant value = calc(p1);
      Val = Variant(MoneyToWords(value, smallFormat, upperFirst));
      break;
    }
    case 1: {
      const bool upperFirst = calc(p2).AsBoolean();
      const Variant value = calc(p1);
      Val = Variant(IntToWords(value, upperFirst));
      break;
    }
    case 2:
      Val = Variant(static_cast<Integer>(std::ceil(calc(p1).AsDouble())));
      break;
    default:
      break;
  }
}

void TvpFunctionLibrary::UpdateDescriptions() {
  AddFunctionDesc("SUMPROP", SCategoryString, "SUMPROP(<Value>, <SmallFormat>, <UpperFirst>)/Return money as text");
  AddFunctionDesc("INTPROPIS", SCategoryString, "INTPROPIS(<Value>, <UpperFirst>)/Return Integer digit as text");
  AddFunctionDesc("CEIL", SCategoryMath, "CEIL(<Value>)/Round up");
}

void InitLazReportUnit() {
  frRegisterFunctionLibrary([]() -> TfrFunctionLibrary* { return new TvpFunctionLibrary(); });
  frRegisterBarcodeObjects();
}

void DoneLazReportUnit() { frUnregisterFunctionLibrary(TvpFunctionLibrary::StaticClass()); }

namespace {

Variant None() { return Variant(); }

// --- TfrReport ---

Variant Report_GetVariableValue(TfrReport& Self, TArgs& A) {
  Variant value = A[1];
  Self.GetVariableValue(A.Str(0), value);
  A.SetOut(1, value);
  return None();
}
Variant Report_FindObject(TfrReport& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.FindObject(A.Str(0))));
}
Variant Report_LoadTemplate(TfrReport& Self, TArgs& A) {
  Self.LoadTemplate(A.Str(0), A.Obj<TStrings>(1, true), A.Obj<TBitmap>(2, true), A.Bool(3));
  return None();
}
Variant Report_SaveTemplate(TfrReport& Self, TArgs& A) {
  Self.SaveTemplate(A.Str(0), A.Obj<TStrings>(1, true), A.Obj<TBitmap>(2, true));
  return None();
}
// The preview window and the designer (platform/reportedit).
Variant Report_ShowReport(TfrReport& Self, TArgs&) {
  frShowReport(&Self);
  return None();
}
Variant Report_ShowPreparedReport(TfrReport& Self, TArgs&) {
  frShowPreparedReport(&Self);
  return None();
}
Variant Report_DesignReport(TfrReport& Self, TArgs&) {
  frDesignReport(&Self);
  return None();
}
Variant Report_EditPreparedReport(TfrReport& Self, TArgs& A) {
  frEditPreparedReport(&Self, A.Int(0));
  return None();
}
Variant Report_PrepareDsigner(TfrReport&, TArgs&) {
  frPrepareDesigner();
  return None();
}
Variant Report_FindVariable(TfrReport& Self, TArgs& A) { return Self.FindVariable(A.Str(0)); }
// The engine's datasets ask no query parameters: nothing to fill.
Variant Report_FillQueryParams(TfrReport&, TArgs&) { return None(); }
Variant Report_ChangePrinter(TfrReport& Self, TArgs& A) { return Self.ChangePrinter(A.Int(0), A.Int(1)); }

template <AnsiString TfrReport::*Field>
Variant Report_GetText(TfrReport& Self) {
  return Variant(Self.*Field);
}
template <AnsiString TfrReport::*Field>
void Report_SetText(TfrReport& Self, const Variant& V) {
  Self.*Field = VarToStr(V);
}
template <TDateTime TfrReport::*Field>
Variant Report_GetDate(TfrReport& Self) {
  return VarFromDateTime(Self.*Field);
}
template <TDateTime TfrReport::*Field>
void Report_SetDate(TfrReport& Self, const Variant& V) {
  Self.*Field = V.AsDate();
}
// A list property: the new value's lines are copied into the report's list.
void AssignLines(TStrings* ATo, const Variant& V) {
  TStrings* from = nullptr;
  vp_detail::FromScriptValue(from, V);
  if (from == ATo) return;
  if (from)
    ATo->Assign(from);
  else
    ATo->Clear();
}
Variant Report_GetComments(TfrReport& Self) { return ResultOf(static_cast<TObject*>(Self.Comments())); }
void Report_SetComments(TfrReport& Self, const Variant& V) { AssignLines(Self.Comments(), V); }
Variant Report_GetVariables(TfrReport& Self) { return ResultOf(static_cast<TObject*>(Self.Variables())); }
void Report_SetVariables(TfrReport& Self, const Variant& V) { AssignLines(Self.Variables(), V); }
Variant Report_GetValues(TfrReport& Self) { return ResultOf(static_cast<TObject*>(Self.Values())); }
// Another value list: its names and what they stand for are copied.
void Report_SetValues(TfrReport& Self, const Variant& V) {
  TfrValues* from = nullptr;
  vp_detail::FromScriptValue(from, V);
  if (from == Self.Values()) return;
  Self.Values()->Clear();
  if (!from) return;
  for (Integer i = 0; i < from->Items()->Count(); ++i) {
    const Integer at = Self.Values()->AddValue();
    Self.Values()->Items()->SetStrings(at, from->Items()->Strings(i));
    TfrValue* src = from->Objects(i);
    TfrValue* dst = Self.Values()->Objects(at);
    if (!src || !dst) continue;
    dst->Typ = src->Typ;
    dst->OtherKind = src->OtherKind;
    dst->DataSet = src->DataSet;
    dst->Field = src->Field;
    dst->SetDSet(src->DSet());
  }
}

Variant Report_GetPages(TfrReport& Self) { return ResultOf(static_cast<TObject*>(Self.Pages())); }
Variant Report_GetEMFPages(TfrReport& Self) { return ResultOf(static_cast<TObject*>(Self.EMFPages())); }
Variant Report_GetFinalPass(TfrReport& Self) { return Self.FinalPass; }
void Report_SetFinalPass(TfrReport& Self, const Variant& V) { Self.FinalPass = V.AsBoolean(); }
Variant Report_GetFileName(TfrReport& Self) { return Variant(Self.FileName); }
void Report_SetFileName(TfrReport& Self, const Variant& V) { Self.FileName = VarToStr(V); }
Variant Report_GetTerminated(TfrReport& Self) { return Self.Terminated; }
void Report_SetTerminated(TfrReport& Self, const Variant& V) { Self.Terminated = V.AsBoolean(); }

const TMemberRow kReportMembers[] = {
    MethodRow<&MemberStub<&TfrReport::Clear>>("procedure Clear", 0),
    MethodRow<&Report_FindVariable>("function FindVariable(Variable: String): Integer", 1),
    MethodRow<&Report_GetVariableValue>("procedure GetVariableValue(const s: String; var aValue: Variant)", 2),
    MethodRow<&MemberStub<&TfrReport::GetVarList, NilObjects>>("procedure GetVarList(CatNo: Integer; List: TStrings)",
                                                               2),
    MethodRow<&MemberStub<&TfrReport::GetCategoryList, NilObjects>>("procedure GetCategoryList(List: TStrings)", 1),
    MethodRow<&Report_FindObject>("function FindObject(const aName: String): TfrObject", 1),
    MethodRow<&Report_FillQueryParams>("procedure FillQueryParams", 0),
    MethodRow<&MemberStub<&TfrReport::LoadFromStream, NilObjects>>("procedure LoadFromStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TfrReport::SaveToStream, NilObjects>>("procedure SaveToStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TfrReport::LoadFromFile>>("procedure LoadFromFile(const FName: String)", 1),
    MethodRow<&MemberStub<&TfrReport::LoadFromXMLFile>>("procedure LoadFromXMLFile(const Fname: String)", 1),
    MethodRow<&MemberStub<&TfrReport::LoadFromXMLStream, NilObjects>>(
        "procedure LoadFromXMLStream(const Stream: TStream)", 1),
    MethodRow<&MemberStub<&TfrReport::SaveToFile>>("procedure SaveToFile(FName: String)", 1),
    MethodRow<&MemberStub<&TfrReport::SaveToXMLFile>>("procedure SaveToXMLFile(const FName: String)", 1),
    MethodRow<&MemberStub<&TfrReport::SaveToXMLStream, NilObjects>>("procedure SaveToXMLStream(const Stream: TStream)",
                                                                    1),
    MethodRow<&Report_LoadTemplate>(
        "procedure LoadTemplate(const fname: String; comm: TStrings; Bmp: TBitmap; Load: Boolean)", 4),
    MethodRow<&Report_SaveTemplate>("procedure SaveTemplate(const fname: String; comm: TStrings; Bmp: TBitmap)", 3),
    MethodRow<&MemberStub<&TfrReport::LoadPreparedReport>>("procedure LoadPreparedReport(const FName: String)", 1),
    MethodRow<&MemberStub<&TfrReport::SavePreparedReport>>("procedure SavePreparedReport(const FName: String)", 1),
    MethodRow<&Report_DesignReport>("procedure DesignReport", 0),
    MethodRow<&Report_PrepareDsigner>("procedure PrepareDsigner", 0),
    MethodRow<&MemberStub<&TfrReport::PrepareReport>>("function PrepareReport: Boolean", 0),
    MethodRow<&Report_ShowReport>("procedure ShowReport", 0),
    MethodRow<&Report_ShowPreparedReport>("procedure ShowPreparedReport", 0),
    MethodRow<&MemberStub<&TfrReport::PrintPreparedReport>>(
        "procedure PrintPreparedReport(const PageNumbers: String; Copies: Integer)", 2),
    MethodRow<&Report_ChangePrinter>("function ChangePrinter(OldIndex, NewIndex: Integer): Boolean", 2),
    MethodRow<&Report_EditPreparedReport>("procedure EditPreparedReport(PageIndex: Integer)", 1),
    PropertyRow<&Report_GetText<&TfrReport::Subject>, &Report_SetText<&TfrReport::Subject>>("Subject", "string"),
    PropertyRow<&Report_GetText<&TfrReport::KeyWords>, &Report_SetText<&TfrReport::KeyWords>>("KeyWords", "string"),
    PropertyRow<&Report_GetComments, &Report_SetComments>("Comments", "TStringList"),
    PropertyRow<&Report_GetText<&TfrReport::ReportAutor>, &Report_SetText<&TfrReport::ReportAutor>>("ReportAutor",
                                                                                                    "string"),
    PropertyRow<&Report_GetText<&TfrReport::ReportVersionMajor>, &Report_SetText<&TfrReport::ReportVersionMajor>>(
        "ReportVersionMajor", "string"),
    PropertyRow<&Report_GetText<&TfrReport::ReportVersionMinor>, &Report_SetText<&TfrReport::ReportVersionMinor>>(
        "ReportVersionMinor", "string"),
    PropertyRow<&Report_GetText<&TfrReport::ReportVersionRelease>, &Report_SetText<&TfrReport::ReportVersionRelease>>(
        "ReportVersionRelease", "string"),
    PropertyRow<&Report_GetText<&TfrReport::ReportVersionBuild>, &Report_SetText<&TfrReport::ReportVersionBuild>>(
        "ReportVersionBuild", "string"),
    PropertyRow<&Report_GetDate<&TfrReport::ReportCreateDate>, &Report_SetDate<&TfrReport::ReportCreateDate>>(
        "ReportCreateDate", "TDateTime"),
    PropertyRow<&Report_GetDate<&TfrReport::ReportLastChange>, &Report_SetDate<&TfrReport::ReportLastChange>>(
        "ReportLastChange", "TDateTime"),
    PropertyRow<&Report_GetPages>("Pages", "TfrPages"),
    PropertyRow<&Report_GetEMFPages>("EMFPages", "TfrEMFPages"),
    PropertyRow<&Report_GetVariables, &Report_SetVariables>("Variables", "TStrings"),
    PropertyRow<&Report_GetValues, &Report_SetValues>("Values", "TfrValues"),
    PropertyRow<&Report_GetFinalPass, &Report_SetFinalPass>("FinalPass", "Boolean"),
    PropertyRow<&Report_GetFileName, &Report_SetFileName>("FileName", "String"),
    PropertyRow<&Report_GetTerminated, &Report_SetTerminated>("Terminated", "Boolean"),
};

// --- TfrPreview ---

Variant Preview_ExportTo(TfrPreview& Self, TArgs& A) { return Self.ExportTo(A.Str(0)); }
Variant Preview_SaveToFile(TfrPreview& Self, TArgs&) {
  frPreviewSaveToFile(&Self);
  return None();
}
Variant Preview_LoadFromFile(TfrPreview& Self, TArgs&) {
  frPreviewLoadFromFile(&Self);
  return None();
}
// The current page in the designer.
Variant Preview_Edit(TfrPreview& Self, TArgs&) {
  if (Self.Report() && Self.Page() > 0) frEditPreparedReport(Self.Report(), Self.Page() - 1);
  return None();
}
Variant Preview_Find(TfrPreview& Self, TArgs&) {
  frPreviewFind(&Self);
  return None();
}
// All pages on the report printer; false without pages.
Variant Preview_Print(TfrPreview& Self, TArgs&) {
  if (!Self.Report() || Self.AllPages() == 0) return false;
  Self.Report()->PrintPreparedReport("", 1);
  return true;
}
void Preview_SetPage(TfrPreview& Self, const Variant& V) { Self.SetPage(static_cast<Integer>(V.AsInt64())); }

const TMemberRow kPreviewMembers[] = {
    MethodRow<&MemberStub<&TfrPreview::Connect, NilObjects>>("procedure Connect(Doc: TfrReport)", 1),
    MethodRow<&MemberStub<&TfrPreview::OnePage>>("procedure OnePage", 0),
    MethodRow<&MemberStub<&TfrPreview::TwoPages>>("procedure TwoPages", 0),
    MethodRow<&MemberStub<&TfrPreview::PageWidth>>("procedure PageWidth", 0),
    MethodRow<&MemberStub<&TfrPreview::First>>("procedure First", 0),
    MethodRow<&MemberStub<&TfrPreview::Next>>("procedure Next", 0),
    MethodRow<&MemberStub<&TfrPreview::Prev>>("procedure Prev", 0),
    MethodRow<&MemberStub<&TfrPreview::Last>>("procedure Last", 0),
    MethodRow<&Preview_SaveToFile>("procedure SaveToFile", 0),
    MethodRow<&Preview_LoadFromFile>("procedure LoadFromFile", 0),
    MethodRow<&Preview_Print>("function Print: boolean", 0),
    MethodRow<&Preview_Edit>("procedure Edit", 0),
    MethodRow<&Preview_Find>("procedure Find", 0),
    MethodRow<&Preview_ExportTo>("function ExportTo(AFileName: string): boolean", 1),
    PropertyRow<&MemberGetter<&TfrPreview::AllPages>>("AllPages", "Integer"),
    PropertyRow<&MemberGetter<&TfrPreview::Page>, &Preview_SetPage>("Page", "Integer"),
    PropertyRow<&MemberGetter<&TfrPreview::Zoom>, &MemberSetter<&TfrPreview::SetZoom>>("Zoom", "Double"),
};

// --- TfrObject, TfrView ---

Variant Object_Assign(TfrObject& Self, TArgs& A) {
  Self.AssignFrom(A.Obj<TfrView>(0, true));
  return None();
}
Variant Object_GetMemo(TfrObject& Self) { return ResultOf(static_cast<TObject*>(Self.Memo())); }
void Object_SetMemo(TfrObject& Self, const Variant& V) {
  TStrings* from = nullptr;
  vp_detail::FromScriptValue(from, V);
  if (from)
    Self.Memo()->Assign(from);
  else
    Self.Memo()->Clear();
}

const TMemberRow kObjectMembers[] = {
    MethodRow<&Object_Assign>("procedure Assign(From: TfrView)", 1),
    PropertyRow<&Object_GetMemo, &Object_SetMemo>("Memo", "TfrMemoStrings"),
};

// A new view of the class TfrView, entered in the page the argument names
// (nil: no page).  An argument that is another view puts the new one on
// that view's page.
Variant View_Create(TArgs& A) {
  TObject* from = A.Obj<TObject>(0, true);
  TfrPage* page = dynamic_cast<TfrPage*>(from);
  if (!page)
    if (auto* view = dynamic_cast<TfrView*>(from)) page = view->Parent;
  return ResultOf(static_cast<TObject*>(new TfrView(page)));
}
Variant View_GetFillColor(TfrView& Self) { return Self.FillColor; }
void View_SetFillColor(TfrView& Self, const Variant& V) { Self.FillColor = static_cast<TColor>(V.AsInt64()); }
Variant View_GetStretched(TfrView& Self) { return Self.Stretched; }
void View_SetStretched(TfrView& Self, const Variant& V) { Self.Stretched = V.AsBoolean(); }
Variant View_GetFrameColor(TfrView& Self) { return Self.FrameColor; }
void View_SetFrameColor(TfrView& Self, const Variant& V) { Self.FrameColor = static_cast<TColor>(V.AsInt64()); }
Variant View_GetFrameStyle(TfrView& Self) { return ResultOf(Self.FrameStyle); }
void View_SetFrameStyle(TfrView& Self, const Variant& V) { vp_detail::FromScriptValue(Self.FrameStyle, V); }
Variant View_GetFrameWidth(TfrView& Self) { return Self.FrameWidth; }
void View_SetFrameWidth(TfrView& Self, const Variant& V) { Self.FrameWidth = V.AsDouble(); }
// The borders as the set's bits; the new value is the address of the
// script's set storage, of which the 4 bytes of the engine's set are read.
Variant View_GetFrames(TfrView& Self) { return ResultOf<Integer>(static_cast<Integer>(Self.Frames.Bits())); }
void View_SetFrames(TfrView& Self, const Variant& V) {
  const TVpSetStorage* storage = SetStorageFromAddress(V.AsInt64());
  std::uint32_t bits = 0;
  std::memcpy(&bits, storage->Bits, sizeof bits);
  Self.Frames = TfrFrameBorders::FromBits(bits & 0xF);
}
Variant View_GetFormat(TfrView& Self) { return Self.Format; }
void View_SetFormat(TfrView& Self, const Variant& V) { Self.Format = static_cast<Integer>(V.AsInt64()); }

const TMemberRow kViewMembers[] = {
    MethodRow<&View_Create>("constructor Create(From: TfrView)", 1),
    PropertyRow<&View_GetFillColor, &View_SetFillColor>("FillColor", "TColor"),
    PropertyRow<&View_GetStretched, &View_SetStretched>("Stretched", "Boolean"),
    PropertyRow<&View_GetFrames, &View_SetFrames>("Frames", "TfrFrameBorders"),
    PropertyRow<&View_GetFrameColor, &View_SetFrameColor>("FrameColor", "TColor"),
    PropertyRow<&View_GetFrameStyle, &View_SetFrameStyle>("FrameStyle", "TfrFrameStyle"),
    PropertyRow<&View_GetFrameWidth, &View_SetFrameWidth>("FrameWidth", "Double"),
    PropertyRow<&View_GetFormat, &View_SetFormat>("Format", "Integer"),
};

// --- TfrPage, TfrPages, TfrEMFPages ---

Variant Page_FindObject(TfrPage& Self, TArgs& A) { return ResultOf(static_cast<TObject*>(Self.FindObject(A.Str(0)))); }
// The constructors run on the call's instance (nil without one).
Variant Page_Create(TfrPage* Self, TArgs& A) {
  if (!Self) return ResultOf(static_cast<TObject*>(nullptr));
  Self->InitPage(A.Int(0), A.Int(1), A.Int(2), A.Get<TPrinterOrientation>(3));
  return ResultOf(static_cast<TObject*>(Self));
}
Variant Page_CreatePage(TfrPage* Self, TArgs&) {
  if (Self) Self->CreatePage();
  return ResultOf(static_cast<TObject*>(Self));
}
Variant Page_FindObjectByID(TfrPage& Self, TArgs& A) { return Self.FindObjectByID(A.Int(0)); }
Variant Page_FindRTObject(TfrPage& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.FindRTObject(A.Str(0))));
}
Variant Page_AdvanceRow(TfrPage& Self, TArgs& A) { return Self.AdvanceRow(A.Obj<TfrBand>(0, true)); }
Variant Page_GetColCount(TfrPage& Self) { return Self.ColCount; }
void Page_SetColCount(TfrPage& Self, const Variant& V) { Self.ColCount = static_cast<Integer>(V.AsInt64()); }
Variant Page_GetUseMargins(TfrPage& Self) { return Self.UseMargins; }
void Page_SetUseMargins(TfrPage& Self, const Variant& V) { Self.UseMargins = V.AsBoolean(); }
Variant Page_GetOrientation(TfrPage& Self) { return ResultOf(Self.Orientation); }
void Page_SetOrientation(TfrPage& Self, const Variant& V) {
  TPrinterOrientation o = poPortrait;
  vp_detail::FromScriptValue(o, V);
  Self.ChangePaper(Self.pgSize, 0, 0, o);
}
template <Integer TfrPage::*Field>
Variant Page_GetInt(TfrPage& Self) {
  return Self.*Field;
}
template <Integer TfrPage::*Field>
void Page_SetInt(TfrPage& Self, const Variant& V) {
  Self.*Field = static_cast<Integer>(V.AsInt64());
}
template <bool TfrPage::*Field>
Variant Page_GetBool(TfrPage& Self) {
  return Self.*Field;
}
template <bool TfrPage::*Field>
void Page_SetBool(TfrPage& Self, const Variant& V) {
  Self.*Field = V.AsBoolean();
}
Variant Page_GetMargins(TfrPage& Self) { return ResultOf(static_cast<TObject*>(Self.Margins)); }
// Another rectangle's sides become the page's margins.
void Page_SetMargins(TfrPage& Self, const Variant& V) {
  TfrRect* from = nullptr;
  vp_detail::FromScriptValue(from, V);
  if (!from || from == Self.Margins) return;
  Self.Margins->Left = from->Left;
  Self.Margins->Top = from->Top;
  Self.Margins->Right = from->Right;
  Self.Margins->Bottom = from->Bottom;
}
Variant Page_GetLayoutOrder(TfrPage& Self) { return ResultOf(Self.LayoutOrder); }
void Page_SetLayoutOrder(TfrPage& Self, const Variant& V) { vp_detail::FromScriptValue(Self.LayoutOrder, V); }
Variant Page_GetLastBandType(TfrPage& Self) { return ResultOf(Self.LastBandType); }
void Page_SetLastBandType(TfrPage& Self, const Variant& V) { vp_detail::FromScriptValue(Self.LastBandType, V); }
Variant Page_GetPgSize(TfrPage& Self) { return Self.pgSize; }
void Page_SetPgSize(TfrPage& Self, const Variant& V) {
  Self.ChangePaper(static_cast<Integer>(V.AsInt64()), 0, 0, Self.Orientation);
}

const TMemberRow kPageMembers[] = {
    MethodRow<&Page_Create>("constructor Create(ASize, AWidth, AHeight: Integer; AOr: TPrinterOrientation)", 4),
    MethodRow<&Page_CreatePage>("constructor CreatePage", 0),
    MethodRow<&MemberStub<&TfrPage::TopMargin>>("function TopMargin: Integer", 0),
    MethodRow<&MemberStub<&TfrPage::BottomMargin>>("function BottomMargin: Integer", 0),
    MethodRow<&MemberStub<&TfrPage::LeftMargin>>("function LeftMargin: Integer", 0),
    MethodRow<&MemberStub<&TfrPage::RightMargin>>("function RightMargin: Integer", 0),
    MethodRow<&MemberStub<&TfrPage::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TfrPage::Delete>>("procedure Delete(Index: Integer)", 1),
    MethodRow<&Page_FindObjectByID>("function FindObjectByID(ID: Integer): Integer", 1),
    MethodRow<&Page_FindObject>("function FindObject(const aName: String): TfrObject", 1),
    MethodRow<&Page_FindRTObject>("function FindRTObject(const aName: String): TfrObject", 1),
    MethodRow<&MemberStub<&TfrPage::ChangePaper>>(
        "procedure ChangePaper(ASize, AWidth, AHeight: Integer; AOr: TPrinterOrientation)", 4),
    MethodRow<&MemberStub<&TfrPage::ShowBandByName>>("procedure ShowBandByName(const s: String)", 1),
    MethodRow<&MemberStub<&TfrPage::ShowBandByType>>("procedure ShowBandByType(bt: TfrBandType)", 1),
    MethodRow<&MemberStub<&TfrPage::NewPage>>("procedure NewPage", 0),
    MethodRow<&MemberStub<&TfrPage::NewColumn, NilObjects>>("procedure NewColumn(Band: TfrBand)", 1),
    MethodRow<&MemberStub<&TfrPage::NextColumn, NilObjects>>("procedure NextColumn(Band: TFrBand)", 1),
    MethodRow<&MemberStub<&TfrPage::RowsLayout>>("function RowsLayout: boolean", 0),
    MethodRow<&MemberStub<&TfrPage::StartColumn>>("procedure StartColumn", 0),
    MethodRow<&MemberStub<&TfrPage::StartRowsLayoutNonDataBand, NilObjects>>(
        "procedure StartRowsLayoutNonDataBand(Band: TfrBand)", 1),
    MethodRow<&Page_AdvanceRow>("function  AdvanceRow(Band: TfrBand): boolean", 1),
    PropertyRow<&Page_GetColCount, &Page_SetColCount>("ColCount", "Integer"),
    PropertyRow<&Page_GetInt<&TfrPage::ColWidth>, &Page_SetInt<&TfrPage::ColWidth>>("ColWidth", "Integer"),
    PropertyRow<&Page_GetInt<&TfrPage::ColGap>, &Page_SetInt<&TfrPage::ColGap>>("ColGap", "Integer"),
    PropertyRow<&Page_GetUseMargins, &Page_SetUseMargins>("UseMargins", "Boolean"),
    PropertyRow<&Page_GetMargins, &Page_SetMargins>("Margins", "TfrRect"),
    PropertyRow<&Page_GetBool<&TfrPage::PrintToPrevPage>, &Page_SetBool<&TfrPage::PrintToPrevPage>>("PrintToPrevPage",
                                                                                                    "Boolean"),
    PropertyRow<&Page_GetOrientation, &Page_SetOrientation>("Orientation", "TPrinterOrientation"),
    PropertyRow<&Page_GetLayoutOrder, &Page_SetLayoutOrder>("LayoutOrder", "TLayoutOrder"),
    PropertyRow<&Page_GetInt<&TfrPage::LastRowHeight>, &Page_SetInt<&TfrPage::LastRowHeight>>("LastRowHeight",
                                                                                              "Integer"),
    PropertyRow<&Page_GetBool<&TfrPage::RowStarted>, &Page_SetBool<&TfrPage::RowStarted>>("RowStarted", "boolean"),
    PropertyRow<&Page_GetLastBandType, &Page_SetLastBandType>("LastBandType", "TfrBandType"),
    PropertyRow<&Page_GetInt<&TfrPage::CurY>, &Page_SetInt<&TfrPage::CurY>>("CurY", "Integer"),
    PropertyRow<&Page_GetInt<&TfrPage::CurBottomY>, &Page_SetInt<&TfrPage::CurBottomY>>("CurBottomY", "Integer"),
    PropertyRow<&Page_GetPgSize, &Page_SetPgSize>("pgSize", "Integer"),
};

Variant Pages_PageByName(TfrPages& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.PageByName(A.Str(0))));
}
Variant Pages_GetPages(TfrPages& Self, TArgs& A) { return ResultOf(static_cast<TObject*>(Self.Pages(A.Int(0)))); }

const TMemberRow kPagesMembers[] = {
    MethodRow<&MemberStub<&TfrPages::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TfrPages::Add>>("procedure Add(const aClassName: string='TfrPageReport')", 1),
    MethodRow<&MemberStub<&TfrPages::Delete>>("procedure Delete(Index: Integer)", 1),
    MethodRow<&Pages_PageByName>("function PageByName(APageName:string):TfrPage", 1),
    PropertyRow<&MemberGetter<&TfrPages::Count>>("Count", "Integer"),
    IndexedRow<&Pages_GetPages>("Pages", "TfrPage", "Integer"),
};

const TMemberRow kEMFPagesMembers[] = {
    MethodRow<&MemberStub<&TfrEMFPages::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TfrEMFPages::Add, NilObjects>>("procedure Add(APage: TfrPage)", 1),
    MethodRow<&MemberStub<&TfrEMFPages::Insert, NilObjects>>("procedure Insert(Index: Integer; APage: TfrPage)", 2),
    MethodRow<&MemberStub<&TfrEMFPages::Delete>>("procedure Delete(Index: Integer)", 1),
    PropertyRow<&MemberGetter<&TfrEMFPages::Count>>("Count", "Integer"),
};

// --- TfrVariables ---

Variant Vars_IndexOf(TfrVariables& Self, TArgs& A) { return Self.IndexOf(A.Str(0)); }
Variant Vars_GetVariable(TfrVariables& Self, TArgs& A) { return Self.Variable(A.Str(0)); }
Variant Vars_SetVariable(TfrVariables& Self, TArgs& A) {
  Self.SetVariable(A.Str(0), A[1]);
  return None();
}
Variant Vars_GetValue(TfrVariables& Self, TArgs& A) { return Self.Value(A.Int(0)); }
Variant Vars_SetValue(TfrVariables& Self, TArgs& A) {
  Self.SetValue(A.Int(0), A[1]);
  return None();
}

const TMemberRow kVariablesMembers[] = {
    MethodRow<&MemberStub<&TfrVariables::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TfrVariables::Delete>>("procedure Delete(Index: Integer)", 1),
    MethodRow<&Vars_IndexOf>("function IndexOf(aName: String): Integer", 1),
    PropertyRow<&MemberGetter<&TfrVariables::Count>>("Count", "Integer"),
    IndexedRow<&Vars_GetVariable, &Vars_SetVariable>("Variable", "Variant", "String"),
    IndexedRow<&Vars_GetValue, &Vars_SetValue>("Value", "Variant", "Integer"),
    IndexedRow<&MemberStub<&TfrVariables::Name>>("Name", "String", "Integer"),
};

// --- TfrValues, TfrValue ---

Variant Values_FindVariable(TfrValues& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.FindVariable(A.Str(0))));
}
Variant Values_GetItems(TfrValues& Self) { return ResultOf(static_cast<TObject*>(Self.Items())); }
void Values_SetItems(TfrValues& Self, const Variant& V) {
  TStringList* from = nullptr;
  vp_detail::FromScriptValue(from, V);
  if (from != Self.Items()) Self.SetItems(from);
}
Variant Values_GetObjects(TfrValues& Self, TArgs& A) { return ResultOf(static_cast<TObject*>(Self.Objects(A.Int(0)))); }

const TMemberRow kValuesMembers[] = {
    MethodRow<&MemberStub<&TfrValues::AddValue>>("function AddValue: Integer", 0),
    MethodRow<&Values_FindVariable>("function FindVariable(const s: String): TfrValue", 1),
    MethodRow<&MemberStub<&TfrValues::Clear>>("procedure Clear", 0),
    PropertyRow<&Values_GetItems, &Values_SetItems>("Items", "TStringList"),
    IndexedRow<&Values_GetObjects>("Objects", "TfrValue", "Integer"),
};

Variant Value_GetTyp(TfrValue& Self) { return ResultOf(Self.Typ); }
void Value_SetTyp(TfrValue& Self, const Variant& V) { vp_detail::FromScriptValue(Self.Typ, V); }
Variant Value_GetOtherKind(TfrValue& Self) { return Self.OtherKind; }
void Value_SetOtherKind(TfrValue& Self, const Variant& V) { Self.OtherKind = static_cast<Integer>(V.AsInt64()); }
Variant Value_GetDataSet(TfrValue& Self) { return Variant(Self.DataSet); }
void Value_SetDataSet(TfrValue& Self, const Variant& V) { Self.DataSet = VarToStr(V); }
Variant Value_GetField(TfrValue& Self) { return Variant(Self.Field); }
void Value_SetField(TfrValue& Self, const Variant& V) { Self.Field = VarToStr(V); }
Variant Value_GetDSet(TfrValue& Self) { return ResultOf(static_cast<TObject*>(Self.DSet())); }
void Value_SetDSet(TfrValue& Self, const Variant& V) {
  TDataSet* d = nullptr;
  vp_detail::FromScriptValue(d, V);
  Self.SetDSet(d);
}

// The engine's dataset type is the dataset layer's TDataSet itself.
const TMemberRow kValueMembers[] = {
    PropertyRow<&Value_GetTyp, &Value_SetTyp>("Typ", "TfrValueType"),
    PropertyRow<&Value_GetOtherKind, &Value_SetOtherKind>("OtherKind", "Integer"),
    PropertyRow<&Value_GetDataSet, &Value_SetDataSet>("DataSet", "String"),
    PropertyRow<&Value_GetField, &Value_SetField>("Field", "String"),
    PropertyRow<&Value_GetDSet, &Value_SetDSet>("DSet", "TfrTDataSet"),
};

// --- TfrPrinter, TPrinter ---

Variant Prn_GetOrientation(TfrPrinter& Self) { return ResultOf(Self.Orientation); }
void Prn_SetOrientation(TfrPrinter& Self, const Variant& V) { vp_detail::FromScriptValue(Self.Orientation, V); }
template <Integer TfrPrinter::*Field>
Variant Prn_GetInt(TfrPrinter& Self) {
  return Self.*Field;
}
template <Integer TfrPrinter::*Field>
void Prn_SetInt(TfrPrinter& Self, const Variant& V) {
  Self.*Field = static_cast<Integer>(V.AsInt64());
}
Variant Prn_GetPrinter(TfrPrinter& Self) { return ResultOf(static_cast<TObject*>(Self.Printer())); }
void Prn_SetPrinter(TfrPrinter& Self, const Variant& V) {
  TPrinter* p = nullptr;
  vp_detail::FromScriptValue(p, V);
  Self.SetPrinter(p);
}
void Prn_SetPrinterIndex(TfrPrinter& Self, const Variant& V) { Self.SetPrinterIndex(static_cast<Integer>(V.AsInt64())); }
Variant Prn_GetPrinters(TfrPrinter& Self) { return ResultOf(static_cast<TObject*>(Self.Printers())); }

const TMemberRow kFrPrinterMembers[] = {
    PropertyRow<&Prn_GetOrientation, &Prn_SetOrientation>("Orientation", "TPrinterOrientation"),
    PropertyRow<&Prn_GetInt<&TfrPrinter::PaperSize>, &Prn_SetInt<&TfrPrinter::PaperSize>>("PaperSize", "Integer"),
    PropertyRow<&Prn_GetInt<&TfrPrinter::PaperWidth>, &Prn_SetInt<&TfrPrinter::PaperWidth>>("PaperWidth", "Integer"),
    PropertyRow<&Prn_GetInt<&TfrPrinter::PaperHeight>, &Prn_SetInt<&TfrPrinter::PaperHeight>>("PaperHeight", "Integer"),
    PropertyRow<&Prn_GetInt<&TfrPrinter::PaperSizesNum>, &Prn_SetInt<&TfrPrinter::PaperSizesNum>>("PaperSizesNum",
                                                                                                  "Integer"),
    PropertyRow<&Prn_GetPrinter, &Prn_SetPrinter>("Printer", "TPrinter"),
    PropertyRow<&MemberGetter<&TfrPrinter::PrinterIndex>, &Prn_SetPrinterIndex>("PrinterIndex", "Integer"),
    PropertyRow<&Prn_GetPrinters>("Printers", "TStringList"),
};

void Printer_SetPrinterIndex(TPrinter& Self, const Variant& V) {
  Self.SetPrinterIndex(static_cast<Integer>(V.AsInt64()));
}
Variant Printer_GetCopies(TPrinter& Self) { return Self.Copies; }
void Printer_SetCopies(TPrinter& Self, const Variant& V) { Self.Copies = static_cast<Integer>(V.AsInt64()); }
Variant Printer_GetPrinters(TPrinter& Self) { return ResultOf(static_cast<TObject*>(Self.Printers())); }
Variant Printer_GetFileName(TPrinter& Self) { return Variant(Self.FileName); }
void Printer_SetFileName(TPrinter& Self, const Variant& V) { Self.FileName = VarToStr(V); }
Variant Printer_GetFonts(TPrinter& Self) { return ResultOf(static_cast<TObject*>(Self.Fonts())); }
Variant Printer_GetCanvas(TPrinter& Self) { return ResultOf(static_cast<TObject*>(Self.Canvas())); }
Variant Printer_GetTitle(TPrinter& Self) { return Variant(Self.Title); }
void Printer_SetTitle(TPrinter& Self, const Variant& V) { Self.Title = VarToStr(V); }

const TMemberRow kPrinterMembers[] = {
    MethodRow<&MemberStub<&TPrinter::SetPrinter>>("procedure SetPrinter(aName : String)", 1),
    MethodRow<&MemberStub<&TPrinter::Abort>>("procedure Abort", 0),
    MethodRow<&MemberStub<&TPrinter::BeginDoc>>("procedure BeginDoc", 0),
    MethodRow<&MemberStub<&TPrinter::EndDoc>>("procedure EndDoc", 0),
    MethodRow<&MemberStub<&TPrinter::Refresh>>("procedure Refresh", 0),
    PropertyRow<&MemberGetter<&TPrinter::PrinterIndex>, &Printer_SetPrinterIndex>("PrinterIndex", "integer"),
    PropertyRow<&MemberGetter<&TPrinter::PrinterName>>("PrinterName", "string"),
    PropertyRow<&MemberGetter<&TPrinter::Printing>>("Printing", "Boolean"),
    PropertyRow<&MemberGetter<&TPrinter::PrinterType>>("PrinterType", "TPrinterType"),
    PropertyRow<&MemberGetter<&TPrinter::CanPrint>>("CanPrint", "Boolean"),
    PropertyRow<&Printer_GetCopies, &Printer_SetCopies>("Copies", "Integer"),
    PropertyRow<&Printer_GetPrinters>("Printers", "TStrings"),
    PropertyRow<&Printer_GetFileName, &Printer_SetFileName>("FileName", "string"),
    PropertyRow<&Printer_GetFonts>("Fonts", "TStrings"),
    PropertyRow<&MemberGetter<&TPrinter::PageHeight>>("PageHeight", "Integer"),
    PropertyRow<&MemberGetter<&TPrinter::PageWidth>>("PageWidth", "Integer"),
    PropertyRow<&MemberGetter<&TPrinter::PageNumber>>("PageNumber", "Integer"),
    PropertyRow<&Printer_GetTitle, &Printer_SetTitle>("Title", "string"),
};

// The printer's canvas, registered where the graphics classes are.
constexpr TMemberRow kPrinterCanvas = PropertyRow<&Printer_GetCanvas>("Canvas", "TCanvas");

// --- The table ---

const TTypeRow kTypes[] = {
    TypeRow<TfrBandType>(),         TypeRow<TfrBandTypes>(),     TypeRow<TfrDataSetPosition>(),
    TypeRow<TfrValueType>(),        TypeRow<TfrPageMode>(),      TypeRow<TfrBandRecType>(),
    TypeRow<TfrRgnType>(),          TypeRow<TfrReportType>(),    TypeRow<TfrFrameBorder>(),
    TypeRow<TfrFrameBorders>(),     TypeRow<TfrFrameStyle>(),    TypeRow<TLayoutOrder>(),
    TypeRow<TPrinterOrientation>(), TypeRow<TPrinterType>(),     TypeRow<TfrPageType>(),
    TypeRow<TfrReportOption>(),     TypeRow<TfrReportOptions>(), TypeRow<TfrRangeBegin>(),
    TypeRow<TfrRangeEnd>(),
};

// The 1-D barcode classes (TfrBarCodeObject, TfrBarcodeView) come with the
// barcode report objects, between TfrCheckBoxView's neighbours here.
const TClassRow kClasses[] = {
    ClassRow<TfrReport>("", kReportMembers),
    BareClassRow<TfrDBDataSet>(),
    BareClassRow<TfrCompositeReport>(),
    BareClassRow<TfrUserDataset>(),
    BareClassRow<TfrTextExport>(),
    BareClassRow<TfrHTMExport>(),
    BareClassRow<TfrCSVExport>(),
    BareClassRow<TfrDesigner>(),
    ClassRow<TfrPreview>("", kPreviewMembers),
    ClassRow<TfrObject>("", kObjectMembers),
    ClassRow<TfrView>("", kViewMembers),
    BareClassRow<TfrMemoView>(),
    BareClassRow<TfrBarCodeObject>(),
    BareClassRow<TfrBarCodeView>(),
    BareClassRow<TfrShapeObject>(),
    BareClassRow<TfrShapeView>(),
    BareClassRow<TfrCheckBoxObject>(),
    BareClassRow<TfrCheckBoxView>(),
    BareClassRow<TfrRoundRectObject>(),
    BareClassRow<TfrRoundRectView>(),
    BareClassRow<TfrPictureView>(),
    BareClassRow<TfrBand>(),
    BareClassRow<TfrRect>(),
    ClassRow<TfrPage>("", kPageMembers),
    ClassRow<TfrPages>("", kPagesMembers),
    ClassRow<TfrEMFPages>("", kEMFPagesMembers),
    BareClassRow<TfrMemoStrings>(),
    // The type of every view's published Script.
    BareClassRow<TfrScriptStrings>(),
    ClassRow<TfrValues>("", kValuesMembers),
    ClassRow<TfrValue>("", kValueMembers),
    // The engine's dataset, field and blob field types are the dataset
    // layer's classes under the engine's names.
    ClassAliasRow<TDataSet>("TfrTDataSet"),
    ClassAliasRow<TField>("TfrTField"),
    ClassAliasRow<TBlobField>("TfrTBlobField"),
    // The templates' picture is the graphics layer's bitmap.
    BareClassRow<TBitmap>(),
    ClassRow<TfrVariables>("", kVariablesMembers),
    ClassRow<TfrPrinter>("", kFrPrinterMembers),
    ClassRow<TPrinter>("", kPrinterMembers),
    BareClassRow<TlrCairoExport>(),
};

const TEventRow kEvents[] = {
    EventRow<TPrintReportEvent, TPrintReportEventHandler>(),
    EventRow<TBeginDocEvent, TBeginEndDocEventHandler>(),
    EventRow<TEndDocEvent, TBeginEndDocEventHandler>(),
    EventRow<TDetailEvent, TDetailEventHandler>(),
    EventRow<TBeginPageEvent, TBeginEndPageEventHandler>(),
    EventRow<TEndPageEvent, TBeginEndPageEventHandler>(),
    EventRow<TBeginBandEvent, TMoNotifyHandler>(),
    EventRow<TEndBandEvent, TMoNotifyHandler>(),
    EventRow<TEnterRectEvent, TEnterRectEventHandler>(),
    EventRow<TfrProgressEvent, TBeginEndPageEventHandler>(),
    EventRow<TBeginColumnEvent, TMoNotifyHandler>(),
    EventRow<TManualBuildEvent, TMoNotifyHandler>(),
    EventRow<TFunctionEvent, TFunctionEventHandler>(),
};

const TObjectRow kObjects[] = {
    {"frVariables", [] { return static_cast<TObject*>(frVariables()); }},
    {"Prn", [] { return static_cast<TObject*>(Prn()); }},
};

const TBindingTable kTable{.Types = kTypes, .Classes = kClasses, .Events = kEvents, .Objects = kObjects};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TLazReportImport, kTable)

void TLazReportImport::RegisterMembers(TVpType* AType) {
  inherited::RegisterMembers(AType);
  if (AType->HostClass == TPrinter::StaticClass() && HasTypeNamed(Compiler, "TCanvas"))
    AType->AddProperty(kPrinterCanvas.Text, kPrinterCanvas.TypeName, TPropGetter(kPrinterCanvas.Get, Compiler),
                       TPropSetter());
}
