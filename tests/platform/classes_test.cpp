/*
 * Runs components, collections and the class registry through gtest cases that either build a text
 * trace or assert directly. The logging classes override virtual hooks and append lines to gLog,
 * while the tests interleave section headings and results of their own. The trace tests hand the
 * finished log to ExpectOracleLines as their last comparison, so the order and wording of logged
 * lines are part of what is tested. The Classes fixture clears the log and takes a count of live
 * objects before a test, then expects the same count afterwards, so a test has to release what it
 * creates, directly or through an owner.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/classes.h"
#include "tests/platform/object_model_testing.h"

namespace {

// One log shared by the hooks and the tests, so lines from different objects stay in the order in
// which they happened.
std::vector<std::string> gLog;
void Log(const std::string& ALine) { gLog.push_back(ALine); }

// Gives a printable name in the states a log line can meet: null becomes nil, and an unnamed TLog
// becomes <TLog>.
std::string N(const TComponent* C) {
  if (!C) return "nil";
  if (C->Name().empty()) return std::string("<") + C->ClassName() + ">";
  return C->Name();
}

// The logging component of the components oracle program.
class TLog : public TComponent {
  VP_CLASS(TLog, TComponent)
 public:
  explicit TLog(TComponent* AOwner) : TComponent(AOwner) {}
  // Logs before the base call, so the line carries the old name and appears even when the base
  // rejects the new one.
  void SetName(const AnsiString& ANewName) override {
    Log(N(this) + ".SetName(" + ANewName + ")");
    TComponent::SetName(ANewName);
  }
  // The two log lines bracket the base teardown, so whatever it triggers is logged between them.
  // The count and the csDestroying flag are read first, to show the state on entry.
  void BeforeDestruction() override {
    Log(N(this) + ".Destroy count=" + std::to_string(ComponentCount()) +
        " destroying=" + (ComponentState().Contains(csDestroying) ? "True" : "False"));
    TComponent::BeforeDestruction();
    Log("  " + N(this) + " destroyed");
  }

 protected:
  // The receiver comes first and the subject second, so "A.Notification(A, opRemove)" is a
  // component hearing of its own removal.
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    Log(N(this) + ".Notification(" + N(AComponent) + ", " +
        GetEnumName(TypeInfoOf<TOperation>(), AOperation) + ")");
    TComponent::Notification(AComponent, AOperation);
  }
  // Logs every notification, as the oracle's component does.
  bool WantsInsertNotification() const override { return true; }
};

// Names the component after it has been linked to its owner, so insertion lines show <TLog> rather
// than the name. An empty AName skips SetName and its log line.
TLog* Mk(TComponent* AOwner, const std::string& AName) {
  auto* c = static_cast<TLog*>(CreateComponent(TLog::StaticClass(), AOwner));
  if (!AName.empty()) c->SetName(AName);
  return c;
}

// Turns a rejected name into a log line, so one run can try a whole list of names. The name is
// read back after success to show what was really stored.
void TryName(TComponent* C, const std::string& S) {
  try {
    C->SetName(S);
    Log("name \"" + S + "\" ok -> \"" + C->Name() + "\"");
  } catch (const RaisedException& e) {
    Log("name \"" + S + "\" ! " + e.Object()->ClassName() + ": " + e.Object()->Message());
  }
}

// Catches RaisedException alone; another kind of exception passes through and fails the test. On
// success it logs nothing itself.
void TryLog(const std::string& AWhat, const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const RaisedException& e) {
    Log(AWhat + " ! " + e.Object()->ClassName() + ": " + e.Object()->Message());
  }
}

// The collection classes of the collections oracle program.
class TMyItem : public TCollectionItem {
  VP_CLASS(TMyItem, TCollectionItem)
 public:
  explicit TMyItem(TCollection* ACollection) : TCollectionItem(ACollection) {}
  // Stores the text before the base call, so lines logged from inside that call already show the
  // new text through D.
  void SetDisplayName(const AnsiString& AValue) override {
    Log("  SetDisplayName " + AValue);
    FText = AValue;
    TCollectionItem::SetDisplayName(AValue);
  }
  void BeforeDestruction() override {
    Log("  destroy " + D(this) + " index=" + std::to_string(Index()));
    TCollectionItem::BeforeDestruction();
    Log("  destroyed");
  }
  // The cast is unchecked, so a non-null item must be a TMyItem. An item with ID 4 and text abc
  // prints as item(4,abc).
  static std::string D(const TCollectionItem* I) {
    if (!I) return "nil";
    return "item(" + std::to_string(I->ID()) + "," + static_cast<const TMyItem*>(I)->FText + ")";
  }
  // Public so that tests can set it directly, without the SetDisplayName log line and the base
  // call behind it.
  AnsiString FText;

 protected:
  AnsiString GetDisplayName() const override {
    return FText.empty() ? TCollectionItem::GetDisplayName() : FText;
  }
};

// Its hooks print items through TMyItem::D, so the item class passed in has to be TMyItem or a
// descendant.
class TMyColl : public TCollection {
  VP_CLASS(TMyColl, TCollection)
 public:
  explicit TMyColl(TClass AItemClass) : TCollection(AItemClass) {}

 protected:
  // The logged update count tells a call made inside a BeginUpdate block from one made outside.
  void Update(TCollectionItem* AItem) override {
    Log("  Update " + TMyItem::D(AItem) + " updatecount=" + std::to_string(UpdateCount()));
  }
  // Count is logged to show whether the hook runs before or after the list has changed.
  void Notify(TCollectionItem* AItem, TCollectionNotification AAction) override {
    Log("  Notify " + TMyItem::D(AItem) + " " +
        GetEnumName(TypeInfoOf<TCollectionNotification>(), AAction) + " count=" + std::to_string(Count()));
  }
  void SetItemName(TCollectionItem* AItem) override { Log("  SetItemName " + TMyItem::D(AItem)); }
};

// Owns two collections of the same kind, one published and one not, so their name paths can be
// compared.
class THolder : public TComponent {
  VP_CLASS(THolder, TComponent)
 public:
  explicit THolder(TComponent* AOwner) : TComponent(AOwner) {
    FItems = new TOwnedCollection(this, TMyItem::StaticClass());
    FHidden = new TOwnedCollection(this, TMyItem::StaticClass());
  }
  // FItems alone gets a published name; FHidden is left out on purpose of the comparison in the
  // owned collections section.
  static void Publish(TPublisher& P) { P.Field("Items", &THolder::FItems); }
  // Frees the collections while the holder is still a complete component, and nulls both pointers
  // before the base teardown runs. There is no destructor to do it later.
  void BeforeDestruction() override {
    FreeAndNil(FItems);
    FreeAndNil(FHidden);
    TComponent::BeforeDestruction();
  }
  TOwnedCollection* FItems;
  TOwnedCollection* FHidden;
};

// An empty collection still logs "  items:", so the line is present whatever the count.
void ListItems(TCollection* C) {
  std::string s = "  items:";
  for (Integer k = 0; k < C->Count(); ++k) s += " " + TMyItem::D(C->Items(k));
  Log(s);
}

// A component that takes any name, as a host class bypassing the
// identifier rule may.
class TFreeName : public TComponent {
  VP_CLASS(TFreeName, TComponent)
 public:
  explicit TFreeName(TComponent* AOwner, const AnsiString& AName = "") : TComponent(AOwner) {
    ChangeName(AName);
  }
};

// Constructors that fail after their base class has linked them in.
class TFailingComponent : public TComponent {
  VP_CLASS(TFailingComponent, TComponent)
 public:
  // The base constructor has finished when the body raises, so C++ unwinding runs the TComponent
  // destructor but not one of this class. Undoing the link to the owner therefore falls to the
  // base or to the creating code.
  explicit TFailingComponent(TComponent* AOwner) : TComponent(AOwner) {
    new TComponent(this);  // an owned component, freed with the failed object
    RaiseNew<EAbort>("failed");
  }
};
class TFailingItem : public TCollectionItem {
  VP_CLASS(TFailingItem, TCollectionItem)
 public:
  explicit TFailingItem(TCollection* ACollection) : TCollectionItem(ACollection) {
    RaiseNew<EAbort>("failed");
  }
};

// An item that can be assigned from another of its class.
class TValueItem : public TCollectionItem {
  VP_CLASS(TValueItem, TCollectionItem)
 public:
  explicit TValueItem(TCollection* ACollection) : TCollectionItem(ACollection) {}
  void Assign(TPersistent* ASource) override {
    // A null source also takes the base branch, since dynamic_cast of null yields null.
    if (auto* src = dynamic_cast<TValueItem*>(ASource))
      Value = src->Value;
    else
      TCollectionItem::Assign(ASource);
  }
  Integer Value = 0;
};

// A chain of three, so that registering a descendant can be checked by looking up its ancestors by
// name.
class TA : public TPersistent {
  VP_CLASS(TA, TPersistent)
};
class TB : public TA {
  VP_CLASS(TB, TA)
};
class TC : public TB {
  VP_CLASS(TC, TB)
};
class TD : public TComponent {
  VP_CLASS(TD, TComponent)
 public:
  using TComponent::TComponent;
};
namespace other {
// Same name as the one above, another class.
class TA : public TPersistent {
  VP_CLASS(TA, TPersistent)
};
// Has to stand inside the namespace, where TA means this class; outside it, the same line would
// name the TA above.
VP_IMPLEMENT_CLASS(TA)
}  // namespace other

// THolder takes the PUBLISHED form as the one class here with a Publish function.
VP_IMPLEMENT_CLASS(TLog)
VP_IMPLEMENT_CLASS(TMyItem)
VP_IMPLEMENT_CLASS(TMyColl)
VP_IMPLEMENT_CLASS_PUBLISHED(THolder)
VP_IMPLEMENT_CLASS(TFreeName)
VP_IMPLEMENT_CLASS(TFailingComponent)
VP_IMPLEMENT_CLASS(TFailingItem)
VP_IMPLEMENT_CLASS(TValueItem)
VP_IMPLEMENT_CLASS(TA)
VP_IMPLEMENT_CLASS(TB)
VP_IMPLEMENT_CLASS(TC)
VP_IMPLEMENT_CLASS(TD)

class Classes : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    // A baseline rather than zero, so objects that were alive before the test do not count against
    // it.
    FLive = LiveObjectCount();
  }
  // Runs after the test body's locals are gone, so objects held by MakeOwned have already been
  // released when the count is taken.
  void TearDown() override { EXPECT_EQ(LiveObjectCount(), FLive) << "objects left alive"; }
  std::size_t FLive = 0;
};

// One long script in which o, a, b, x and y are reused for new objects; find the latest assignment
// before reading a step. New steps belong under the right heading, because even a Free adds lines
// to the log.
TEST_F(Classes, ComponentsMatchThePlatform) {
  Log("--- create");
  TLog* o = Mk(nullptr, "Owner");
  TLog* a = Mk(o, "A");
  TLog* b = Mk(o, "B");
  TLog* c = Mk(o, "C");
  Log("count=" + std::to_string(o->ComponentCount()) + " index=" + std::to_string(b->ComponentIndex()) +
      " owner=" + N(b->Owner()) + " ownerindex=" + std::to_string(o->ComponentIndex()));
  Log("--- names");
  // The component starts as C, so "C" and "c" test its own name in both cases, while "b" and "A"
  // meet its siblings. The closing "C" puts the original name back for the steps below.
  for (const char* name : {"b", "C", "c", "1x", "x y", "_x1", "Имя", "", "Ab.c", "A", "Z9", "C"})
    TryName(c, name);
  Log("--- insert and remove");
  TLog* x = Mk(nullptr, "X");
  TLog* y = Mk(nullptr, "Y");
  // Prepares the link that x->Free() exercises later. x has no owner, so ownership cannot account
  // for a notification between the two.
  a->FreeNotification(x);
  o->InsertComponent(y);
  Log("count=" + std::to_string(o->ComponentCount()) + " owner=" + N(y->Owner()) +
      " index=" + std::to_string(y->ComponentIndex()));
  // Removal detaches y without freeing it; the same object is named and inserted again further
  // down.
  o->RemoveComponent(y);
  Log("count=" + std::to_string(o->ComponentCount()) + " owner=" + N(y->Owner()) +
      " index=" + std::to_string(y->ComponentIndex()));
  Log("--- find");
  Log(N(o->FindComponent("b")) + " " + N(o->FindComponent("zz")) + " " + N(o->FindComponent("")));
  Log("--- free x (free notification)");
  x->Free();
  Log("--- free b (owned)");
  b->Free();
  Log("count=" + std::to_string(o->ComponentCount()) + " " + N(o->Components(0)) + " " + N(o->Components(1)));
  // Freeing b leaves two components, so 5 and -1 miss the valid range 0 to 1 at either end.
  TryLog("Components[5]", [&] { o->Components(5); });
  TryLog("Components[-1]", [&] { o->Components(-1); });
  Log("--- insert a component whose name the owner already has");
  // y has no owner here, so it can take "a" although o already holds A. The insertion then runs
  // outside TryLog, where a raise would end the test.
  y->SetName("a");
  o->InsertComponent(y);
  Log("owner=" + N(y->Owner()));
  y->SetName("Y");
  Log("--- name paths");
  auto* unnamed = new TComponent(nullptr);
  Log("\"" + y->GetNamePath() + "\" \"" + unnamed->GetNamePath() + "\"");
  unnamed->Free();
  Log("--- free owner");
  // y is owned by o by now, so o->Free() tears down two linked siblings and no separate Free of y
  // may follow.
  a->FreeNotification(y);
  o->Free();
  Log("--- free notifications and the order of teardown");
  o = Mk(nullptr, "O");
  TLog* p = Mk(o, "P");
  // Makes a three-level tree, O over P over K. The next two registrations link P to outsiders in
  // opposite directions before P is freed from the middle of the tree.
  Mk(p, "K");
  TLog* z = Mk(nullptr, "Z");
  TLog* z2 = Mk(nullptr, "Z2");
  p->FreeNotification(z);
  z2->FreeNotification(p);
  p->Free();
  Log("--- one-way registration, free the registering side");
  a = Mk(nullptr, "A");
  b = Mk(nullptr, "B");
  a->FreeNotification(b);
  // b survives this and is used again below as the side that goes first.
  a->Free();
  Log("--- one-way registration, free the other side");
  a = Mk(nullptr, "A");
  a->FreeNotification(b);
  b->Free();
  Log("--- RemoveFreeNotification from either side");
  b = Mk(nullptr, "B");
  a->FreeNotification(b);
  // Withdrawn by the side that registered; the second round, with a new b, withdraws from the
  // other side. Each b is then freed to show what a still hears.
  a->RemoveFreeNotification(b);
  b->Free();
  b = Mk(nullptr, "B");
  a->FreeNotification(b);
  b->RemoveFreeNotification(a);
  b->Free();
  Log("--- registered with itself");
  a->FreeNotification(a);
  a->Free();
  Log("--- siblings");
  // o, z and z2 remain from the teardown section. They are freed under this heading, and their
  // lines belong to it in the log.
  o->Free();
  z->Free();
  z2->Free();
  o = Mk(nullptr, "P");
  a = Mk(o, "S1");
  b = Mk(o, "S2");
  b->FreeNotification(a);
  o->Free();
  Log("--- an opRemove notification drops the free notification");
  o = Mk(nullptr, "O");
  a = Mk(o, "A");
  b = Mk(o, "B");
  x = Mk(nullptr, "X");
  a->FreeNotification(b);
  x->FreeNotification(a);
  // Removes b from the owner without freeing it, so its later Free shows whether the link to a
  // outlived the opRemove. x is linked to a but lies outside o, which gives a contrast when a goes
  // the same way.
  o->RemoveComponent(b);
  b->Free();
  o->RemoveComponent(a);
  a->Free();
  o->Free();
  x->Free();
  ExpectOracleLines("classes/components.out", gLog);
}

TEST_F(Classes, CollectionsMatchThePlatform) {
  auto* c = new TMyColl(TMyItem::StaticClass());
  // The owner field answers "is it nil", so TRUE stands for a collection without an owner.
  Log(std::string("itemclass=") + c->ItemClass()->ClassName + " owner=" + (c->Owner() ? "FALSE" : "TRUE") +
      " namepath=" + c->GetNamePath());
  // Sets the text only after Add or Insert has returned, so the lines logged during creation show
  // an item with empty text.
  auto text = [](TCollectionItem* I, const char* S) { static_cast<TMyItem*>(I)->FText = S; };
  Log("--- Add");
  text(c->Add(), "one");
  Log("--- Add");
  text(c->Add(), "two");
  Log("--- Insert(0)");
  TCollectionItem* i = c->Insert(0);
  text(i, "zero");
  ListItems(c);
  Log("index=" + std::to_string(i->Index()) + " displayname=" + i->DisplayName() + " namepath=" + i->GetNamePath());
  Log("--- default display name");
  i = c->Add();
  Log("\"" + i->DisplayName() + "\"");
  Log("--- DisplayName :=");
  i->SetDisplayName("three");
  Log("--- Index := 0");
  // Moves the item from index 3 to 0, turning zero, one, two, three into three, zero, one, two.
  // The second call sets the index it already has.
  i->SetIndex(0);
  ListItems(c);
  Log("--- Index := Index");
  i->SetIndex(0);
  Log("--- FindItemID");
  Log(TMyItem::D(c->FindItemID(1)) + " " + TMyItem::D(c->FindItemID(9)));
  Log("--- Delete(1)");
  // Removes "zero" from three, zero, one, two. Freeing the first item next takes out "three" and
  // leaves one, two.
  c->Delete(1);
  Log("--- free an item");
  c->Items(0)->Free();
  Log("count=" + std::to_string(c->Count()));
  Log("--- Collection := nil");
  i = c->Items(0);
  // The detached item belongs to the test until it is put back, and would leak otherwise. Its ID
  // is logged on both sides to show what leaving and rejoining do to it.
  i->SetCollection(nullptr);
  Log("count=" + std::to_string(c->Count()) + " id=" + std::to_string(i->ID()) + " index=" + std::to_string(i->Index()));
  Log("--- Collection := c");
  i->SetCollection(c);
  Log("count=" + std::to_string(c->Count()) + " id=" + std::to_string(i->ID()) + " index=" + std::to_string(i->Index()));
  Log("--- BeginUpdate");
  // The heading logged before EndUpdate separates what is reported during the block from what is
  // held until its end.
  c->BeginUpdate();
  c->Add();
  c->Add();
  Log("--- EndUpdate");
  c->EndUpdate();
  Log("--- nested updates");
  c->BeginUpdate();
  c->BeginUpdate();
  // Deletes inside two open blocks. The inner EndUpdate still leaves one open, and the heading
  // before the outer one shows where the Update line falls.
  c->Delete(0);
  c->EndUpdate();
  Log("--- last EndUpdate");
  c->EndUpdate();
  Log("--- EndUpdate without BeginUpdate");
  // One call more than there were BeginUpdate calls; the count logged next shows how the counter
  // takes it.
  c->EndUpdate();
  Log("updatecount=" + std::to_string(c->UpdateCount()));
  Log("--- bad indexes");
  TryLog("Delete(99)", [&] { c->Delete(99); });
  TryLog("Items[99]", [&] { c->Items(99); });
  TryLog("Items[-1]", [&] { c->Items(-1); });
  TryLog("Insert(99)", [&] { c->Insert(99); });
  // Listed after the failed calls because Insert could create its item before the index is
  // rejected.
  ListItems(c);
  TryLog("Index := 99", [&] { c->Items(0)->SetIndex(99); });
  TryLog("Index := -5", [&] { c->Items(0)->SetIndex(-5); });
  ListItems(c);
  Log("--- Clear");
  c->Clear();
  Log("--- Clear empty");
  c->Clear();
  Log("--- Add after Clear");
  // The ID shows whether numbering starts again once the collection has been emptied.
  Log("id=" + std::to_string(c->Add()->ID()));
  c->Add();
  Log("--- free the collection");
  c->Free();

  Log("--- owned collections");
  auto* h = new THolder(nullptr);
  i = h->FItems->Add();
  // The holder has no name yet; the same paths are logged again after SetName, and once more under
  // an owning form.
  Log("\"" + h->FItems->GetNamePath() + "\" \"" + i->GetNamePath() + "\"");
  h->SetName("Holder");
  Log("\"" + h->FItems->GetNamePath() + "\" \"" + i->GetNamePath() + "\" \"" + h->FHidden->GetNamePath() +
      "\" " + h->FItems->Owner()->ClassName());
  auto* form = new TComponent(nullptr);
  form->SetName("Form1");
  form->InsertComponent(h);
  Log("\"" + h->FItems->GetNamePath() + "\"");
  // Frees h too, whose BeforeDestruction releases both collections; h is assigned anew before its
  // next use.
  form->Free();
  i = new TCollectionItem(nullptr);
  Log("no collection: index=" + std::to_string(i->Index()) + " id=" + std::to_string(i->ID()) + " \"" +
      i->DisplayName() + "\" \"" + i->GetNamePath() + "\"");
  i->Free();
  auto* p = new TPersistent();
  Log("persistent namepath \"" + p->GetNamePath() + "\"");
  Log("--- Assign");
  h = new THolder(nullptr);
  // A successful Assign logs nothing, so a line appears only for a raise. The calls below pair a
  // plain persistent with a component, null, a collection and an item.
  auto assign = [](TPersistent* ADest, TPersistent* ASource) {
    try {
      ADest->Assign(ASource);
    } catch (const RaisedException& e) {
      Log(std::string(e.Object()->ClassName()) + ": " + e.Object()->Message());
    }
  };
  assign(p, h);
  assign(p, nullptr);
  assign(h, p);
  c = new TMyColl(TMyItem::StaticClass());
  assign(c, p);
  i = h->FItems->Add();
  assign(i, p);
  c->Free();
  h->Free();
  p->Free();
  ExpectOracleLines("classes/collections.out", gLog);
}

TEST_F(Classes, RegistryMatchesThePlatform) {
  auto get = [](const char* AName) {
    TClass c = GetClass(AName);
    Log(std::string("GetClass ") + AName + " = " + (c ? c->ClassName : "nil"));
  };
  // Uses the result without a null check because FindClass reports a miss by raising, which TryLog
  // records; GetClass returns null instead.
  auto find = [](const char* AName) {
    TryLog(std::string("FindClass ") + AName, [&] {
      TClass c = FindClass(AName);
      Log(std::string("FindClass ") + AName + " = " + c->ClassName);
    });
  };
  get("TC");
  get("TPersistent");
  find("TC");
  find("");
  // Registers TC alone, then looks up its ancestors and other letter cases to show how far one
  // registration reaches.
  RegisterClass(TC::StaticClass());
  get("tc");
  get("TB");
  get("TA");
  get("TPERSISTENT");
  get("TObject");
  find("tB");
  RegisterClasses({TD::StaticClass()});
  get("TD");
  get("TComponent");
  ExpectOracleLines("classes/registry.out", gLog);
  // Registrations outlive the test body, so they are undone here. The checks after it show that
  // the ancestors brought in with TC and TD are gone as well.
  UnRegisterClasses({TC::StaticClass(), TD::StaticClass()});
  EXPECT_EQ(GetClass("TPersistent"), nullptr);
  EXPECT_EQ(GetClass("TComponent"), nullptr);
}

TEST_F(Classes, RegistrationsAreCounted) {
  // TB is registered twice and TA once by itself, so TB survives the first of its two removals,
  // and TA survives both.
  RegisterClass(TB::StaticClass());
  RegisterClass(TB::StaticClass());
  RegisterClass(TA::StaticClass());
  // Another class of an already registered name is ignored, also when
  // unregistered.
  RegisterClass(other::TA::StaticClass());
  EXPECT_EQ(GetClass("TA"), TA::StaticClass());
  UnRegisterClass(other::TA::StaticClass());
  UnRegisterClass(TB::StaticClass());
  EXPECT_EQ(GetClass("TB"), TB::StaticClass());
  UnRegisterClass(TB::StaticClass());
  EXPECT_EQ(GetClass("TB"), nullptr);
  EXPECT_EQ(GetClass("TA"), TA::StaticClass());  // its own registration remains
  UnRegisterClass(TA::StaticClass());
  EXPECT_EQ(GetClass("TA"), nullptr);
  EXPECT_EQ(GetClass("TPersistent"), nullptr);
  // A class outside the TPersistent family registers alone.
  RegisterClass(EAbort::StaticClass());
  // Looked up in lower case; its parent Exception must stay unknown, unlike the ancestors of a
  // persistent class.
  EXPECT_EQ(GetClass("eabort"), EAbort::StaticClass());
  EXPECT_EQ(GetClass("Exception"), nullptr);
  UnRegisterClass(EAbort::StaticClass());
  EXPECT_EQ(GetClass("EAbort"), nullptr);
}

TEST_F(Classes, OwnershipMovesAndNeverLoops) {
  auto o1 = MakeOwned<TComponent>(nullptr);
  auto o2 = MakeOwned<TComponent>(nullptr);
  TLog* a = Mk(o1.get(), "A");
  // Makes a chain of o2 over a over child once a has moved, which the loop check below needs.
  auto* child = new TComponent(a);
  gLog.clear();
  // Moving to another owner removes from the first, with its notification.
  o2->InsertComponent(a);
  EXPECT_EQ(a->Owner(), o2.get());
  EXPECT_EQ(o1->ComponentCount(), 0);
  EXPECT_EQ(o2->Components(0), a);
  // Both owners are plain components that log nothing, so the two lines come from a itself:
  // removal first, then insertion.
  EXPECT_EQ(gLog, (std::vector<std::string>{"A.Notification(A, opRemove)", "A.Notification(A, opInsert)"}));
  // Removing through a component that is not the owner changes nothing.
  o1->RemoveComponent(a);
  EXPECT_EQ(a->Owner(), o2.get());
  // A component cannot own itself or one of its owners.
  const char* loop = "A component cannot own itself or one of its owners";
  ExpectRaise<EComponentError>([&] { a->InsertComponent(a); }, loop);
  // Would close the ring o2, a, child, o2. The null owner checked next shows that the refused call
  // left o2 unchanged.
  ExpectRaise<EComponentError>([&] { child->InsertComponent(o2.get()); }, loop);
  EXPECT_EQ(o2->Owner(), nullptr);
  // Reordering within the owner.
  auto* b = new TComponent(o2.get());
  // Moves b from index 1 to 0, which pushes a to 1.
  b->SetComponentIndex(0);
  EXPECT_EQ(o2->Components(0), b);
  EXPECT_EQ(a->ComponentIndex(), 1);
}

TEST_F(Classes, NotificationsSeeCompleteObjects) {
  // Created through its class, the component's own override already runs
  // for its insertion.
  TLog* o = Mk(nullptr, "O");
  gLog.clear();
  Mk(o, "");
  EXPECT_EQ(gLog, (std::vector<std::string>{"O.Notification(<TLog>, opInsert)", "<TLog>.Notification(<TLog>, opInsert)"}));
  // Neither a class outside the component family nor a null class may be created as a component.
  ExpectRaise<EInvalidCast>([] { CreateComponent(TMyItem::StaticClass(), nullptr); });
  ExpectRaise<EInvalidCast>([] { CreateComponent(nullptr, nullptr); });
  o->Free();
}

TEST_F(Classes, FailedConstructorsLeaveNoTrace) {
  auto o = MakeOwned<TComponent>(nullptr);
  // The two calls cover plain new and creation through the class. The owner must end up empty both
  // times, and the child made in the constructor is covered by the live object count in TearDown.
  ExpectRaise<EAbort>([&] { new TFailingComponent(o.get()); });
  ExpectRaise<EAbort>([&] { CreateComponent(TFailingComponent::StaticClass(), o.get()); });
  EXPECT_EQ(o->ComponentCount(), 0);
  auto c = MakeOwned<TCollection>(TFailingItem::StaticClass());
  ExpectRaise<EAbort>([&] { c->Add(); });
  EXPECT_EQ(c->Count(), 0);
}

TEST_F(Classes, NamesAndUnicodeLookup) {
  auto owner = MakeOwned<TComponent>(nullptr);
  TComponent* o = owner.get();
  auto* a = new TFreeName(o, "Имя");
  new TFreeName(o, "Ёлка");
  EXPECT_EQ(o->FindComponent("ИМЯ"), a);
  EXPECT_EQ(o->FindComponent("имя"), a);
  // Ё (U+0401) and ё (U+0451) are 0x50 apart, where И and и are 0x20 apart, so case folding by a
  // single offset would miss this one.
  EXPECT_NE(o->FindComponent("ёЛКА"), nullptr);
  // The duplicate check follows the same comparison.
  auto* b = new TComponent(o);
  b->SetName("Abc");
  // The component whose naming fails stays unnamed under o and is freed with it.
  ExpectRaise<EComponentError>([&] { (new TComponent(o))->SetName("aBC"); },
                               "Duplicate name: A component named \"aBC\" already exists");
  // Unowned components have no one to clash with.
  auto lone1 = MakeOwned<TComponent>(nullptr);
  auto lone2 = MakeOwned<TComponent>(nullptr);
  lone1->SetName("Same");
  lone2->SetName("Same");
}

TEST_F(Classes, ComponentStateFlags) {
  auto* o = new TComponent(nullptr);
  auto* child = new TComponent(o);
  o->Loading();
  EXPECT_TRUE(o->ComponentState().Contains(csLoading));
  o->Loaded();
  // Empty rather than a test of csLoading alone, so a leftover flag of another kind would fail
  // too.
  EXPECT_TRUE(o->ComponentState().Empty());
  o->SetDesigning(true);
  EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
  // With false as second argument the change stops at o, so the child keeps the flag that the call
  // above passed down to it.
  o->SetDesigning(false, false);
  EXPECT_FALSE(o->ComponentState().Contains(csDesigning));
  EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
  o->Updating();
  EXPECT_TRUE(o->ComponentState().Contains(csUpdating));
  o->Updated();
  EXPECT_FALSE(o->ComponentState().Contains(csUpdating));

  // Owned components know they are going before their own Free starts.
  class TWatcher : public TComponent {
   public:
    using TComponent::TComponent;
    bool* Seen = nullptr;
    void Notification(TComponent* AComponent, TOperation AOperation) override {
      // A later opRemove overwrites an earlier result, so the last one received while Seen is set
      // decides the outcome.
      if (AOperation == opRemove && Seen) *Seen = ComponentState().Contains(csDestroying);
    }
  };
  bool seen = false;
  auto* w = new TWatcher(o);
  w->Seen = &seen;
  w->FreeNotification(new TComponent(o));  // freed before w, latest first
  o->Free();
  EXPECT_TRUE(seen);
}

TEST_F(Classes, CollectionAssignAndItemClasses) {
  auto a = MakeOwned<TCollection>(TValueItem::StaticClass());
  auto b = MakeOwned<TCollection>(TValueItem::StaticClass());
  for (Integer v : {3, 5, 8}) static_cast<TValueItem*>(a->Add())->Value = v;
  // Gives b an item beforehand, so a count of 3 proves that Assign replaces the content; appending
  // would give 4.
  b->Add();
  b->Assign(a.get());
  ASSERT_EQ(b->Count(), 3);
  EXPECT_EQ(static_cast<TValueItem*>(b->Items(2))->Value, 8);
  static_cast<TValueItem*>(a->Items(0))->Value = 1;
  // Overwrites the 5 at index 1 with the 1 just stored in a, by way of TValueItem::Assign.
  b->SetItems(1, a->Items(0));
  EXPECT_EQ(static_cast<TValueItem*>(b->Items(1))->Value, 1);
  ExpectRaise<EInvalidCast>([] { new TCollection(TComponent::StaticClass()); },
                            "Invalid type cast: TComponent is not TCollectionItem");
  ExpectRaise<EInvalidCast>([] { new TCollection(nullptr); });
}

}  // namespace
