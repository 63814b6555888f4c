// The machine in the test's own process, headless: the units started, an
// application object, the virtual clock, dialogs answered from a queue, and
// the host made from a project (its start-up compiles and runs the main
// program).  The test then drives the forms with the headless backend's
// input (platform/ui/headless.h) and moves the clock on.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bindings/bindings.h"
#include "controls/MoFrame.h"
#include "controls/xFormsBar.h"
#include "host/VelmoMachineMain.h"
#include "platform/app/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/headless.h"
#include "platform/ui/timers.h"
#include "tests/support/files.h"

namespace test_support {

// One answer for the next dialog: a message box takes Button; an input box
// Confirm and Text; a file dialog Confirm, Files and FilterIndex (0 keeps
// it); a find dialog Confirm and Text (its OnFind fires from the loop).
struct TDialogAnswer {
  Integer Button = IDOK;
  bool Confirm = true;
  AnsiString Text;
  std::vector<AnsiString> Files;
  Integer FilterIndex = 0;

  static TDialogAnswer Press(Integer AButton) {
    TDialogAnswer a;
    a.Button = AButton;
    return a;
  }
  static TDialogAnswer Cancel() {
    TDialogAnswer a;
    a.Confirm = false;
    return a;
  }
  static TDialogAnswer Enter(const AnsiString& AText) {
    TDialogAnswer a;
    a.Text = AText;
    return a;
  }
  static TDialogAnswer Choose(std::vector<AnsiString> AFiles, Integer AFilterIndex = 0) {
    TDialogAnswer a;
    a.Files = std::move(AFiles);
    a.FilterIndex = AFilterIndex;
    return a;
  }
};

// Dialogs answered from a queue; a dialog that finds none fails the test,
// naming its title and text.  Every dialog is written down in Shown.
class TScriptedDialogs : public TDialogProvider {
 public:
  std::deque<TDialogAnswer> Answers;
  std::vector<AnsiString> Shown;

  void ShowMessage(const AnsiString& AText) override { Shown.push_back(AText); }

  Integer MessageBox(const AnsiString& AText, const AnsiString& ACaption, Integer AFlags) override {
    Shown.push_back("MessageBox " + ACaption + ": " + AText);
    TDialogAnswer answer;
    return Next("MessageBox", ACaption, AText, answer) ? answer.Button : NeutralAnswer(AFlags);
  }

  bool InputQuery(const AnsiString& ACaption, const AnsiString& APrompt, AnsiString& AValue) override {
    Shown.push_back("InputQuery " + ACaption + ": " + APrompt);
    TDialogAnswer answer;
    if (!Next("InputQuery", ACaption, APrompt, answer) || !answer.Confirm) return false;
    AValue = answer.Text;
    return true;
  }

  bool ExecuteDialog(TComponent* ADialog) override {
    auto* dialog = static_cast<TCommonDialog*>(ADialog);
    const AnsiString title = dialog->Title.empty() ? dialog->DefaultTitle() : dialog->Title;
    Shown.push_back(AnsiString(ADialog->ClassName()) + " " + title);
    TDialogAnswer answer;
    if (!Next(ADialog->ClassName(), title, "", answer) || !answer.Confirm) return false;
    if (auto* file = dynamic_cast<TFileDialog*>(ADialog)) {
      file->Files()->Clear();
      for (const AnsiString& name : answer.Files) file->Files()->Add(name);
      if (!answer.Files.empty()) file->FileName = answer.Files.front();
      if (answer.FilterIndex) file->FilterIndex = answer.FilterIndex;
    } else if (auto* find = dynamic_cast<TFindDialog*>(ADialog)) {
      // The dialog stays open; the user asks to find later.
      FPendingFinds.emplace_back(find, answer.Text);
      Application->QueueAsyncCall(TAsyncDataEvent::Of<&TScriptedDialogs::FindLater>(this), 0);
    }
    return true;
  }

 private:
  bool Next(const AnsiString& AKind, const AnsiString& ATitle, const AnsiString& AText, TDialogAnswer& AAnswer) {
    if (Answers.empty()) {
      ADD_FAILURE() << "no answer for " << AKind << " \"" << ATitle << "\" \"" << AText << "\"";
      return false;
    }
    AAnswer = Answers.front();
    Answers.pop_front();
    return true;
  }
  void FindLater(PtrInt) {
    auto [find, text] = FPendingFinds.front();
    FPendingFinds.erase(FPendingFinds.begin());
    if (!IsLiveObject(find)) return;
    find->FindText = text;
    find->Find();
  }
  std::vector<std::pair<TFindDialog*, AnsiString>> FPendingFinds;
};

// A project document: the main program and its unit modules (each with its
// stored component text and class name when it is a form, frame or data
// module), and the options' text.
struct TModuleSpec {
  std::string Name;
  std::string Code;
  std::string ClassName;
  std::string ObjectText;
};
// A form module: its unit declares AClass (TForm1) with the given members
// and methods; the stored text is given whole.
inline TModuleSpec FormModule(const std::string& AFields, const std::string& AMethods, const std::string& AText,
                              const std::string& AUnit = "Unit1", const std::string& AClass = "TForm1") {
  return {AUnit,
          "unit " + AUnit + ";\ninterface\ntype\n  " + AClass + " = class(TForm)\n" + AFields + "\n  end;\n" +
              "implementation\n" + AMethods + "\nend.\n",
          AClass, AText};
}
inline std::string ProjectXml(const std::string& AMain, const std::vector<TModuleSpec>& AModules = {},
                              const std::string& AOptions = "") {
  auto cdata = [](const std::string& AText) { return "<![CDATA[" + AText + "]]>"; };
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelmoEngineApp>\n";
  if (!AOptions.empty()) xml += "<Options>" + cdata(AOptions) + "</Options>\n";
  xml += "<Metadata><Main><Code>" + cdata(AMain) + "</Code><Child>\n";
  for (const TModuleSpec& m : AModules) {
    xml += "<" + m.Name + ">";
    if (!m.Code.empty()) xml += "<Code>" + cdata(m.Code) + "</Code>";
    if (!m.ObjectText.empty() || !m.ClassName.empty())
      xml += "<Object ClassName=\"" + m.ClassName + "\">" + cdata(m.ObjectText) + "</Object>";
    xml += "</" + m.Name + ">\n";
  }
  return xml + "</Child></Main></Metadata></VelmoEngineApp>\n";
}

class TMachine {
 public:
  // Starts the machine on the project; AAnswers are queued before the
  // start-up runs the main program.
  explicit TMachine(const std::string& AProjectXml, std::deque<TDialogAnswer> AAnswers = {}) {
    StartUnits();
    FProject = FDir.Write("project.xml", AProjectXml);
    std::string program = "varnel";
    char* argv[] = {program.data(), FProject.data()};
    SetCommandLine(2, argv);
    FApplication = new TApplication(nullptr);
    FApplication->Initialize();
    TVirtualClock::Install();
    Dialogs.Answers = std::move(AAnswers);
    SetDialogProvider(&Dialogs);
    try {
      Host = TVelmoApp::Create(FApplication);
    } catch (...) {
      Exception* error = AcquireException(std::current_exception());
      StartupError = error->Message();
      error->Free();
    }
  }
  ~TMachine() {
    Shutdown();
    FApplication->Free();
    // What the script made without an owner goes too.
    while (Screen()->CustomFormCount() > 0) Screen()->CustomForms(0)->Free();
    while (!DataModules().empty()) DataModules().front()->Free();
    SetDialogProvider(nullptr);
    TVirtualClock::Uninstall();
    EXPECT_TRUE(Dialogs.Answers.empty()) << Dialogs.Answers.size() << " dialog answers left";
  }
  TMachine(const TMachine&) = delete;
  TMachine& operator=(const TMachine&) = delete;

  // The host goes, as at the end of the program (the main form's OnDestroy
  // runs); the application and its forms stay until the machine goes.
  void Shutdown() { FreeAndNil(Host); }
  TApplication* App() const { return FApplication; }
  // The first form of the screen with that name; nil when none.
  static TCustomForm* Form(const AnsiString& AName) {
    for (Integer i = 0; i < Screen()->CustomFormCount(); ++i)
      if (AnsiSameText(Screen()->CustomForms(i)->Name(), AName)) return Screen()->CustomForms(i);
    return nullptr;
  }
  template <class T>
  static T* Child(TComponent* AOwner, const AnsiString& AName) {
    return AOwner ? dynamic_cast<T*>(AOwner->FindComponent(AName)) : nullptr;
  }

  TVelmoApp* Host = nullptr;
  AnsiString StartupError;
  TScriptedDialogs Dialogs;

 private:
  static void StartUnits() {
    static const bool started = [] {
      PinHeadlessFonts();
      // The machine's units (app/main.cpp), never ended.
      InitBindingUnits();
      InitVelmoMachineMainUnit();
      return true;
    }();
    (void)started;
  }
  TTempDir FDir;
  std::string FProject;
  TApplication* FApplication = nullptr;
};

// What the script showed, one line per ShowMessage.
inline std::string ShownText(const TMachine& AMachine) {
  std::string text;
  for (const AnsiString& line : AMachine.Dialogs.Shown) text += line + "\n";
  return text;
}

}  // namespace test_support
