#include "common/text.h"

#include <gtest/gtest.h>

#include "common/config_dict.h"

namespace velmora {
namespace {

TEST(Text, DisplayTextKeepsUtf8AndReadsOtherBytesAsWindows1252) {
  EXPECT_EQ(DisplayText("J\xC3\xBCrgen"), "J\xC3\xBCrgen");
  EXPECT_EQ(DisplayText("J\xFCrgen"), "J\xC3\xBCrgen");
  EXPECT_EQ(DisplayText("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(DisplayText(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // overlong
}

TEST(Text, TrimAndCase) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(AsciiLower("AbC\xC4"), "abc\xC4");
  EXPECT_TRUE(AsciiIEquals("Stages.SMR", "STAGES.smr"));
  EXPECT_EQ(Split("a|b||c", '|'), (std::vector<std::string>{"a", "b", "", "c"}));
}

TEST(ConfigDict, OrderLookupAndErase) {
  ConfigDict d;
  d.Set("b.x", "1");
  d.Set("a.y", "2");
  d.Set("b.x", "3");
  d.Set("c.z", "4");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d.items()[0], (ConfigDict::Item{"b.x", "3"}));
  EXPECT_TRUE(d.Erase("b.x"));
  EXPECT_FALSE(d.Erase("b.x"));
  EXPECT_EQ(d.Get("c.z"), "4");
  EXPECT_EQ(d.items()[0].first, "a.y");
  EXPECT_FALSE(d.Get("b.x").has_value());
}

}  // namespace
}  // namespace velmora
