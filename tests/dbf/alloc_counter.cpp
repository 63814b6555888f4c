// Counts the allocations of the test program while counting is switched on
// (the expression tests check that evaluating a compiled filter allocates
// nothing per record).
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool GCounting = false;
thread_local long GCount = 0;

void* Allocate(std::size_t ASize) {
  if (GCounting) ++GCount;
  void* p = std::malloc(ASize ? ASize : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(std::size_t ASize) { return Allocate(ASize); }
void* operator new[](std::size_t ASize) { return Allocate(ASize); }
// The non-throwing forms too (temporary buffers of the standard algorithms),
// so every block is released by the matching routine.
void* operator new(std::size_t ASize, const std::nothrow_t&) noexcept {
  try {
    return Allocate(ASize);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t ASize, const std::nothrow_t& ATag) noexcept { return operator new(ASize, ATag); }
// Not inlined: g++ 12 at -O1 would take std::free inlined into a release
// for a mismatch with the replaced operator new.
namespace {
[[gnu::noinline]] void ReleaseToHeap(void* P) noexcept { std::free(P); }
}  // namespace

void operator delete(void* P, const std::nothrow_t&) noexcept { ReleaseToHeap(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { ReleaseToHeap(P); }
void operator delete(void* P) noexcept { ReleaseToHeap(P); }
void operator delete[](void* P) noexcept { ReleaseToHeap(P); }
void operator delete(void* P, std::size_t) noexcept { ReleaseToHeap(P); }
void operator delete[](void* P, std::size_t) noexcept { ReleaseToHeap(P); }

TAllocationCount::TAllocationCount() {
  GCount = 0;
  GCounting = true;
}

TAllocationCount::~TAllocationCount() { GCounting = false; }

long TAllocationCount::Count() const { return GCount; }
