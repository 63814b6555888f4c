// What the record, core class and system class importers register: names,
// order, Russian twins and counts, the constants with their Variant kinds,
// the event pairings, and the memory of the records.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "bindings/core/vpEvnthadlrs.h"
#include "bindings/core/vpi_Classes_zip.h"
#include "bindings/core/vpi_System.h"
#include "tests/bindings/support/core_compiler.h"
#include "tests/bindings/support/registered_types.h"
#include "platform/rtl/dateutils.h"

namespace {

// Each test gets a compiler of its own through Core, with two hooks pointing back at the fixture.
// A test may set Program, then compiles, and only after that looks types up, since the checks read
// what the importers have registered in the compiler by then. Records alone also runs its program,
// which hands a record back through KeepRect into Kept.
class Importers : public testing::Test {
 protected:
  // The hooks have to be in place before a test calls Compile. Both are bound to this fixture
  // object, which gtest creates afresh for each test, so nothing carries over from one test to the
  // next. RussianKeywords goes on because the tables expect Russian members declared with Russian
  // type names, such as Сообщение:строка.
  void SetUp() override {
    Compiler->RussianKeywords = true;
    Compiler->OnAddClassImporter = TOnAddClassImporter::Of<&Importers::AddImporters>(this);
    Compiler->OnAddMethod = TOnAddMethod::Of<&Importers::AddMethods>(this);
  }
  // SystemClasses looks up TTimer, TProcess and TIniFile, which belong to the system importer
  // added here. The record and core class checks share the same compiler, so they run with this
  // importer present too.
  void AddImporters(TAddImporterProc AddImporter) { AddImporter(TMoSystemImport::StaticClass()); }
  // The declaration text fixes how the script may call the method: one TRect and no result. It has
  // to agree with what KeepRect reads from element 0 of its parameters.
  void AddMethods(TAddMethodProc AddMethod) {
    AddMethod("procedure KeepRect(R: TRect)", TCallHostMethod::Of<&Importers::KeepRect>(this));
  }
  // The record does not arrive as field values: element 0 of the parameter array holds an address
  // as an integer, which is turned back into the record's buffer. The bytes are copied into Kept,
  // so the test can compare them after Run has returned. A procedure has no result, hence the
  // empty Variant.
  Variant KeepRect(TObject*, Variant& AParams) {
    // 16 is the size of a TRect, four Integers of 4 bytes, and also the size of Kept. The three
    // must change together, or the copy below would run past one of them.
    const TVpRecordBuffer* buffer = RecordBufferFromAddress(AParams.GetElement(0).AsInt64(), 16);
    std::memcpy(Kept, buffer->Data.data(), 16);
    return Variant();
  }

  // The name is looked up in the registered types, so this is of use only after Compile.
  TVpType* Type(const char* AName) { return test_support::RegisteredType(Compiler, AName); }
  // The position stands for the order of registration; the tests compare positions only with each
  // other and never with a fixed number.
  Integer IndexOf(TVpType* AType) { return test_support::RegisteredIndex(Compiler, AType); }

  // Core must stay the first of these members: Compiler and Program are initialised from it, and
  // C++ initialises members in the order of their declaration.
  test_support::TCoreCompiler Core;
  TVpCompiler* const Compiler = Core.Compiler;
  // This is a reference, so assigning to Program in a test changes the source text held by Core
  // itself.
  AnsiString& Program = Core.Program;
  // The zeros make a KeepRect that was never called visible, since the test expects 1, 2, 3 and
  // -4.
  LongInt Kept[4] = {};
};

// Two views of the records are compared: what the compiler registered (base type, size, importer,
// order, members) and what the fields look like in memory once a program has filled them.
TEST_F(Importers, Records) {
  // Four different values show a swapped field at once: with Left and Top exchanged, Kept would
  // begin 2, 1. The negative Bottom shows that the sign survives in the last four bytes.
  Program = R"(program p;
var R: TRect;
begin
  R.Left := 1; R.Top := 2; R.Right := 3; R.Bottom := -4;
  KeepRect(R);
end.)";
  ASSERT_TRUE(Compiler->Compile());
  // The sizes are in bytes: TPoint has two 4-byte Integers, which makes 8, and TRect has four,
  // which makes 16. TFormatSettings has a size although it registers no members, as the next table
  // shows.
  const std::pair<const char*, Integer> records[] = {{"TPoint", 8}, {"TRect", 16}, {"TFormatSettings", 376}};
  // Starting at -1 lets the first type sit at index 0. Each later one must have a strictly greater
  // index, so the table's order is part of the check, while other types may stand in between.
  Integer last = -1;
  for (const auto& [name, size] : records) {
    TVpType* type = Type(name);
    EXPECT_EQ(type->BaseType, btRecord);
    EXPECT_EQ(type->RecordSize, size);
    // The pointer is tested first, so a type without an importer fails the expectation instead of
    // being dereferenced.
    EXPECT_TRUE(type->Importer && type->Importer->Is<TRecordsImport>());
    EXPECT_GT(IndexOf(type), last);
    last = IndexOf(type);
  }
  // The counts read as methods, plain members and indexed properties. TPoint's two fields fall in
  // the middle group, hence 0/2/0, and the names follow in their order of registration.
  const test_support::TClassMembers members[] = {
      {"TPoint", "0/2/0", "X Y"},
      {"TRect", "0/4/0", "Left Top Right Bottom"},
      {"TFormatSettings", "0/0/0", ""},
  };
  test_support::ExpectMembers(Compiler, members);
  const test_support::TClassMemberTypes types[] = {
      {"TPoint", "X:Integer Y:Integer"},
      {"TRect", "Left:Integer Top:Integer Right:Integer Bottom:Integer"},
  };
  test_support::ExpectMemberTypes(Compiler, types);
  // Compile has only registered and translated things up to here; KeepRect is called during Run,
  // so Kept may be read only after it.
  Compiler->Run();
  // Comparing whole vectors makes a failure print all four numbers, which tells a shifted layout
  // from a single wrong field.
  EXPECT_EQ(std::vector<LongInt>(Kept, Kept + 4), (std::vector<LongInt>{1, 2, 3, -4}));
}

// No Program is set here, since the subject is what importing registers and not what a program
// does with it.
TEST_F(Importers, CoreClasses) {
  ASSERT_TRUE(Compiler->Compile());
  // Registration order, Russian aliases, and the members each class
  // registers itself, by name in order (each Russian twin right after its
  // original), with their counts.
  struct TRow {
    const char* Name;
    // An empty string means that the class has no Russian twin, and the alias checks are then
    // skipped.
    const char* Alias;
    // Twins count as members of their own: Exception has 1/2/0 because Message and Сообщение are
    // two properties beside the one method Create.
    const char* Counts;
    const char* Names;
  };
  // The rows stand in order of registration, so a new class belongs at the place where its
  // importer registers it. A row's counts must add up to its names: TStrings has 24 methods, 7
  // plain properties and 6 indexed ones, and 24 + 7 + 6 gives the 37 names listed. Inherited
  // members are left out, which is why TFormatSet is an empty row.
  const TRow rows[] = {
      {"TObject", "ТОбъект", "10/0/0",
       "Create Создать Free Освободить Destroy Разрушить ClassName ИмяКласса ClassNameIs ИмяКлассаЕсть"},
      {"Exception", "Исключение", "1/2/0", "Create Message Сообщение"},
      {"TPersistent", "ТПостоянный", "3/0/0", "Assign Присвоить GetNamePath"},
      {"TStream", "ТПоток", "5/2/0", "Size Seek Write Read CopyFrom ReadAnsiString Position"},
      {"THandleStream", "", "0/1/0", "Handle"},
      {"TCustomMemoryStream", "", "2/0/0", "SaveToStream SaveToFile"},
      {"TMemoryStream", "ТПотокПамяти", "3/0/0", "Clear LoadFromStream LoadFromFile"},
      {"TFileStream", "ТПотокФайла", "1/0/0", "Create"},
      {"TStringStream", "ТПотокСтроки", "5/3/0",
       "Create CreateEncoding CreateCodePage WriteString ReadString DataString Encoding OwnsEncoding"},
      {"TList", "ТСписок", "7/0/1", "Count Add Insert Delete Remove IndexOf Clear Items"},
      {"TEncoding", "", "2/11/0",
       "CodePage EncodingName IsSingleByte ANSI ASCII BigEndianUnicode Default SystemEncoding Unicode UTF7 UTF8 "
       "GetEncoding GetEncodingOfName"},
      {"TStrings", "ТСтроки", "24/7/6",
       "Text Текст Count Количество Add Добавить Append Прибавить Insert Delete Clear Очистить Strings Строки "
       "Values Значения IndexOf AddObject Objects Delimeter DelimetedText SaveToFile LoadFromFile SaveToStream "
       "LoadFromStream IndexOfName IndexOfObject InsertObject Move ConvertAnsiToUTF8 ConvertUTF8ToAnsi "
       "BeginUpdate EndUpdate CommaText Encoding DefaultEncoding Names"},
      {"TStringList", "ТСписокСтрок", "2/1/0", "Find Sort Sorted"},
      {"TCollection", "ТКоллекция", "3/1/1", "Clear Count Owner Add Items"},
      {"TCollectionItem", "ТЭлементКоллекции", "1/4/0", "Create Collection ID Index DisplayName"},
      {"TComponent", "ТКомпонент", "4/6/2",
       "FindComponent НайтиКомпонент Create Создать Owner Владелец ComponentCount КоличествоКомпонент "
       "ComponentIndex ИнедекКомпонента Components Компоненты"},
      {"TDataModule", "ТМодульДанных", "2/0/0", "Create Создать"},
      {"TControl", "ТЭлементУправления", "9/5/0",
       "Parent ClientWidth ClientHeight BoundsRect ClientRect Hide Show Repaint Refresh Invalidate BeginDrag "
       "SetBounds ClientToScreen ScreenToClient"},
      {"TControlChildSizing", "", "2/1/0", "IsEqual SetGridSpacing Control"},
      {"TWinControl", "ТОконЭлементУправления", "4/2/1",
       "SetFocus Focused FindChildControl AddControl ControlCount Handle Controls"},
      // Its one property is of the canvas type, which this compilation lacks.
      {"TCustomControl", "", "0/0/0", ""},
      {"TClipboard", "", "0/2/0", "AsText КакТекст"},
      {"TZipFileEntries", "", "4/0/1", "AddFileEntry AddFileEntries UTF8NamesToCP1251 UTF8NamesToCP866 Entries"},
      {"TZipFileEntry", "", "2/0/0", "IsDirectory IsLink"},
      {"TZipper", "", "6/2/0", "ZipAllFiles SaveToFile SaveToStream ZipFilesWithName ZipFiles Clear FileName FileComment"},
      {"TFullZipFileEntries", "", "0/0/0", ""},
      {"TUnZipper", "", "6/3/0",
       "UnZipAllFiles UnZipFilesWithName UnZipFiles UnZipAllFilesWithName Clear Examine OutputPath FileName "
       "FileComment"},
      {"TxZipper", "", "0/0/0", ""},
      {"TxUnZipper", "", "0/0/0", ""},
      {"TMouse", "", "0/6/0", "Capture CursorPos IsDragging WheelScrollLines DragImmediate DragThreshold"},
      {"TThread", "ТНить", "5/10/0",
       "Start Resume Suspend Terminate WaitFor CurrentThread ProcessorCount IsSingleProcessor FreeOnTerminate "
       "Handle ExternalThread Priority Suspended Finished ThreadID"},
      {"TFormatSet", "ТНастройкиФормата", "0/0/0", ""},
  };
  Integer last = -1;
  for (const TRow& row : rows) {
    // The helper reports failures from its own code, so the trace adds which class was being
    // checked.
    SCOPED_TRACE(row.Name);
    TVpType* type = Type(row.Name);
    const test_support::TClassMembers members[] = {{row.Name, row.Counts, row.Names}};
    test_support::ExpectMembers(Compiler, members);
    // Only the originals are compared by position; the alias looked up below takes no part in the
    // order.
    EXPECT_GT(IndexOf(type), last);
    last = IndexOf(type);
    // The first character of an empty string is the terminating zero, so this is true just for
    // rows with an alias.
    if (*row.Alias) {
      TVpType* alias = Type(row.Alias);
      // The twin has to stand for the same host class and have the same parent as its original, so
      // a script gets the same thing by either name.
      EXPECT_EQ(alias->HostClass, type->HostClass);
      EXPECT_EQ(alias->Parent, type->Parent);
    }
  }
  // The types that the properties' declarations name.
  const test_support::TClassMemberTypes types[] = {
      {"Exception", "Message:string Сообщение:строка"},
      {"TStream", "Size:Int64 Position:Integer"},
      {"THandleStream", "Handle:THandle"},
      {"TStringStream", "DataString:string Encoding:TEncoding OwnsEncoding:Boolean"},
      {"TList", "Items:Pointer"},
      {"TEncoding",
       "CodePage:Cardinal EncodingName:string IsSingleByte:Boolean ANSI:TEncoding ASCII:TEncoding "
       "BigEndianUnicode:TEncoding Default:TEncoding SystemEncoding:TEncoding Unicode:TEncoding UTF7:TEncoding "
       "UTF8:TEncoding"},
      {"TStrings",
       "Text:string Текст:строка Strings:string Строки:строка Values:string Значения:строка Objects:TObject "
       "Delimeter:Char DelimetedText:String CommaText:String Encoding:TEncoding DefaultEncoding:TEncoding "
       "Names:string"},
      {"TStringList", "Sorted:Boolean"},
      {"TCollection", "Count:Integer Items:TCollectionItem"},
      {"TCollectionItem", "Collection:TCollection ID:Integer Index:Integer DisplayName:string"},
      {"TComponent",
       "Owner:TComponent Владелец:ТКомпонент ComponentCount:Integer КоличествоКомпонент:Целое "
       "ComponentIndex:Integer ИнедекКомпонента:Целое Components:TComponent Компоненты:ТКомпонент"},
      {"TControl", "Parent:TWinControl ClientWidth:Integer ClientHeight:Integer BoundsRect:TRect ClientRect:TRect"},
      {"TWinControl", "ControlCount:Integer Handle:Integer Controls:TControl"},
      {"TControlChildSizing", "Control:TWinControl"},
      {"TClipboard", "AsText:String КакТекст:строка"},
      {"TZipFileEntries", "Entries:TZipFileEntry"},
      {"TZipper", "FileName:string FileComment:string"},
      {"TUnZipper", "OutputPath:string FileName:string FileComment:string"},
      {"TMouse",
       "Capture:HWND CursorPos:TPoint IsDragging:Boolean WheelScrollLines:Integer DragImmediate:Boolean "
       "DragThreshold:Integer"},
      {"TThread",
       "CurrentThread:TThread ProcessorCount:LongWord IsSingleProcessor:Boolean FreeOnTerminate:Boolean "
       "Handle:TThreadID ExternalThread:Boolean Priority:TThreadPriority Suspended:Boolean Finished:Boolean "
       "ThreadID:TThreadID"},
  };
  // Just the plain and indexed properties appear in this table, so methods such as the Count of
  // TList are missing from it. Type names keep the spelling of their declarations, with string and
  // String side by side.
  test_support::ExpectMemberTypes(Compiler, types);

  // The twins follow their originals on the same stubs.
  const TIdentTable& strings = Type("TStrings")->Members;
  // Position 0 and then 1 shows that a twin comes directly after its original and is not gathered
  // with other twins at the end.
  EXPECT_EQ(strings.Items(0)->Name, "Text");
  EXPECT_EQ(strings.Items(1)->Name, "Текст");
  // This name and the two below are pinned letter for letter: scripts reach members by these
  // spellings, so changing one would break the scripts that use it.
  EXPECT_NE(Type("TComponent")->Members.Find("ИнедекКомпонента", 0), nullptr);
  EXPECT_NE(Type("TStrings")->Members.Find("Delimeter", 0), nullptr);
  EXPECT_NE(Type("TStrings")->Members.Find("DelimetedText", 0), nullptr);

  EXPECT_EQ(Type("TThreadID")->BaseType, btInt);
  // The types found are dropped, so nothing about their values is compared in this loop;
  // TBorderStyle gets a check of its own below.
  for (const char* name : {"TShiftState", "TMouseButton", "TAlign", "TAlignSet", "TAnchorKind", "TAnchors",
                           "TAlignment", "TVerticalAlignment", "TDragState", "TDragMode", "TDragKind",
                           "TGraphicsBevelCut", "TSeekOrigin", "TControlChildrenLayout", "TChildControlResizeStyle",
                           "TFormBorderStyle", "TBorderStyle", "TControlRoleForForm", "TControlRolesForForm",
                           "TThreadPriority"})
    Type(name);
  // An upper bound of 1 leaves the ordinals 0 and 1, if counting starts at zero as it does for a
  // plain Pascal enumeration.
  EXPECT_EQ(Type("TBorderStyle")->MaxValue, 1);
}

// A constant is checked by value and by the kind of its Variant, because two Variants with equal
// numbers can still differ in kind. After that the whole run of constants is counted.
TEST_F(Importers, CoreConstants) {
  ASSERT_TRUE(Compiler->Compile());
  struct TConst {
    const char* Name;
    Int64 Value;
    TVarType Kind;
  };
  // The kind follows from the value: up to 127 it is varShortInt, and from 128 to 254 here it is
  // varByte. VK_F16 with 127 and VK_F17 with 128 stand on either side of that border. Several
  // names share a value, such as the three with 16, and each must be registered all the same.
  const TConst consts[] = {{"MB_OK", 0, varShortInt},       {"MB_ICONHAND", 16, varShortInt},
                           {"MB_ICONSTOP", 16, varShortInt}, {"MB_ICONERROR", 16, varShortInt},
                           {"IDHELP", 9, varShortInt},       {"VK_KANA", 21, varShortInt},
                           {"VK_HANGUL", 21, varShortInt},   {"VK_HANJA", 25, varShortInt},
                           {"VK_KANJI", 25, varShortInt},    {"VK_F16", 127, varShortInt},
                           {"VK_F17", 128, varByte},         {"VK_PROCESSKEY", 231, varByte},
                           {"VK_OEM_CLEAR", 254, varByte},   {"VK_A", 65, varShortInt},
                           {"VK_Z", 90, varShortInt},        {"OS_FAT", 0, varShortInt},
                           {"OS_UNIX", 3, varShortInt}};
  for (const TConst& c : consts) {
    SCOPED_TRACE(c.Name);
    TIdentObject* ident = Compiler->Globals.Find(c.Name, 0);
    // This has to stop the test, since the next lines read through the pointer.
    ASSERT_NE(ident, nullptr);
    EXPECT_EQ(ident->Value.VType(), c.Kind);
    EXPECT_EQ(ident->Value.AsInt64(), c.Value);
  }
  // 185 constants, from MB_OK to OS_UNIX in one run.
  const std::vector<TIdentObject*>& globals = Compiler->Globals.List();
  // If MB_OK were missing, both searches would stop at the size of the list and the count below
  // would come out as 1.
  std::size_t first = 0;
  while (first < globals.size() && globals[first]->Name != "MB_OK") ++first;
  // The second search goes on from the first hit, so an OS_UNIX standing before MB_OK would not be
  // taken for the end.
  std::size_t last = first;
  while (last < globals.size() && globals[last]->Name != "OS_UNIX") ++last;
  // Both ends belong to the run, hence the + 1. Anything else registered between them would raise
  // the count as well.
  EXPECT_EQ(last - first + 1, 185u);
}

// Each event type is paired with the handler class registered for it. The list is compared by
// index, so the order of the pairs counts as much as the pairs themselves.
TEST_F(Importers, EventPairings) {
  ASSERT_TRUE(Compiler->Compile());
  const std::pair<PTypeInfo, TClass> pairs[] = {
      {TypeInfoOf<TNotifyEvent>(), TMoNotifyHandler::StaticClass()},
      {TypeInfoOf<TKeyEvent>(), TMoKeyEventHandler::StaticClass()},
      {TypeInfoOf<TKeyPressEvent>(), TMoKeyPressHandler::StaticClass()},
      {TypeInfoOf<TUTF8KeyPressEvent>(), TUTF8KeyPressHandler::StaticClass()},
      {TypeInfoOf<TMouseEvent>(), TMoMouseHandler::StaticClass()},
      {TypeInfoOf<TMouseMoveEvent>(), TMoMouseMoveHandler::StaticClass()},
      {TypeInfoOf<TDragDropEvent>(), TDragDropHandler::StaticClass()},
      {TypeInfoOf<TDragOverEvent>(), TDragOverHandler::StaticClass()},
      {TypeInfoOf<TStartDragEvent>(), TStartDragHandler::StaticClass()},
      {TypeInfoOf<TEndDragEvent>(), TEndDragHandler::StaticClass()},
      {TypeInfoOf<TDockDropEvent>(), TDockDropHandler::StaticClass()},
      {TypeInfoOf<TDockOverEvent>(), TDockOverHandler::StaticClass()},
      {TypeInfoOf<TUnDockEvent>(), TUnDockHandler::StaticClass()},
      {TypeInfoOf<TStartDockEvent>(), TStartDockHandler::StaticClass()},
      {TypeInfoOf<TGetSiteInfoEvent>(), TGetSiteInfoHandler::StaticClass()},
      {TypeInfoOf<TCanResizeEvent>(), TCanResizeHandler::StaticClass()},
      {TypeInfoOf<TConstrainedResizeEvent>(), TConstrainedResizeHandler::StaticClass()},
      {TypeInfoOf<TMouseWheelEvent>(), TMouseWheelHandler::StaticClass()},
      {TypeInfoOf<TMouseWheelUpDownEvent>(), TMouseWheelUpDownHandler::StaticClass()},
      {TypeInfoOf<TContextPopupEvent>(), TContextPopupHandler::StaticClass()},
      {TypeInfoOf<TAlignInsertBeforeEvent>(), TAlignInsertBeforeHandler::StaticClass()},
      {TypeInfoOf<TProgressEvent>(), TProgressEventHandler::StaticClass()},
      {TypeInfoOf<TOnEndOfFileEvent>(), TOnEndOfFileEventHandler::StaticClass()},
      {TypeInfoOf<TOnStartFileEvent>(), TOnStartFileEventHandler::StaticClass()},
      {TypeInfoOf<TCustomInputStreamEvent>(), TCustomInputStreamEventHandler::StaticClass()},
  };
  // Further registrations may follow the first 25, so this is a lower bound. It stops the test
  // because the loop reads those positions without another check. The number must grow with the
  // table above.
  ASSERT_GE(Compiler->HandlerRegs->Count(), 25);
  for (Integer i = 0; i < 25; ++i) {
    // The cast is unchecked and relies on HandlerRegs holding nothing but event handler
    // registrations.
    auto* reg = static_cast<TVpEventHandlerReg*>(Compiler->HandlerRegs->Items(i));
    EXPECT_EQ(reg->EventType, pairs[i].first) << i;
    EXPECT_EQ(reg->HandlerClass, pairs[i].second) << i;
  }
}

// Classes and plain types are checked as two separate sequences, each in its own order.
TEST_F(Importers, SystemClasses) {
  ASSERT_TRUE(Compiler->Compile());
  Integer last = -1;
  for (const char* name : {"TTimer", "TIdleTimer", "TInputPipeStream", "TOutputPipeStream", "TProcess", "TIniFile"}) {
    EXPECT_GT(IndexOf(Type(name)), last) << name;
    last = IndexOf(Type(name));
  }
  // The counts have the same three groups as in CoreClasses: TProcess has the 8 methods from
  // Execute to WaitOnExit and then 10 properties, from Handle to InheritHandles.
  const test_support::TClassMembers members[] = {
      {"TTimer", "0/0/0", ""},
      {"TIdleTimer", "0/0/0", ""},
      {"TInputPipeStream", "0/1/0", "NumBytesAvailable"},
      {"TOutputPipeStream", "0/0/0", ""},
      {"TProcess", "8/10/0",
       "Execute CloseInput CloseOutput CloseStderr Resume Suspend Terminate WaitOnExit Handle ProcessHandle "
       "ThreadHandle ProcessID ThreadID Input Output Stderr ExitStatus InheritHandles"},
      {"TIniFile", "13/6/0",
       "Create CreateStream ReadString WriteString ReadSection ReadSectionRaw ReadSections ReadSectionValues "
       "EraseSection DeleteKey UpdateFile SectionExists ValueExists FileName EscapeLineFeeds CaseSensitive "
       "StripQuotes Stream CacheUpdates"},
  };
  test_support::ExpectMembers(Compiler, members);
  const test_support::TClassMemberTypes types[] = {
      {"TInputPipeStream", "NumBytesAvailable:Integer"},
      {"TProcess",
       "Handle:THandle ProcessHandle:THandle ThreadHandle:THandle ProcessID:Integer ThreadID:Integer "
       "Input:TOutputPipeStream Output:TInputPipeStream Stderr:TinputPipeStream ExitStatus:Integer "
       "InheritHandles:Boolean"},
      {"TIniFile",
       "FileName:string EscapeLineFeeds:boolean CaseSensitive:Boolean StripQuotes:Boolean Stream:TStream "
       "CacheUpdates:Boolean"},
  };
  test_support::ExpectMemberTypes(Compiler, types);
  // The start value is set back, so nothing is said about whether these types come before or after
  // the classes.
  last = -1;
  for (const char* name : {"TIdleTimerAutoEvent", "TIdleTimerAutoEvents", "TProcessOption", "TShowWindowOptions",
                           "TStartupOption", "TProcessPriority", "TProcessOptions", "TStartupOptions"}) {
    EXPECT_GT(IndexOf(Type(name)), last) << name;
    last = IndexOf(Type(name));
  }
  // The pipe streams' type, named "TinputPipeStream" in its declaration.
  TIdentObject* stderrProp = Type("TProcess")->Members.Find("Stderr", 0);
  ASSERT_NE(stderrProp, nullptr);
  // Pointers are compared, so the differently cased name must have led to the very same type and
  // not to a second one like it.
  EXPECT_EQ(stderrProp->ValueType, Type("TInputPipeStream"));
}

// A format settings object stands in for the process-wide settings of the
// conversions that take one.
TEST(FormatSet, ConversionsReadItsSettings) {
  // The object lives to the end of the test, and the calls below pass its address as a number, so
  // it must not be released earlier.
  auto set = MakeOwned<TFormatSet>();
  set->SetDateSeparator("/");
  set->SetShortDateFormat("dd/mm/yyyy");
  // The day-first format decides the result: 05/04/2023 becomes 5 April, where a month-first
  // reading would give 4 May.
  EXPECT_EQ(StrToDate("05/04/2023", FormatSettingsOf(ObjectToAddress(set.get()))), EncodeDate(2023, 4, 5));
  // Address 0 means that no object was given and yields the process-wide settings themselves;
  // comparing addresses rules out a copy.
  EXPECT_EQ(&FormatSettingsOf(0), &FormatSettings());
  // The separator set on the object must not have reached the process-wide settings.
  EXPECT_NE(FormatSettings().DateSeparator, '/');
  // Eight bytes past the object is not the address of an object, and that has to end in a
  // script-level exception and not in a read of whatever lies there.
  EXPECT_THROW(FormatSettingsOf(ObjectToAddress(set.get()) + 8), RaisedException);
}

}  // namespace
