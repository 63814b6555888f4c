#include "bindings/data/vpi_DataControls.h"

#include "controls/dbctrls.h"

namespace {

// The control's field, 0 while it has none.
template <class C>
Variant GetField(C& Self) {
  return ResultOf(Self.Field());
}

template <class C>
constexpr TMemberRow kFieldMembers[] = {
    PropertyRow<&GetField<C>>("Field", "TField"),
};

const TTypeRow kTypes[] = {TypeRow<TDBNavButtonType>(), TypeRow<TDBNavButtonSet>()};

const TClassRow kClasses[] = {
    ClassRow<TDBEdit>("", kFieldMembers<TDBEdit>),
    ClassRow<TDBText>("", kFieldMembers<TDBText>),
    ClassRow<TDBCheckBox>("", kFieldMembers<TDBCheckBox>),
    ClassRow<TDBComboBox>("", kFieldMembers<TDBComboBox>),
    ClassRow<TDBListBox>("", kFieldMembers<TDBListBox>),
    ClassRow<TDBRadioGroup>("", kFieldMembers<TDBRadioGroup>),
    ClassRow<TDBMemo>("", kFieldMembers<TDBMemo>),
    BareClassRow<TDBNavigator>(),
    BareClassRow<TDBNavButton>(),
};

const TBindingTable kTable{.Types = kTypes, .Classes = kClasses};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TDCImport, kTable)

void RegisterDCImporter() { SetBuiltInImporter(biDC, TDCImport::StaticClass()); }

void UnregisterDCImporter() { SetBuiltInImporter(biDC, nullptr); }
