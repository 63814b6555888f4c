/*
 * Checks that a method pointer carries two words, an object and the code to run on it, and that
 * both survive calls, comparison and a trip through the untyped TMethod. TTarget's event handlers
 * append to Log, so a test can tell which object ran and in what order. Nil pointers and plain
 * functions used as code are covered as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/methods.h"

namespace {
class TTarget : public TObject {
  VP_CLASS(TTarget, TObject)
 public:
  std::string Log;
  // Sender is compared with the bound object, so the log shows both who was called and what was
  // passed.
  void Clicked(TObject* Sender) { Log += Sender == this ? "self;" : "other;"; }
  void Other(TObject*) { Log += "other-method;"; }
  Integer Twice(Integer A) const { return 2 * A; }
  void Bump(Integer& ACounter, const std::string& AText) { ACounter += int(AText.size()); }
};
VP_IMPLEMENT_CLASS(TTarget)

struct Closure {
  int Calls = 0;
};
void ClosureThunk(void* AData, TObject*) { ++static_cast<Closure*>(AData)->Calls; }
}  // namespace

TEST(Methods, MemberMethodCallsAndPairs) {
  auto* a = new TTarget();
  const TOwned<TTarget> releaseA(a);
  auto* b = new TTarget();
  const TOwned<TTarget> releaseB(b);
  TNotifyEvent ev = MakeMethod<&TTarget::Clicked>(a);
  ASSERT_TRUE(Assigned(ev));
  ev(a);
  ev(b);
  EXPECT_EQ(a->Log, "self;other;");
  EXPECT_EQ(b->Log, "");
  EXPECT_EQ(ev.Data(), static_cast<void*>(a));

  // Through the untyped pair and back.
  TMethod m = ev;
  EXPECT_TRUE(Assigned(m));
  EXPECT_EQ(m.Data, static_cast<void*>(a));
  TNotifyEvent back(m);
  back(b);
  EXPECT_EQ(a->Log, "self;other;other;");

  // Const members, results and reference parameters.
  auto twice = MakeMethod<&TTarget::Twice>(b);
  EXPECT_EQ(twice(21), 42);
  auto bump = MakeMethod<&TTarget::Bump>(b);
  Integer counter = 1;
  // The text has 3 characters, so counter goes from 1 to 4; a copied argument would leave it at 1.
  bump(counter, "abc");
  EXPECT_EQ(counter, 4);
}

TEST(Methods, EqualityComparesBothWords) {
  auto* a = new TTarget();
  const TOwned<TTarget> releaseA(a);
  auto* b = new TTarget();
  const TOwned<TTarget> releaseB(b);
  TNotifyEvent a1 = MakeMethod<&TTarget::Clicked>(a);
  TNotifyEvent a2 = TNotifyEvent::Of<&TTarget::Clicked>(a);
  TNotifyEvent b1 = MakeMethod<&TTarget::Clicked>(b);
  TNotifyEvent aOther = MakeMethod<&TTarget::Other>(a);
  EXPECT_TRUE(a1 == a2);
  EXPECT_FALSE(a1 == b1);      // same code, other object
  EXPECT_FALSE(a1 == aOther);  // same object, other code
  EXPECT_TRUE(TMethod(a1) == TMethod(a2));
  EXPECT_FALSE(TMethod(a1) == TMethod(aOther));
  EXPECT_TRUE(TNotifyEvent() == TNotifyEvent(nullptr));
}

TEST(Methods, NilMethodsAndPlainThunks) {
  TNotifyEvent none;
  EXPECT_FALSE(Assigned(none));
  EXPECT_FALSE(Assigned(TMethod(none)));
  try {
    // Control must leave through the exception; reaching FAIL means the call returned.
    none(nullptr);
    FAIL() << "calling a nil method pointer must raise";
  } catch (const RaisedException& e) {
    EXPECT_STREQ(e.Object()->ClassName(), "EAccessViolation");
  }
  // A pair with a data word but no code is still nil.
  EXPECT_FALSE(Assigned(TMethod{nullptr, &none}));

  Closure c;
  // &c arrives as AData in each call, which is how a plain function reaches its state without an
  // object.
  TNotifyEvent ev(&ClosureThunk, &c);
  ev(nullptr);
  ev(nullptr);
  EXPECT_EQ(c.Calls, 2);
}
