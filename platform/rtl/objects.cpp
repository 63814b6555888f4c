#include "platform/rtl/objects.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtlconsts.h"

namespace {
// A set of addresses: open addressing with linear probing in a table of a
// power of two slots, at most half full (nil marks a free slot).  A removal
// moves the later entries of its run back, so that no search stops early.
class TAddressSet {
 public:
  TAddressSet() : FSlots(kMinSlots, nullptr), FShift(64 - kMinBits) {}
  // False when AAddress was there already.
  bool Insert(const void* AAddress) {
    if (2 * (FCount + 1) > FSlots.size()) Grow();
    std::size_t i = Find(AAddress);
    if (FSlots[i]) return false;
    FSlots[i] = AAddress;
    ++FCount;
    return true;
  }
  // False when AAddress was not there.
  bool Erase(const void* AAddress) {
    std::size_t i = Find(AAddress);
    if (!FSlots[i]) return false;
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t j = (i + 1) & mask; FSlots[j]; j = (j + 1) & mask) {
      // The entry at j may fill the hole at i unless its home slot lies
      // cyclically after i, up to j.
      std::size_t home = Home(FSlots[j]);
      if (((j - home) & mask) >= ((j - i) & mask)) {
        FSlots[i] = FSlots[j];
        i = j;
      }
    }
    FSlots[i] = nullptr;
    --FCount;
    return true;
  }
  bool Contains(const void* AAddress) const { return FSlots[Find(AAddress)] != nullptr; }
  std::size_t Size() const { return FCount; }

 private:
  static constexpr int kMinBits = 10;
  static constexpr std::size_t kMinSlots = std::size_t(1) << kMinBits;
  std::size_t Home(const void* AAddress) const {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(AAddress) * 0x9E3779B97F4A7C15ull) >> FShift);
  }
  // The slot of AAddress, or the free slot where its search ends.
  std::size_t Find(const void* AAddress) const {
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = Home(AAddress);
    while (FSlots[i] && FSlots[i] != AAddress) i = (i + 1) & mask;
    return i;
  }
  void Grow() {
    std::vector<const void*> old(2 * FSlots.size(), nullptr);
    old.swap(FSlots);
    --FShift;
    FCount = 0;
    for (const void* address : old) {
      if (!address) continue;
      FSlots[Find(address)] = address;
      ++FCount;
    }
  }
  std::vector<const void*> FSlots;
  int FShift;
  std::size_t FCount = 0;
};

struct Registry {
  std::mutex Lock;
  TAddressSet Live;
};
// Counts removals from the registry (written under its Lock).  Constant
// initialised, so that reading it needs no initialisation check.
std::atomic<std::uint64_t> Generation{0};
Registry& TheRegistry() {
  // Never destroyed: objects may still leave it during static destruction.
  static Registry* r = new Registry();
  return *r;
}
}  // namespace

bool TClassInfo::InheritsFrom(TClass AClass) const {
  for (TClass c = this; c; c = c->Parent)
    if (c == AClass) return true;
  return false;
}

TClass TObject::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TObject>("TObject", nullptr);
  return &info;
}

TObject::TObject() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Live.Insert(this);
}

TObject::~TObject() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  if (r.Live.Erase(this)) Generation.fetch_add(1, std::memory_order_release);
}

void TObject::Free() {
  if (FDestroying) return;
  FDestroying = true;
  BeforeDestruction();
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.Lock);
    if (r.Live.Erase(this)) Generation.fetch_add(1, std::memory_order_release);
  }
  delete this;
}

bool IsLiveObject(const void* AAddress) {
  if (!AAddress) return false;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  return r.Live.Contains(AAddress);
}

std::uint64_t LiveObjectGeneration() noexcept {
  return Generation.load(std::memory_order_acquire);
}

std::size_t LiveObjectCount() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  return r.Live.Size();
}

TObject* ObjectFromAddress(Int64 AAddress, TClass AExpected) {
  if (AAddress == 0) return nullptr;
  auto* p = reinterpret_cast<TObject*>(static_cast<PtrInt>(AAddress));
  if (!IsLiveObject(p)) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(AAddress));
    char msg[128];
    std::snprintf(msg, sizeof msg, RtlMsg::SNotLiveObject, hex);
    RaiseNew<EAccessViolation>(msg);
  }
  if (AExpected && !p->InheritsFrom(AExpected)) vp_detail::RaiseInvalidCast(p->ClassType(), AExpected);
  return p;
}

void vp_detail::RaiseInvalidCast(TClass AActual, TClass AExpected) {
  AnsiString msg = "Invalid type cast: ";
  msg += AActual->ClassName;
  msg += " is not ";
  msg += AExpected->ClassName;
  RaiseNew<EInvalidCast>(msg);
}
