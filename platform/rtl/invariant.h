// Invariants the code relies on but cannot show in its types: a lock order,
// a page that is never empty inside a tree, a text kept in canonical form.
//
//   VP_INVARIANT(condition, "what it means when it fails");
//
// In the test builds (sanitizers, ThreadSanitizer, fuzzing: VARNEL_INVARIANTS)
// a broken invariant prints the condition, its meaning and where it stands on
// standard error and aborts, so the test that broke it fails at the cause.
// The release build compiles the check out: the condition is neither
// evaluated nor linked (it is still compiled, so it cannot rot).  An
// invariant is not error handling: what outside input can cause (a damaged
// file, a peer's answer) raises as before.
#pragma once

#if defined(VARNEL_INVARIANTS)
namespace vp_detail {
[[noreturn]] void InvariantBroken(const char* condition, const char* meaning, const char* file, int line);
}  // namespace vp_detail
#define VP_INVARIANT(condition, meaning) \
  ((condition) ? static_cast<void>(0) : ::vp_detail::InvariantBroken(#condition, meaning, __FILE__, __LINE__))
#else
#define VP_INVARIANT(condition, meaning) static_cast<void>(sizeof(static_cast<bool>(condition)))
#endif
