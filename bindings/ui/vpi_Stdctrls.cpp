#include "bindings/ui/vpi_Stdctrls.h"

#include "platform/ui/actnlist.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"

namespace {

// --- TCustomEdit -----------------------------------------------------------------------------

void SetText(TCustomEdit& Self, const Variant& AValue) { Self.SetText(AValue.AsString()); }
void SetSelText(TCustomEdit& Self, const Variant& AValue) { Self.SetSelText(AValue.AsString()); }

const TMemberRow kCustomEditMembers[] = {
    PropertyRow<&MemberGetter<&TCustomEdit::SelLength>, &MemberSetter<&TCustomEdit::SetSelLength>>("SelLength",
                                                                                                   "Integer"),
    PropertyRow<&MemberGetter<&TCustomEdit::SelStart>, &MemberSetter<&TCustomEdit::SetSelStart>>("SelStart", "Integer"),
    PropertyRow<&MemberGetter<&TCustomEdit::SelText>, &SetSelText>("SelText", "string"),
    MethodRow<&MemberStub<&TCustomEdit::SelectAll>>("procedure SelectAll", 0),
    MethodRow<&MemberStub<&TCustomEdit::Undo>>("procedure Undo", 0),
    MethodRow<&MemberStub<&TCustomEdit::ClearSelection>>("procedure ClearSelection", 0),
    MethodRow<&MemberStub<&TCustomEdit::Clear>>("procedure Clear", 0),
    PropertyRow<&MemberGetter<&TCustomEdit::Text>, &SetText>("Текст", "строка"),
};

// --- TCustomMemo -----------------------------------------------------------------------------

Variant Memo_SaveToFile(TCustomMemo& Self, TArgs& A) {
  Self.Lines()->SaveToFile(A.Str(0));
  return Variant();
}
Variant Memo_LoadFromFile(TCustomMemo& Self, TArgs& A) {
  Self.Lines()->LoadFromFile(A.Str(0));
  return Variant();
}

const TMemberRow kCustomMemoMembers[] = {
    MethodRow<&Memo_SaveToFile>("procedure SaveToFile(AFileName: string)", 1),
    MethodRow<&Memo_LoadFromFile>("procedure LoadFromFile(AFileName: string)", 1),
};

// --- TMenuItem --------------------------------------------------------------------------------

Variant MenuItem_IndexOf(TMenuItem& Self, TArgs& A) { return Self.IndexOf(A.Obj<TMenuItem>(0, true)); }
Variant MenuItem_VisibleIndexOf(TMenuItem& Self, TArgs& A) { return Self.VisibleIndexOf(A.Obj<TMenuItem>(0, true)); }

const TMemberRow kMenuItemMembers[] = {
    MethodRow<&MemberStub<&TMenuItem::Click>>("procedure Click", 0),
    TwinRow("процедура Нажать"),
    MethodRow<&MemberStub<&TMenuItem::Find>>("function Find(const ACaption: string): TMenuItem", 1),
    MethodRow<&MemberStub<&TMenuItem::HasIcon>>("function HasIcon: boolean", 0),
    MethodRow<&MemberStub<&TMenuItem::HasParent>>("function HasParent: Boolean", 0),
    MethodRow<&MemberStub<&TMenuItem::Add>>("procedure Add(Item: TMenuItem)", 1),
    MethodRow<&MemberStub<&TMenuItem::AddSeparator>>("procedure AddSeparator", 0),
    MethodRow<&MenuItem_IndexOf>("function IndexOf(Item: TMenuItem): Integer", 1),
    MethodRow<&MemberStub<&TMenuItem::IndexOfCaption>>("function IndexOfCaption(const ACaption: string): Integer", 1),
    MethodRow<&MenuItem_VisibleIndexOf>("function VisibleIndexOf(Item: TMenuItem): Integer", 1),
    MethodRow<&MemberStub<&TMenuItem::Delete>>("procedure Delete(Index: Integer)", 1),
    MethodRow<&MemberStub<&TMenuItem::Insert>>("procedure Insert(Index: Integer; Item: TMenuItem)", 2),
    MethodRow<&MemberStub<&TMenuItem::Remove, NilObjects>>("procedure Remove(Item: TMenuItem)", 1),
    MethodRow<&MemberStub<&TMenuItem::IsCheckItem>>("function IsCheckItem: boolean", 0),
    MethodRow<&MemberStub<&TMenuItem::IsLine>>("function IsLine: Boolean", 0),
    MethodRow<&MemberStub<&TMenuItem::IsInMenuBar>>("function IsInMenuBar: boolean", 0),
    MethodRow<&MemberStub<&TMenuItem::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TMenuItem::HasBitmap>>("function HasBitmap: boolean", 0),
    PropertyRow<&MemberGetter<&TMenuItem::Count>>("Count", "Integer"),
    PropertyRow<&MemberGetter<&TMenuItem::MenuIndex>, &MemberSetter<&TMenuItem::SetMenuIndex>>("MenuIndex", "Integer"),
    PropertyRow<&MemberGetter<&TMenuItem::Menu>>("Menu", "TMenu"),
    PropertyRow<&MemberGetter<&TMenuItem::Parent>>("Parent", "TMenuItem"),
    IndexedRow<&MemberStub<&TMenuItem::Items>>("Items", "TMenuItem", "Integer"),
};

// --- TPopupMenu --------------------------------------------------------------------------------

Variant GetPopupComponent(TPopupMenu& Self) { return ResultOf(Self.PopupComponent); }
void SetPopupComponent(TPopupMenu& Self, const Variant& AValue) {
  TComponent* component = nullptr;
  vp_detail::FromScriptValue(component, AValue);
  Self.PopupComponent = component;
}

// The menu's point lives in a record buffer the menu owns: every read
// gives that one address, which dies with the menu.
Variant GetPopupPoint(TPopupMenu& Self) {
  if (auto* buffer = dynamic_cast<TVpRecordBuffer*>(Self.PointHolder())) return buffer->Address();
  auto* buffer = new TVpRecordBuffer(sizeof(TPoint));
  Self.AdoptPointStorage(buffer, reinterpret_cast<TPoint*>(buffer->Data.data()));
  return buffer->Address();
}

const TMemberRow kPopupMenuMembers[] = {
    MethodRow<&MemberStub<&TPopupMenu::Popup>>("procedure Popup(X, Y: Integer)", 2),
    PropertyRow<&GetPopupComponent, &SetPopupComponent>("PopupComponent", "TComponent"),
    PropertyRow<&GetPopupPoint>("PopupPoint", "TPoint"),
};

// --- TCustomButton, TLabel --------------------------------------------------------------------------

void SetCaption(TControl& Self, const Variant& AValue) { Self.SetCaption(AValue.AsString()); }

const TMemberRow kCustomButtonMembers[] = {
    MethodRow<&MemberStub<&TCustomButton::Click>>("procedure Click", 0),
    TwinRow("процедура Нажать"),
    PropertyRow<&MemberGetter<&TControl::Caption>, &SetCaption>("Надпись", "строка"),
};

const TMemberRow kLabelMembers[] = {
    PropertyRow<&MemberGetter<&TControl::Caption>, &SetCaption>("Надпись", "строка"),
};

// --- Actions -------------------------------------------------------------------------------------

Variant Action_Execute(TBasicAction& Self, TArgs&) {
  Self.Execute();
  return Variant();
}
Variant GetActionComponent(TBasicAction& Self) { return ResultOf(Self.ActionComponent); }
void SetActionComponent(TBasicAction& Self, const Variant& AValue) {
  TComponent* component = nullptr;
  vp_detail::FromScriptValue(component, AValue);
  Self.ActionComponent = component;
}

const TMemberRow kBasicActionMembers[] = {
    MethodRow<&Action_Execute>("procedure Execute", 0),
    TwinRow("процедура Выполнить"),
    MethodRow<&MemberStub<&TBasicAction::Update>>("function Update: Boolean", 0),
    PropertyRow<&GetActionComponent, &SetActionComponent>("ACtionComponent", "TComponent"),
};

void SetActionCaption(TCustomAction& Self, const Variant& AValue) { Self.SetCaption(AValue.AsString()); }

const TMemberRow kCustomActionMembers[] = {
    PropertyRow<&MemberGetter<&TCustomAction::Caption>, &SetActionCaption>("Caption", "string"),
    PropertyRow<&MemberGetter<&TCustomAction::Caption>, &SetActionCaption>("Надпись", "строка"),
};

const TMemberRow kCustomActionListMembers[] = {
    PropertyRow<&MemberGetter<&TCustomActionList::ActionCount>>("ActionCount", "Integer"),
    IndexedRow<&MemberStub<&TCustomActionList::Actions>, &MemberStub<&TCustomActionList::SetActions>>(
        "Actions", "TContainedAction", "Integer"),
};

// --- Combo and list boxes ----------------------------------------------------------------------------

const TMemberRow kCustomComboBoxMembers[] = {
    PropertyRow<&MemberGetter<&TCustomComboBox::DroppedDown>, &MemberSetter<&TCustomComboBox::SetDroppedDown>>(
        "DroppedDown", "Boolean"),
    PropertyRow<&MemberGetter<&TCustomComboBox::ItemIndex>, &MemberSetter<&TCustomComboBox::SetItemIndex>>(
        "ItemIndex", "Integer"),
};

Variant GetSelected(TCustomListBox& Self, TArgs& A) { return Self.Selected(A.Int(0)); }
void SetItems(TCustomListBox& Self, const Variant& AValue) {
  TStrings* items = nullptr;
  vp_detail::FromScriptValue(items, AValue);
  if (!items) RaiseNew<EAccessViolation>("Элементы: nil");
  Self.SetItems(items);
}

const TMemberRow kCustomListBoxMembers[] = {
    MethodRow<&MemberStub<&TCustomListBox::Clear>>("procedure Clear", 0),
    TwinRow("процедура Очистить"),
    MethodRow<&MemberStub<&TCustomListBox::SelectAll>>("procedure SelectAll", 0),
    MethodRow<&MemberStub<&TCustomListBox::LockSelectionChange>>("procedure LockSelectionChange", 0),
    MethodRow<&MemberStub<&TCustomListBox::UnlockSelectionChange>>("procedure UnlockSelectionChange", 0),
    MethodRow<&MemberStub<&TCustomListBox::ItemVisible>>("function ItemVisible(Index: Integer): boolean", 1),
    MethodRow<&MemberStub<&TCustomListBox::GetIndexAtXY>>("function GetIndexAtXY(X, Y: integer): integer", 2),
    MethodRow<&MemberStub<&TCustomListBox::AddItem, NilObjects>>(
        "procedure AddItem(const Item: String; AnObject: TObject)", 2),
    PropertyRow<&MemberGetter<&TCustomListBox::ItemIndex>, &MemberSetter<&TCustomListBox::SetItemIndex>>("ItemIndex",
                                                                                                         "Integer"),
    TwinRow("ИндексЭлемента", "Целое"),
    PropertyRow<&MemberGetter<&TCustomListBox::SelCount>>("SelCount", "Integer"),
    PropertyRow<&MemberGetter<&TCustomListBox::Count>>("Count", "Integer"),
    TwinRow("Количество", "Целое"),
    IndexedRow<&GetSelected, &MemberStub<&TCustomListBox::SetSelected>>("Selected", "Boolean", "Integer"),
    PropertyRow<&MemberGetter<&TCustomListBox::Items>, &SetItems>("Элементы", "TStrings"),
};

// --- TCheckGroup -------------------------------------------------------------------------------------

Variant GetChecked(TCustomCheckGroup& Self, TArgs& A) { return Self.Checked(A.Int(0)); }
Variant GetCheckEnabled(TCustomCheckGroup& Self, TArgs& A) { return Self.CheckEnabled(A.Int(0)); }

const TMemberRow kCheckGroupMembers[] = {
    MethodRow<&MemberStub<&TCustomCheckGroup::Rows>>("function Rows: integer", 0),
    IndexedRow<&GetChecked, &MemberStub<&TCustomCheckGroup::SetChecked>>("Checked", "Boolean", "Integer"),
    IndexedRow<&GetCheckEnabled, &MemberStub<&TCustomCheckGroup::SetCheckEnabled>>("CheckEnabled", "Boolean",
                                                                                   "Integer"),
};

// --- The table -----------------------------------------------------------------------------------------

const TTypeRow kTypes[] = {
    TypeRow<TEditCharCase>(),     TypeRow<TEchoMode>(),         TypeRow<TScrollStyle>(),
    TypeRow<TScrollCode>(),       TypeRow<TComboBoxStyle>(),    TypeRow<TListBoxStyle>(),
    TypeRow<TListBoxOption>(),    TypeRow<TListBoxOptions>(),   TypeRow<TStaticBorderStyle>(),
    TypeRow<TCheckBoxState>(),    TypeRow<TPopupAlignment>(),   TypeRow<TTrackButton>(),
    TypeRow<TGlyphShowMode>(),
};

const TClassRow kClasses[] = {
    ClassRow<TMenuItem>("ТЭлементМеню", kMenuItemMembers),
    BareClassRow<TMainMenu>("ТГлавноеМеню"),
    ClassRow<TPopupMenu>("ТВсплывающееМеню", kPopupMenuMembers),
    ClassRow<TLabel>("ТЛэйбл", kLabelMembers),
    ClassRow<TCustomEdit>("", kCustomEditMembers),
    BareClassRow<TEdit>("ТРедактор"),
    ClassRow<TCustomMemo>("", kCustomMemoMembers),
    BareClassRow<TMemo>("ТБлокнот"),
    ClassRow<TCustomButton>("", kCustomButtonMembers),
    BareClassRow<TButton>("ТКнопка"),
    BareClassRow<TCustomCheckBox>(),
    BareClassRow<TCheckBox>("ТЧекБокс"),
    // Served by the importer without members of their own.
    BareClassRow<TRadioButton>(),
    ClassRow<TCustomListBox>("", kCustomListBoxMembers),
    BareClassRow<TToggleBox>(),
    BareClassRow<TListBox>("ТЛистБокс"),
    ClassRow<TCustomComboBox>("", kCustomComboBoxMembers),
    BareClassRow<TComboBox>("ТКомбоБокс"),
    BareClassRow<TScrollBar>(),
    BareClassRow<TGroupBox>("ТГроупБокс"),
    BareClassRow<TRadioGroup>("ТРадиоГруппа"),
    ClassRow<TCheckGroup>("", kCheckGroupMembers),
    BareClassRow<TPanel>("ТПанель"),
    ClassRow<TBasicAction>("", kBasicActionMembers),
    ClassRow<TCustomAction>("", kCustomActionMembers),
    BareClassRow<TAction>("ТДействие"),
    ClassRow<TCustomActionList>("", kCustomActionListMembers),
    BareClassRow<TActionList>("ТСписокДействий"),
    BareClassRow<TDragObject>(),
    BareClassRow<TDragDockObject>(),
};

const TBindingTable kTable{.Types = kTypes, .Classes = kClasses};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TStdImport, kTable)

void RegisterStdImporter() { SetBuiltInImporter(biStd, TStdImport::StaticClass()); }

void UnregisterStdImporter() { SetBuiltInImporter(biStd, nullptr); }
