#include "bindings/core/vpi_Records.h"

namespace {

// The stubs of one field of a record: the getter answers an Integer, the
// setter converts the value with the Variant conversion.
template <class R, LongInt R::*Field>
Variant GetField(R& ARecord) {
  return static_cast<Integer>(ARecord.*Field);
}
template <class R, LongInt R::*Field>
void SetField(R& ARecord, const Variant& AValue) {
  ARecord.*Field = AValue.AsInteger();
}
template <class R, LongInt R::*Field>
constexpr TMemberRow FieldRow(const char* AName) {
  return PropertyRow<&GetField<R, Field>, &SetField<R, Field>>(AName, "Integer");
}

const TMemberRow kPointMembers[] = {
    FieldRow<TPoint, &TPoint::X>("X"),
    FieldRow<TPoint, &TPoint::Y>("Y"),
};

const TMemberRow kRectMembers[] = {
    FieldRow<TRect, &TRect::Left>("Left"),
    FieldRow<TRect, &TRect::Top>("Top"),
    FieldRow<TRect, &TRect::Right>("Right"),
    FieldRow<TRect, &TRect::Bottom>("Bottom"),
};

const TRecordRow kRecords[] = {
    RecordRow<TPoint>("TPoint", kPointMembers),
    RecordRow<TRect>("TRect", kRectMembers),
    {"TFormatSettings", FormatSettingsRecordSize},
};

const TBindingTable kTable{.Records = kRecords};

static_assert(sizeof(TPoint) == 8 && sizeof(TRect) == 16, "the records' memory is the platform's");

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TRecordsImport, kTable)

void RegisterRecordsImporter() { SetBuiltInImporter(biRecords, TRecordsImport::StaticClass()); }

void UnregisterRecordsImporter() { SetBuiltInImporter(biRecords, nullptr); }
