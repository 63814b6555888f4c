#include "bindings/core/vpi_System.h"

#include "platform/classes/inifiles.h"
#include "platform/classes/process.h"
#include "platform/ui/timers.h"

namespace {

// --- TProcess -----------------------------------------------------------------------

Variant Process_Execute(TProcess& Self, TArgs&) {
  Self.Execute();
  return Variant();
}
Variant Process_CloseInput(TProcess& Self, TArgs&) {
  Self.CloseInput();
  return Variant();
}
Variant Process_CloseOutput(TProcess& Self, TArgs&) {
  Self.CloseOutput();
  return Variant();
}
Variant Process_CloseStderr(TProcess& Self, TArgs&) {
  Self.CloseStderr();
  return Variant();
}
Variant Process_Resume(TProcess& Self, TArgs&) { return Self.Resume(); }
Variant Process_Suspend(TProcess& Self, TArgs&) { return Self.Suspend(); }
Variant Process_Terminate(TProcess& Self, TArgs& A) { return Self.Terminate(A.Int(0)); }
Variant Process_WaitOnExit(TProcess& Self, TArgs&) { return Self.WaitOnExit(); }
Variant Process_Handle(TProcess& Self) { return static_cast<Integer>(Self.Handle()); }
Variant Process_ProcessID(TProcess& Self) { return Self.ProcessID(); }
Variant Process_Input(TProcess& Self) { return ResultOf(Self.Input()); }
Variant Process_Output(TProcess& Self) { return ResultOf(Self.Output()); }
Variant Process_Stderr(TProcess& Self) { return ResultOf(Self.Stderr()); }
Variant Process_ExitStatus(TProcess& Self) { return Self.ExitStatus(); }
Variant Process_InheritHandlesGet(TProcess& Self) { return Self.InheritHandles; }
void Process_InheritHandlesSet(TProcess& Self, const Variant& AValue) { Self.InheritHandles = AValue.AsBoolean(); }

const TMemberRow kProcessMembers[] = {
    MethodRow<&Process_Execute>("Procedure Execute", 0),
    MethodRow<&Process_CloseInput>("procedure CloseInput", 0),
    MethodRow<&Process_CloseOutput>("procedure CloseOutput", 0),
    MethodRow<&Process_CloseStderr>("procedure CloseStderr", 0),
    MethodRow<&Process_Resume>("Function Resume: Integer", 0),
    MethodRow<&Process_Suspend>("Function Suspend: Integer", 0),
    MethodRow<&Process_Terminate>("Function Terminate (AExitCode : Integer): Boolean", 1),
    MethodRow<&Process_WaitOnExit>("Function WaitOnExit: Boolean", 0),
    PropertyRow<&Process_Handle>("Handle", "THandle"),
    PropertyRow<&Process_Handle>("ProcessHandle", "THandle"),
    // Processes on Linux have one thread to begin with, known by the
    // process's number.
    PropertyRow<&Process_Handle>("ThreadHandle", "THandle"),
    PropertyRow<&Process_ProcessID>("ProcessID", "Integer"),
    PropertyRow<&Process_ProcessID>("ThreadID", "Integer"),
    PropertyRow<&Process_Input>("Input", "TOutputPipeStream"),
    PropertyRow<&Process_Output>("Output", "TInputPipeStream"),
    PropertyRow<&Process_Stderr>("Stderr", "TinputPipeStream"),
    PropertyRow<&Process_ExitStatus>("ExitStatus", "Integer"),
    PropertyRow<&Process_InheritHandlesGet, &Process_InheritHandlesSet>("InheritHandles", "Boolean"),
};

Variant Pipe_NumBytesAvailable(TInputPipeStream& Self) { return ResultOf<LongWord>(Self.NumBytesAvailable()); }

const TMemberRow kInputPipeMembers[] = {
    PropertyRow<&Pipe_NumBytesAvailable>("NumBytesAvailable", "Integer"),
};

// --- TIniFile -------------------------------------------------------------------------

// Both constructors make a plain TIniFile, whatever class is constructed.
Variant Ini_Create(TArgs& A) { return ResultOf(new TIniFile(A.Str(0), A.Bool(1))); }
Variant Ini_CreateStream(TArgs& A) { return ResultOf(new TIniFile(A.Obj<TStream>(0, true), A.Bool(1))); }
Variant Ini_ReadString(TIniFile& Self, TArgs& A) { return Self.ReadString(A.Str(0), A.Str(1), A.Str(2)); }
Variant Ini_WriteString(TIniFile& Self, TArgs& A) {
  Self.WriteString(A.Str(0), A.Str(1), A.Str(2));
  return Variant();
}
Variant Ini_ReadSection(TIniFile& Self, TArgs& A) {
  Self.ReadSection(A.Str(0), A.Obj<TStrings>(1));
  return Variant();
}
Variant Ini_ReadSectionRaw(TIniFile& Self, TArgs& A) {
  Self.ReadSectionRaw(A.Str(0), A.Obj<TStrings>(1));
  return Variant();
}
Variant Ini_ReadSections(TIniFile& Self, TArgs& A) {
  Self.ReadSections(A.Obj<TStrings>(0));
  return Variant();
}
Variant Ini_ReadSectionValues(TIniFile& Self, TArgs& A) {
  Self.ReadSectionValues(A.Str(0), A.Obj<TStrings>(1));
  return Variant();
}
Variant Ini_EraseSection(TIniFile& Self, TArgs& A) {
  Self.EraseSection(A.Str(0));
  return Variant();
}
Variant Ini_DeleteKey(TIniFile& Self, TArgs& A) {
  Self.DeleteKey(A.Str(0), A.Str(1));
  return Variant();
}
Variant Ini_UpdateFile(TIniFile& Self, TArgs&) {
  Self.UpdateFile();
  return Variant();
}
Variant Ini_SectionExists(TIniFile& Self, TArgs& A) { return Self.SectionExists(A.Str(0)); }
Variant Ini_ValueExists(TIniFile& Self, TArgs& A) { return Self.ValueExists(A.Str(0), A.Str(1)); }
Variant Ini_FileName(TIniFile& Self) { return Self.FileName(); }
Variant Ini_EscapeLineFeeds(TIniFile& Self) { return Self.EscapeLineFeeds(); }
Variant Ini_CaseSensitiveGet(TIniFile& Self) { return Self.CaseSensitive; }
void Ini_CaseSensitiveSet(TIniFile& Self, const Variant& AValue) { Self.CaseSensitive = AValue.AsBoolean(); }
Variant Ini_StripQuotesGet(TIniFile& Self) { return Self.StripQuotes; }
void Ini_StripQuotesSet(TIniFile& Self, const Variant& AValue) { Self.StripQuotes = AValue.AsBoolean(); }
Variant Ini_Stream(TIniFile& Self) { return ResultOf(Self.Stream()); }
Variant Ini_CacheUpdatesGet(TIniFile& Self) { return Self.CacheUpdates(); }
void Ini_CacheUpdatesSet(TIniFile& Self, const Variant& AValue) { Self.SetCacheUpdates(AValue.AsBoolean()); }

const TMemberRow kIniFileMembers[] = {
    MethodRow<&Ini_Create>("constructor Create(const AFileName: string; AEscapeLineFeeds : Boolean = False)", 2),
    MethodRow<&Ini_CreateStream>("constructor CreateStream(AStream: TStream; AEscapeLineFeeds : Boolean = False)", 2),
    MethodRow<&Ini_ReadString>("function ReadString(const Section, Ident, Default: string): string", 3),
    MethodRow<&Ini_WriteString>("procedure WriteString(const Section, Ident, Value: String)", 3),
    MethodRow<&Ini_ReadSection>("procedure ReadSection(const Section: string; Strings: TStrings)", 2),
    MethodRow<&Ini_ReadSectionRaw>("procedure ReadSectionRaw(const Section: string; Strings: TStrings)", 2),
    MethodRow<&Ini_ReadSections>("procedure ReadSections(Strings: TStrings)", 1),
    MethodRow<&Ini_ReadSectionValues>("procedure ReadSectionValues(const Section: string; Strings: TStrings)", 2),
    MethodRow<&Ini_EraseSection>("procedure EraseSection(const Section: string)", 1),
    MethodRow<&Ini_DeleteKey>("procedure DeleteKey(const Section, Ident: String)", 2),
    MethodRow<&Ini_UpdateFile>("procedure UpdateFile", 0),
    MethodRow<&Ini_SectionExists>("function SectionExists(const Section: string): Boolean", 1),
    MethodRow<&Ini_ValueExists>("function ValueExists(const Section, Ident: string): Boolean", 2),
    PropertyRow<&Ini_FileName>("FileName", "string"),
    PropertyRow<&Ini_EscapeLineFeeds>("EscapeLineFeeds", "boolean"),
    PropertyRow<&Ini_CaseSensitiveGet, &Ini_CaseSensitiveSet>("CaseSensitive", "Boolean"),
    PropertyRow<&Ini_StripQuotesGet, &Ini_StripQuotesSet>("StripQuotes", "Boolean"),
    PropertyRow<&Ini_Stream>("Stream", "TStream"),
    PropertyRow<&Ini_CacheUpdatesGet, &Ini_CacheUpdatesSet>("CacheUpdates", "Boolean"),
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
