// The main thread's wait in tests of threads: runs the calls other threads
// post (TThread::Queue, Synchronize) until a condition holds.
#pragma once

#include <chrono>

#include "platform/classes/threads.h"

namespace test_support {

// Runs the posted calls until ADone holds; false when ten seconds pass
// first.
template <class F>
bool PumpUntil(F ADone) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ADone()) {
    if (std::chrono::steady_clock::now() > until) return false;
    CheckSynchronize(5);
  }
  return true;
}

}  // namespace test_support
