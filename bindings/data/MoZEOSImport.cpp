/*
 * Tables describe an SQL component library to the script engine, and the code supplies what plain
 * forwarding cannot. Member rows pair a script declaration with a stub, class rows gather the
 * member rows, and one table carries types, classes and events to the importer. Calls from a
 * script run through a row's stub into the component; events run the other way, through an adapter
 * that fills the script procedure's parameters and runs it. A separate pair of start-up and end
 * routines installs and removes a cursor hook, whose nesting count and saved cursor persist
 * between calls.
 */
#include "bindings/data/MoZEOSImport.h"

#include "platform/ui/forms.h"

// TUpdateRecordHandler has its CallHandler written out below because the action must travel back
// to the dataset in a particular way; the other two adapters are declared through VP_EVENT_ADAPTER
// in the header.
VP_IMPLEMENT_CLASS(TUpdateRecordHandler)
VP_IMPLEMENT_CLASS(TEventAlertHandler)
VP_IMPLEMENT_CLASS(TZPgNotifyEventHandler)

void TUpdateRecordHandler::CallHandler(void* AData, TDataSet* DataSet, TUpdateKind UpdateKind,
                                       TUpdateAction& UpdateAction) {
  // AData is the opaque pointer that comes with the event. The lookup can yield null, and then no
  // script runs and UpdateAction keeps the value the dataset passed in.
  TVpEventHandler* handler = vp_detail::LiveEventHandler(AData);
  // The body below uses Param(0) to Param(2), so the count must be settled before any of them is
  // touched. A script procedure with two or four parameters is skipped as a whole.
  if (!handler || handler->ParamCount() != 3) return;
  // The lambda captures by reference, including the caller's UpdateAction, so it must run before
  // CallHandler returns and must not be kept for later.
  handler->Fire([&] {
    // Objects reach the script as integer addresses; ObjectFromAddress in the property setters
    // below is the way back.
    handler->Param(0)->SetValue(ObjectToAddress(DataSet));
    handler->Param(1)->SetValue(static_cast<Int64>(static_cast<Integer>(UpdateKind)));
    // Seeding the third parameter lets the script see the action the dataset proposes, and a
    // script that never assigns it hands the same value back.
    handler->Param(2)->SetValue(static_cast<Int64>(static_cast<Integer>(UpdateAction)));
    Variant result;
    handler->Execute(result);
    Variant action;
    // This read has to follow Execute, since the script's answer is left in the parameter; the
    // result variable only satisfies the call and is dropped.
    handler->Param(2)->Evaluate(action);
    // The narrowing to Integer keeps the low 32 bits: a script value of 4294967298 (2 to the 32nd,
    // plus 2) arrives as 2. No check follows that the number names a TUpdateAction.
    UpdateAction = static_cast<TUpdateAction>(static_cast<Integer>(action.AsInt64()));
  });
}

namespace {

// --- TZAbstractRODataset ----------------------------------------------------------------------

Variant RO_RowsAffected(TZAbstractRODataset& Self, TArgs&) { return ResultOf<LongInt>(Self.RowsAffected()); }

// The number ending a method row is its parameter count and has to agree with the declaration
// text, as 1 for ParamByName. PN reuses the stub of ParamByName, so both names behave alike.
const TMemberRow kRODatasetMembers[] = {
    MethodRow<&MemberStub<&TZAbstractRODataset::FetchAll>>("procedure FetchAll", 0),
    MethodRow<&MemberStub<&TZAbstractRODataset::ExecSQL>>("procedure ExecSQL", 0),
    MethodRow<&RO_RowsAffected>("function RowsAffected: LongInt", 0),
    MethodRow<&MemberStub<&TZAbstractRODataset::ParamByName>>("function ParamByName(const Value: string): TParam", 1),
    MethodRow<&MemberStub<&TZAbstractRODataset::ParamByName>>("function PN(const Value: string): TParam", 1),
    MethodRow<&MemberStub<&TZAbstractRODataset::Prepare>>("procedure Prepare", 0),
    MethodRow<&MemberStub<&TZAbstractRODataset::Unprepare>>("procedure Unprepare", 0),
    PropertyRow<&MemberGetter<&TZAbstractRODataset::Prepared>, &MemberSetter<&TZAbstractRODataset::SetPrepared>>(
        "Prepared", "Boolean"),
};

// --- TZStoredProc -------------------------------------------------------------------------------

const TMemberRow kStoredProcMembers[] = {
    MethodRow<&MemberStub<&TZStoredProc::ExecProc>>("procedure ExecProc", 0),
};

// --- TZAbstractConnection ------------------------------------------------------------------------

const TMemberRow kConnectionMembers[] = {
    MethodRow<&MemberStub<&TZAbstractConnection::Connect>>("procedure Connect", 0),
    MethodRow<&MemberStub<&TZAbstractConnection::Disconnect>>("procedure Disconnect", 0),
    MethodRow<&MemberStub<&TZAbstractConnection::Reconnect>>("procedure Reconnect", 0),
    MethodRow<&MemberStub<&TZAbstractConnection::Ping>>("function Ping: Boolean", 0),
    MethodRow<&MemberStub<&TZAbstractConnection::StartTransaction>>("procedure StartTransaction", 0),
    MethodRow<&MemberStub<&TZAbstractConnection::Commit>>("procedure Commit", 0),
    MethodRow<&MemberStub<&TZAbstractConnection::Rollback>>("procedure Rollback", 0),
    MethodRow<&MemberStub<&TZAbstractConnection::PrepareTransaction>>(
        "procedure PrepareTransaction(const transactionid: string)", 1),
    MethodRow<&MemberStub<&TZAbstractConnection::CommitPrepared>>(
        "procedure CommitPrepared(const transactionid: string)", 1),
    MethodRow<&MemberStub<&TZAbstractConnection::RollbackPrepared>>(
        "procedure RollbackPrepared(const transactionid: string)", 1),
    MethodRow<&MemberStub<&TZAbstractConnection::PingServer>>("function PingServer: Boolean", 0),
    MethodRow<&MemberStub<&TZAbstractConnection::ExecuteDirect>>("function ExecuteDirect(SQL:string):boolean", 1),
    MethodRow<&MemberStub<&TZAbstractConnection::GetProtocolNames>>("procedure GetProtocolNames(List: TStrings)", 1),
    MethodRow<&MemberStub<&TZAbstractConnection::GetCatalogNames>>("procedure GetCatalogNames(List: TStrings)", 1),
    MethodRow<&MemberStub<&TZAbstractConnection::GetSchemaNames>>("procedure GetSchemaNames(List: TStrings)", 1),
    MethodRow<&MemberStub<&TZAbstractConnection::GetTableNames>>(
        "procedure GetTableNames(const Pattern: string; List: TStrings)", 2),
    MethodRow<&MemberStub<&TZAbstractConnection::GetStoredProcNames>>(
        "procedure GetStoredProcNames(const Pattern: string; List: TStrings)", 2),
    MethodRow<&MemberStub<&TZAbstractConnection::ShowSQLHourGlass>>("procedure ShowSQLHourGlass", 0),
    MethodRow<&MemberStub<&TZAbstractConnection::HideSQLHourGlass>>("procedure HideSQLHourGlass", 0),
    PropertyRow<&MemberGetter<&TZAbstractConnection::InTransaction>>("InTransaction", "Boolean"),
    PropertyRow<&MemberGetter<&TZAbstractConnection::ClientVersionStr>>("ClientVersionStr", "String"),
    PropertyRow<&MemberGetter<&TZAbstractConnection::ServerVersionStr>>("ServerVersionStr", "String"),
};

// --- TZAbstractDataset ----------------------------------------------------------------------------

void DS_SetSequence(TZAbstractDataset& Self, const Variant& AValue) {
  // The class handed to ObjectFromAddress and the class in the static_cast must stay the same,
  // because the cast itself checks nothing.
  Self.SetSequence(static_cast<TZSequence*>(ObjectFromAddress(AValue.AsInt64(), TZSequence::StaticClass())));
}

// A property row with a getter alone, such as UpdatesPending, gives scripts no way to write it.
// Sequence takes a handwritten setter because its value is an object, which the script passes as
// an address.
const TMemberRow kDatasetMembers[] = {
    MethodRow<&MemberStub<&TZAbstractDataset::ApplyUpdates>>("procedure ApplyUpdates", 0),
    MethodRow<&MemberStub<&TZAbstractDataset::CommitUpdates>>("procedure CommitUpdates", 0),
    MethodRow<&MemberStub<&TZAbstractDataset::CancelUpdates>>("procedure CancelUpdates", 0),
    MethodRow<&MemberStub<&TZAbstractDataset::RevertRecord>>("procedure RevertRecord", 0),
    MethodRow<&MemberStub<&TZAbstractDataset::RefreshCurrentRow>>(
        "procedure RefreshCurrentRow(const RefreshDetails:Boolean)", 1),
    MethodRow<&MemberStub<&TZAbstractDataset::EmptyDataSet>>("procedure EmptyDataSet", 0),
    PropertyRow<&MemberGetter<&TZAbstractDataset::UpdatesPending>>("UpdatesPending", "Boolean"),
    PropertyRow<&MemberGetter<&TZAbstractDataset::Sequence>, &DS_SetSequence>("Sequence", "TZSequence"),
    PropertyRow<&MemberGetter<&TZAbstractDataset::SequenceField>, &MemberSetter<&TZAbstractDataset::SetSequenceField>>(
        "SequenceField", "string"),
};

// --- TZUpdateSQL ------------------------------------------------------------------------------------

void Update_SetDataSet(TZUpdateSQL& Self, const Variant& AValue) {
  // The class asked for is the general TDataSet, matching the type text of the DataSet row, so the
  // two should change together.
  Self.SetDataSet(static_cast<TDataSet*>(ObjectFromAddress(AValue.AsInt64(), TDataSet::StaticClass())));
}
// The wrapper fixes the result type as Word, the type the ParamCount row declares to scripts.
Variant Update_ParamCount(TZUpdateSQL& Self) { return ResultOf<Word>(Self.ParamCount()); }

const TMemberRow kUpdateSQLMembers[] = {
    PropertyRow<&MemberGetter<&TZUpdateSQL::DataSet>, &Update_SetDataSet>("DataSet", "TDataSet"),
    PropertyRow<&Update_ParamCount>("ParamCount", "Word"),
};

// --- TZSequence ---------------------------------------------------------------------------------------

const TMemberRow kSequenceMembers[] = {
    MethodRow<&MemberStub<&TZSequence::GetCurrentValue>>("function GetCurrentValue: Int64", 0),
    MethodRow<&MemberStub<&TZSequence::GetNextValue>>("function GetNextValue: Int64", 0),
    MethodRow<&MemberStub<&TZSequence::GetCurrentValueSQL>>("function  GetCurrentValueSQL: string", 0),
    MethodRow<&MemberStub<&TZSequence::GetNextValueSQL>>("function  GetNextValueSQL: string", 0),
    MethodRow<&MemberStub<&TZSequence::CloseSequence>>("procedure CloseSequence", 0),
};

// --- TZSQLMonitor -----------------------------------------------------------------------------------

const TMemberRow kMonitorMembers[] = {
    MethodRow<&MemberStub<&TZSQLMonitor::Save>>("procedure Save", 0),
    MethodRow<&MemberStub<&TZSQLMonitor::SaveToFile>>("procedure SaveToFile(const FileName: string)", 1),
};

// --- TZIBEventAlerter ---------------------------------------------------------------------------------

const TMemberRow kIBEventAlerterMembers[] = {
    MethodRow<&MemberStub<&TZIBEventAlerter::RegisterEvents>>("procedure RegisterEvents", 0),
    MethodRow<&MemberStub<&TZIBEventAlerter::UnRegisterEvents>>("procedure UnRegisterEvents", 0),
};

// --- TZSQLProcessor ---------------------------------------------------------------------------------

Variant Proc_Statements(TZSQLProcessor& Self, TArgs& A) { return Self.Statements(A.Int(0)); }

// Statements is an indexed property: its row names the element type first and the index type
// second, and Proc_Statements reads the index as argument 0 and passes it on as given.
const TMemberRow kProcessorMembers[] = {
    MethodRow<&MemberStub<&TZSQLProcessor::LoadFromStream>>("procedure LoadFromStream(Stream: TStream)", 1),
    MethodRow<&MemberStub<&TZSQLProcessor::LoadFromFile>>("procedure LoadFromFile(const FileName: string)", 1),
    MethodRow<&MemberStub<&TZSQLProcessor::Execute>>("procedure Execute", 0),
    MethodRow<&MemberStub<&TZSQLProcessor::Parse>>("procedure Parse", 0),
    MethodRow<&MemberStub<&TZSQLProcessor::Clear>>("procedure Clear", 0),
    MethodRow<&MemberStub<&TZSQLProcessor::ParamByName>>("function ParamByName(const Value: string): TParam", 1),
    MethodRow<&MemberStub<&TZSQLProcessor::ParamByName>>("function PN(const Value: string): TParam", 1),
    PropertyRow<&MemberGetter<&TZSQLProcessor::StatementCount>>("StatementCount", "Integer"),
    IndexedRow<&Proc_Statements>("Statements", "string", "Integer"),
};

// --- The table ------------------------------------------------------------------------------------

// After the two types of the unit, the type of TZSQLMetadata.MetadataType:
// without it scripts could not set that published property at all.
const TTypeRow kTypes[] = {TypeRow<TZUpdateMode>(), TypeRow<TZWhereMode>(), TypeRow<TZMetadataType>()};

// Classes with members to add name their member table, while bare rows register the class alone.
// Shared members hang on the abstract classes, so connection methods are listed for
// TZAbstractConnection and not again for TZConnection.
const TClassRow kClasses[] = {
    ClassRow<TZAbstractConnection>("", kConnectionMembers),
    BareClassRow<TZConnection>(),
    ClassRow<TZAbstractRODataset>("", kRODatasetMembers),
    ClassRow<TZAbstractDataset>("", kDatasetMembers),
    BareClassRow<TZReadOnlyQuery>(),
    BareClassRow<TZQuery>(),
    BareClassRow<TZTable>(),
    ClassRow<TZUpdateSQL>("", kUpdateSQLMembers),
    ClassRow<TZStoredProc>("", kStoredProcMembers),
    ClassRow<TZSequence>("", kSequenceMembers),
    BareClassRow<TZLoggingEvent>(),
    ClassRow<TZSQLMonitor>("", kMonitorMembers),
    BareClassRow<TZSQLMetadata>(),
    ClassRow<TZSQLProcessor>("", kProcessorMembers),
    ClassRow<TZIBEventAlerter>("", kIBEventAlerterMembers),
    ClassRow<TZIBEventAlerter>("", kIBEventAlerterMembers),
    BareClassRow<TZPgEventAlerter>(),
};

// Each row ties an event type to its adapter. TUpdateRecordHandler returns CallHandler as a void
// pointer, so the compiler cannot compare signatures: a change to the event's parameters must be
// repeated there by hand.
const TEventRow kEvents[] = {
    EventRow<TUpdateRecordEvent, TUpdateRecordHandler>(),
    EventRow<TEventAlert, TEventAlertHandler>(),
    EventRow<TZPgNotifyEvent, TZPgNotifyEventHandler>(),
};

// Designated initializers must follow the order in which TBindingTable declares its members; any
// member not named here takes its default.
const TBindingTable kTable{.Types = kTypes, .Classes = kClasses, .Events = kEvents};

}  // namespace

// This stands outside the unnamed namespace because the header declares the importer at global
// scope, and after kTable because it uses it.
VP_IMPLEMENT_TABLE_IMPORTER(TZEOSImport, kTable)

namespace {
// The hour glass of connections with SQLHourGlass: the screen's cursor,
// given back as it was.
void ShowHourGlass(bool AShow) {
  // Both statics outlive the call and are shared by every user of the hook, so overlapping
  // requests from several connections count together.
  static TCursor saved = crDefault;
  static Integer depth = 0;
  if (AShow) {
    // Only the outermost show saves the cursor. Were a nested show to save too, it would store the
    // hour glass itself and the final hide would restore that.
    if (depth++ == 0) {
      saved = Screen()->Cursor();
      Screen()->SetCursor(crHourGlass);
    }
  } else if (depth > 0 && --depth == 0) {
    // Reached when the last open show is closed: show, show, hide, hide takes depth through 1, 2,
    // 1, 0 and restores once. A hide at depth 0 is ignored, so the count never goes negative.
    Screen()->SetCursor(saved);
  }
}
}  // namespace

// From here on, requests to show or hide the hour glass can reach ShowHourGlass.
void InitZeosUnit() { SetSQLHourGlassHook(&ShowHourGlass); }
// Clearing the hook resets neither depth nor the cursor, so shows should be matched by their hides
// before this is called.
void DoneZeosUnit() { SetSQLHourGlassHook(nullptr); }
