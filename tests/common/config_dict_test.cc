#include "common/config_dict.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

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

// Random sets, appends and erases against a plain vector of pairs, for
// dictionaries that stay small (searched entry by entry), that cross into
// the index, and that shrink back below the threshold with the index built.
TEST(ConfigDict, AgreesWithAPlainListThroughSetsAppendsAndErases) {
  struct Case {
    const char* what;
    int keys;  // distinct keys drawn from
    int steps;
  };
  const Case cases[] = {{"small", 6, 200}, {"crossing", 14, 400}, {"large", 300, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(7);
    ConfigDict d;
    std::vector<ConfigDict::Item> model;
    auto find = [&](const std::string& key) {
      for (size_t i = 0; i < model.size(); ++i)
        if (model[i].first == key) return static_cast<std::ptrdiff_t>(i);
      return std::ptrdiff_t{-1};
    };
    for (int step = 0; step < c.steps; ++step) {
      const std::string key = "s.k" + std::to_string(random() % c.keys);
      const std::string value = std::to_string(step);
      const std::ptrdiff_t at = find(key);
      switch (random() % 3) {
        case 0:
          d.Set(key, value);
          if (at < 0) model.emplace_back(key, value);
          else model[static_cast<size_t>(at)].second = value;
          break;
        case 1:
          if (at >= 0) break;  // only for keys known to be new
          d.AppendNew(key, value);
          model.emplace_back(key, value);
          break;
        default:
          EXPECT_EQ(d.Erase(key), at >= 0);
          if (at >= 0) model.erase(model.begin() + at);
      }
      if (step % 50 != 49) continue;
      SCOPED_TRACE(step);
      ASSERT_EQ(d.items(), model);
      for (int k = 0; k < c.keys; ++k) {
        const std::string probe = "s.k" + std::to_string(k);
        const std::ptrdiff_t want = find(probe);
        const std::string* got = d.Find(probe);
        ASSERT_EQ(got != nullptr, want >= 0) << probe;
        if (got != nullptr) {
          EXPECT_EQ(got, &d.items()[static_cast<size_t>(want)].second) << probe;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmora
