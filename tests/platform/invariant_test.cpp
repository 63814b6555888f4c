// The test builds check invariants; a broken one stops the program at its
// cause with the condition and its meaning on standard error.
#include "platform/rtl/invariant.h"

#include <gtest/gtest.h>

namespace {

int PagesBelow(int entries) {
  VP_INVARIANT(entries > 0, "a page walked inside a tree is never empty");
  return entries;
}

TEST(Invariants, HoldQuietlyAndStopTheTestBuildWhenBroken) {
  EXPECT_EQ(PagesBelow(3), 3);
#if defined(VARNEL_INVARIANTS)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(PagesBelow(0), "invariant broken: a page walked inside a tree is never empty \\(entries > 0\\)");
#else
  GTEST_SKIP() << "invariants are compiled out of this build";
#endif
}

}  // namespace
