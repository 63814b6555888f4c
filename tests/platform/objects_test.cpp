#include <gtest/gtest.h>

#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"

namespace {
class TThing : public TObject {
  VP_CLASS(TThing, TObject)
 public:
  int Value = 0;
};
class TOther : public TObject {
  VP_CLASS(TOther, TObject)
};
VP_IMPLEMENT_CLASS(TThing)
VP_IMPLEMENT_CLASS(TOther)
}  // namespace

TEST(LiveObjects, AddressRoundTrip) {
  auto* t = new TThing();
  Int64 addr = ObjectToAddress(t);
  EXPECT_EQ(ObjectFromAddress(addr), t);
  EXPECT_EQ(ObjectFromAddressAs<TThing>(addr), t);
  EXPECT_EQ(ObjectFromAddress(0), nullptr);
  t->Free();
}

TEST(LiveObjects, FreedForgedAndWrongClassAddressesRaise) {
  auto* t = new TThing();
  Int64 addr = ObjectToAddress(t);
  t->Free();
  EXPECT_THROW(ObjectFromAddress(addr), RaisedException);
  try {
    ObjectFromAddress(addr);
  } catch (const RaisedException& e) {
    EXPECT_TRUE(e.Object()->Is<EAccessViolation>());
  }
  // Invented addresses, including ones inside a live object and odd ones.
  auto* live = new TThing();
  for (Int64 forged : {Int64(1), Int64(0x1234), ObjectToAddress(live) + 8, Int64(-1),
                       Int64(0x7fffffffffff)})
    EXPECT_THROW(ObjectFromAddress(forged), RaisedException) << forged;
  try {
    ObjectFromAddressAs<TOther>(ObjectToAddress(live));
    FAIL();
  } catch (const RaisedException& e) {
    EXPECT_TRUE(e.Object()->Is<EInvalidCast>());
    EXPECT_STREQ(e.Object()->ClassName(), "EInvalidCast");
  }
  live->Free();
}

// The registry keeps every live object and forgets each freed one, while it
// grows and while objects leave it in any order.
TEST(LiveObjects, RegistryFollowsManyObjects) {
  std::size_t before = LiveObjectCount();
  std::vector<TThing*> things;
  for (int i = 0; i < 5000; ++i) things.push_back(new TThing());
  EXPECT_EQ(LiveObjectCount(), before + things.size());
  std::vector<Int64> freed;
  // Every third object in a scattered order, then the rest.
  for (std::size_t step : {std::size_t(3), std::size_t(1)}) {
    for (std::size_t i = 0; i < things.size(); i += step) {
      std::size_t k = (i * 7919) % things.size();
      if (!things[k]) continue;
      freed.push_back(ObjectToAddress(things[k]));
      things[k]->Free();
      things[k] = nullptr;
    }
    for (TThing* t : things) {
      if (t) {
        ASSERT_TRUE(IsLiveObject(t));
      }
    }
    EXPECT_EQ(LiveObjectCount(), before + things.size() - freed.size());
  }
  for (TThing* t : things) ASSERT_EQ(t, nullptr);
  EXPECT_EQ(LiveObjectCount(), before);
  // Freed addresses are no live objects (unless the allocator gave one to
  // an object made since, which this test does not do).
  for (Int64 address : freed) EXPECT_FALSE(IsLiveObject(reinterpret_cast<void*>(static_cast<PtrInt>(address))));
}

TEST(Exceptions, HierarchyAndCarrier) {
  EXPECT_TRUE(EDivByZero::StaticClass()->InheritsFrom(EIntError::StaticClass()));
  EXPECT_TRUE(EDivByZero::StaticClass()->InheritsFrom(Exception::StaticClass()));
  EXPECT_FALSE(EConvertError::StaticClass()->InheritsFrom(EIntError::StaticClass()));
  size_t before = LiveObjectCount();
  try {
    RaiseNew<EConvertError>("bad");
  } catch (const RaisedException& e) {
    EXPECT_STREQ(e.what(), "bad");
    EXPECT_STREQ(e.Object()->ClassName(), "EConvertError");
  }
  EXPECT_EQ(LiveObjectCount(), before);  // the carrier freed its object
}
