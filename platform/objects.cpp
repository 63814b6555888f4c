#include "platform/objects.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_set>

#include "platform/exceptions.h"
#include "platform/rtlconsts.h"

namespace {
struct Registry {
  std::mutex Lock;
  std::unordered_set<const void*> Live;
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
  r.Live.insert(this);
}

TObject::~TObject() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  if (r.Live.erase(this)) Generation.fetch_add(1, std::memory_order_release);
}

void TObject::Free() {
  if (FDestroying) return;
  FDestroying = true;
  BeforeDestruction();
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.Lock);
    if (r.Live.erase(this)) Generation.fetch_add(1, std::memory_order_release);
  }
  delete this;
}

bool IsLiveObject(const void* AAddress) {
  if (!AAddress) return false;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  return r.Live.count(AAddress) != 0;
}

std::uint64_t LiveObjectGeneration() noexcept {
  return Generation.load(std::memory_order_acquire);
}

std::size_t LiveObjectCount() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.Lock);
  return r.Live.size();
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
