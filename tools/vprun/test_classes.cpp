#include "tools/vprun/test_classes.h"

#include "tools/vprun/test_routines.h"

#include "platform/classes/dispatch.h"
#include "platform/classes/threads.h"
#include "platform/ui/controls.h"
#include "platform/zip/zipper.h"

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

VP_IMPLEMENT_CLASS(TWidgetKeyHandler)
VP_IMPLEMENT_CLASS(TWidgetQueryHandler)
VP_IMPLEMENT_CLASS(TWidgetShapeHandler)

namespace {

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
  for (Integer i = low; i <= high; ++i) text += (i == low ? ' ' : ',') + VarToStr(AParams.GetElement(i));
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
        for (const Variant& arg : AParams.Args) {
          if (!text.empty()) text += ' ';
          text += IntToStr(arg.VType()) + ":" + VarToStr(arg);
        }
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

// A worker that adds up 1 .. N on its own thread, firing OnNumber for
// each number; its ReturnValue is the sum.
class TSumThread : public TThread {
  VP_CLASS(TSumThread, TThread)
 public:
  explicit TSumThread(Integer ACount) : FCount(ACount) {}
  static void Publish(TPublisher& P) { P.Field("OnNumber", &TSumThread::OnNumber); }
  TNotifyEvent OnNumber;

 protected:
  void Execute() override {
    Integer sum = 0;
    for (Integer i = 1; i <= FCount && !Terminated(); ++i) {
      sum += i;
      if (OnNumber) OnNumber(this);
    }
    ReturnValue = sum;
  }

 private:
  Integer FCount;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TSumThread)

// Fires one event of each type the shared adapters serve, with fixed
// arguments, and prints what each handler left in the var arguments.
class TEventFixture : public TWinControl {
  VP_CLASS(TEventFixture, TWinControl)
 public:
  explicit TEventFixture(TComponent* AOwner) : TWinControl(AOwner) {}
  static void Publish(TPublisher& P) {
    P.Field("OnNotify", &TEventFixture::OnNotify);
    P.Field("OnKey", &TEventFixture::OnKey);
    P.Field("OnKeyPress", &TEventFixture::OnKeyPress);
    P.Field("OnUTF8KeyPress", &TEventFixture::OnUTF8KeyPress);
    P.Field("OnMouse", &TEventFixture::OnMouse);
    P.Field("OnMouseMove", &TEventFixture::OnMouseMove);
    P.Field("OnDragDrop", &TEventFixture::OnDragDrop);
    P.Field("OnDragOver", &TEventFixture::OnDragOver);
    P.Field("OnStartDrag", &TEventFixture::OnStartDrag);
    P.Field("OnEndDrag", &TEventFixture::OnEndDrag);
    P.Field("OnDockDrop", &TEventFixture::OnDockDrop);
    P.Field("OnDockOver", &TEventFixture::OnDockOver);
    P.Field("OnUnDock", &TEventFixture::OnUnDock);
    P.Field("OnStartDock", &TEventFixture::OnStartDock);
    P.Field("OnGetSiteInfo", &TEventFixture::OnGetSiteInfo);
    P.Field("OnCanResize", &TEventFixture::OnCanResize);
    P.Field("OnConstrainedResize", &TEventFixture::OnConstrainedResize);
    P.Field("OnMouseWheel", &TEventFixture::OnMouseWheel);
    P.Field("OnMouseWheelUpDown", &TEventFixture::OnMouseWheelUpDown);
    P.Field("OnContextPopup", &TEventFixture::OnContextPopup);
    P.Field("OnAlignInsertBefore", &TEventFixture::OnAlignInsertBefore);
    P.Field("OnProgress", &TEventFixture::OnProgress);
    P.Field("OnEndFile", &TEventFixture::OnEndFile);
    P.Field("OnStartFile", &TEventFixture::OnStartFile);
    P.Field("OnOpenInputStream", &TEventFixture::OnOpenInputStream);
  }

  void FireAll() {
    TOwned<TControl> control(new TControl(nullptr));
    control->SetName("Control1");
    TOwned<TDragObject> drag(new TDragObject(control.get()));
    TOwned<TDragDockObject> dock(new TDragDockObject(control.get()));
    auto name = [](TObject* O) {
      return O ? AnsiString(O->Is<TComponent>() ? static_cast<TComponent*>(O)->Name() : AnsiString(O->ClassName()))
               : AnsiString("nil");
    };
    auto say = [](const AnsiString& AText) { WriteLine("  back: " + AText); };
    auto yes = [](bool B) { return AnsiString(B ? "True" : "False"); };
    OnNotify(this);
    Word key = 65;
    OnKey(this, key, TShiftState{ssShift, ssCtrl});
    say("Key " + IntToStr(key));
    char ch = 'a';
    OnKeyPress(this, ch);
    say(AnsiString("Key ") + ch);
    TUTF8Char utf8 = "я";
    OnUTF8KeyPress(this, utf8);
    say("UTF8Key " + utf8);
    OnMouse(this, mbRight, TShiftState{ssAlt}, 10, 20);
    OnMouseMove(this, TShiftState{}, -1, 2);
    OnDragDrop(this, control.get(), 3, 4);
    bool accept = false;
    OnDragOver(this, control.get(), 5, 6, dsDragMove, accept);
    say("Accept " + yes(accept));
    TDragObject* dragObject = drag.get();
    OnStartDrag(this, dragObject);
    say("DragObject " + AnsiString(dragObject == drag.get() ? "same" : name(dragObject)));
    OnEndDrag(this, nullptr, 7, 8);
    OnDockDrop(this, dock.get(), 9, 10);
    accept = true;
    OnDockOver(this, dock.get(), 11, 12, dsDragLeave, accept);
    say("Accept " + yes(accept));
    bool allow = true;
    OnUnDock(this, control.get(), this, allow);
    say("Allow " + yes(allow));
    TDragDockObject* dockObject = dock.get();
    OnStartDock(this, dockObject);
    say("DragObject " + AnsiString(dockObject ? "kept" : "nil"));
    TRect influence{1, 2, 3, 4};
    bool canDock = false;
    OnGetSiteInfo(this, control.get(), influence, TPoint{5, 6}, canDock);
    say("InfluenceRect " + IntToStr(influence.Left) + "," + IntToStr(influence.Top) + "," + IntToStr(influence.Right) +
        "," + IntToStr(influence.Bottom) + " CanDock " + yes(canDock));
    LongInt newSize = 100;
    accept = true;
    OnCanResize(this, newSize, accept);
    say("NewSize " + IntToStr(newSize) + " Accept " + yes(accept));
    TConstraintSize minW = 1, minH = 2, maxW = 3, maxH = 4;
    OnConstrainedResize(this, minW, minH, maxW, maxH);
    say("Sizes " + IntToStr(minW) + "," + IntToStr(minH) + "," + IntToStr(maxW) + "," + IntToStr(maxH));
    bool handled = false;
    OnMouseWheel(this, TShiftState{ssCtrl}, -120, TPoint{7, 8}, handled);
    say("Handled " + yes(handled));
    handled = false;
    OnMouseWheelUpDown(this, TShiftState{}, TPoint{9, 10}, handled);
    say("Handled " + yes(handled));
    handled = false;
    OnContextPopup(this, TPoint{11, 12}, handled);
    say("Handled " + yes(handled));
    say("Result " + yes(OnAlignInsertBefore(this, control.get(), nullptr)));
    OnProgress(this, 12.5);
    OnEndFile(this, 0.25);
    OnStartFile(this, "файл.txt");
    TStream* stream = nullptr;
    OnOpenInputStream(this, stream);
    say("AStream " + name(stream));
    FreeObject(stream);
  }

  TNotifyEvent OnNotify;
  TKeyEvent OnKey;
  TKeyPressEvent OnKeyPress;
  TUTF8KeyPressEvent OnUTF8KeyPress;
  TMouseEvent OnMouse;
  TMouseMoveEvent OnMouseMove;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;
  TDockDropEvent OnDockDrop;
  TDockOverEvent OnDockOver;
  TUnDockEvent OnUnDock;
  TStartDockEvent OnStartDock;
  TGetSiteInfoEvent OnGetSiteInfo;
  TCanResizeEvent OnCanResize;
  TConstrainedResizeEvent OnConstrainedResize;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelUpDown;
  TContextPopupEvent OnContextPopup;
  TAlignInsertBeforeEvent OnAlignInsertBefore;
  TProgressEvent OnProgress;
  TOnEndOfFileEvent OnEndFile;
  TOnStartFileEvent OnStartFile;
  TCustomInputStreamEvent OnOpenInputStream;
};
VP_IMPLEMENT_CLASS_PUBLISHED(TEventFixture)

std::vector<TWidget*>& QueuedClicks() {
  static std::vector<TWidget*> widgets;
  return widgets;
}

// The objects the last program made with CreateDispObject, freed with it.
std::vector<TDispObject*>& DispObjects() {
  static std::vector<TDispObject*> objects;
  return objects;
}

// --- TWidget's members ------------------------------------------------------------------

Variant CreateWidget(TArgs& A) {
  auto* owner = A.Obj<TComponent>(0, true);
  WriteLine("create " + A.Constructed()->Name);
  auto* widget = new TWidget(owner);
  WatchComponent(A.Compiler(), widget);
  return ResultOf(widget);
}

Variant Click(TWidget& Self, TArgs&) {
  if (Self.OnClick) Self.OnClick(&Self);
  return Variant();
}

Variant PressKey(TWidget& Self, TArgs& A) {
  auto key = static_cast<Word>(A.Int64(0));
  if (Self.OnKey) Self.OnKey(&Self, key, A.Char(1));
  return static_cast<Integer>(key);
}

Variant Query(TWidget& Self, TArgs& A) { return Self.OnQuery ? Self.OnQuery(&Self, A.Str(0)) : false; }

Variant Rename(TWidget& Self, TArgs& A) {
  Self.Rename(A.Str(0));
  return Variant();
}

Variant Swap(TArgs& A) {
  Variant a = A[0];
  A.SetOut(0, A[1]);
  A.SetOut(1, a);
  return Variant();
}

Variant Shape(TWidget& Self, TArgs&) {
  TWidgetKind kind = Self.Kind;
  TWidgetPoint spot{3, 4};
  TComponent* next = Self.Link;
  if (Self.OnShape) Self.OnShape(&Self, kind, Self.Options, Self.Scale, TWidgetPoint{1, 2}, spot, next);
  return "kind " + IntToStr(kind) + " spot " + IntToStr(spot.X) + "," + IntToStr(spot.Y) + " next " +
         (next ? next->Name() : AnsiString("nil"));
}

Variant GetTotal(TWidget& Self) { return Self.Count * 2; }
Variant GetScale(TWidget& Self) { return Self.Scale; }
void SetScale(TWidget& Self, const Variant& AValue) { Self.Scale = AValue.AsDouble(); }

Variant GetCells(TArgs& A) { return "get " + DescribeParams(A.Params()); }

Variant SetCells(TArgs& A) {
  WriteLine("set " + DescribeParams(A.Params()));
  return Variant();
}

Variant SetSlots(TArgs& A) {
  WriteLine("slot " + DescribeParams(A.Params()));
  return Variant();
}

const TMemberRow kWidgetMembers[] = {
    MethodRow<&CreateWidget>("constructor Create(AOwner: TComponent)", 1),
    MethodRow<&Click>("procedure Click", 0),
    MethodRow<&PressKey>("function PressKey(Key: Integer; Ch: String): Integer", 2),
    MethodRow<&Query>("function Query(Text: String): Boolean", 1),
    MethodRow<&Rename>("procedure Rename(NewName: String)", 1),
    MethodRow<&Swap>("procedure Swap(var A, B: Integer)", 2),
    MethodRow<&Shape>("function Shape: String", 0),
    PropertyRow<&GetTotal>("Total", "Integer"),
    PropertyRow<&GetScale, &SetScale>("Scale", "Double"),
    IndexedRow<&GetCells, &SetCells>("Cells", "String", "Integer, Integer"),
    IndexedRow<nullptr, &SetSlots>("Slots", "Integer", "Integer"),
};

Variant FireAllEvents(TEventFixture& Self, TArgs&) {
  Self.FireAll();
  return Variant();
}

const TMemberRow kEventFixtureMembers[] = {
    MethodRow<&FireAllEvents>("procedure FireAll", 0),
};

Variant CreateSumThread(TArgs& A) { return ResultOf(new TSumThread(A.Int(0))); }

const TMemberRow kSumThreadMembers[] = {
    MethodRow<&CreateSumThread>("constructor Create(N: Integer)", 1),
};

// --- Routines ------------------------------------------------------------------------------

Variant CreateDispObject(TArgs&) {
  auto* object = new TDispObject();
  DispObjects().push_back(object);
  return ResultOf(object);
}

Variant CreateCollection(TArgs&) { return ResultOf(new TCollection(TCollectionItem::StaticClass())); }

Variant QueueClick(TArgs& A) {
  QueuedClicks().push_back(A.Obj<TWidget>(0));
  return Variant();
}

const TMemberRow kRoutines[] = {
    MethodRow<&CreateDispObject>("function TestCreateDispObject: IDispatch", 0),
    MethodRow<&QueueClick>("procedure TestQueueClick(W: TWidget)", 1),
    MethodRow<&CreateCollection>("function TestCreateCollection: TCollection", 0),
};

const TTypeRow kTypes[] = {
    TypeRow<TWidgetKind>(),
    TypeRow<TWidgetOption>(),
    TypeRow<TWidgetOptions>(),
    TypeRow<TWidgetSilentEvent>(),
    // Named by the built-in routine SetFontQuality; the machine has it from
    // the graphics bindings, which vprun does not link.
    TypeRow<TFontQuality>(),
};

const TClassRow kClasses[] = {ClassRow<TWidget>("ТВиджет", kWidgetMembers),
                              ClassRow<TSumThread>("", kSumThreadMembers),
                              ClassRow<TEventFixture>("", kEventFixtureMembers)};

const TEventRow kEvents[] = {
    EventRow<TWidgetKeyEvent, TWidgetKeyHandler>(),
    EventRow<TWidgetQueryEvent, TWidgetQueryHandler>(),
    EventRow<TWidgetShapeEvent, TWidgetShapeHandler>(),
};

const TBindingTable kTable{.Types = kTypes, .Classes = kClasses, .Events = kEvents, .Routines = kRoutines};

}  // namespace

VP_IMPLEMENT_TABLE_IMPORTER(TVprunHostImporter, kTable)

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
