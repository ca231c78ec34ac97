/*
 * Checks how the INI store groups dotted keys into sections and how it orders names that begin
 * with numbers. MakesXdict turns a dictionary into groups of member names, which ShowGroups prints
 * as one line to compare with a table. The numsort tests check its sign for pairs of strings and
 * then use it as the comparison of a stable sort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inistore/ini.h"
#include "ini_test_support.h"

namespace velmora::ini {
namespace {

using testing::Dict;

// Prints the groups in their own order, so a comparison covers order as well as contents.
std::string ShowGroups(const XDict& x) {
  std::string out;
  for (const auto& [group, members] : x) {
    if (!out.empty()) out += " ";
    out += group + ":[";
    for (size_t i = 0; i < members.size(); ++i) out += (i ? "," : "") + members[i];
    out += "]";
  }
  return out;
}

TEST(MakesXdict, Groups) {
  const ConfigDict dict = Dict({{"settings.threshold", "5"},
                                {"pcode", "SMR"},
                                {"a.b.c", "1"},
                                {"settings.scale", "2"},
                                {"a.b", "3"},
                                {"__filename", "x"}});
  struct Case {
    std::optional<size_t> dots;
    const char* expected;
  };
  // Without a count a key splits at its last dot, so a.b.c gives c in a.b; with 0 it splits at the
  // first. With 1, a.b.c puts c in a.b and a.b itself then adds an empty member, shown as "[c,]".
  // A count of 5, more than any key has dots, acts as if none were given.
  const Case cases[] = {
      {std::nullopt, "settings:[threshold,scale] a.b:[c] a:[b]"},
      {0, "settings:[threshold,scale] a:[b.c,b]"},
      {1, "settings.threshold:[] a.b:[c,] settings.scale:[]"},
      {2, "settings.threshold:[] a.b.c:[] settings.scale:[] a.b:[]"},
      {5, "settings:[threshold,scale] a.b:[c] a:[b]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dots ? std::to_string(*c.dots) : "not given");
    XDict x = MakesXdict(dict, c.dots);
    EXPECT_EQ(ShowGroups(x), c.expected);
  }
  XDict x = MakesXdict(dict);
  ASSERT_NE(x.Find("a.b"), nullptr);
  EXPECT_EQ(*x.Find("a.b"), std::vector<std::string>{"c"});
  EXPECT_EQ(x.Find("pcode"), nullptr);
  EXPECT_EQ(dict.size(), 6u);  // the input is not changed
}

TEST(MakesXdict, NothingToGroup) {
  EXPECT_TRUE(MakesXdict(ConfigDict()).empty());
  EXPECT_TRUE(MakesXdict(Dict({{"pcode", "1"}, {"__filename", "f"}})).empty());
}

TEST(Numsort, Compares) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Leading digits compare by value, however long, and come before text. Once the numbers are
  // equal the rest is ignored, so 6i and 6r tie. An empty string counts as text, and bytes compare
  // unsigned, which puts FF after "a".
  const Case cases[] = {
      {"9", "10", -1},   {"10", "9", 1},     {"10", "x", -1},  {"x", "10", 1},
      {"abc", "abd", -1}, {"abd", "abc", 1},  {"007", "7", 0},  {"6i", "6r", 0},
      {"", "0", 1},       {"", "", 0},        {"b", "", 1},     {"\xff", "a", 1},
      {"123456789012345678901234567890", "123456789012345678901234567891", -1},
      {"99999999999999999999999", "100000000000000000000000", -1},
      {"0000000000000000000000001x", "1y", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(numsort(c.a, c.b), c.expected);
  }
}

TEST(Numsort, StableSortKeepsEqualRunsInOrder) {
  // 6r, 6i and 6a tie on 6, so only a stable sort keeps them in this order; 07 counts as 7.
  std::vector<std::string> codes = {"x", "10", "6r", "9", "6i", "abc", "07", "6a"};
  std::stable_sort(codes.begin(), codes.end(),
                   [](const std::string& a, const std::string& b) { return numsort(a, b) < 0; });
  EXPECT_EQ(codes, (std::vector<std::string>{"6r", "6i", "6a", "07", "9", "10", "abc", "x"}));
}

}  // namespace
}  // namespace velmora::ini
