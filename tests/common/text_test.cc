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
  // Long ASCII runs are skipped word by word; what follows them still counts.
  const std::string ascii(17, 'a');
  EXPECT_TRUE(IsValidUtf8(ascii));
  EXPECT_TRUE(IsValidUtf8(ascii + "\xC3\xA9" + ascii));
  EXPECT_FALSE(IsValidUtf8(ascii + "\xC0\xAF"));
  EXPECT_FALSE(IsValidUtf8(ascii + "\xC3"));        // cut short at the end
  EXPECT_FALSE(IsValidUtf8("abcdefg\xFFhijklmnop"));  // inside the first word
  EXPECT_FALSE(IsValidUtf8("abcdefghi\xFF"));         // in the last, partial word
  EXPECT_FALSE(IsValidUtf8("ab\xFF"));                // a text shorter than a word
  EXPECT_TRUE(IsValidUtf8("ab\xC3\xA9"));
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

TEST(ConfigDict, ManyKeysKeepOrderThroughGrowthReplaceAndErase) {
  ConfigDict d;
  d.Reserve(10);  // far too little: the table grows as keys come
  for (int i = 0; i < 3000; ++i) d.Set("s" + std::to_string(i % 7) + ".k" + std::to_string(i), "v");
  d.Set("s3.k10", "replaced");  // 10 % 7 == 3: the existing key keeps its place
  ASSERT_EQ(d.size(), 3000u);
  EXPECT_EQ(d.items()[10], (ConfigDict::Item{"s3.k10", "replaced"}));
  EXPECT_TRUE(d.Erase("s0.k0"));
  EXPECT_TRUE(d.Erase("s2.k1500"));
  EXPECT_EQ(d.size(), 2998u);
  EXPECT_EQ(d.items()[0].first, "s1.k1");
  for (int i = 2; i < 3000; i += 97) {
    SCOPED_TRACE(i);
    std::string key = "s" + std::to_string(i % 7) + ".k" + std::to_string(i);
    EXPECT_EQ(d.Contains(key), i != 1500);
  }
  EXPECT_FALSE(d.Contains("s0.k0"));
  EXPECT_FALSE(d.Contains("S1.K1"));  // keys are bytes: no case folding here
  d.Clear();
  EXPECT_TRUE(d.empty());
  EXPECT_FALSE(d.Contains("s1.k1"));
  d.Set("a.b", "c");
  EXPECT_EQ(d.Get("a.b"), "c");
  EXPECT_EQ(ConfigDict().Find("x"), nullptr);
}

TEST(ConfigDict, AppendedKeysAreFoundAndMovedFromDictionariesAreEmpty) {
  ConfigDict d;
  d.Set("a.x", "1");
  for (int i = 0; i < 100; ++i) d.AppendNew("b.k" + std::to_string(i), std::to_string(i));
  d.Set("b.k50", "fifty");  // an appended key is found and replaced in place
  EXPECT_EQ(d.size(), 101u);
  EXPECT_EQ(d.items()[51].second, "fifty");
  EXPECT_EQ(d.Get("b.k99"), "99");
  d.AppendNew("c.y", "2");
  EXPECT_EQ(d.Get("c.y"), "2");
  EXPECT_TRUE(d.Erase("a.x"));
  EXPECT_EQ(d.Get("b.k0"), "0");

  ConfigDict moved = std::move(d);
  EXPECT_EQ(moved.size(), 101u);
  EXPECT_EQ(moved.Get("c.y"), "2");
  EXPECT_TRUE(d.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
  d.Set("z.z", "26");
  EXPECT_EQ(d.Get("z.z"), "26");
  EXPECT_FALSE(d.Contains("c.y"));
  ConfigDict copy = moved;
  copy.Set("c.y", "3");
  EXPECT_EQ(moved.Get("c.y"), "2");
  EXPECT_EQ(copy.Get("c.y"), "3");
}

}  // namespace
}  // namespace velmora
