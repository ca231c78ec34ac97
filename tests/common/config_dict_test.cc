#include "common/config_dict.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/dict_model.h"

namespace velmora {
namespace {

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

// Against a plain list, for dictionaries that stay small (searched entry by
// entry), that cross into the index, and that shrink back below the
// threshold with the index built.
TEST(ConfigDict, AgreesWithAPlainListThroughSetsAppendsAndErases) {
  struct Case {
    const char* what;
    int keys;  // distinct keys drawn from
    int steps;
  };
  const Case cases[] = {{"small", 6, 200}, {"crossing", 14, 400}, {"large", 300, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto key_of = [&](uint32_t r) { return "s.k" + std::to_string(r % static_cast<uint32_t>(c.keys)); };
    std::vector<std::string> probes;
    for (int k = 0; k <= c.keys; ++k) probes.push_back("s.k" + std::to_string(k));  // the last never set
    testing::ExpectAgreesWithAPlainList<ConfigDict>(
        c.steps, 7, key_of, [](int step) { return std::to_string(step); }, std::equal_to<>(), probes);
  }
}

}  // namespace
}  // namespace velmora
