#include "platform/rtl/invariant.h"

#if defined(VARNEL_INVARIANTS)
#include <cstdio>
#include <cstdlib>

namespace vp_detail {
void InvariantBroken(const char* condition, const char* meaning, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", file, line, meaning, condition);
  std::fflush(stderr);
  std::abort();
}
}  // namespace vp_detail
#endif
