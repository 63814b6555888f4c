#include "bindings/documents/vpi_uos.h"

#include <memory>

#include "platform/app/application.h"
#include "platform/rtl/fileutils.h"
#include "platform/sound/uos_flat.h"

namespace {

// The script procedure that a player starts when its run begins or ends.
// The player thread queues Callback to the main thread; a holder lives
// with its player, so one whose player never begins or ends goes with it.
struct TUosHelperProc {
  TObject* Proc;
  void Callback() const { RunScriptProc(Proc); }
};

// The procedure argument AIndex: nil for 0, else a live script procedure.
TObject* ProcArg(const TArgs& A, Integer AIndex) {
  const Int64 address = A.Int64(AIndex);
  return address == 0 ? nullptr : ScriptProcAt(address);
}

TUosProc HelperOf(TObject* AProc) {
  if (!AProc) return nullptr;
  auto holder = std::make_shared<const TUosHelperProc>(TUosHelperProc{AProc});
  return [holder] { holder->Callback(); };
}

// A new player at the index.  The routines that make players need the
// libraries: without them the script learns it.
void CreatePlayer(Integer AIndex) {
  if (!uos_CreatePlayer(AIndex)) RaiseNew<EInvalidOperation>("The sound libraries are not loaded (uos_LoadLib)");
}

void SetProcs(Integer AIndex, TObject* ABeginProc, TObject* AEndProc) {
  if (ABeginProc) uos_BeginProc(AIndex, HelperOf(ABeginProc));
  if (AEndProc) uos_EndProc(AIndex, HelperOf(AEndProc));
}

// An address beginning with "http:" or "ftp:" (as written) is a stream;
// anything else, "https:" included, a file.
bool IsStreamAddress(const AnsiString& APath) {
  return APath.starts_with("http:") || APath.starts_with("ftp:");
}

void StartUosPlayer(Integer PlayerIndex, const AnsiString& SoundPath, TObject* BeginProc, TObject* EndProc) {
  CreatePlayer(PlayerIndex);
  uos_AddIntoDevOut(PlayerIndex);
  SetProcs(PlayerIndex, BeginProc, EndProc);
  if (IsStreamAddress(SoundPath))
    uos_AddFromURL(PlayerIndex, SoundPath);
  else
    uos_AddFromFile(PlayerIndex, SoundPath);
  uos_Play(PlayerIndex);
}

void StartUosRecorder(Integer PlayerIndex, const AnsiString& FileName, bool ListMic, TObject* BeginProc,
                      TObject* EndProc) {
  CreatePlayer(PlayerIndex);
  SetProcs(PlayerIndex, BeginProc, EndProc);
  uos_AddIntoFile(PlayerIndex, FileName);
  if (ListMic) uos_AddIntoDevOut(PlayerIndex);
  const Integer input = uos_AddFromDevIn(PlayerIndex);
  uos_InputAddDSPVolume(PlayerIndex, input, 8.0, 8.0);
  uos_InputSetDSPVolume(PlayerIndex, input, 8.0, 8.0, true);
  uos_Play(PlayerIndex);
}

Variant uos_LoadLib_(TArgs&) {
  const AnsiString folder = IncludeTrailingPathDelimiter(ExtractFilePath(ParamStr(0)));
  return ResultOf<Integer>(uos_LoadLib(folder + "LibPortaudio-64.so", folder + "LibSndFile-64.so",
                                       folder + "LibMpg123-64.so", folder + "LibSoundTouch-64.so"));
}
Variant uos_unloadlib_(TArgs&) {
  uos_UnloadLib();
  return Variant();
}
Variant uos_RePlay_(TArgs& A) {
  uos_RePlay(A.Int(0));
  return Variant();
}
Variant uos_Stop_(TArgs& A) {
  uos_Stop(A.Int(0));
  return Variant();
}
Variant uos_Pause_(TArgs& A) {
  uos_Pause(A.Int(0));
  return Variant();
}
Variant uos_GetVersion_(TArgs&) { return ResultOf<Integer>(uos_GetVersion()); }
Variant uos_Play_(TArgs& A) {
  StartUosPlayer(A.Int(0), A.Str(1), nullptr, nullptr);
  return Variant();
}
Variant uos_PlayEx_(TArgs& A) {
  StartUosPlayer(A.Int(0), A.Str(1), ProcArg(A, 2), ProcArg(A, 3));
  return Variant();
}
Variant uos_Record_(TArgs& A) {
  StartUosRecorder(A.Int(0), A.Str(1), A.Bool(2), nullptr, nullptr);
  return Variant();
}
Variant uos_RecordEx_(TArgs& A) {
  StartUosRecorder(A.Int(0), A.Str(1), A.Bool(2), ProcArg(A, 3), ProcArg(A, 4));
  return Variant();
}

const TMemberRow kRoutines[] = {
    MethodRow<&uos_LoadLib_>("function uos_LoadLib: Integer", 0),
    MethodRow<&uos_unloadlib_>("procedure uos_unloadlib", 0),
    MethodRow<&uos_RePlay_>("procedure uos_RePlay(PlayerIndex: LongInt)", 1),
    MethodRow<&uos_Stop_>("procedure uos_Stop(PlayerIndex: LongInt)", 1),
    MethodRow<&uos_Pause_>("procedure uos_Pause(PlayerIndex: LongInt)", 1),
    MethodRow<&uos_GetVersion_>("function uos_GetVersion: Integer", 0),
    MethodRow<&uos_Play_>("procedure uos_Play(PlayerIndex: Integer; SonudPath: string)", 2),
    MethodRow<&uos_PlayEx_>("procedure uos_PlayEx(PlayerIndex: Integer; SoundPath: string; BeginProc, EndProc: Pointer)",
                            4),
    MethodRow<&uos_Record_>("procedure uos_Record(PlayerIndex: Integer; FileName: string; ListMic: Boolean)", 3),
    MethodRow<&uos_RecordEx_>(
        "procedure uos_RecordEx(PlayerIndex: Integer; FileName: string; ListMic: Boolean; BeginProc, EndProc: "
        "Pointer)",
        5),
};

const TBindingTable kTable{.Routines = kRoutines};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TvpUOSImport, kTable)

void DoneUosUnit() { uos_UnloadLib(); }
