#include "bindings/ui/vpi_Zelvora.h"

#include "controls/BarCodeHook.h"
#include "controls/MoFrame.h"
#include "controls/xDBControls.h"
#include "controls/xDBGrids.h"
#include "controls/xFormsBar.h"

VP_EVENT_ADAPTER(TOnEditButtonClickHandler, TOnEditButtonClick)
VP_IMPLEMENT_CLASS(TOnEditButtonClickHandler)
VP_EVENT_ADAPTER(TOnGetImageIndexFromFieldHandler, TOnGetImageIndexFromField)
VP_IMPLEMENT_CLASS(TOnGetImageIndexFromFieldHandler)
VP_EVENT_ADAPTER(TxDBGridClickEventHandler, TxDBGridClickEvent)
VP_IMPLEMENT_CLASS(TxDBGridClickEventHandler)
VP_EVENT_ADAPTER(TxMovedEventHandler, TxMovedEvent)
VP_IMPLEMENT_CLASS(TxMovedEventHandler)
VP_EVENT_ADAPTER(TxDrawColumnCellEventHandler, TxDrawColumnCellEvent)
VP_IMPLEMENT_CLASS(TxDrawColumnCellEventHandler)

namespace {

// --- The data-aware grid --------------------------------------------------------------------

const TMemberRow kXDBGridMembers[] = {
    PropertyRow<&MemberGetter<&TCustomXDBGrid::SelectedField>, &MemberSetter<&TCustomXDBGrid::SetSelectedField>>(
        "SelectedField", "TField"),
    PropertyRow<&MemberGetter<&TCustomXDBGrid::SortedField>>("SortedField", "string"),
    PropertyRow<&MemberGetter<&TCustomXDBGrid::SelectedIndex>, &MemberSetter<&TCustomXDBGrid::SetSelectedIndex>>(
        "SelectedIndex", "integer"),
    PropertyRow<&MemberGetter<&TCustomXDBGrid::SelectedColumn>>("SelectedColumn", "TxColumn"),
    PropertyRow<&MemberGetter<&TCustomXDBGrid::LocateStr>, &MemberSetter<&TCustomXDBGrid::SetLocateStr>>("LocateStr",
                                                                                                         "string"),
    MethodRow<&MemberStub<&TCustomXDBGrid::CheckSortingImage>>("procedure CheckSortingImage", 0),
    MethodRow<&MemberStub<&TCustomXDBGrid::ActivateFilter>>(
        "procedure ActivateFilter(FieldName, AValue: string; IsCaseInsensitive: Boolean = False; "
        "ContainingValue: Boolean = True)",
        4),
    MethodRow<&MemberStub<&TCustomXDBGrid::ResetFilter>>("procedure ResetFilter", 0),
    MethodRow<&MemberStub<&TCustomXDBGrid::ShowFilterForm, NilObjects>>(
        "procedure ShowFilterForm(F: TField; ACaption, InputStr: string)", 3),
};

const TMemberRow kDBGridMembers[] = {
    PropertyRow<&MemberGetter<&TxDBGrid::EditorMode>, &MemberSetter<&TxDBGrid::SetEditorMode>>("EditorMode",
                                                                                                 "Boolean"),
};

const TMemberRow kColumnsMembers[] = {
    MethodRow<&MemberStub<&TxDBGridColumns::Add>>("function Add: TxColumn", 0),
    MethodRow<&MemberStub<&TxDBGridColumns::ResetSorted>>("procedure ResetSorted", 0),
    IndexedRow<&MemberStub<&TxDBGridColumns::Items>, &MemberStub<&TxDBGridColumns::SetItems>>("Items", "TxColumn",
                                                                                              "Integer"),
};

const TMemberRow kColumnMembers[] = {
    PropertyRow<&MemberGetter<&TxColumn::Field>, &MemberSetter<&TxColumn::SetField>>("Field", "TField"),
    PropertyRow<&MemberGetter<&TxColumn::xField>, &MemberSetter<&TxColumn::SetxField>>("xField", "TField"),
    PropertyRow<&MemberGetter<&TxColumn::Sorted>, &MemberSetter<&TxColumn::SetSorted>>("Sorted", "TxSortOrder"),
    PropertyRow<&MemberGetter<&TxColumn::xSorted>, &MemberSetter<&TxColumn::SetxSorted>>("xSorted", "TxSortOrder"),
};

// --- The forms bar ------------------------------------------------------------------------------

const TMemberRow kFormsBarMembers[] = {
    MethodRow<&MemberStub<&TCustomFormsBar::AddForm, NilObjects>>(
        "procedure AddForm(AForm: TCustomForm; IconIndex: Integer = -1)", 2),
    MethodRow<&MemberStub<&TCustomFormsBar::InsertForm, NilObjects>>(
        "procedure InsertForm(AForm, AfterForm: TCustomForm; IconIndex: Integer = -1)", 3),
    MethodRow<&MemberStub<&TCustomFormsBar::InsertFormWithParent, NilObjects>>(
        "procedure InsertFormWithParent(AForm, ParentForm: TCustomForm)", 2),
    MethodRow<&MemberStub<&TCustomFormsBar::ReplaceForm, NilObjects>>(
        "procedure ReplaceForm(NewForm, OldForm: TCustomForm; IconIndex: Integer = -1)", 3),
    MethodRow<&MemberStub<&TCustomFormsBar::RemoveForm, NilObjects>>("procedure RemoveForm(AForm: TCustomForm)", 1),
    MethodRow<&MemberStub<&TCustomFormsBar::ActivateForm, NilObjects>>("procedure ActivateForm(AForm: TCustomForm)", 1),
    MethodRow<&MemberStub<&TCustomFormsBar::CloseAll>>("procedure CloseAll", 0),
    MethodRow<&MemberStub<&TCustomFormsBar::SetActiveControl, NilObjects>>(
        "procedure SetActiveControl(AForm: TCustomForm; AWinControl: TWinControl)", 2),
    PropertyRow<&MemberGetter<&TCustomFormsBar::FormCount>>("FormCount", "Integer"),
    PropertyRow<&MemberGetter<&TCustomFormsBar::ActiveForm>>("ActiveForm", "TCustomForm"),
    PropertyRow<&MemberGetter<&TCustomFormsBar::FocusTimerEnabled>,
                &MemberSetter<&TCustomFormsBar::SetFocusTimerEnabled>>("FocusTimerEnabled", "Boolean"),
    IndexedRow<&MemberStub<&TCustomFormsBar::Items>>("Items", "TCustomForm", "Integer"),
};

// --- The barcode hook -------------------------------------------------------------------------------

Variant Hook_GetBarCode(TBarCodeHook& Self) { return Self.BarCode; }
void Hook_SetBarCode(TBarCodeHook& Self, const Variant& AValue) { Self.BarCode = VarToStr(AValue); }

const TMemberRow kBarCodeHookMembers[] = {
    PropertyRow<&Hook_GetBarCode, &Hook_SetBarCode>("BarCode", "string"),
};

// --- The table --------------------------------------------------------------------------------------

const TTypeRow kTypes[] = {
    TypeRow<TxGridOption>(),        TypeRow<TxGridOptions>(),      TypeRow<TxGridSaveOptions>(),
    TypeRow<TxSaveOptions>(),       TypeRow<TxGridDrawState>(),    TypeRow<TxGridState>(),
    TypeRow<TxColumnButtonStyle>(), TypeRow<TxTitleStyle>(),       TypeRow<TxGridFlagsOption>(),
    TypeRow<TxSortOrder>(),         TypeRow<TxCellHintPriority>(), TypeRow<TxMouseWheelOption>(),
    TypeRow<TxGridStyle>(),         TypeRow<TCellCursorPos>(),     TypeRow<TxDbGridOption>("TxDBGridOption"),
    TypeRow<TxDbGridOptions>(),     TypeRow<TxDbGridExtraOption>(), TypeRow<TxDbGridExtraOptions>(),
};

const TClassRow kClasses[] = {
    BareClassRow<TCustomXGrid>(),
    BareClassRow<TxColumnTitle>(),
    ClassRow<TxColumn>("", kColumnMembers),
    ClassRow<TxDBGridColumns>("", kColumnsMembers),
    ClassRow<TCustomXDBGrid>("", kXDBGridMembers),
    ClassRow<TxDBGrid>("", kDBGridMembers),
    BareClassRow<TEmbededButton>(),
    BareClassRow<TxSpeedBtn>(),
    BareClassRow<TxBitBtn>(),
    BareClassRow<TEmbededLabel>(),
    BareClassRow<TCustomLabeledDBEdit>(),
    BareClassRow<TLabeledDBEdit>(),
    BareClassRow<TxLabeledEdit>(),
    BareClassRow<TCustomLabeledDBCombo>(),
    BareClassRow<TLabeledDBCombo>(),
    BareClassRow<TCustomLabeledDBLookupCombo>(),
    BareClassRow<TCustomDBEditButton>(),
    BareClassRow<TDBEditButton>(),
    BareClassRow<TxDBCheckBox>(),
    BareClassRow<TxEditButton>(),
    BareClassRow<TxLabeledCombo>(),
    BareClassRow<TLabeledDBLookupCombo>(),
    BareClassRow<TMoFrame>(),
    ClassRow<TFormsBar>("", kFormsBarMembers),
    ClassRow<TBarCodeHook>("", kBarCodeHookMembers),
};

const TEventRow kEvents[] = {
    EventRow<TOnEditButtonClick, TOnEditButtonClickHandler>(),
    EventRow<TOnGetImageIndexFromField, TOnGetImageIndexFromFieldHandler>(),
    EventRow<TxDBGridClickEvent, TxDBGridClickEventHandler>(),
    EventRow<TxMovedEvent, TxMovedEventHandler>(),
    EventRow<TxDrawColumnCellEvent, TxDrawColumnCellEventHandler>(),
};

const TBindingTable kTable{.Types = kTypes, .Classes = kClasses, .Events = kEvents};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TZelvoraImport, kTable)
