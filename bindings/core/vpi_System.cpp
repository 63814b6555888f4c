#include "bindings/core/vpi_System.h"

#include "platform/classes/inifiles.h"
#include "platform/classes/process.h"
#include "platform/ui/timers.h"

namespace {

// --- TProcess ------------------------------------------------------------------------

Variant Process_Handle(TProcess& Self) { return static_cast<Integer>(Self.Handle()); }
Variant Process_InheritHandlesGet(TProcess& Self) { return Self.InheritHandles; }
void Process_InheritHandlesSet(TProcess& Self, const Variant& AValue) { Self.InheritHandles = AValue.AsBoolean(); }

const TMemberRow kProcessMembers[] = {
    MethodRow<&MemberStub<&TProcess::Execute>>("Procedure Execute", 0),
    MethodRow<&MemberStub<&TProcess::CloseInput>>("procedure CloseInput", 0),
    MethodRow<&MemberStub<&TProcess::CloseOutput>>("procedure CloseOutput", 0),
    MethodRow<&MemberStub<&TProcess::CloseStderr>>("procedure CloseStderr", 0),
    MethodRow<&MemberStub<&TProcess::Resume>>("Function Resume: Integer", 0),
    MethodRow<&MemberStub<&TProcess::Suspend>>("Function Suspend: Integer", 0),
    MethodRow<&MemberStub<&TProcess::Terminate>>("Function Terminate (AExitCode : Integer): Boolean", 1),
    MethodRow<&MemberStub<&TProcess::WaitOnExit>>("Function WaitOnExit: Boolean", 0),
    PropertyRow<&Process_Handle>("Handle", "THandle"),
    PropertyRow<&Process_Handle>("ProcessHandle", "THandle"),
    // Processes on Linux have one thread to begin with, known by the
    // process's number.
    PropertyRow<&Process_Handle>("ThreadHandle", "THandle"),
    PropertyRow<&MemberGetter<&TProcess::ProcessID>>("ProcessID", "Integer"),
    PropertyRow<&MemberGetter<&TProcess::ProcessID>>("ThreadID", "Integer"),
    PropertyRow<&MemberGetter<&TProcess::Input>>("Input", "TOutputPipeStream"),
    PropertyRow<&MemberGetter<&TProcess::Output>>("Output", "TInputPipeStream"),
    PropertyRow<&MemberGetter<&TProcess::Stderr>>("Stderr", "TinputPipeStream"),
    PropertyRow<&MemberGetter<&TProcess::ExitStatus>>("ExitStatus", "Integer"),
    PropertyRow<&Process_InheritHandlesGet, &Process_InheritHandlesSet>("InheritHandles", "Boolean"),
};

const TMemberRow kInputPipeMembers[] = {
    PropertyRow<&MemberGetter<&TInputPipeStream::NumBytesAvailable>>("NumBytesAvailable", "Integer"),
};

// --- TIniFile -------------------------------------------------------------------------

// Both constructors make a plain TIniFile, whatever class is constructed.
Variant Ini_Create(TArgs& A) { return ResultOf(new TIniFile(A.Str(0), A.Bool(1))); }
Variant Ini_CreateStream(TArgs& A) { return ResultOf(new TIniFile(A.Obj<TStream>(0, true), A.Bool(1))); }
Variant Ini_CaseSensitiveGet(TIniFile& Self) { return Self.CaseSensitive; }
void Ini_CaseSensitiveSet(TIniFile& Self, const Variant& AValue) { Self.CaseSensitive = AValue.AsBoolean(); }
Variant Ini_StripQuotesGet(TIniFile& Self) { return Self.StripQuotes; }
void Ini_StripQuotesSet(TIniFile& Self, const Variant& AValue) { Self.StripQuotes = AValue.AsBoolean(); }

const TMemberRow kIniFileMembers[] = {
    MethodRow<&Ini_Create>("constructor Create(const AFileName: string; AEscapeLineFeeds : Boolean = False)", 2),
    MethodRow<&Ini_CreateStream>("constructor CreateStream(AStream: TStream; AEscapeLineFeeds : Boolean = False)", 2),
    MethodRow<&MemberStub<&TIniFile::ReadString>>("function ReadString(const Section, Ident, Default: string): string",
                                                  3),
    MethodRow<&MemberStub<&TIniFile::WriteString>>("procedure WriteString(const Section, Ident, Value: String)", 3),
    MethodRow<&MemberStub<&TIniFile::ReadSection>>("procedure ReadSection(const Section: string; Strings: TStrings)",
                                                   2),
    MethodRow<&MemberStub<&TIniFile::ReadSectionRaw>>(
        "procedure ReadSectionRaw(const Section: string; Strings: TStrings)", 2),
    MethodRow<&MemberStub<&TIniFile::ReadSections>>("procedure ReadSections(Strings: TStrings)", 1),
    MethodRow<&MemberStub<&TIniFile::ReadSectionValues>>(
        "procedure ReadSectionValues(const Section: string; Strings: TStrings)", 2),
    MethodRow<&MemberStub<&TIniFile::EraseSection>>("procedure EraseSection(const Section: string)", 1),
    MethodRow<&MemberStub<&TIniFile::DeleteKey>>("procedure DeleteKey(const Section, Ident: String)", 2),
    MethodRow<&MemberStub<&TIniFile::UpdateFile>>("procedure UpdateFile", 0),
    MethodRow<&MemberStub<&TIniFile::SectionExists>>("function SectionExists(const Section: string): Boolean", 1),
    MethodRow<&MemberStub<&TIniFile::ValueExists>>("function ValueExists(const Section, Ident: string): Boolean", 2),
    PropertyRow<&MemberGetter<&TIniFile::FileName>>("FileName", "string"),
    PropertyRow<&MemberGetter<&TIniFile::EscapeLineFeeds>>("EscapeLineFeeds", "boolean"),
    PropertyRow<&Ini_CaseSensitiveGet, &Ini_CaseSensitiveSet>("CaseSensitive", "Boolean"),
    PropertyRow<&Ini_StripQuotesGet, &Ini_StripQuotesSet>("StripQuotes", "Boolean"),
    PropertyRow<&MemberGetter<&TIniFile::Stream>>("Stream", "TStream"),
    PropertyRow<&MemberGetter<&TIniFile::CacheUpdates>, &MemberSetter<&TIniFile::SetCacheUpdates>>("CacheUpdates",
                                                                                                  "Boolean"),
};

const TTypeRow kTypes[] = {
    TypeRow<TIdleTimerAutoEvent>(), TypeRow<TIdleTimerAutoEvents>(), TypeRow<TProcessOption>(),
    TypeRow<TShowWindowOptions>(),  TypeRow<TStartupOption>(),       TypeRow<TProcessPriority>(),
    TypeRow<TProcessOptions>(),     TypeRow<TStartupOptions>(),
};

const TClassRow kClasses[] = {
    BareClassRow<TTimer>(),
    BareClassRow<TIdleTimer>(),
    ClassRow<TInputPipeStream>("", kInputPipeMembers),
    BareClassRow<TOutputPipeStream>(),
    ClassRow<TProcess>("", kProcessMembers),
    ClassRow<TIniFile>("", kIniFileMembers),
};

const TBindingTable kTable{.Types = kTypes, .Classes = kClasses};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TMoSystemImport, kTable)
