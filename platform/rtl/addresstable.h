// A table of entries found by an address: open addressing with linear
// probing in a table of a power of two slots, at most half full, so that a
// lookup reads a slot or two.  The live-object registry and the compiler's
// index of script-class data use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vp_detail {

// FKeyOf(entry) is the address the entry is found by; T() (whose key is
// null) marks a free slot.  A removal moves the later entries of its run
// back, so that no search stops early.
template <class T, class FKeyOf>
class TAddressTable {
 public:
  TAddressTable() { Clear(); }
  // The entry with key AKey, or T().
  T Find(const void* AKey) const { return FSlots[Slot(AKey)]; }
  bool Contains(const void* AKey) const { return Used(FSlots[Slot(AKey)]); }
  // Adds AEntry; false (and nothing changes) when an entry has its key.
  bool Insert(T AEntry) {
    if (2 * (FCount + 1) > FSlots.size()) Grow();
    std::size_t i = Slot(FKeyOf()(AEntry));
    if (Used(FSlots[i])) return false;
    FSlots[i] = AEntry;
    ++FCount;
    return true;
  }
  // Puts AEntry in place of the entry with its key (which must be there).
  void Replace(T AEntry) { FSlots[Slot(FKeyOf()(AEntry))] = AEntry; }
  // False when no entry has the key.
  bool Erase(const void* AKey) {
    std::size_t i = Slot(AKey);
    if (!Used(FSlots[i])) return false;
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t j = (i + 1) & mask; Used(FSlots[j]); j = (j + 1) & mask) {
      // The entry at j may fill the hole at i unless its home slot lies
      // cyclically after i, up to j.
      std::size_t home = Home(FKeyOf()(FSlots[j]));
      if (((j - home) & mask) >= ((j - i) & mask)) {
        FSlots[i] = FSlots[j];
        i = j;
      }
    }
    FSlots[i] = T();
    --FCount;
    return true;
  }
  std::size_t Size() const { return FCount; }
  void Clear() {
    FSlots.assign(kMinSlots, T());
    FShift = 64 - kMinBits;
    FCount = 0;
  }

 private:
  static constexpr int kMinBits = 6;
  static bool Used(const T& AEntry) { return FKeyOf()(AEntry) != nullptr; }
  static constexpr std::size_t kMinSlots = std::size_t(1) << kMinBits;
  std::size_t Home(const void* AKey) const {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(AKey) * 0x9E3779B97F4A7C15ull) >> FShift);
  }
  // The slot of the entry with key AKey, or the free slot where its search
  // ends.
  std::size_t Slot(const void* AKey) const {
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = Home(AKey);
    while (Used(FSlots[i]) && FKeyOf()(FSlots[i]) != AKey) i = (i + 1) & mask;
    return i;
  }
  void Grow() {
    std::vector<T> old(2 * FSlots.size(), T());
    old.swap(FSlots);
    --FShift;
    for (const T& entry : old)
      if (Used(entry)) FSlots[Slot(FKeyOf()(entry))] = entry;
  }
  std::vector<T> FSlots;
  int FShift = 64 - kMinBits;
  std::size_t FCount = 0;
};

}  // namespace vp_detail
