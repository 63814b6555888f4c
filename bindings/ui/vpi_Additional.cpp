/*
 * Describes a group of visual controls, grids and their events to the script engine as one
 * constant table, and installs or removes the importer built on it. Small functions sit between
 * script values and control methods: property setters convert a Variant, while method and indexed
 * stubs read numbered arguments from TArgs and answer with a Variant. Member arrays pair these
 * functions with Pascal declarations, class rows pick up the arrays, and kTable joins the classes
 * with types, constants and events. Registration puts the resulting importer class in the
 * biAdditional slot, and unregistration puts null there.
 */
#include "bindings/ui/vpi_Additional.h"

#include "controls/grids.h"
#include "platform/classes/streams.h"
#include "platform/ui/addctrls.h"
#include "platform/ui/extctrls.h"

// Each adapter ties a handler class to one of the platform's event types, and kEvents lists the
// same eight pairs again. An event added here needs its row there too, or the table will not carry
// it.
VP_EVENT_ADAPTER(TCheckListClickedHandler, TCheckListClicked)
VP_IMPLEMENT_CLASS(TCheckListClickedHandler)
VP_EVENT_ADAPTER(TOnDrawCellHandler, TOnDrawCell)
VP_IMPLEMENT_CLASS(TOnDrawCellHandler)
VP_EVENT_ADAPTER(TOnPrepareCanvasEventHandler, TOnPrepareCanvasEvent)
VP_IMPLEMENT_CLASS(TOnPrepareCanvasEventHandler)
VP_EVENT_ADAPTER(TOnCompareCellsHandler, TOnCompareCells)
VP_IMPLEMENT_CLASS(TOnCompareCellsHandler)
VP_EVENT_ADAPTER(TOnSelectCellEventHandler, TOnSelectCellEvent)
VP_IMPLEMENT_CLASS(TOnSelectCellEventHandler)
VP_EVENT_ADAPTER(TOnSelectEventHandler, TOnSelectEvent)
VP_IMPLEMENT_CLASS(TOnSelectEventHandler)
VP_EVENT_ADAPTER(TValidateEntryEventHandler, TValidateEntryEvent)
VP_IMPLEMENT_CLASS(TValidateEntryEventHandler)
VP_EVENT_ADAPTER(TGetCellHintEventHandler, TGetCellHintEvent)
VP_IMPLEMENT_CLASS(TGetCellHintEventHandler)

namespace {

// --- Image ------------------------------------------------------------------------------------

Variant Image_Canvas(TCustomImage& Self) { return ResultOf(Self.Picture()->Bitmap()->Canvas()); }
// FromScriptValue takes its target type from the variable it fills, so the local must have the
// type SetPicture expects. It starts at null, so the pointer is never indeterminate.
void Image_SetPicture(TCustomImage& Self, const Variant& AValue) {
  TPicture* picture = nullptr;
  vp_detail::FromScriptValue(picture, AValue);
  Self.SetPicture(picture);
}

// Canvas has a getter and no setter: a script can draw on the object it gets but has no function
// here to replace it. The second string of a property row is the type name the script sees.
const TMemberRow kImageMembers[] = {
    PropertyRow<&Image_Canvas>("Canvas", "TCanvas"),
    PropertyRow<&MemberGetter<&TCustomImage::Picture>, &Image_SetPicture>("Picture", "TPicture"),
};

// --- Buttons ----------------------------------------------------------------------------------

const TMemberRow kBitBtnMembers[] = {
    MethodRow<&MemberStub<&TCustomBitBtn::Click>>("procedure Click", 0),
};
// The number after a declaration is its count of parameters, 0 for Click and up to 4 in the grid
// rows below. It has to follow any change to the declaration text.
const TMemberRow kSpeedButtonMembers[] = {
    MethodRow<&MemberStub<&TCustomSpeedButton::Click>>("procedure Click", 0),
};

// --- Tray icon ---------------------------------------------------------------------------------

Variant Tray_GetInterval(TCustomTrayIcon& Self) { return ResultOf<Cardinal>(Self.AnimateInterval()); }
// Reads a signed Integer first and converts it to Cardinal afterwards, so 250 passes unchanged
// while -1 wraps round to the largest Cardinal.
void Tray_SetInterval(TCustomTrayIcon& Self, const Variant& AValue) {
  Integer value = 0;
  vp_detail::FromScriptValue(value, AValue);
  Self.SetAnimateInterval(static_cast<Cardinal>(value));
}
// Hands the tray icon the very list object the script names; nothing is copied or freed on this
// side.
void Tray_SetIcons(TCustomTrayIcon& Self, const Variant& AValue) {
  TCustomImageList* icons = nullptr;
  vp_detail::FromScriptValue(icons, AValue);
  Self.SetIcons(icons);
}
// ShowIcon is read and assigned as a data member, so the MemberGetter and MemberSetter templates
// used for Animate, which need methods, do not fit here.
Variant Tray_GetShowIcon(TCustomTrayIcon& Self) { return Self.ShowIcon; }
void Tray_SetShowIcon(TCustomTrayIcon& Self, const Variant& AValue) { Self.ShowIcon = AValue.AsBoolean(); }

// Hide and Show are declared as functions, so their Boolean result reaches the script. The
// accessors take TCustomTrayIcon although the class row using this list is TTrayIcon, so the list
// relies on TTrayIcon deriving from it.
const TMemberRow kTrayIconMembers[] = {
    MethodRow<&MemberStub<&TCustomTrayIcon::Hide>>("function Hide: Boolean", 0),
    MethodRow<&MemberStub<&TCustomTrayIcon::Show>>("function Show: Boolean", 0),
    MethodRow<&MemberStub<&TCustomTrayIcon::ShowBalloonHint>>("procedure ShowBalloonHint", 0),
    PropertyRow<&MemberGetter<&TCustomTrayIcon::Animate>, &MemberSetter<&TCustomTrayIcon::SetAnimate>>("Animate",
                                                                                                       "Boolean"),
    PropertyRow<&Tray_GetInterval, &Tray_SetInterval>("AnimateInterval", "Cardinal"),
    PropertyRow<&MemberGetter<&TCustomTrayIcon::Icons>, &Tray_SetIcons>("Icons", "TCustomImageList"),
    PropertyRow<&Tray_GetShowIcon, &Tray_SetShowIcon>("ShowIcon", "Boolean"),
};

// --- Grids --------------------------------------------------------------------------------------

Variant Columns_SetItem(TGridColumns& Self, TArgs& A) {
  // Assign copies the given column's settings into the column already at that index, so the
  // collection keeps its own object and the source stays separate. For Items[2] := C, argument 0
  // is 2 and argument 1 is C.
  Self.Items(A.Int(0))->Assign(A.Obj<TGridColumn>(1));
  return Variant();
}

// In an indexed row the last string lists the index types. The assigned value arrives after the
// indexes, so with one index it is argument 1.
const TMemberRow kGridColumnsMembers[] = {
    IndexedRow<&MemberStub<&TGridColumns::Items>, &Columns_SetItem>("Items", "TGridColumn", "Integer"),
};

Variant Grid_GetCells(TCustomStringGrid& Self, TArgs& A) { return Self.Cells(A.Int(0), A.Int(1)); }
// Two indexes come first, so the new text is argument 2: Cells[3, 5] := 'x' arrives as 3, 5 and
// 'x', column before row. The empty Variant returned is there because the stub signature needs a
// result.
Variant Grid_SetCells(TCustomStringGrid& Self, TArgs& A) {
  Self.SetCells(A.Int(0), A.Int(1), A.Str(2));
  return Variant();
}

// The loaders always start at the first line and skip empty lines.
Variant Grid_LoadFromCSVStream(TCustomStringGrid& Self, TArgs& A) {
  // The script declaration ends at WithHeader, so the last two arguments are fixed here and not
  // read from A. This is why the loaders have their own functions while the savers, whose four
  // parameters all come from the script, use MemberStub.
  Self.LoadFromCSVStream(A.Obj<TStream>(0), A.Char(1), A.Bool(2), 0, true);
  return Variant();
}
Variant Grid_LoadFromCSVFile(TCustomStringGrid& Self, TArgs& A) {
  // Keep the trailing 0 and true equal to those of the stream loader, so that the same CSV text
  // loads alike from a file and from a stream.
  Self.LoadFromCSVFile(A.Str(0), A.Char(1), A.Bool(2), 0, true);
  return Variant();
}

// Default values live in the declaration text, yet optional parameters still count: 3 for the
// loaders and 4 for the savers. C++ joins the split literals without adding a space, so the first
// piece carries its own at the end.
const TMemberRow kStringGridMembers[] = {
    MethodRow<&MemberStub<&TCustomStringGrid::Clean>>("procedure Clean", 0),
    MethodRow<&MemberStub<&TCustomStringGrid::CopyToClipboard>>(
        "procedure CopyToClipboard(AUseSelection: boolean = false)", 1),
    MethodRow<&Grid_LoadFromCSVStream>(
        "procedure LoadFromCSVStream(AStream: TStream; ADelimiter: Char=','; WithHeader: boolean=true)", 3),
    MethodRow<&Grid_LoadFromCSVFile>(
        "procedure LoadFromCSVFile(AFilename: string; ADelimiter: Char=','; WithHeader: boolean=true)", 3),
    MethodRow<&MemberStub<&TCustomStringGrid::SaveToCSVStream>>(
        "procedure SaveToCSVStream(AStream: TStream; ADelimiter: Char=','; "
        "WithHeader: boolean=true; VisibleColumnsOnly: boolean=false)",
        4),
    MethodRow<&MemberStub<&TCustomStringGrid::SaveToCSVFile>>(
        "procedure SaveToCSVFile(AFileName: string; ADelimiter: Char=','; "
        "WithHeader: boolean=true; VisibleColumnsOnly: boolean=false)",
        4),
    MethodRow<&MemberStub<&TCustomStringGrid::AutoSizeColumns>>("procedure AutoSizeColumns", 0),
    MethodRow<&MemberStub<&TCustomStringGrid::AutoSizeColumn>>("procedure AutoSizeColumn(aCol: Integer)", 1),
    MethodRow<&MemberStub<&TCustomStringGrid::DeleteCol>>("procedure DeleteCol(Index: Integer)", 1),
    MethodRow<&MemberStub<&TCustomStringGrid::DeleteRow>>("procedure DeleteRow(Index: Integer)", 1),
    IndexedRow<&Grid_GetCells, &Grid_SetCells>("Cells", "string", "Integer, Integer"),
    IndexedRow<&MemberStub<&TCustomStringGrid::Cols>, &MemberStub<&TCustomStringGrid::SetCols>>("Cols", "TStrings",
                                                                                                "Integer"),
    IndexedRow<&MemberStub<&TCustomStringGrid::Rows>, &MemberStub<&TCustomStringGrid::SetRows>>("Rows", "TStrings",
                                                                                                "Integer"),
    PropertyRow<&MemberGetter<&TCustomStringGrid::EditorMode>, &MemberSetter<&TCustomStringGrid::SetEditorMode>>(
        "EditorMode", "Boolean"),
    PropertyRow<&MemberGetter<&TCustomStringGrid::Col>, &MemberSetter<&TCustomStringGrid::SetCol>>("Col", "Integer"),
    PropertyRow<&MemberGetter<&TCustomStringGrid::Row>, &MemberSetter<&TCustomStringGrid::SetRow>>("Row", "Integer"),
    IndexedRow<&MemberStub<&TCustomStringGrid::Objects>, &MemberStub<&TCustomStringGrid::SetObjects, NilObjects>>(
        "Objects", "TObject", "Integer, Integer"),
};

// Gives two results: the Boolean as the function value and the row through the out parameter at
// position 1. SetOut runs whether or not the key was found, and the script gets -1 if FindRow
// leaves row untouched.
Variant Vle_FindRow(TValueListEditor& Self, TArgs& A) {
  Integer row = -1;
  const bool found = Self.FindRow(A.Str(0), row);
  A.SetOut(1, row);
  return found;
}
Variant Vle_GetKeys(TValueListEditor& Self, TArgs& A) { return Self.Keys(A.Int(0)); }
Variant Vle_SetKeys(TValueListEditor& Self, TArgs& A) {
  Self.SetKeys(A.Int(0), A.Str(1));
  return Variant();
}
// Values is indexed by key text and not by row number as Keys is, so both setter arguments are
// strings: Values['Host'] := 'a' gives 'Host' at 0 and 'a' at 1.
Variant Vle_GetValues(TValueListEditor& Self, TArgs& A) { return Self.Values(A.Str(0)); }
Variant Vle_SetValues(TValueListEditor& Self, TArgs& A) {
  Self.SetValues(A.Str(0), A.Str(1));
  return Variant();
}

// KeyName and Value share one type in the declaration but count separately, which puts Append at
// position 2.
Variant Vle_InsertRow(TValueListEditor& Self, TArgs& A) { return Self.InsertRow(A.Str(0), A.Str(1), A.Bool(2)); }
Variant Vle_IsEmptyRow(TValueListEditor& Self, TArgs& A) { return Self.IsEmptyRow(A.Int(0)); }
Variant Vle_GetModified(TValueListEditor& Self) { return Self.Modified; }
void Vle_SetModified(TValueListEditor& Self, const Variant& AValue) {
  // The conversion writes straight into the control's data member, so no setter method runs.
  vp_detail::FromScriptValue(Self.Modified, AValue);
}
// Unlike Modified, FixedRows is changed through a method, so the value is converted into a local
// first.
void Vle_SetFixedRows(TValueListEditor& Self, const Variant& AValue) {
  Integer rows = 0;
  vp_detail::FromScriptValue(rows, AValue);
  Self.SetFixedRows(rows);
}

// The out parameter of FindRow counts like any other, and SetOut in Vle_FindRow relies on it
// staying second.
const TMemberRow kValueListEditorMembers[] = {
    MethodRow<&MemberStub<&TValueListEditor::Clear>>("procedure Clear", 0),
    MethodRow<&Vle_FindRow>("function FindRow(const KeyName: string; out aRow: Integer): Boolean", 2),
    MethodRow<&Vle_InsertRow>("function InsertRow(const KeyName, Value: string; Append: Boolean): Integer", 3),
    MethodRow<&Vle_IsEmptyRow>("function IsEmptyRow(aRow: Integer): Boolean", 1),
    PropertyRow<&Vle_GetModified, &Vle_SetModified>("Modified", "Boolean"),
    PropertyRow<&MemberGetter<&TValueListEditor::FixedRows>, &Vle_SetFixedRows>("FixedRows", "Integer"),
    IndexedRow<&Vle_GetKeys, &Vle_SetKeys>("Keys", "string", "Integer"),
    IndexedRow<&Vle_GetValues, &Vle_SetValues>("Values", "string", "string"),
};

// --- Check list box -------------------------------------------------------------------------------

Variant CheckList_GetChecked(TCustomCheckListBox& Self, TArgs& A) { return Self.Checked(A.Int(0)); }

// CheckAll counts 3 parameters although two have defaults. For Checked, both accessors see the
// index first, and the setter finds the new Boolean at position 1.
const TMemberRow kCheckListBoxMembers[] = {
    MethodRow<&MemberStub<&TCustomCheckListBox::CheckAll>>(
        "procedure CheckAll(AState: TCheckBoxState; aAllowGrayed: Boolean = True; aAllowDisabled: Boolean = True)", 3),
    MethodRow<&MemberStub<&TCustomCheckListBox::Toggle>>("procedure Toggle(AIndex: Integer)", 1),
    IndexedRow<&CheckList_GetChecked, &MemberStub<&TCustomCheckListBox::SetChecked>>("Checked", "Boolean", "Integer"),
};

// --- Colour box ------------------------------------------------------------------------------------

void ColorBox_SetItems(TColorBox& Self, const Variant& AValue) {
  TStrings* items = nullptr;
  vp_detail::FromScriptValue(items, AValue);
  // A nil list is refused before SetItems runs, so the box keeps the items it had and the script
  // gets an exception.
  if (!items) RaiseNew<EAccessViolation>("Items: nil");
  Self.SetItems(items);
}

// Writing has to go through ColorBox_SetItems; a generated setter in its place would drop the nil
// check.
const TMemberRow kColorBoxMembers[] = {
    PropertyRow<&MemberGetter<&TColorBox::Items>, &ColorBox_SetItems>("Items", "TStrings"),
};

// --- The table -------------------------------------------------------------------------------------

const TTypeRow kTypes[] = {
    TypeRow<TBalloonFlags>(), TypeRow<TGridDrawState>(), TypeRow<TGridOption>(),
    TypeRow<TGridOptions>(),  TypeRow<TGridOption2>(),   TypeRow<TGridOptions2>(),
    // The enumerations of the published properties, so that scripts name
    // their values.
    TypeRow<TShapeType>(),    TypeRow<TBevelShape>(),    TypeRow<TBevelStyle>(),
    TypeRow<TLabelPosition>(), TypeRow<TResizeStyle>(),  TypeRow<TPairSplitterType>(),
    TypeRow<TColorBoxStyles>(), TypeRow<TColorBoxStyle>(), TypeRow<TButtonLayout>(),
    TypeRow<TBitBtnKind>(),
};

// Grid draw states are published as plain Integer constants, because kTypes holds the set type
// TGridDrawState without a row for its elements. The numbers must keep to the order of the
// platform's enumeration.
const TConstRow kConsts[] = {
    IntConstRow("gdSelected", "Integer", varInt64, 0), IntConstRow("gdFocused", "Integer", varInt64, 1),
    IntConstRow("gdFixed", "Integer", varInt64, 2),    IntConstRow("gdHot", "Integer", varInt64, 3),
    IntConstRow("gdPushed", "Integer", varInt64, 4),   IntConstRow("gdRowHighlight", "Integer", varInt64, 5),
};

// A bare row has no member list, as with TBitBtn, whose Click is on the TCustomBitBtn row above
// it. The functions in a ClassRow's list must take that class or a base of it.
const TClassRow kClasses[] = {
    ClassRow<TCustomBitBtn>("", kBitBtnMembers),
    BareClassRow<TBitBtn>(),
    ClassRow<TCustomSpeedButton>("", kSpeedButtonMembers),
    BareClassRow<TSpeedButton>(),
    BareClassRow<TStaticText>(),
    ClassRow<TCustomImage>("", kImageMembers),
    BareClassRow<TImage>(),
    BareClassRow<TShape>(),
    BareClassRow<TBevel>(),
    // The label of a labelled edit, so that scripts reach EditLabel's
    // properties.
    BareClassRow<TBoundLabel>(),
    BareClassRow<TLabeledEdit>(),
    BareClassRow<TSplitter>(),
    ClassRow<TTrayIcon>("", kTrayIconMembers),
    BareClassRow<TMaskEdit>(),
    ClassRow<TCheckListBox>("", kCheckListBoxMembers),
    BareClassRow<TScrollBox>(),
    BareClassRow<TApplicationProperties>(),
    BareClassRow<TPairSplitterSide>(),
    BareClassRow<TPairSplitter>(),
    ClassRow<TColorBox>("", kColorBoxMembers),
    BareClassRow<TColorListBox>(),
    BareClassRow<TGridColumn>(),
    ClassRow<TGridColumns>("", kGridColumnsMembers),
    ClassRow<TCustomStringGrid>("", kStringGridMembers),
    BareClassRow<TStringGrid>(),
    ClassRow<TValueListEditor>("", kValueListEditorMembers),
};

// Each row repeats a pair from the adapters at the top, so both places have to name the same
// handler for an event type.
const TEventRow kEvents[] = {
    EventRow<TCheckListClicked, TCheckListClickedHandler>(),
    EventRow<TOnDrawCell, TOnDrawCellHandler>(),
    EventRow<TOnPrepareCanvasEvent, TOnPrepareCanvasEventHandler>(),
    EventRow<TOnCompareCells, TOnCompareCellsHandler>(),
    EventRow<TOnSelectCellEvent, TOnSelectCellEventHandler>(),
    EventRow<TOnSelectEvent, TOnSelectEventHandler>(),
    EventRow<TValidateEntryEvent, TValidateEntryEventHandler>(),
    EventRow<TGetCellHintEvent, TGetCellHintEventHandler>(),
};

// Designated initialisers must follow the order in which TBindingTable declares its members, so
// these four cannot be rearranged freely.
const TBindingTable kTable{.Types = kTypes, .Classes = kClasses, .Consts = kConsts, .Events = kEvents};

}  // namespace

// Defines the importer class over kTable; its StaticClass is what registration hands over.
VP_IMPLEMENT_TABLE_IMPORTER(TAdditionalImport, kTable)

void RegisterAdditionalImporter() { SetBuiltInImporter(biAdditional, TAdditionalImport::StaticClass()); }

// Null empties the biAdditional slot, and registering again fills it; neither function touches
// another slot.
void UnregisterAdditionalImporter() { SetBuiltInImporter(biAdditional, nullptr); }
