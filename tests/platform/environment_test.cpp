#include "platform/rtl/environment.h"

#include <gtest/gtest.h>

namespace {

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetEnvironmentVariable("VPT_HOME", "/home/u"));
    ASSERT_TRUE(SetEnvironmentVariable("VPT_A", "a"));
    ASSERT_TRUE(SetEnvironmentVariable("VPT_SELF", "<%VPT_SELF%>"));
    ASSERT_TRUE(SetEnvironmentVariable("VPT_CHAIN", "$VPT_A-%VPT_HOME%"));
    SetEnvironmentVariable("VPT_NOPE", "");
  }
  void TearDown() override {
    for (const char* name : {"VPT_HOME", "VPT_A", "VPT_SELF", "VPT_CHAIN"}) SetEnvironmentVariable(name, "");
  }
};

TEST_F(EnvironmentTest, SetGetAndRemove) {
  EXPECT_EQ(GetEnvironmentVariable("VPT_HOME"), "/home/u");
  EXPECT_TRUE(SetEnvironmentVariable("VPT_HOME", "/other"));
  EXPECT_EQ(GetEnvironmentVariable("VPT_HOME"), "/other");
  EXPECT_TRUE(SetEnvironmentVariable("VPT_HOME", ""));
  EXPECT_EQ(GetEnvironmentVariable("VPT_HOME"), "");
  EXPECT_EQ(std::getenv("VPT_HOME"), nullptr);

  EXPECT_FALSE(SetEnvironmentVariable("", "x"));
  EXPECT_EQ(GetEnvironmentVariable(""), "");
  // The system refuses a name holding "=".
  EXPECT_FALSE(SetEnvironmentVariable("A=B", "x"));
}

struct TExpandCase {
  const char* Text;
  Integer Mode;
  const char* Expected;
};

TEST_F(EnvironmentTest, ExpandsTheSelectedStyles) {
  const TExpandCase cases[] = {
      // Each style under the default mode.
      {"%VPT_HOME%/x", 15, "/home/u/x"},
      {"!VPT_HOME!/x", 15, "/home/u/x"},
      {"$VPT_HOME/x", 15, "/home/u/x"},
      {"${VPT_HOME}/x", 15, "/home/u/x"},
      // One bit selects one style only.
      {"%VPT_HOME%/x", 1, "/home/u/x"},
      {"!VPT_HOME!/x", 1, "!VPT_HOME!/x"},
      {"!VPT_HOME!/x", 2, "/home/u/x"},
      {"%VPT_HOME%/x", 4, "%VPT_HOME%/x"},
      {"!VPT_HOME!/x", 4, "!VPT_HOME!/x"},
      {"$VPT_HOME/x", 4, "/home/u/x"},
      {"${VPT_HOME}/x", 4, "${VPT_HOME}/x"},
      {"$VPT_HOME/x", 8, "$VPT_HOME/x"},
      {"${VPT_HOME}/x", 8, "/home/u/x"},
      {"%VPT_A%!VPT_A!$VPT_A/${VPT_A}", 3, "aa$VPT_A/${VPT_A}"},
      {"%VPT_A%!VPT_A!$VPT_A/${VPT_A}", 12, "%VPT_A%!VPT_A!a/a"},
      // Mode 0 and empty text.
      {"%VPT_HOME%", 0, "%VPT_HOME%"},
      {"", 15, ""},
      // Markers that make no reference.
      {"100%% done", 15, "100%% done"},
      {"%%VPT_A%", 1, "%%VPT_A%"},
      {"50% of %VPT_A", 1, "50% of %VPT_A"},
      {"cost $", 15, "cost $"},
      {"$ $VPT_A", 4, "$ a"},
      // An unset variable stays and hides the later references of its style.
      {"%VPT_NOPE%", 15, "%VPT_NOPE%"},
      {"%VPT_NOPE% %VPT_HOME%", 1, "%VPT_NOPE% %VPT_HOME%"},
      {"%VPT_NOPE% $VPT_A", 15, "%VPT_NOPE% a"},
      {"$VPT_NOPE/$VPT_A", 4, "$VPT_NOPE/$VPT_A"},
      // A reference at the very end; a name ends at a character outside it.
      {"dir=$VPT_HOME", 4, "dir=/home/u"},
      {"$VPT_A.b", 4, "a.b"},
      {"$VPT_Ab", 4, "$VPT_Ab"},
      // "{" not right after "$" abandons the brace reference.
      {"$x{VPT_A}", 8, "$x{VPT_A}"},
      {"${VPT_A}${VPT_A}", 8, "aa"},
      // A value holding references is expanded again, but only in the styles
      // of the pass that brought it in: the %/! pass is over by then.
      {"[$VPT_CHAIN]", 15, "[a-%VPT_HOME%]"},
      {"[%VPT_CHAIN%]", 15, "[a-/home/u]"},
      // A value referring to itself: 11 replacements in the pass, then left.
      {"%VPT_SELF%", 1, "<<<<<<<<<<<%VPT_SELF%>>>>>>>>>>>"},
      // Cyrillic text around references passes through.
      {"путь:%VPT_A%", 1, "путь:a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExpandEnvironmentVariables(c.Text, c.Mode), c.Expected) << c.Text << " mode " << c.Mode;
}

}  // namespace
