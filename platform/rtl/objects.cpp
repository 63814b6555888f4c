#include "platform/rtl/objects.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>

#include <unistd.h>
#include <vector>

#include "platform/rtl/addresstable.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtlconsts.h"

namespace {
// The addresses of the live objects: a bit for every 8 bytes (objects are
// aligned so) of each 4 KB page that holds objects, the pages found by
// their address.  Objects made one after another lie close together, so
// that their bits share a page and its cache line.
class TAddressSet {
 public:
  // False when AAddress was there already.
  bool Insert(const void* AAddress) {
    TPage* page = PageOf(AAddress, true);
    std::uint64_t& word = page->Bits[Word(AAddress)];
    std::uint64_t bit = Bit(AAddress);
    if (word & bit) return false;
    word |= bit;
    ++FCount;
    return true;
  }
  // False when AAddress was not there.
  bool Erase(const void* AAddress) {
    TPage* page = PageOf(AAddress, false);
    if (!page) return false;
    std::uint64_t& word = page->Bits[Word(AAddress)];
    std::uint64_t bit = Bit(AAddress);
    if (!(word & bit)) return false;
    word &= ~bit;
    --FCount;
    return true;
  }
  bool Contains(const void* AAddress) const {
    if (reinterpret_cast<std::uintptr_t>(AAddress) & 7) return false;
    const TPage* page = const_cast<TAddressSet*>(this)->PageOf(AAddress, false);
    return page && (page->Bits[Word(AAddress)] & Bit(AAddress));
  }
  std::size_t Size() const { return FCount; }

  // Insert and Erase for an address on one of the pages met last; false
  // (and nothing done) for any other page.  Objects made one after another
  // take these short ways.
  bool InsertRecent(const void* AAddress) {
    TPage* page = RecentPage(AAddress);
    if (!page) return false;
    std::uint64_t& word = page->Bits[Word(AAddress)];
    std::uint64_t bit = Bit(AAddress);
    if (!(word & bit)) {
      word |= bit;
      ++FCount;
    }
    return true;
  }
  // AErased tells whether the address was there.
  bool EraseRecent(const void* AAddress, bool& AErased) {
    TPage* page = RecentPage(AAddress);
    if (!page) return false;
    std::uint64_t& word = page->Bits[Word(AAddress)];
    std::uint64_t bit = Bit(AAddress);
    AErased = (word & bit) != 0;
    word &= ~bit;
    FCount -= AErased;
    return true;
  }

 private:
  static constexpr int kPageBits = 12;
  struct TPage {
    std::uint64_t Bits[(std::size_t(1) << kPageBits) / 8 / 64] = {};
  };
  TPage* RecentPage(const void* AAddress) const {
    const void* base = BaseOf(AAddress);
    const TPageEntry& recent = FRecent[(reinterpret_cast<std::uintptr_t>(base) >> kPageBits) & (kRecentPages - 1)];
    return base == recent.Base && base ? recent.Page : nullptr;
  }
  struct TPageEntry {
    const void* Base = nullptr;
    TPage* Page = nullptr;
  };
  struct TPageKey {
    const void* operator()(const TPageEntry& AEntry) const { return AEntry.Base; }
  };
  static const void* BaseOf(const void* AAddress) {
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(AAddress) >> kPageBits << kPageBits);
  }
  static std::size_t Offset(const void* AAddress) {
    return (reinterpret_cast<std::uintptr_t>(AAddress) & ((std::uintptr_t(1) << kPageBits) - 1)) >> 3;
  }
  static std::size_t Word(const void* AAddress) { return Offset(AAddress) >> 6; }
  static std::uint64_t Bit(const void* AAddress) { return std::uint64_t(1) << (Offset(AAddress) & 63); }
  // The page of AAddress; made when AMake (pages are kept once made).
  TPage* PageOf(const void* AAddress, bool AMake) {
    const void* base = BaseOf(AAddress);
    TPageEntry& recent = FRecent[(reinterpret_cast<std::uintptr_t>(base) >> kPageBits) & (kRecentPages - 1)];
    if (base == recent.Base && base) return recent.Page;
    TPageEntry entry = FPages.Find(base);
    if (!entry.Page) {
      if (!AMake || !base) return nullptr;
      entry = {base, new TPage()};
      FPages.Insert(entry);
    }
    recent = entry;
    return entry.Page;
  }
  vp_detail::TAddressTable<TPageEntry, TPageKey> FPages;
  // The pages met last, by the low bits of their number.
  static constexpr std::size_t kRecentPages = 16;
  TPageEntry FRecent[kRecentPages];
  std::size_t FCount = 0;
};

struct Registry {
  std::mutex Lock;
  TAddressSet Live;
};

// The registry, under its lock once the process may have more than one
// thread (IsMultiThread).
class TLockedRegistry {
 public:
  explicit TLockedRegistry(Registry& ARegistry)
      : FRegistry(ARegistry), FLocked(IsMultiThread) {
    if (FLocked) FRegistry.Lock.lock();
  }
  ~TLockedRegistry() {
    if (FLocked) FRegistry.Lock.unlock();
  }
  TLockedRegistry(const TLockedRegistry&) = delete;
  TLockedRegistry& operator=(const TLockedRegistry&) = delete;
  TAddressSet& Live() { return FRegistry.Live; }

 private:
  Registry& FRegistry;
  bool FLocked;
};
// Counts removals from the registry (written under its Lock).  Constant
// initialised, so that reading it needs no initialisation check.
std::atomic<std::uint64_t> Generation{0};
// The object that entered the registry last, nil once it left (written
// under its Lock): the object a constructor has just made is found without
// the table, which is read only while one thread runs.
constinit const void* LastMade = nullptr;
// The registry once made, for the short ways taken while one thread runs.
constinit Registry* MadeRegistry = nullptr;
[[gnu::always_inline]] inline Registry& TheRegistry() {
  // Never destroyed: objects may still leave it during static destruction.
  static Registry* r = MadeRegistry = new Registry();
  return *r;
}
}  // namespace

// --- Blocks of small objects ---------------------------------------------------------

namespace {
constexpr bool kKeepBlocks = !SanitizedBuild;

// Objects of up to 128 bytes take blocks of a few sizes (24, the size of a
// plain TObject, and the steps of 16), cut one after another from chunks
// of 32 KB with nothing between them (the heap would add 8 to 24 bytes to
// each).  A freed block waits in its thread's list for the thread's next
// object of its size; the blocks never go back to the heap (a thread's
// blocks and the rest of its chunks pass to the other threads when it
// ends).  A block of 24 bytes is aligned to 8, as such an object needs;
// the others to 16.
constexpr std::size_t kSizes = 9;
constexpr std::size_t kLargestSmall = 128;
constexpr std::size_t kChunkBytes = 32 * 1024;
constexpr std::size_t kBlockBytes[kSizes] = {16, 24, 32, 48, 64, 80, 96, 112, 128};

[[gnu::always_inline]] inline std::size_t SizeIndex(std::size_t ASize) {
  if (ASize <= 16) return 0;
  if (ASize <= 24) return 1;
  return (ASize - 1) / 16 + 1;
}

struct TKeptBlock {
  TKeptBlock* Next;
};
struct TSmallBlocks {
  TKeptBlock* Head[kSizes];
  // The uncut part of the current chunk of each size.
  char* Next[kSizes];
  char* End[kSizes];
  bool Registered;
};
// Plain data, so that reaching it needs no initialisation check.
constinit thread_local TSmallBlocks tSmall{};
// Set once the thread's blocks went to the spares (the thread ends).
constinit thread_local bool tSmallClosed = false;

// The blocks of ended threads, for any thread to take.
struct TSpareBlocks {
  std::mutex Lock;
  TKeptBlock* Head[kSizes] = {};
};
TSpareBlocks& Spares() {
  // Never destroyed: objects may still be freed during static destruction.
  static TSpareBlocks* spares = new TSpareBlocks();
  return *spares;
}

void PushSpare(void* ABlock, std::size_t AIndex) {
  TSpareBlocks& spares = Spares();
  std::lock_guard<std::mutex> lock(spares.Lock);
  auto* block = static_cast<TKeptBlock*>(ABlock);
  block->Next = spares.Head[AIndex];
  spares.Head[AIndex] = block;
}

struct TSmallRelease {
  bool Used = false;
  ~TSmallRelease() {
    tSmallClosed = true;
    // The main thread ends with the process, which gives everything back.
    if (gettid() == getpid()) return;
    TSpareBlocks& spares = Spares();
    std::lock_guard<std::mutex> lock(spares.Lock);
    for (std::size_t i = 0; i < kSizes; ++i) {
      while (TKeptBlock* block = tSmall.Head[i]) {
        tSmall.Head[i] = block->Next;
        block->Next = spares.Head[i];
        spares.Head[i] = block;
      }
      for (char* p = tSmall.Next[i]; p && p + kBlockBytes[i] <= tSmall.End[i]; p += kBlockBytes[i]) {
        auto* block = reinterpret_cast<TKeptBlock*>(p);
        block->Next = spares.Head[i];
        spares.Head[i] = block;
      }
      tSmall.Next[i] = tSmall.End[i] = nullptr;
    }
  }
};
thread_local TSmallRelease tSmallRelease;

void RegisterSmallRelease() {
  tSmall.Registered = true;
  tSmallRelease.Used = true;
}

// A block of size AIndex when the thread has none kept: cut from the
// current chunk, else the spares of ended threads, else a new chunk.
[[gnu::noinline]] void* NewSmallBlock(std::size_t AIndex) {
  const std::size_t bytes = kBlockBytes[AIndex];
  if (tSmallClosed) return ::operator new(bytes);
  if (!tSmall.Registered) RegisterSmallRelease();
  if (!tSmall.Next[AIndex] || tSmall.End[AIndex] - tSmall.Next[AIndex] < static_cast<std::ptrdiff_t>(bytes)) {
    {
      TSpareBlocks& spares = Spares();
      std::lock_guard<std::mutex> lock(spares.Lock);
      if (TKeptBlock* block = spares.Head[AIndex]) {
        spares.Head[AIndex] = nullptr;
        tSmall.Head[AIndex] = block->Next;
        return block;
      }
    }
    char* chunk = static_cast<char*>(::operator new(kChunkBytes));
    tSmall.Next[AIndex] = chunk;
    tSmall.End[AIndex] = chunk + kChunkBytes / bytes * bytes;
  }
  void* block = tSmall.Next[AIndex];
  tSmall.Next[AIndex] += bytes;
  return block;
}
}  // namespace

void* TObject::operator new(std::size_t ASize) {
  if (kKeepBlocks && ASize <= kLargestSmall) {
    const std::size_t index = SizeIndex(ASize);
    if (TKeptBlock* block = tSmall.Head[index]) {
      tSmall.Head[index] = block->Next;
      return block;
    }
    return NewSmallBlock(index);
  }
  return ::operator new(ASize);
}

namespace {

// A block that is not kept goes back to the global heap.  Not inlined: g++ 12
// at -O1 would otherwise take the global release inlined into the cleanup of
// a failed constructor for a mismatch with TObject's operator new.
[[gnu::noinline]] void ReleaseBlock(void* ABlock) noexcept { ::operator delete(ABlock); }

}  // namespace

void TObject::operator delete(void* ABlock, std::size_t ASize) noexcept {
  if (kKeepBlocks && ASize <= kLargestSmall) {
    const std::size_t index = SizeIndex(ASize);
    if (tSmallClosed) return PushSpare(ABlock, index);
    if (!tSmall.Registered) RegisterSmallRelease();
    auto* block = static_cast<TKeptBlock*>(ABlock);
    block->Next = tSmall.Head[index];
    tSmall.Head[index] = block;
    return;
  }
  ReleaseBlock(ABlock);
}

// --- Classes and the registry ----------------------------------------------------------

bool TClassInfo::InheritsFrom(TClass AClass) const {
  for (TClass c = this; c; c = c->Parent)
    if (c == AClass) return true;
  return false;
}

TClass TObject::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TObject>("TObject", nullptr);
  return &info;
}

namespace {
[[gnu::noinline]] void EnterRegistry(const TObject* AObject) {
  TLockedRegistry r(TheRegistry());
  r.Live().Insert(AObject);
  LastMade = AObject;
}

void Left(const TObject* AObject) {
  // Written under the lock (or by the one thread): no locked increment.
  Generation.store(Generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  if (AObject == LastMade) LastMade = nullptr;
}

[[gnu::noinline]] void LeaveLockedRegistry(const TObject* AObject) {
  TLockedRegistry r(TheRegistry());
  if (r.Live().Erase(AObject)) Left(AObject);
}

void LeaveRegistry(const TObject* AObject) {
  bool erased;
  if (Registry* r = MadeRegistry; r && !IsMultiThread && r->Live.EraseRecent(AObject, erased)) {
    if (erased) Left(AObject);
    return;
  }
  LeaveLockedRegistry(AObject);
}
}  // namespace

TObject::TObject() {
  if (Registry* r = MadeRegistry; r && !IsMultiThread && r->Live.InsertRecent(this)) {
    LastMade = this;
    return;
  }
  EnterRegistry(this);
}

TObject::~TObject() {
  if (ScriptData() && ScriptDataGone) ScriptDataGone(this, false);
  // Free has taken the object out of the registry already.
  if (!Destroying()) LeaveRegistry(this);
}

void TObject::Free() {
  if (Destroying()) return;
  SetBit(kDestroyingBit, true);
  std::exception_ptr error;
  try {
    DoDestroyHandlers();
  } catch (...) {
    error = std::current_exception();
  }
  if (ScriptData() && ScriptDataGone) {
    try {
      ScriptDataGone(this, true);
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  BeforeDestruction();
  LeaveRegistry(this);
  delete this;
  if (error) std::rethrow_exception(error);
}

bool IsLiveObject(const void* AAddress) {
  if (!AAddress) return false;
  if (!IsMultiThread && AAddress == LastMade) return true;
  Registry& registry = TheRegistry();
  if (!IsMultiThread) return registry.Live.Contains(AAddress);
  std::lock_guard<std::mutex> lock(registry.Lock);
  return registry.Live.Contains(AAddress);
}

std::uint64_t LiveObjectGeneration() noexcept {
  return Generation.load(std::memory_order_acquire);
}

std::size_t LiveObjectCount() {
  TLockedRegistry r(TheRegistry());
  return r.Live().Size();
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
