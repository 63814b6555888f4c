// The most heap a piece of work holds at once, counted by the
// AddressSanitizer's allocator hooks: bytes asked for and not yet freed,
// at their highest while a THeapPeak lives, above what was held when it
// began.  Without the sanitizer nothing is counted (Available() is false):
// the memory bounds of tests hold in the sanitizer build.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*AMalloc)(const volatile void*, std::size_t),
                                              void (*AFree)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* APointer);
}
#endif

namespace heap_peak {

inline std::atomic<bool> GCounting{false};
inline std::atomic<long long> GHeld{0};
inline std::atomic<long long> GPeak{0};

inline void OnMalloc(const volatile void*, std::size_t ASize) {
  if (!GCounting.load(std::memory_order_relaxed)) return;
  const long long held = GHeld.fetch_add(static_cast<long long>(ASize), std::memory_order_relaxed) +
                         static_cast<long long>(ASize);
  long long peak = GPeak.load(std::memory_order_relaxed);
  while (held > peak && !GPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
  }
}

#if defined(__SANITIZE_ADDRESS__)
inline void OnFree(const volatile void* APointer) {
  if (!GCounting.load(std::memory_order_relaxed) || !APointer) return;
  GHeld.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(APointer)), std::memory_order_relaxed);
}
#endif

class THeapPeak {
 public:
  THeapPeak() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) > 0;
    (void)installed;
#endif
    GHeld = 0;
    GPeak = 0;
    GCounting = true;
  }
  ~THeapPeak() { GCounting = false; }
  THeapPeak(const THeapPeak&) = delete;
  THeapPeak& operator=(const THeapPeak&) = delete;

  static bool Available() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
  }
  // The highest level so far, in bytes.
  long long Bytes() const { return GPeak.load(); }
};

}  // namespace heap_peak
