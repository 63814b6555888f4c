// The host's side of the debugger link: opening and closing it, the
// compiler's debug events and the environment's messages.
#include "host/VelmoMachineMain.h"
#include "host/debuglink.h"
#include "platform/app/application.h"

void TVelmoApp::OpenDebuggerLink(const AnsiString& AMode, const AnsiString& AServerName) {
  FDebugger = new TDebuggerLink(this);
  FDebugger->Server()->OnMessageQueued = TNotifyEvent::Of<&TVelmoApp::DebugMessageQueued>(this);
  FDebugger->Server()->OnMessage = TNotifyEvent::Of<&TVelmoApp::DebugMessage>(this);
  FDebugger->Open(AServerName);
  // Installed before compiling, so that the compiler builds the program
  // with a notice before every statement.
  FCompiler->OnExecuteInstruction = TOnExecuteInstruction::Of<&TVelmoApp::ExecuteInstruction>(this);
  if (AMode == "T") FDebugger->Step = true;
  FCompiler->OnCompilerMessage = TVpOnMessage::Of<&TVelmoApp::SendDebugLine>(this);
  FCompiler->OnAfterCallProc = TOnAfterCallProc::Of<&TVelmoApp::AfterCallProc>(this);
}

void TVelmoApp::CloseDebuggerLink() {
  // The compiler outlives the host.
  if (FCompiler) {
    FCompiler->OnExecuteInstruction = nullptr;
    FCompiler->OnCompilerMessage = nullptr;
    FCompiler->OnAfterCallProc = nullptr;
  }
  FDebugger->Server()->OnMessageQueued = nullptr;
  FDebugger->Close();
  Application->ProcessMessages();
  FreeAndNil(FDebugger);
}

void TVelmoApp::ExecuteInstruction(const AnsiString& UnitName, LongInt ACol, LongInt ARow) {
  FDebugger->BeforeStatement(UnitName, ACol, ARow);
}

void TVelmoApp::SendDebugLine(const AnsiString& AText) {
  if (FDebugger->Up()) FDebugger->Send("1:" + AText);
}

void TVelmoApp::AfterCallProc(TVpCustomProc*) {
  if (FDebugger->Up() && FDebugger->Step) FDebugger->Send("7:");
}

void TVelmoApp::DebugMessageQueued(TObject*) { FDebugger->Server()->ReadMessage(); }

void TVelmoApp::DebugMessage(TObject*) { FDebugger->Dispatch(FDebugger->Server()->StringMessage()); }

// Every error, warning and hint goes to the development environment (a run
// without one reports a failed compilation on standard error instead).
void TVelmoApp::CompilerError(TVpCompilerMessage* AMessage) {
  if (FDebugger) FDebugger->Send("2:" + AMessage->GetMessageText());
}

Variant TVelmoApp::Call_DebugValue(TObject*, Variant& AParams) {
  if (FDebugger) FDebugger->Send("11:" + VarToStr(AParams.GetElement(0)));
  return Variant();
}
