#include "bindings/ui/vpi_Forms.h"

#include "platform/app/application.h"
#include "platform/classes/lists.h"
#include "platform/rtl/environment.h"
#include "platform/ui/widgetset.h"

VP_IMPLEMENT_CLASS(TCloseEventHandler)
VP_IMPLEMENT_CLASS(TCloseQueryHandler)
VP_IMPLEMENT_CLASS(THelpHandler)

void TCloseEventHandler::CallHandler(void* AData, TObject* Sender, TCloseAction& CloseAction) {
  CloseAction = caFree;
  vp_detail::TEventThunk<TCloseEvent>::CallHandler(AData, Sender, CloseAction);
}

namespace {

// --- TCustomForm ------------------------------------------------------------------------

// Free: at once, or when the form's own event (or ShowModal) that runs
// now ends.
Variant Form_Free(TCustomForm* Self, TArgs&) {
  if (Self) FreeAfterDispatch(Self);
  return Variant();
}

Variant Form_ShowModal(TCustomForm& Self, TArgs&) { return ResultOf<Integer>(Self.ShowModal()); }

// SelectNext with CheckTabStop always set.
Variant Form_SelectNext(TCustomForm& Self, TArgs& A) {
  Self.SelectNext(A.Obj<TWinControl>(0, true), A.Bool(1), true);
  return Variant();
}

Variant GetModalResult(TCustomForm& Self) { return ResultOf<Integer>(Self.ModalResult()); }
void SetModalResult(TCustomForm& Self, const Variant& AValue) {
  Self.SetModalResult(static_cast<Integer>(AValue.AsInt64()));
}

const TMemberRow kCustomFormMembers[] = {
    MethodRow<&MemberStub<&TCustomForm::Show>>("procedure Show", 0),
    TwinRow("процедура Показать"),
    MethodRow<&MemberStub<&TCustomForm::Close>>("procedure Close", 0),
    TwinRow("процедура Закрыть"),
    MethodRow<&Form_Free>("procedure Free", 0),
    MethodRow<&Form_ShowModal>("function ShowModal: Integer", 0),
    TwinRow("функция ПоказатьМодально: Целое"),
    MethodRow<&Form_SelectNext>("procedure SelectNext(AControl: TWinControl; GoForward: Boolean = True)", 2),
    TwinRow("процедура ВыбратьСледующий(АКонтрол: TWinControl; Вперед: Логическое = Правда)"),
    PropertyRow<&GetModalResult, &SetModalResult>("ModalResult", "TModalResult"),
    TwinRow("МодальныйРезультат"),
};

// --- Constructors of forms and frames ---------------------------------------------------------

// The instance the host's handler made (or nil), registered for the
// compiler's free notification so that its class data goes with it.
Variant Constructed(TVpCompiler* ACompiler, TComponent* AInstance) {
  WatchComponent(ACompiler, AInstance);
  return ResultOf(AInstance);
}

Variant TForm_Create(TArgs& A) {
  TComponent* owner = A.Obj<TComponent>(0, true);
  TVpCompiler* compiler = A.Compiler();
  if (TOnCreateForm make = FormMaker(compiler)) return Constructed(compiler, make(owner, A.Constructed()));
  return Constructed(compiler, new TForm(owner));
}

// Without the host's handler no frame is made.
Variant TFrame_Create(TArgs& A) {
  TComponent* owner = A.Obj<TComponent>(0, true);
  TVpCompiler* compiler = A.Compiler();
  TOnCreateFrame make = FrameMaker(compiler);
  if (!make) return Variant();
  return Constructed(compiler, make(owner, A.Constructed()));
}

const TMemberRow kFormMembers[] = {
    MethodRow<&TForm_Create>("constructor Create(AOwner: TComponent)", 1),
    TwinRow("конструктор Создать(АВлвделец: ТКомпонент)"),
};

const TMemberRow kFrameMembers[] = {
    MethodRow<&TFrame_Create>("constructor Create(AOwner: TComponent)", 1),
    TwinRow("конструктор Создать(аВлвделец: ТКомпонент)"),
};

// --- TApplication -----------------------------------------------------------------------------

void SetTitle(TApplication& Self, const Variant& AValue) { Self.SetTitle(VarToStr(AValue)); }
Variant GetHandle(TApplication& Self) { return ResultOf<QWord>(Self.Handle()); }
void SetHandle(TApplication& Self, const Variant& AValue) { Self.SetHandle(static_cast<QWord>(AValue.AsInt64())); }

Variant App_Minimize(TApplication&, TArgs&) {
  MinimizeApplication();
  return Variant();
}

Variant App_Restore(TApplication&, TArgs&) {
  RestoreApplication();
  return Variant();
}

Variant App_MessageBox(TApplication& Self, TArgs& A) {
  return ResultOf<Integer>(Self.MessageBox(A.Str(0), A.Str(1), A.Int(2)));
}

Variant App_ReleaseComponent(TApplication&, TArgs& A) {
  ReleaseComponent(A.Obj<TComponent>(0, true));
  return Variant();
}

Variant App_GetEnvironmentList(TApplication&, TArgs& A) {
  TStrings* list = A.Obj<TStrings>(0);
  list->Clear();
  for (const AnsiString& line : EnvironmentStrings()) list->Add(line);
  return Variant();
}

Variant App_BringToFront(TApplication&, TArgs&) {
  BringApplicationToFront();
  return Variant();
}

Variant App_GetControlAtMouse(TApplication&, TArgs&) {
  return ResultOf(FindControlAtPosition(WidgetSet()->CursorPos()));
}

Variant App_ActivateHint(TApplication&, TArgs& A) {
  ActivateHint(A.Record<TPoint>(0));
  return Variant();
}

Variant App_HideHint(TApplication&, TArgs&) {
  HideHint();
  return Variant();
}

const TMemberRow kApplicationMembers[] = {
    PropertyRow<&MemberGetter<&TApplication::Title>, &SetTitle>("Title", "String"),
    PropertyRow<&GetHandle, &SetHandle>("Handle", "THandle"),
    PropertyRow<&MemberGetter<&TApplication::ExeName>>("ExeName", "String"),
    PropertyRow<&MemberGetter<&TApplication::MainForm>>("MainForm", "TForm"),
    MethodRow<&MemberStub<&TApplication::Terminate>>("procedure Terminate", 0),
    MethodRow<&App_Minimize>("procedure Minimize", 0),
    MethodRow<&App_Restore>("procedure Restore", 0),
    MethodRow<&MemberStub<&TApplication::ProcessMessages>>("procedure ProcessMessages", 0),
    MethodRow<&App_MessageBox>("function MessageBox(const Text, Caption: string; Flags: Integer): Integer", 3),
    MethodRow<&App_ReleaseComponent>("procedure ReleaseComponent(AComponent: TComponent)", 1),
    MethodRow<&App_GetEnvironmentList>("procedure GetEnvironmentList(List : TStrings)", 1),
    MethodRow<&App_BringToFront>("procedure BringToFront", 0),
    MethodRow<&App_GetControlAtMouse>("function GetControlAtMouse: TControl", 0),
    MethodRow<&App_ActivateHint>("procedure ActivateHint(CursorPos: TPoint; CheckHintControlChange: Boolean = False)",
                                 2),
    MethodRow<&App_HideHint>("procedure HideHint", 0),
};

// --- TScreen ------------------------------------------------------------------------------------

Variant Screen_MonitorFromPoint(TScreen& Self, TArgs& A) {
  return ResultOf(Self.MonitorFromPoint(A.Record<TPoint>(0), A.Get<TMonitorDefaultTo>(1)));
}
Variant Screen_MonitorFromRect(TScreen& Self, TArgs& A) {
  return ResultOf(Self.MonitorFromRect(A.Record<TRect>(0), A.Get<TMonitorDefaultTo>(1)));
}
// A handle is a number, never an address: one no window has answers as for
// no window.
Variant Screen_MonitorFromWindow(TScreen& Self, TArgs& A) {
  return ResultOf(Self.MonitorFromWindow(static_cast<QWord>(A.Int64(0)), A.Get<TMonitorDefaultTo>(1)));
}

Variant GetCursor(TScreen& Self) { return ResultOf<SmallInt>(Self.Cursor()); }
void SetCursor(TScreen& Self, const Variant& AValue) { Self.SetCursor(static_cast<SmallInt>(AValue.AsInt64())); }
Variant GetDesktopRect(TScreen& Self, TVpCompiler& ACompiler) { return RectResult(ACompiler, Self.DesktopRect()); }
Variant GetZero(TScreen&) { return ResultOf<Integer>(0); }

const TMemberRow kScreenMembers[] = {
    MethodRow<&Screen_MonitorFromPoint>(
        "function MonitorFromPoint(const Point: TPoint; MonitorDefault: TMonitorDefaultTo = mdNearest): TMonitor", 2),
    MethodRow<&Screen_MonitorFromRect>(
        "function MonitorFromRect(const Rect: TRect; MonitorDefault: TMonitorDefaultTo = mdNearest): TMonitor", 2),
    MethodRow<&Screen_MonitorFromWindow>(
        "function MonitorFromWindow(const Handle: THandle; MonitorDefault: TMonitorDefaultTo = mdNearest): TMonitor",
        2),
    PropertyRow<&MemberGetter<&TScreen::ActiveControl>>("ActiveControl", "TWinControl"),
    PropertyRow<&MemberGetter<&TScreen::ActiveForm>>("ActiveForm", "TForm"),
    PropertyRow<&GetCursor, &SetCursor>("Cursor", "TCursor"),
    IndexedRow<&MemberStub<&TScreen::DataModules>>("DataModules", "TDataModule", "Integer"),
    PropertyRow<&MemberGetter<&TScreen::DataModuleCount>>("DataModuleCount", "Integer"),
    PropertyRow<&MemberGetter<&TScreen::FocusedForm>>("FocusedForm", "TCustomForm"),
    PropertyRow<&MemberGetter<&TScreen::MonitorCount>>("MonitorCount", "Integer"),
    IndexedRow<&MemberStub<&TScreen::Monitors>>("Monitors", "TMonitor", "Integer"),
    PropertyRow<&GetDesktopRect>("DesktopRect", "TRect"),
    PropertyRow<&MemberGetter<&TScreen::DesktopHeight>>("DesktopHeight", "Integer"),
    PropertyRow<&GetZero>("DesktopLeft", "Integer"),
    PropertyRow<&GetZero>("DesktopTop", "Integer"),
    PropertyRow<&MemberGetter<&TScreen::DesktopWidth>>("DesktopWidth", "Integer"),
    PropertyRow<&MemberGetter<&TScreen::HintFont>>("HintFont", "TFont"),
    PropertyRow<&MemberGetter<&TScreen::IconFont>>("IconFont", "TFont"),
    PropertyRow<&MemberGetter<&TScreen::MenuFont>>("MenuFont", "TFont"),
    PropertyRow<&MemberGetter<&TScreen::Fonts>>("Fonts", "TStrings"),
    PropertyRow<&MemberGetter<&TScreen::FormCount>>("FormCount", "Integer"),
    IndexedRow<&MemberStub<&TScreen::Forms>>("Forms", "TForm", "Integer"),
    PropertyRow<&MemberGetter<&TScreen::Height>>("Height", "Integer"),
    PropertyRow<&MemberGetter<&TScreen::PixelsPerInch>>("PixelsPerInch", "Integer"),
    PropertyRow<&MemberGetter<&TScreen::PrimaryMonitor>>("PrimaryMonitor", "TMonitor"),
    PropertyRow<&MemberGetter<&TScreen::Width>>("Width", "Integer"),
};

// --- TControlScrollBar ---------------------------------------------------------------------------

const TMemberRow kScrollBarMembers[] = {
    MethodRow<&MemberStub<&TControlScrollBar::ClientSize>>("function ClientSize: integer", 0),
    MethodRow<&MemberStub<&TControlScrollBar::ClientSizeWithBar>>("function ClientSizeWithBar: integer", 0),
    MethodRow<&MemberStub<&TControlScrollBar::ClientSizeWithoutBar>>("function ClientSizeWithoutBar: integer", 0),
    MethodRow<&MemberStub<&TControlScrollBar::IsScrollBarVisible>>("function IsScrollBarVisible: Boolean", 0),
    PropertyRow<&MemberGetter<&TControlScrollBar::Kind>>("Kind", "TScrollBarKind"),
    PropertyRow<&MemberGetter<&TControlScrollBar::Size>>("Size", "integer"),
};

// --- The table ---------------------------------------------------------------------------------

const TAliasRow kAliases[] = {{"TModalResult", btInt}};

const TTypeRow kTypes[] = {
    TypeRow<TWindowState>(),   TypeRow<TFormStyle>(),      TypeRow<TBorderIcon>(),
    TypeRow<TBorderIcons>(),   TypeRow<TPosition>(),       TypeRow<TDefaultMonitor>(),
    TypeRow<TCloseAction>(),   TypeRow<TFormState>(),      TypeRow<TScrollBarKind>(),
    TypeRow<TScrollBarStyle>(), TypeRow<TMonitorDefaultTo>(),
};

const TClassRow kClasses[] = {
    ClassRow<TApplication>("ТПриложение", kApplicationMembers),
    ClassRow<TCustomForm>("", kCustomFormMembers),
    ClassRow<TForm>("ТФорма", kFormMembers),
    BareClassRow<TMonitor>("ТМонитор"),
    ClassRow<TScreen>("ТЭкран", kScreenMembers),
    ClassRow<TFrame>("ТФрэйм", kFrameMembers),
    ClassRow<TControlScrollBar>("", kScrollBarMembers),
};

const TEventRow kEvents[] = {
    EventRow<TCloseEvent, TCloseEventHandler>(),
    EventRow<TCloseQueryEvent, TCloseQueryHandler>(),
    EventRow<THelpEvent, THelpHandler>(),
};

const TBindingTable kTable{.Aliases = kAliases, .Types = kTypes, .Classes = kClasses, .Events = kEvents};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TFormsImport, kTable)

void RegisterFormsImporter() { SetBuiltInImporter(biForms, TFormsImport::StaticClass()); }

void UnregisterFormsImporter() { SetBuiltInImporter(biForms, nullptr); }
