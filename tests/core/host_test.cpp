// The host side of the core as the host and the platform see it: forms
// read from their stored text with event properties bound to script methods,
// the constructor that runs OnCreate, event adapters and their data words,
// events fired from outside any script, bindings that outlive their
// compilation, and interface properties.  Script behaviour of host members
// is tested by the fixtures of scripts/host.
#include <gtest/gtest.h>

#include <map>

#include "core/vpCompil_compiler.h"
#include "platform/app/application.h"
#include "platform/classes/dispatch.h"
#include "platform/classes/objtext.h"
#include "tests/support/forms.h"

namespace {

// Stand-ins of the platform's form and control classes, known to the core
// by name ("TForm" runs OnCreate after its constructor).
class TForm : public TComponent {
  VP_CLASS(TForm, TComponent)
 public:
  explicit TForm(TComponent* AOwner) : TComponent(AOwner) {}
  static void Publish(TPublisher& P) {
    P.Field("Caption", &TForm::Caption);
    P.Field("OnCreate", &TForm::OnCreate);
  }
  AnsiString Caption;
  TNotifyEvent OnCreate;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TForm)

class TButton : public TComponent {
  VP_CLASS(TButton, TComponent)
 public:
  explicit TButton(TComponent* AOwner) : TComponent(AOwner) {}
  static void Publish(TPublisher& P) {
    P.Field("Caption", &TButton::Caption);
    P.Field("OnClick", &TButton::OnClick);
    P.Field("OnEnter", &TButton::OnEnter);
    P.Field("Partner", &TButton::Partner);
  }
  void Click() {
    if (OnClick) OnClick(this);
  }
  AnsiString Caption;
  TNotifyEvent OnClick;
  TNotifyEvent OnEnter;
  IInterfaceComponentReference* Partner = nullptr;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TButton)

// A component reference that stands for a button.
class TButtonReference : public TComponent, public IInterfaceComponentReference {
  VP_CLASS(TButtonReference, TComponent)
  VP_IMPLEMENTS(TButtonReference, IInterfaceComponentReference)
 public:
  explicit TButtonReference(TComponent* AOwner) : TComponent(AOwner) {}
  TComponent* GetComponent() override { return Target; }
  TButton* Target = nullptr;
};
VP_IMPLEMENT_CLASS(TButtonReference)

// What the host does for a script form class: makes the form, gives it
// class data and reads the text of its module, binding each method the text
// names to the script method through a method reference kept in the class
// data (one per method name).
class TFormImporter : public TClassImporter {
  VP_CLASS(TFormImporter, TClassImporter)
 public:
  TFormImporter() = default;
  inline static std::map<AnsiString, AnsiString> Texts;
  inline static std::vector<AnsiString>* Printed = nullptr;

  void RegisterTypes(TAddTypeProc AddType) override { AddType(IInterfaceComponentReference::InterfaceType(), ""); }
  void RegisterClasses(TAddClassProc AddClass, TAddRecordProc) override {
    AddClass(TForm::StaticClass(), "")->Importer = this;
    AddClass(TButton::StaticClass(), "")->Importer = this;
    AddClass(TButtonReference::StaticClass(), "");
  }
  void RegisterEvents(TAddEventHandlerProc AddEventHandler) override {
    AddEventHandler(TypeInfoOf<TNotifyEvent>(), TMoNotifyHandler::StaticClass());
  }
  void RegisterFunctions(TAddMethodProc AddMethod) override {
    AddMethod("procedure Print(V: Variant)", TCallHostMethod::Of<&TFormImporter::Print>(this));
    AddMethod("procedure RaiseError(Msg: String)", TCallHostMethod::Of<&TFormImporter::RaiseError>(this));
    AddMethod("function IntToStr(I: Int64): String", TCallHostMethod::Of<&TFormImporter::IntToText>(this));
  }
  void RegisterMembers(TVpType* AType) override {
    if (AType->Key == "tform")
      AType->AddMethod("constructor Create(AOwner: TComponent)", TCallHostMethod::Of<&TFormImporter::CreateForm>(this));
  }

 private:
  Variant Print(TObject*, Variant& AParams) {
    Printed->push_back(VarToStr(AParams.GetElement(0)));
    return Variant();
  }
  Variant IntToText(TObject*, Variant& AParams) { return IntToStr(AParams.GetElement(0).AsInt64()); }
  Variant RaiseError(TObject*, Variant& AParams) { RaiseNew<Exception>(AParams.GetElement(0).AsString()); }

  Variant CreateForm(TObject*, Variant& AParams) {
    auto* owner = ObjectFromAddressAs<TComponent>(AParams.GetElement(0).AsInt64());
    auto* type = ObjectFromAddressAs<TVpType>(AParams.GetElement(1).AsInt64());
    auto* form = new TForm(owner);
    form->FreeNotification(Compiler);
    TVpClassData* data = Compiler->CreateClassData(form);
    TReader reader(Texts[type->ModuleName]);
    reader.OnSetMethodProperty = [&](TReader* AReader, TPersistent* AInstance, const TPropInfo* AProp,
                                     const AnsiString& AMethod, bool& AHandled) {
      AHandled = true;
      TVpCustomProc* proc = data->FindMethodReference(AMethod);
      if (!proc) {
        TVpCustomProc* method = Compiler->FindScriptMethod(type->ModuleName, AMethod);
        if (!method) return;
        proc = data->AddMethodReference(method, ObjectToAddress(AReader->Root()));
      }
      SetMethodProp(AInstance, AProp, proc->EventMethod(AProp->PropType()));
    };
    reader.ReadRootComponent(form);
    return ObjectToAddress(form);
  }
};
VP_IMPLEMENT_CLASS(TFormImporter)

class HostTest : public testing::Test {
 public:
  void SetUp() override {
    TFormImporter::Printed = &Printed;
    Compiler = new TVpCompiler(nullptr);
    Compiler->OnGetUnitSource = TOnGetUnitSource::Of<&HostTest::Source>(this);
    Compiler->OnError = TVpOnError::Of<&HostTest::OnError>(this);
    Compiler->OnAddClassImporter = TOnAddClassImporter::Of<&HostTest::AddImporters>(this);
  }
  void TearDown() override {
    for (TComponent* c : Owned) c->Free();
    Compiler->Free();
  }

  AnsiString Source(const AnsiString&) { return Program; }
  void OnError(TVpCompilerMessage* AMessage) { Errors.push_back(AMessage->GetMessageText()); }
  void AddImporters(TAddImporterProc AddImporter) { AddImporter(TFormImporter::StaticClass()); }
  void ApplicationException(TObject*, Exception* E) {
    Handled.push_back(AnsiString(E->ClassName()) + ": " + E->Message());
  }
  void AddObjects(TAddObjectProc AddObject) {
    for (auto& [name, object] : Objects) AddObject(name, object);
  }

  void CompileAndRun(const AnsiString& AProgram) {
    Program = AProgram;
    ASSERT_TRUE(Compiler->Compile()) << (Errors.empty() ? AnsiString() : Errors[0]);
    Compiler->Run();
  }
  // The object a global variable of the program holds.
  template <class T>
  T* Global(const char* AName) {
    TIdentObject* v = Compiler->MainProgram->Locals.Find(AName, 0);
    return ObjectFromAddressAs<T>(v->Value.AsInt64());
  }

  TVpCompiler* Compiler = nullptr;
  AnsiString Program;
  std::vector<AnsiString> Errors;
  std::vector<AnsiString> Printed;
  std::vector<AnsiString> Handled;
  std::vector<TComponent*> Owned;
  std::vector<std::pair<AnsiString, TObject*>> Objects;
};

const char* const kForm1Text = test_support::FormText("host/form1");

const char* const kForm1Program = R"(program p;
type
  TForm1 = class(TForm)
    Button1: TButton;
    Button2: TButton;
  public
    Clicks: Integer;
    constructor Create(AOwner: TComponent);
    procedure FormCreate(Sender: TObject);
    procedure ButtonClick(Sender: TObject);
  end;

constructor TForm1.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  Print('constructor');
end;

procedure TForm1.FormCreate(Sender: TObject);
begin
  Print('create ' + Caption + ' ' + Button1.Caption);
end;

procedure TForm1.ButtonClick(Sender: TObject);
begin
  Clicks := Clicks + 1;
  Print(TButton(Sender).Caption + ' on ' + Caption + ' ' + IntToStr(Clicks));
  if Clicks = 3 then RaiseError('third');
end;

procedure Entered(Sender: TObject);
begin
  Print('entered ' + TButton(Sender).Caption);
end;

var
  F: TForm1;
begin
  F := TForm1.Create(nil);
  F.Button1.OnEnter := @Entered;
  F.Button2.OnEnter := @Entered;
  Print('made');
end.
)";

TEST_F(HostTest, FormTextBindsEventsToScriptMethodsAndOnCreateRunsOnce) {
  TFormImporter::Texts["TForm1"] = kForm1Text;
  CompileAndRun(kForm1Program);
  auto* form = Global<TForm>("F");
  Owned.push_back(form);
  EXPECT_EQ(Printed, (std::vector<AnsiString>{"constructor", "create Main One", "made"}));
  Printed.clear();
  auto* one = static_cast<TButton*>(form->FindComponent("Button1"));
  auto* two = static_cast<TButton*>(form->FindComponent("Button2"));
  // Two buttons that name one method share its method reference, and so
  // its adapter; a script binding of one procedure makes one adapter too.
  EXPECT_EQ(TMethod(one->OnClick), TMethod(two->OnClick));
  EXPECT_EQ(TMethod(one->OnEnter), TMethod(two->OnEnter));
  EXPECT_NE(TMethod(one->OnEnter).Data, TMethod(one->OnClick).Data);
  one->Click();
  two->Click();
  if (one->OnEnter) one->OnEnter(one);
  EXPECT_EQ(Printed, (std::vector<AnsiString>{"One on Main 1", "Two on Main 2", "entered One"}));
  // Fired from outside any script, an exception goes to the application's
  // handler, and the event returns normally.
  auto* application = new TApplication(nullptr);
  Owned.push_back(application);
  application->OnException = TExceptionEvent::Of<&HostTest::ApplicationException>(this);
  one->Click();
  EXPECT_EQ(Handled, std::vector<AnsiString>{"Exception: third"});
}

TEST_F(HostTest, BindingsThatOutliveTheirCompilationFireNothing) {
  TFormImporter::Texts["TForm1"] = kForm1Text;
  // The form belongs to a component of the host's, so it outlives the
  // compilation that made it (one the script made without an owner goes
  // with the compilation).
  auto* keeper = new TComponent(nullptr);
  Owned.push_back(keeper);
  Compiler->OnAddObject = TOnAddObject::Of<&HostTest::AddObjects>(this);
  Objects = {{"Keeper", keeper}};
  std::string program = kForm1Program;
  program.replace(program.find("TForm1.Create(nil)"), 18, "TForm1.Create(Keeper)");
  CompileAndRun(program);
  auto* form = Global<TForm>("F");
  ASSERT_EQ(form->Owner(), keeper);
  auto* one = static_cast<TButton*>(form->FindComponent("Button1"));
  Program = "program q; begin end.";
  ASSERT_TRUE(Compiler->Compile());
  Printed.clear();
  one->Click();
  if (one->OnEnter) one->OnEnter(one);
  EXPECT_TRUE(Printed.empty());
}

TEST_F(HostTest, InterfacePropertiesTakeObjectsThatImplementThem) {
  auto* one = new TButton(nullptr);
  auto* two = new TButton(nullptr);
  auto* reference = new TButtonReference(nullptr);
  auto* spare = new TButtonReference(nullptr);
  Owned = {one, two, reference, spare};
  two->Caption = "partner";
  reference->Target = two;
  one->Partner = reference;
  Compiler->OnAddObject = TOnAddObject::Of<&HostTest::AddObjects>(this);
  Objects = {{"One", one}, {"Two", two}, {"Spare", spare}};
  // A component reference reads as its component, which does not implement
  // the interface: writing it back stores nothing.
  CompileAndRun(
      "program p; begin Print(TButton(One.Partner).Caption); Two.Partner := One.Partner; "
      "One.Partner := Spare; end.");
  EXPECT_EQ(Printed, std::vector<AnsiString>{"partner"});
  EXPECT_EQ(two->Partner, nullptr);
  EXPECT_EQ(one->Partner, spare);
  // A class that does not implement the interface is refused while compiling.
  Program = "program p; begin One.Partner := Two; end.";
  EXPECT_FALSE(Compiler->Compile());
  EXPECT_EQ(Errors.back(), "[Ошибка] p(1,36): Несовместимые типы 'IInterfaceComponentReference, TButton'");
}

}  // namespace
