// The model test of the insertion-ordered dictionaries (ConfigDict, and
// DictData inside Value): random sets, appends and erases on the dictionary
// and on a plain vector of pairs, which must agree on every item, in order,
// and on every look-up, present or erased, whether the dictionary stays
// small (searched entry by entry), crosses into its hash index, or grows
// large and shrinks back.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace velmora::testing {

// `key_of(r)` makes the key for a random number r, `value_of(step)` the value
// set at a step; `same_key(kept, set)` says whether the key the dictionary
// kept is the one first set (a dictionary may keep the first of two equal
// keys); `probes` are looked up at every check, with keys never set or
// erased among them.
template <class Dict, class KeyOf, class ValueOf, class SameKey, class Key>
void ExpectAgreesWithAPlainList(int steps, uint32_t seed, KeyOf key_of, ValueOf value_of, SameKey same_key,
                                const std::vector<Key>& probes) {
  using Item = typename Dict::Item;
  std::mt19937 random(seed);
  Dict d;
  std::vector<Item> model;
  auto find = [&](const Key& key) {
    for (size_t i = 0; i < model.size(); ++i)
      if (model[i].first == key) return static_cast<std::ptrdiff_t>(i);
    return std::ptrdiff_t{-1};
  };
  for (int step = 0; step < steps; ++step) {
    const Key key = key_of(static_cast<uint32_t>(random()));
    const std::ptrdiff_t at = find(key);
    switch (random() % 3) {
      case 0:
        d.Set(key, value_of(step));
        if (at < 0) model.emplace_back(key, value_of(step));
        else model[static_cast<size_t>(at)].second = value_of(step);
        break;
      case 1:
        if (at >= 0) break;  // only for keys known to be new
        d.AppendNew(key, value_of(step));
        model.emplace_back(key, value_of(step));
        break;
      default:
        EXPECT_EQ(d.Erase(key), at >= 0);
        if (at >= 0) model.erase(model.begin() + at);
    }
    if (step % 50 != 49) continue;
    SCOPED_TRACE(step);
    ASSERT_EQ(d.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i) {
      EXPECT_TRUE(same_key(d.items()[i].first, model[i].first)) << i;
      EXPECT_EQ(d.items()[i].second, model[i].second) << i;
    }
    for (const Key& probe : probes) {
      const std::ptrdiff_t want = find(probe);
      const auto* got = d.Find(probe);
      ASSERT_EQ(got != nullptr, want >= 0) << ::testing::PrintToString(probe);
      if (got != nullptr) {
        EXPECT_EQ(got, &d.items()[static_cast<size_t>(want)].second);
      }
    }
  }
}

}  // namespace velmora::testing
