#include "tools/vprun/test_classes.h"

#include <cstdio>

#include "platform/classes/dispatch.h"

VP_ENUM(TWidgetKind, wkPlain, wkRound, wkSquare)
VP_ENUM(TWidgetOption, wo0, wo1, wo2, wo3, wo4, wo5, wo6, wo7, wo8, wo9, wo10, wo11, wo12, wo13, wo14,
        wo15, wo16, wo17, wo18, wo19, wo20, wo21, wo22, wo23, wo24, wo25, wo26, wo27, wo28, wo29, wo30,
        wo31)
using TWidgetOptions = TSet<TWidgetOption>;
VP_SET_TYPE(TWidgetOptions, TWidgetOption)

using TWidgetKeyEvent = TMethodPtr<void(TObject* Sender, Word& Key, char Ch)>;
VP_METHOD_TYPE(TWidgetKeyEvent, {"Sender", "TObject", {pfAddress}}, {"Key", "Word", {pfVar}},
               {"Ch", "Char", {}})
using TWidgetQueryEvent = TMethodPtr<bool(TObject* Sender, const AnsiString& Text)>;
VP_METHOD_TYPE(TWidgetQueryEvent, {"Sender", "TObject", {pfAddress}}, {"Text", "AnsiString", {pfConst}})
using TWidgetSilentEvent = TMethodPtr<void(TObject* Sender, LongInt N)>;
VP_METHOD_TYPE(TWidgetSilentEvent, {"Sender", "TObject", {pfAddress}}, {"N", "LongInt", {}})
// The layout of vprun's host record TPoint.
struct TWidgetPoint {
  LongInt X, Y;
};
using TWidgetShapeEvent = TMethodPtr<void(TObject* Sender, TWidgetKind& Kind, TWidgetOptions Options, Double Ratio,
                                          TWidgetPoint Origin, TWidgetPoint& Spot, TComponent*& Next)>;
VP_METHOD_TYPE(TWidgetShapeEvent, {"Sender", "TObject", {pfAddress}}, {"Kind", "TWidgetKind", {pfVar}},
               {"Options", "TWidgetOptions", {}}, {"Ratio", "Double", {}}, {"Origin", "TPoint", {pfConst}},
               {"Spot", "TPoint", {pfVar}}, {"Next", "TComponent", {pfVar}})

VP_EVENT_ADAPTER(TWidgetKeyHandler, TWidgetKeyEvent)
VP_EVENT_ADAPTER(TWidgetQueryHandler, TWidgetQueryEvent)
VP_EVENT_ADAPTER(TWidgetShapeHandler, TWidgetShapeEvent)

VP_IMPLEMENT_CLASS(TVprunHostImporter)
VP_IMPLEMENT_CLASS(TWidgetKeyHandler)
VP_IMPLEMENT_CLASS(TWidgetQueryHandler)
VP_IMPLEMENT_CLASS(TWidgetShapeHandler)

namespace {

void WriteLine(const AnsiString& AText) {
  std::fwrite(AText.data(), 1, AText.size(), stdout);
  std::fputc('\n', stdout);
}

class TWidget : public TComponent {
  VP_CLASS(TWidget, TComponent)
 public:
  explicit TWidget(TComponent* AOwner) : TComponent(AOwner) {}
  static void Publish(TPublisher& P) {
    P.Field("Caption", &TWidget::Caption);
    P.Field("Count", &TWidget::Count);
    P.Field("Kind", &TWidget::Kind);
    P.Field("Options", &TWidget::Options);
    P.Field("Enabled", &TWidget::Enabled);
    P.Field("Link", &TWidget::Link);
    P.Field("Letter", &TWidget::Letter);
    P.Field("OnClick", &TWidget::OnClick);
    P.Field("OnChange", &TWidget::OnChange);
    P.Field("OnKey", &TWidget::OnKey);
    P.Field("OnQuery", &TWidget::OnQuery);
    P.Field("OnSilent", &TWidget::OnSilent);
    P.Field("OnShape", &TWidget::OnShape);
  }
  void Rename(const AnsiString& AName) { ChangeName(AName); }

  AnsiString Caption;
  LongInt Count = 0;
  TWidgetKind Kind = wkPlain;
  TWidgetOptions Options;
  bool Enabled = true;
  TWidget* Link = nullptr;
  char Letter = 'a';
  TNotifyEvent OnClick;
  TNotifyEvent OnChange;
  TWidgetKeyEvent OnKey;
  TWidgetQueryEvent OnQuery;
  TWidgetSilentEvent OnSilent;
  TWidgetShapeEvent OnShape;
  Double Scale = 1;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TWidget)

// "lo..hi: e1,e2,..." of a parameter array.
AnsiString DescribeParams(const Variant& AParams) {
  Integer low = VarArrayLowBound(AParams, 1), high = VarArrayHighBound(AParams, 1);
  AnsiString text = IntToStr(low) + ".." + IntToStr(high) + ":";
  for (Integer i = low; i <= high; ++i) text += (i == low ? " " : ",") + VarToStr(AParams.GetElement(i));
  return text;
}

// The late-bound fixture.
class TDispObject : public TObject, public IVpDispatch {
  VP_CLASS(TDispObject, TObject)
  VP_IMPLEMENTS(TDispObject, IVpDispatch)
 public:
  TDispObject() = default;

  HRESULT GetIDsOfNames(const UnicodeString& AName, TDispID& ADispID) override {
    static const char16_t* const kNames[] = {u"add", u"describe", u"text", u"value"};
    for (TDispID id = 0; id < 4; ++id)
      if (AName == kNames[id]) {
        ADispID = id;
        return S_OK;
      }
    ADispID = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }

  HRESULT Invoke(TDispID ADispID, Word AFlags, const TDispParams& AParams, Variant* AResult) override {
    bool put = AFlags == DISPATCH_PROPERTYPUT;
    switch (ADispID) {
      case 0: {
        Int64 sum = 0;
        for (const Variant& arg : AParams.Args) sum += arg.AsInt64();
        *AResult = sum;
        return S_OK;
      }
      case 1: {
        AnsiString text;
        for (const Variant& arg : AParams.Args)
          text += (text.empty() ? "" : " ") + IntToStr(arg.VType()) + ":" + VarToStr(arg);
        *AResult = text;
        return S_OK;
      }
      case 2:
        *AResult = UnicodeString(u"wide");
        return S_OK;
      case 3:
        if (!put) {
          *AResult = FValue;
          return S_OK;
        }
        if (AParams.Args.size() != 1 || AParams.NamedArgs.size() != 1 ||
            AParams.NamedArgs[0] != DISPID_PROPERTYPUT)
          return DISP_E_BADPARAMCOUNT;
        FValue = AParams.Args[0];
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  Variant FValue;
};
VP_IMPLEMENT_CLASS(TDispObject)

std::vector<TWidget*>& QueuedClicks() {
  static std::vector<TWidget*> widgets;
  return widgets;
}

// The objects the last program made with CreateDispObject, freed with it.
std::vector<TDispObject*>& DispObjects() {
  static std::vector<TDispObject*> objects;
  return objects;
}

TWidget* Widget(TObject* AInstance) { return static_cast<TWidget*>(AInstance); }

}  // namespace

void FireQueuedClicks() {
  std::vector<TWidget*> widgets;
  widgets.swap(QueuedClicks());
  for (TWidget* w : widgets) {
    if (w->OnClick) w->OnClick(w);
    w->Free();
  }
  for (TDispObject* d : DispObjects()) d->Free();
  DispObjects().clear();
}

void TVprunHostImporter::RegisterTypes(TAddTypeProc AddType) {
  AddType(TypeInfoOf<TWidgetKind>(), "");
  AddType(TypeInfoOf<TWidgetOption>(), "");
  AddType(TypeInfoOf<TWidgetOptions>(), "");
  AddType(TypeInfoOf<TWidgetSilentEvent>(), "");
}

void TVprunHostImporter::RegisterClasses(TAddClassProc AddClass, TAddRecordProc) {
  AddClass(TWidget::StaticClass(), "ТВиджет")->Importer = this;
}

void TVprunHostImporter::RegisterEvents(TAddEventHandlerProc AddEventHandler) {
  AddEventHandler(TypeInfoOf<TNotifyEvent>(), TVpNotifyHandler::StaticClass());
  AddEventHandler(TypeInfoOf<TWidgetKeyEvent>(), TWidgetKeyHandler::StaticClass());
  AddEventHandler(TypeInfoOf<TWidgetQueryEvent>(), TWidgetQueryHandler::StaticClass());
  AddEventHandler(TypeInfoOf<TWidgetShapeEvent>(), TWidgetShapeHandler::StaticClass());
}

void TVprunHostImporter::RegisterFunctions(TAddMethodProc AddMethod) {
  AddMethod("function CreateDispObject: IDispatch",
            TCallHostMethod::Of<&TVprunHostImporter::CallCreateDispObject>(this));
  AddMethod("procedure QueueClick(W: TWidget)", TCallHostMethod::Of<&TVprunHostImporter::CallQueueClick>(this));
}

void TVprunHostImporter::RegisterMembers(TVpType* AType) {
  if (AType->Key != "twidget") return;
  auto method = [&](const char* ADecl, auto AStub) { AType->AddMethod(ADecl, AStub); };
  method("constructor Create(AOwner: TComponent)", TCallHostMethod::Of<&TVprunHostImporter::CallCreate>(this));
  method("procedure Click", TCallHostMethod::Of<&TVprunHostImporter::CallClick>(this));
  method("function PressKey(Key: Integer; Ch: String): Integer",
         TCallHostMethod::Of<&TVprunHostImporter::CallPressKey>(this));
  method("function Query(Text: String): Boolean", TCallHostMethod::Of<&TVprunHostImporter::CallQuery>(this));
  method("procedure Rename(NewName: String)", TCallHostMethod::Of<&TVprunHostImporter::CallRename>(this));
  method("procedure Swap(var A, B: Integer)", TCallHostMethod::Of<&TVprunHostImporter::CallSwap>(this));
  method("function Shape: String", TCallHostMethod::Of<&TVprunHostImporter::CallShape>(this));
  AType->AddProperty("Total", "Integer", TPropGetter::Of<&TVprunHostImporter::GetTotal>(this), nullptr);
  AType->AddProperty("Scale", "Double", TPropGetter::Of<&TVprunHostImporter::GetScale>(this),
                     TPropSetter::Of<&TVprunHostImporter::SetScale>(this));
  AType->AddIndexedProperty("Cells", "String", "Integer, Integer",
                            TCallHostMethod::Of<&TVprunHostImporter::GetCells>(this),
                            TCallHostMethod::Of<&TVprunHostImporter::SetCells>(this));
  AType->AddIndexedProperty("Slots", "Integer", "Integer", nullptr,
                            TCallHostMethod::Of<&TVprunHostImporter::SetSlots>(this));
}

Variant TVprunHostImporter::CallCreate(TObject*, Variant& AParams) {
  auto* owner = ObjectFromAddressAs<TComponent>(AParams.GetElement(0).AsInt64());
  auto* type = ObjectFromAddressAs<TVpType>(AParams.GetElement(1).AsInt64());
  WriteLine("create " + type->Name);
  auto* widget = new TWidget(owner);
  widget->FreeNotification(Compiler);
  return ObjectToAddress(widget);
}

Variant TVprunHostImporter::CallClick(TObject* AInstance, Variant&) {
  TWidget* w = Widget(AInstance);
  if (w->OnClick) w->OnClick(w);
  return Variant();
}

Variant TVprunHostImporter::CallPressKey(TObject* AInstance, Variant& AParams) {
  TWidget* w = Widget(AInstance);
  auto key = static_cast<Word>(AParams.GetElement(0).AsInt64());
  AnsiString ch = AParams.GetElement(1).AsString();
  if (w->OnKey) w->OnKey(w, key, ch.empty() ? '\0' : ch[0]);
  return static_cast<Integer>(key);
}

Variant TVprunHostImporter::CallQuery(TObject* AInstance, Variant& AParams) {
  TWidget* w = Widget(AInstance);
  return w->OnQuery ? w->OnQuery(w, AParams.GetElement(0).AsString()) : false;
}

Variant TVprunHostImporter::CallShape(TObject* AInstance, Variant&) {
  TWidget* w = Widget(AInstance);
  TWidgetKind kind = w->Kind;
  TWidgetPoint spot{3, 4};
  TComponent* next = w->Link;
  if (w->OnShape) w->OnShape(w, kind, w->Options, w->Scale, TWidgetPoint{1, 2}, spot, next);
  return "kind " + IntToStr(kind) + " spot " + IntToStr(spot.X) + "," + IntToStr(spot.Y) + " next " +
         (next ? next->Name() : AnsiString("nil"));
}

Variant TVprunHostImporter::CallRename(TObject* AInstance, Variant& AParams) {
  Widget(AInstance)->Rename(AParams.GetElement(0).AsString());
  return Variant();
}

Variant TVprunHostImporter::CallSwap(TObject*, Variant& AParams) {
  Variant a = AParams.GetElement(0);
  AParams.PutElement(0, AParams.GetElement(1));
  AParams.PutElement(1, a);
  return Variant();
}

Variant TVprunHostImporter::CallCreateDispObject(TObject*, Variant&) {
  auto* object = new TDispObject();
  DispObjects().push_back(object);
  return ObjectToAddress(object);
}

Variant TVprunHostImporter::CallQueueClick(TObject*, Variant& AParams) {
  QueuedClicks().push_back(ObjectFromAddressAs<TWidget>(AParams.GetElement(0).AsInt64()));
  return Variant();
}

Variant TVprunHostImporter::GetTotal(TObject* AInstance) { return Widget(AInstance)->Count * 2; }
Variant TVprunHostImporter::GetScale(TObject* AInstance) { return Widget(AInstance)->Scale; }
void TVprunHostImporter::SetScale(TObject* AInstance, const Variant& AValue) {
  Widget(AInstance)->Scale = AValue.AsDouble();
}

Variant TVprunHostImporter::GetCells(TObject*, Variant& AParams) { return "get " + DescribeParams(AParams); }

Variant TVprunHostImporter::SetCells(TObject*, Variant& AParams) {
  WriteLine("set " + DescribeParams(AParams));
  return Variant();
}

Variant TVprunHostImporter::SetSlots(TObject*, Variant& AParams) {
  WriteLine("slot " + DescribeParams(AParams));
  return Variant();
}
