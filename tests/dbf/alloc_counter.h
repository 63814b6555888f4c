#pragma once

// Counts the operator-new allocations of this thread while it lives.
class TAllocationCount {
 public:
  TAllocationCount();
  ~TAllocationCount();
  long Count() const;
};
