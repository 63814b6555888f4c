#include "bindings/docs/vpi_LazReport.h"

#include <cmath>
#include <cstring>

#include "bindings/core/moneywords.h"
#include "platform/classes/streams.h"
#include "platform/reportbarcodes/barcodeview.h"
#include "platform/reportbarcodes/reportbarcodes.h"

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

Variant Report_Clear(TfrReport& Self, TArgs&) {
  Self.Clear();
  return None();
}
Variant Report_GetVariableValue(TfrReport& Self, TArgs& A) {
  Variant value = A[1];
  Self.GetVariableValue(A.Str(0), value);
  A.SetOut(1, value);
  return None();
}
Variant Report_FindObject(TfrReport& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.FindObject(A.Str(0))));
}
Variant Report_LoadFromFile(TfrReport& Self, TArgs& A) {
  Self.LoadFromFile(A.Str(0));
  return None();
}
Variant Report_LoadFromXMLFile(TfrReport& Self, TArgs& A) {
  Self.LoadFromXMLFile(A.Str(0));
  return None();
}
Variant Report_LoadFromXMLStream(TfrReport& Self, TArgs& A) {
  Self.LoadFromXMLStream(A.Obj<TStream>(0, true));
  return None();
}
Variant Report_SaveToFile(TfrReport& Self, TArgs& A) {
  Self.SaveToFile(A.Str(0));
  return None();
}
Variant Report_SaveToXMLFile(TfrReport& Self, TArgs& A) {
  Self.SaveToXMLFile(A.Str(0));
  return None();
}
Variant Report_SaveToXMLStream(TfrReport& Self, TArgs& A) {
  Self.SaveToXMLStream(A.Obj<TStream>(0, true));
  return None();
}
Variant Report_PrepareReport(TfrReport& Self, TArgs&) { return Self.PrepareReport(); }

Variant Report_GetSubject(TfrReport& Self) { return Variant(Self.Subject); }
void Report_SetSubject(TfrReport& Self, const Variant& V) { Self.Subject = VarToStr(V); }
Variant Report_GetKeyWords(TfrReport& Self) { return Variant(Self.KeyWords); }
void Report_SetKeyWords(TfrReport& Self, const Variant& V) { Self.KeyWords = VarToStr(V); }
Variant Report_GetAutor(TfrReport& Self) { return Variant(Self.ReportAutor); }
void Report_SetAutor(TfrReport& Self, const Variant& V) { Self.ReportAutor = VarToStr(V); }
Variant Report_GetPages(TfrReport& Self) { return ResultOf(static_cast<TObject*>(Self.Pages())); }
Variant Report_GetEMFPages(TfrReport& Self) { return ResultOf(static_cast<TObject*>(Self.EMFPages())); }
Variant Report_GetFinalPass(TfrReport& Self) { return Self.FinalPass; }
void Report_SetFinalPass(TfrReport& Self, const Variant& V) { Self.FinalPass = V.AsBoolean(); }
Variant Report_GetFileName(TfrReport& Self) { return Variant(Self.FileName); }
void Report_SetFileName(TfrReport& Self, const Variant& V) { Self.FileName = VarToStr(V); }
Variant Report_GetTerminated(TfrReport& Self) { return Self.Terminated; }
void Report_SetTerminated(TfrReport& Self, const Variant& V) { Self.Terminated = V.AsBoolean(); }

const TMemberRow kReportMembers[] = {
    MethodRow<&Report_Clear>("procedure Clear", 0),
    MethodRow<&Report_GetVariableValue>("procedure GetVariableValue(const s: String; var aValue: Variant)", 2),
    MethodRow<&Report_FindObject>("function FindObject(const aName: String): TfrObject", 1),
    MethodRow<&Report_LoadFromFile>("procedure LoadFromFile(const FName: String)", 1),
    MethodRow<&Report_LoadFromXMLFile>("procedure LoadFromXMLFile(const Fname: String)", 1),
    MethodRow<&Report_LoadFromXMLStream>("procedure LoadFromXMLStream(const Stream: TStream)", 1),
    MethodRow<&Report_SaveToFile>("procedure SaveToFile(FName: String)", 1),
    MethodRow<&Report_SaveToXMLFile>("procedure SaveToXMLFile(const FName: String)", 1),
    MethodRow<&Report_SaveToXMLStream>("procedure SaveToXMLStream(const Stream: TStream)", 1),
    MethodRow<&Report_PrepareReport>("function PrepareReport: Boolean", 0),
    PropertyRow<&Report_GetSubject, &Report_SetSubject>("Subject", "string"),
    PropertyRow<&Report_GetKeyWords, &Report_SetKeyWords>("KeyWords", "string"),
    PropertyRow<&Report_GetAutor, &Report_SetAutor>("ReportAutor", "string"),
    PropertyRow<&Report_GetPages>("Pages", "TfrPages"),
    PropertyRow<&Report_GetEMFPages>("EMFPages", "TfrEMFPages"),
    PropertyRow<&Report_GetFinalPass, &Report_SetFinalPass>("FinalPass", "Boolean"),
    PropertyRow<&Report_GetFileName, &Report_SetFileName>("FileName", "String"),
    PropertyRow<&Report_GetTerminated, &Report_SetTerminated>("Terminated", "Boolean"),
};

// --- TfrPreview ---

Variant Preview_Connect(TfrPreview& Self, TArgs& A) {
  Self.Connect(A.Obj<TfrReport>(0, true));
  return None();
}
Variant Preview_First(TfrPreview& Self, TArgs&) {
  Self.First();
  return None();
}
Variant Preview_Next(TfrPreview& Self, TArgs&) {
  Self.Next();
  return None();
}
Variant Preview_Prev(TfrPreview& Self, TArgs&) {
  Self.Prev();
  return None();
}
Variant Preview_Last(TfrPreview& Self, TArgs&) {
  Self.Last();
  return None();
}
Variant Preview_ExportTo(TfrPreview& Self, TArgs& A) { return Self.ExportTo(A.Str(0)); }
Variant Preview_GetAllPages(TfrPreview& Self) { return Self.AllPages(); }
Variant Preview_GetPage(TfrPreview& Self) { return Self.Page(); }
void Preview_SetPage(TfrPreview& Self, const Variant& V) { Self.SetPage(static_cast<Integer>(V.AsInt64())); }
Variant Preview_GetZoom(TfrPreview& Self) { return Self.Zoom(); }
void Preview_SetZoom(TfrPreview& Self, const Variant& V) { Self.SetZoom(V.AsDouble()); }

const TMemberRow kPreviewMembers[] = {
    MethodRow<&Preview_Connect>("procedure Connect(Doc: TfrReport)", 1),
    MethodRow<&Preview_First>("procedure First", 0),
    MethodRow<&Preview_Next>("procedure Next", 0),
    MethodRow<&Preview_Prev>("procedure Prev", 0),
    MethodRow<&Preview_Last>("procedure Last", 0),
    MethodRow<&Preview_ExportTo>("function ExportTo(AFileName: string): boolean", 1),
    PropertyRow<&Preview_GetAllPages>("AllPages", "Integer"),
    PropertyRow<&Preview_GetPage, &Preview_SetPage>("Page", "Integer"),
    PropertyRow<&Preview_GetZoom, &Preview_SetZoom>("Zoom", "Double"),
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

Variant Page_TopMargin(TfrPage& Self, TArgs&) { return Self.TopMargin(); }
Variant Page_BottomMargin(TfrPage& Self, TArgs&) { return Self.BottomMargin(); }
Variant Page_LeftMargin(TfrPage& Self, TArgs&) { return Self.LeftMargin(); }
Variant Page_RightMargin(TfrPage& Self, TArgs&) { return Self.RightMargin(); }
Variant Page_Clear(TfrPage& Self, TArgs&) {
  Self.Clear();
  return None();
}
Variant Page_Delete(TfrPage& Self, TArgs& A) {
  Self.Delete(A.Int(0));
  return None();
}
Variant Page_FindObject(TfrPage& Self, TArgs& A) { return ResultOf(static_cast<TObject*>(Self.FindObject(A.Str(0)))); }
Variant Page_ChangePaper(TfrPage& Self, TArgs& A) {
  Self.ChangePaper(A.Int(0), A.Int(1), A.Int(2), A.Get<TPrinterOrientation>(3));
  return None();
}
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
Variant Page_GetPgSize(TfrPage& Self) { return Self.pgSize; }
void Page_SetPgSize(TfrPage& Self, const Variant& V) {
  Self.ChangePaper(static_cast<Integer>(V.AsInt64()), 0, 0, Self.Orientation);
}

const TMemberRow kPageMembers[] = {
    MethodRow<&Page_TopMargin>("function TopMargin: Integer", 0),
    MethodRow<&Page_BottomMargin>("function BottomMargin: Integer", 0),
    MethodRow<&Page_LeftMargin>("function LeftMargin: Integer", 0),
    MethodRow<&Page_RightMargin>("function RightMargin: Integer", 0),
    MethodRow<&Page_Clear>("procedure Clear", 0),
    MethodRow<&Page_Delete>("procedure Delete(Index: Integer)", 1),
    MethodRow<&Page_FindObject>("function FindObject(const aName: String): TfrObject", 1),
    MethodRow<&Page_ChangePaper>("procedure ChangePaper(ASize, AWidth, AHeight: Integer; AOr: TPrinterOrientation)", 4),
    PropertyRow<&Page_GetColCount, &Page_SetColCount>("ColCount", "Integer"),
    PropertyRow<&Page_GetUseMargins, &Page_SetUseMargins>("UseMargins", "Boolean"),
    PropertyRow<&Page_GetOrientation, &Page_SetOrientation>("Orientation", "TPrinterOrientation"),
    PropertyRow<&Page_GetPgSize, &Page_SetPgSize>("pgSize", "Integer"),
};

Variant Pages_Clear(TfrPages& Self, TArgs&) {
  Self.Clear();
  return None();
}
Variant Pages_Add(TfrPages& Self, TArgs& A) {
  Self.Add(A.Str(0));
  return None();
}
Variant Pages_Delete(TfrPages& Self, TArgs& A) {
  Self.Delete(A.Int(0));
  return None();
}
Variant Pages_PageByName(TfrPages& Self, TArgs& A) {
  return ResultOf(static_cast<TObject*>(Self.PageByName(A.Str(0))));
}
Variant Pages_GetCount(TfrPages& Self) { return Self.Count(); }
Variant Pages_GetPages(TfrPages& Self, TArgs& A) { return ResultOf(static_cast<TObject*>(Self.Pages(A.Int(0)))); }

const TMemberRow kPagesMembers[] = {
    MethodRow<&Pages_Clear>("procedure Clear", 0),
    MethodRow<&Pages_Add>("procedure Add(const aClassName: string='TfrPageReport')", 1),
    MethodRow<&Pages_Delete>("procedure Delete(Index: Integer)", 1),
    MethodRow<&Pages_PageByName>("function PageByName(APageName:string):TfrPage", 1),
    PropertyRow<&Pages_GetCount>("Count", "Integer"),
    IndexedRow<&Pages_GetPages>("Pages", "TfrPage", "Integer"),
};

Variant EMF_Clear(TfrEMFPages& Self, TArgs&) {
  Self.Clear();
  return None();
}
Variant EMF_Add(TfrEMFPages& Self, TArgs& A) {
  Self.Add(A.Obj<TfrPage>(0, true));
  return None();
}
Variant EMF_Insert(TfrEMFPages& Self, TArgs& A) {
  Self.Insert(A.Int(0), A.Obj<TfrPage>(1, true));
  return None();
}
Variant EMF_Delete(TfrEMFPages& Self, TArgs& A) {
  Self.Delete(A.Int(0));
  return None();
}
Variant EMF_GetCount(TfrEMFPages& Self) { return Self.Count(); }

const TMemberRow kEMFPagesMembers[] = {
    MethodRow<&EMF_Clear>("procedure Clear", 0),
    MethodRow<&EMF_Add>("procedure Add(APage: TfrPage)", 1),
    MethodRow<&EMF_Insert>("procedure Insert(Index: Integer; APage: TfrPage)", 2),
    MethodRow<&EMF_Delete>("procedure Delete(Index: Integer)", 1),
    PropertyRow<&EMF_GetCount>("Count", "Integer"),
};

// --- TfrVariables ---

Variant Vars_Clear(TfrVariables& Self, TArgs&) {
  Self.Clear();
  return None();
}
Variant Vars_Delete(TfrVariables& Self, TArgs& A) {
  Self.Delete(A.Int(0));
  return None();
}
Variant Vars_IndexOf(TfrVariables& Self, TArgs& A) { return Self.IndexOf(A.Str(0)); }
Variant Vars_GetCount(TfrVariables& Self) { return Self.Count(); }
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
Variant Vars_GetName(TfrVariables& Self, TArgs& A) { return Variant(Self.Name(A.Int(0))); }

const TMemberRow kVariablesMembers[] = {
    MethodRow<&Vars_Clear>("procedure Clear", 0),
    MethodRow<&Vars_Delete>("procedure Delete(Index: Integer)", 1),
    MethodRow<&Vars_IndexOf>("function IndexOf(aName: String): Integer", 1),
    PropertyRow<&Vars_GetCount>("Count", "Integer"),
    IndexedRow<&Vars_GetVariable, &Vars_SetVariable>("Variable", "Variant", "String"),
    IndexedRow<&Vars_GetValue, &Vars_SetValue>("Value", "Variant", "Integer"),
    IndexedRow<&Vars_GetName>("Name", "String", "Integer"),
};

// --- The table ---

const TTypeRow kTypes[] = {
    TypeRow<TfrBandType>(),         TypeRow<TfrBandTypes>(),     TypeRow<TfrDataSetPosition>(),
    TypeRow<TfrValueType>(),        TypeRow<TfrPageMode>(),      TypeRow<TfrBandRecType>(),
    TypeRow<TfrRgnType>(),          TypeRow<TfrReportType>(),    TypeRow<TfrFrameBorder>(),
    TypeRow<TfrFrameBorders>(),     TypeRow<TfrFrameStyle>(),    TypeRow<TLayoutOrder>(),
    TypeRow<TPrinterOrientation>(), TypeRow<TPrinterType>(),     TypeRow<TfrPageType>(),
    TypeRow<TfrReportOption>(),     TypeRow<TfrReportOptions>(), TypeRow<TfrRangeEnd>(),
};

const TClassRow kClasses[] = {
    ClassRow<TfrReport>("", kReportMembers),
    BareClassRow<TfrDBDataSet>(),
    BareClassRow<TfrUserDataset>(),
    ClassRow<TfrPreview>("", kPreviewMembers),
    ClassRow<TfrObject>("", kObjectMembers),
    ClassRow<TfrView>("", kViewMembers),
    BareClassRow<TfrMemoView>(),
    BareClassRow<TfrBarCodeView>(),
    BareClassRow<TfrShapeView>(),
    BareClassRow<TfrCheckBoxView>(),
    BareClassRow<TfrRoundRectView>(),
    BareClassRow<TfrPictureView>(),
    BareClassRow<TfrBand>(),
    ClassRow<TfrPage>("", kPageMembers),
    ClassRow<TfrPages>("", kPagesMembers),
    ClassRow<TfrEMFPages>("", kEMFPagesMembers),
    BareClassRow<TfrMemoStrings>(),
    ClassRow<TfrVariables>("", kVariablesMembers),
};

const TEventRow kEvents[] = {
    EventRow<TBeginDocEvent, TBeginEndDocEventHandler>(),
    EventRow<TEndDocEvent, TBeginEndDocEventHandler>(),
    EventRow<TDetailEvent, TDetailEventHandler>(),
    EventRow<TBeginPageEvent, TBeginEndPageEventHandler>(),
    EventRow<TEndPageEvent, TBeginEndPageEventHandler>(),
    EventRow<TBeginBandEvent, TMoNotifyHandler>(),
    EventRow<TEndBandEvent, TMoNotifyHandler>(),
    EventRow<TEnterRectEvent, TEnterRectEventHandler>(),
    EventRow<TfrProgressEvent, TBeginEndPageEventHandler>(),
    EventRow<TFunctionEvent, TFunctionEventHandler>(),
};

const TObjectRow kObjects[] = {
    {"frVariables", [] { return static_cast<TObject*>(frVariables()); }},
};

const TBindingTable kTable{.Types = kTypes, .Classes = kClasses, .Events = kEvents, .Objects = kObjects};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TLazReportImport, kTable)
