// Owners of the elements of Variant arrays: an array's buffer may be marked
// with an owner, which is told whenever the buffer's elements are held once
// more (the buffer is copied: copy on write, a length set on a shared array)
// and once less (the buffer goes, a shorter length drops its last
// elements), so that it can keep count of what the elements stand for (the
// script records an array of records holds by address) and free it with
// the last array that holds it.  An element written over by another value
// is not told.
#pragma once

#include <atomic>
#include <span>

#include "platform/rtl/variants.h"

class TVarArrayOwner {
 public:
  TVarArrayOwner() = default;
  TVarArrayOwner(const TVarArrayOwner&) = delete;
  TVarArrayOwner& operator=(const TVarArrayOwner&) = delete;
  // Each marked buffer holds a reference; the maker holds the first.
  void AddRef() noexcept { FRefs.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept {
    if (FRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  // The elements are held once more / once less.  (Called while the
  // buffer is being copied or released: they must not raise.)
  virtual void Copied(std::span<const Variant> AItems) noexcept = 0;
  virtual void Dropped(std::span<const Variant> AItems) noexcept = 0;

 protected:
  virtual ~TVarArrayOwner() = default;

 private:
  std::atomic<int> FRefs{1};
};

// Marks the buffer of array A (made A's own first) with AOwner; false when
// it was marked with it already.  A buffer marked by another owner is
// marked anew (the other is no longer told).
bool VarArraySetOwner(Variant& A, TVarArrayOwner* AOwner);
