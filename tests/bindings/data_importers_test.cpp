// What the dataset and data-access importers register: every declaration
// text compiles (rows are checked as they register), the classes in their
// order with their members by name, the types and constants, the
// event pairings, and the bits that set arguments pass.
#include <gtest/gtest.h>

#include "bindings/data/vpi_DB.h"
#include "bindings/data/vpi_DataAccess.h"
#include "dbf/xdbf.h"
#include "platform/dataset/memds.h"
#include "tests/bindings/support/core_compiler.h"
#include "tests/bindings/support/registered_types.h"

namespace {

// An in-memory dataset that notes what Resync and Locate receive.
class TProbeDataSet : public TMemDataset {
  // Both overrides note the bits before they call the inherited method, so the value is kept even
  // when that call raises. They pass the set on unchanged, and the dataset behaves as TMemDataset
  // does.
  VP_CLASS(TProbeDataSet, TMemDataset)
 public:
  explicit TProbeDataSet(TComponent* AOwner) : TMemDataset(AOwner) {}
  // Being virtual, this also sees calls that the dataset makes itself; a later call overwrites the
  // bits of an earlier one, so a test reads those of the last.
  void Resync(TResyncMode AMode) override {
    ResyncBits = static_cast<Int64>(AMode.Bits());
    TMemDataset::Resync(AMode);
  }
  bool Locate(const AnsiString& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) override {
    LocateBits = static_cast<Int64>(AOptions.Bits());
    return TMemDataset::Locate(AKeyFields, AKeyValues, AOptions);
  }
  // Static because the script creates and frees its own dataset, and the test has no object left
  // to read when the program ends. -1 means that no call has come yet; an empty set gives 0, so
  // the two stay distinct. Nothing resets the fields between programs.
  static inline Int64 ResyncBits = -1;
  static inline Int64 LocateBits = -1;
};

VP_IMPLEMENT_CLASS(TProbeDataSet)

const TClassRow kProbeClasses[] = {BareClassRow<TProbeDataSet>()};
// The row names the class and lists no members of its own. A script's D.Resync or D.Locate is
// therefore compiled from the declaration registered for an ancestor, as TDataSet's member list
// below shows, and reaches the probe by virtual dispatch. This way the test exercises the
// importer's own declarations and not ones written for the probe.
const TBindingTable kProbeTable{.Classes = kProbeClasses};
VP_TABLE_IMPORTER(TProbeImport)
VP_IMPLEMENT_TABLE_IMPORTER(TProbeImport, kProbeTable)

class DataImporters : public testing::Test {
 protected:
  // Core is a member, so its compiler already exists here. Both registrations come before the
  // Compile that each test starts with, and TearDown takes them back in the reverse order, because
  // classes of the second descend from classes of the first (TxDbf from TDataSet).
  void SetUp() override {
    RegisterDataImporter();
    RegisterDataAccImporter();
    Compiler->OnAddClassImporter = TOnAddClassImporter::Of<&DataImporters::AddImporters>(this);
  }
  void TearDown() override {
    UnregisterDataAccImporter();
    UnregisterDataImporter();
  }
  // The probe's importer comes in through the event of this fixture's compiler and not through a
  // Register call, so TearDown has nothing to undo for it.
  void AddImporters(TAddImporterProc AddImporter) { AddImporter(TProbeImport::StaticClass()); }

  TVpType* Type(const char* AName) { return test_support::RegisteredType(Compiler, AName); }
  Integer IndexOf(TVpType* AType) { return test_support::RegisteredIndex(Compiler, AType); }
  // Checks that the index rises strictly from name to name; other types may stand between two
  // names. Indexes 5, 9, 10 pass, while 5, 9, 9 fails, so a name given twice is reported. As last
  // follows the index just seen even after a failure, 5, 12, 7, 8 is reported once, at 7, and not
  // again at 8.
  void ExpectInOrder(std::initializer_list<const char*> ANames) {
    Integer last = -1;
    for (const char* name : ANames) {
      EXPECT_GT(IndexOf(Type(name)), last) << name;
      last = IndexOf(Type(name));
    }
  }

  // Must stay the first of the three: members are initialised in the order of their declaration,
  // and Compiler and Program are both taken from Core.
  test_support::TCoreCompiler Core;
  TVpCompiler* const Compiler = Core.Compiler;
  AnsiString& Program = Core.Program;
};

TEST_F(DataImporters, ClassesAndTheirMembers) {
  // An ASSERT, since the lookups below read what the compiler holds after this call; a failed
  // compilation ends the test here instead of adding a failure for each name.
  ASSERT_TRUE(Compiler->Compile());
  // The three figures count the methods, the plain properties and the indexed properties, and
  // their sum is the number of names in the list. For TFields, 8/2/1 is the eight methods from Add
  // to Remove, then Count and DataSet, then Fields. The kind belongs to the class: RecNo is a
  // property in TDataSet but one of the 28 methods in TxDbf. A member added to an importer needs
  // both its name and its figure changed here.
  const test_support::TClassMembers classes[] = {
      {"TFieldDef", "1/3/0", "CreateField InternalCalcField Required CharSize"},
      {"TFieldDefs", "6/0/1", "Add AddSize AddSizeR AddFieldDef Assign Find Items"},
      {"TField", "3/23/0",
       "AsBoolean AsCurrency AsDateTime AsFloat AsInteger AsLargeInt AsString AsVariant Value Text IsNull OldValue "
       "NewValue EditMask DataSet DisplayName DisplayText FieldDef FieldNo IsIndexField Size CanModify Calculated "
       "Clear IsBlob FocusControl"},
      {"TBlobField", "4/4/0",
       "LoadFromFile LoadFromStream SaveToFile SaveToStream BlobSize Modified Value Transliterate"},
      {"TFields", "8/2/1", "Add FindField FieldByName FN FieldByNumber GetFieldNames IndexOf Remove Count DataSet Fields"},
      {"TParam", "1/13/0",
       "Clear AsBoolean AsCurrency AsDateTime AsFloat AsDate AsTime AsInteger AsLargeInt AsString Value Text "
       "IsNull AsBlob"},
      {"TParams", "9/0/2",
       "AssignValues AddParam RemoveParam CreateParam GetParamList IsEqual ParamByName PN FindParam Items "
       "ParamValues"},
      {"TDataSet", "41/12/1",
       "Append Cancel ClearFields Close ControlsDisabled CreateBlobStream Delete DisableControls Edit "
       "EnableControls FieldByName FN FindField FF FindFirst FindLast FindNext FindPrior First GetFieldList "
       "GetFieldNames Insert IsEmpty IsLinkedTo IsSequenced Last Locate MoveBy Next Open Post Prior Refresh "
       "Resync UpdateCursorPos UpdateRecord UpdateStatus BookmarkValid FreeBookmark GetBookmark GotoBookmark "
       "FieldDefs Bof CanModify Eof FieldCount Fields FieldValues Found IsUniDirectional Modified RecordCount "
       "RecNo State"},
      {"TCustomConnection", "2/1/1", "Close Open DataSetCount DataSets"},
      {"TxDbf", "28/11/0",
       "RecordCount LanguageID LanguageStr AbsolutePath DbfFieldDefs PhysicalRecNo CodePage ExactRecordCount "
       "PhysicalRecordCount KeySize DisableResyncOnPost CreateTable CreateTableEx RecNo CopyFrom SearchKey "
       "SetRange GetIndexNames GetAllIndexFiles OpenIndexFile DeleteIndex CloseIndexFile RepageIndexFile "
       "CompactIndexFile AddIndex IsDeleted Undelete PackTable EmptyTable RegenerateIndexes CancelRange "
       "CheckMasterRange UpdateIndexDefs GetFileNames TryExclusive EndExclusive LockTable UnlockTable "
       "RestructureTable"},
      {"TDbfGlobals", "0/3/0", "DefaultOpenCodePage DefaultCreateCodePage DefaultCreateLangId"},
      {"TDbfFieldDefs", "3/0/1", "AddFieldDef Items Create Add"},
      {"TDbfIndexDefs", "5/0/1", "Create Add GetIndexByName GetIndexByField Update Items"},
      {"TBufDataset", "5/0/0", "CreateDataset LoadFromStream SaveToStream LoadFromFile SaveToFile"},
      {"TFixedFormatDataSet", "5/1/0",
       "RemoveBlankRecords RemoveExtraColumns SaveFileAs LoadFromStream SavetoStream DefaultRecordLength"},
      {"TMemDataset", "8/1/0",
       "CreateTable DataSize Clear SaveToFile SaveToStream LoadFromStream LoadFromFile CopyFromDataset "
       "FileModified"},
      // Published properties only, or the members of their ancestors.
      {"EDatabaseError", "0/0/0", ""},
      {"TStringField", "0/0/0", ""},
      {"TMemoField", "0/0/0", ""},
      {"TDataSource", "0/0/0", ""},
      {"TCheckConstraints", "0/0/0", ""},
      {"TDbfIndexDef", "0/0/0", ""},
      {"TDbfFieldDef", "0/0/0", ""},
      {"TSdfDataSet", "0/0/0", ""},
  };
  test_support::ExpectMembers(Compiler, classes);
  // The types that the properties' declarations name.
  const test_support::TClassMemberTypes types[] = {
      {"TFieldDef", "InternalCalcField:Boolean Required:Boolean CharSize:Word"},
      {"TFieldDefs", "Items:TFieldDef"},
      {"TField",
       "AsBoolean:Boolean AsCurrency:Currency AsDateTime:TDateTime AsFloat:Double AsInteger:Integer "
       "AsLargeInt:Largeint AsString:String AsVariant:Variant Value:Variant Text:string IsNull:Boolean "
       "OldValue:Variant NewValue:Variant EditMask:string DataSet:TDataSet DisplayName:String DisplayText:String "
       "FieldDef:TFieldDef FieldNo:Longint IsIndexField:Boolean Size:Integer CanModify:Boolean Calculated:Boolean"},
      {"TBlobField", "BlobSize:Longint Modified:Boolean Value:string Transliterate:Boolean"},
      {"TFields", "Count:Integer DataSet:TDataSet Fields:TField"},
      {"TParam",
       "AsBoolean:Boolean AsCurrency:Currency AsDateTime:TDateTime AsFloat:Double AsDate:TDateTime "
       "AsTime:TDateTime AsInteger:Integer AsLargeInt:Largeint AsString:String Value:Variant Text:string "
       "IsNull:Boolean AsBlob:TBlobData"},
      {"TParams", "Items:TParam ParamValues:Variant"},
      {"TDataSet",
       "FieldDefs:TFieldDefs Bof:Boolean CanModify:Boolean Eof:Boolean FieldCount:Integer Fields:TFields "
       "FieldValues:Variant Found:Boolean IsUniDirectional:Boolean Modified:Boolean RecordCount:Integer "
       "RecNo:Integer State:TDataSetState"},
      {"TCustomConnection", "DataSetCount:Longint DataSets:TDataSet"},
      {"TxDbf",
       "RecordCount:Integer LanguageID:Byte LanguageStr:string AbsolutePath:string DbfFieldDefs:TDbfFieldDefs "
       "PhysicalRecNo:Integer CodePage:Cardinal ExactRecordCount:Integer PhysicalRecordCount:Integer "
       "KeySize:Integer DisableResyncOnPost:Boolean"},
      {"TDbfGlobals", "DefaultOpenCodePage:Integer DefaultCreateCodePage:Integer DefaultCreateLangId:Byte"},
      {"TDbfFieldDefs", "Items:TDbfFieldDef"},
      {"TDbfIndexDefs", "Items:TDbfIndexDef"},
      {"TFixedFormatDataSet", "DefaultRecordLength:Cardinal"},
      {"TMemDataset", "FileModified:Boolean"},
  };
  // Each property counted in the table above has its type here, the indexed ones with the type of
  // an element; methods have none. TDataSet, for instance, has 12 + 1 properties and so 13
  // entries. A new property has to go into both tables.
  test_support::ExpectMemberTypes(Compiler, types);
  // (TLongintField, the ancestor of TIntegerField, comes with it.)
  ExpectInOrder({"EDatabaseError", "EUpdateError", "TFieldDef", "TFieldDefs", "TFields", "TLookupList",
                 "TCustomConnection", "TField", "TStringField", "TWideStringField", "TNumericField", "TIntegerField",
                 "TSmallintField", "TLargeintField", "TWordField", "TAutoIncField", "TFloatField",
                 "TCurrencyField", "TBooleanField", "TDateTimeField", "TDateField", "TTimeField", "TBinaryField",
                 "TBytesField", "TVarBytesField", "TBCDField", "TBlobField", "TMemoField", "TWideMemoField",
                 "TGraphicField", "TVariantField", "TGuidField", "TDataLink", "TDetailDataLink", "TMasterDataLink",
                 "TDataSource", "TCheckConstraint", "TCheckConstraints", "TParam", "TParams", "TDataSet"});
  // A chain of its own, starting again from -1: nothing is checked about the order between these
  // classes and those above.
  ExpectInOrder({"TBufDataset", "TDbfIndexDefs", "TDbfFieldDefs", "TDbfGlobals", "TxDbf", "TDbfIndexDef",
                 "TDbfFieldDef", "TFixedFormatDataSet", "TSdfDataSet", "TMemDataset"});
  // Compares the type objects and not their names, so TxDbf must hang on the very TDataSet that
  // the compiler finds by name.
  EXPECT_EQ(Type("TxDbf")->Parent, Type("TDataSet"));
}

TEST_F(DataImporters, TypesConstantsAndEvents) {
  ASSERT_TRUE(Compiler->Compile());
  // To a script these names are plain base types: blob data and edit masks are strings, and a
  // bookmark is an integer.
  EXPECT_EQ(Type("TBlobData")->BaseType, btString);
  EXPECT_EQ(Type("TEditMask")->BaseType, btString);
  EXPECT_EQ(Type("TBookMark")->BaseType, btInt);
  ExpectInOrder({"TFieldType", "TDataSetState", "TDataEvent", "TUpdateStatus", "TUpdateStatusSet", "TUpdateAction",
                 "TUpdateMode", "TUpdateKind", "TIndexOption", "TIndexOptions", "TFieldKind", "TFieldKinds",
                 "TBlobType", "TParamType", "TParamTypes", "TDataAction", "TBlobStreamMode", "TLocateOption",
                 "TLocateOptions", "TFilterOption", "TFilterOptions", "TResyncMode"});
  ExpectInOrder({"TDbfFileName", "TDbfFileNames", "TDbfLanguageAction", "TDbfOpenMode", "TDbfStorage",
                 "TDbfTranslationMode", "TSearchKeyType", "TDataPacketFormat"});
  struct TConst {
    const char* Name;
    Int64 Value;
    TVarType Kind;
  };
  // varInt64 marks a row whose kind is not compared, only its value, so a row cannot demand that
  // kind. The two language constants show the choice of kind: 101 fits the signed byte range up to
  // 127 and is varShortInt, while 201 exceeds it and is varByte.
  for (const TConst& c : {TConst{"rmExact", 0, varShortInt}, TConst{"rmCenter", 1, varShortInt},
                          TConst{"FoxLangId_Russia_866", 101, varShortInt},
                          TConst{"FoxLangId_Russia_1251", 201, varByte}, TConst{"ftWideMemo", 39, varInt64},
                          TConst{"dsRefreshFields", 13, varInt64}, TConst{"stGreater", 2, varInt64}}) {
    SCOPED_TRACE(c.Name);
    TIdentObject* ident = Compiler->Globals.Find(c.Name, 0);
    // Stops the test because ident is read next; the trace above tells which constant was missing.
    ASSERT_NE(ident, nullptr);
    EXPECT_EQ(ident->Value.AsInt64(), c.Value);
    if (c.Kind != varInt64) {
      EXPECT_EQ(ident->Value.VType(), c.Kind);
    }
  }
  const std::pair<PTypeInfo, TClass> pairs[] = {
      {TypeInfoOf<TDataSetNotifyEvent>(), TDataSetNotifyHandler::StaticClass()},
      {TypeInfoOf<TFilterRecordEvent>(), TFilterRecordHandler::StaticClass()},
      {TypeInfoOf<TFieldNotifyEvent>(), TFieldNotifyHandler::StaticClass()},
      {TypeInfoOf<TDataSetErrorEvent>(), TDataSetErrorHandler::StaticClass()},
  };
  for (const auto& [type, handler] : pairs) {
    bool found = false;
    // The event type and the handler class must match in the same registration, so an event paired
    // with another class does not count. The search ends at the first match and would not notice a
    // further registration of the same event.
    for (Integer i = 0; i < Compiler->HandlerRegs->Count() && !found; ++i) {
      auto* reg = static_cast<TVpEventHandlerReg*>(Compiler->HandlerRegs->Items(i));
      found = reg->EventType == type && reg->HandlerClass == handler;
    }
    EXPECT_TRUE(found) << type->Name;
  }
}

TEST_F(DataImporters, SetArgumentsPassTheirBits) {
  // A probe dataset with one record, then the statements.
  auto run = [this](const std::string& AStatements) {
    // The joined text is a temporary that lives until the end of this full expression, so the
    // pointer from c_str() is good for the length of the call and no longer.
    return Core.CompileAndRun(("program p;\nvar D: TProbeDataSet;\nbegin\n  D := TProbeDataSet.Create(nil);\n"
                               "  D.FieldDefs.Add('A', ftInteger);\n  D.Open;\n  D.Append;\n"
                               "  D.FieldByName('A').AsInteger := 1;\n  D.Post;\n" +
                               AStatements + "\n  D.Free;\nend.")
                                  .c_str());
  };
  // An element sets the bit of its ordinal: rmCenter is 1, so the set arrives as 1 shl 1 = 2. The
  // run is an ASSERT because the static fields would otherwise still hold the bits of an earlier
  // program.
  ASSERT_TRUE(run("D.Resync([rmCenter]);"));
  EXPECT_EQ(TProbeDataSet::ResyncBits, 2);
  ASSERT_TRUE(run("D.Resync([]);"));
  EXPECT_EQ(TProbeDataSet::ResyncBits, 0);
  // Resync comes after Locate so that the script's own set is the last one noted, even if Locate
  // were to resync by itself. Ordinals 0 and 1 together give 1 + 2 = 3 for both sets.
  ASSERT_TRUE(run("D.Locate('A', 1, [loCaseInsensitive, loPartialKey]); D.Resync([rmExact, rmCenter]);"));
  EXPECT_EQ(TProbeDataSet::ResyncBits, 3);
  EXPECT_EQ(TProbeDataSet::LocateBits, 3);
  // Expects 2 where the run before left 3, so a Locate that never reached the probe would show.
  // The Resync checks likewise change from run to run: 2, 0, 3.
  ASSERT_TRUE(run("D.Locate('A', 1, [loPartialKey]);"));
  EXPECT_EQ(TProbeDataSet::LocateBits, 2);
}

}  // namespace
