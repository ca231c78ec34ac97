#include "common/hash_index.h"

#include "common/value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// The owner's side: keys in a vector, found through the index.
struct Owner {
  std::vector<std::string> keys;
  std::vector<uint32_t> hashes;
  HashIndex index;

  std::optional<size_t> Find(const std::string& key, uint32_t hash) const {
    return index.Find(hash, [&](size_t pos) { return keys[pos] == key; });
  }
  void Add(const std::string& key, uint32_t hash) {
    keys.push_back(key);
    hashes.push_back(hash);
    index.Insert(hash, keys.size() - 1);
  }
  bool Erase(size_t pos) {
    if (!index.Erase(hashes[pos], pos)) return false;
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(pos));
    hashes.erase(hashes.begin() + static_cast<std::ptrdiff_t>(pos));
    return true;
  }
  // Every key is found at its own position.
  void ExpectConsistent() const {
    EXPECT_EQ(index.size(), keys.size());
    EXPECT_LE(2 * index.size(), index.capacity());
    for (size_t pos = 0; pos < keys.size(); ++pos) {
      SCOPED_TRACE(keys[pos]);
      EXPECT_EQ(Find(keys[pos], hashes[pos]), pos);
    }
  }
};

TEST(HashIndex, EmptyIndexFindsNothing) {
  HashIndex index;
  EXPECT_TRUE(index.empty());
  EXPECT_EQ(index.capacity(), 0u);
  EXPECT_EQ(index.Find(7, [](size_t) { return true; }), std::nullopt);
  EXPECT_FALSE(index.Erase(7, 0));
}

TEST(HashIndex, GrowsAndKeepsEveryEntry) {
  Owner owner;
  for (int i = 0; i < 5000; ++i) {
    std::string key = "key" + std::to_string(i);
    owner.Add(key, HashBytes(key));
  }
  owner.ExpectConsistent();
  EXPECT_EQ(owner.Find("key5000", HashBytes("key5000")), std::nullopt);
  owner.index.Clear();
  EXPECT_TRUE(owner.index.empty());
  EXPECT_EQ(owner.index.capacity(), 0u);
}

TEST(HashIndex, ReserveKeepsEntriesAndAvoidsRegrowth) {
  Owner owner;
  owner.Add("a", HashBytes("a"));
  owner.index.Reserve(1000);
  const size_t capacity = owner.index.capacity();
  EXPECT_GE(capacity, 2000u);
  for (int i = 0; i < 999; ++i) owner.Add("b" + std::to_string(i), HashBytes("b" + std::to_string(i)));
  EXPECT_EQ(owner.index.capacity(), capacity);
  owner.ExpectConsistent();
}

// Crafted collisions: every key under one hash, and hashes that share their
// low bits, so that runs wrap around the end of the table.
TEST(HashIndex, CollidingHashesStillFindTheRightKey) {
  for (uint32_t spread : {0u, 1u << 20, 0xFFFFFFF0u}) {
    SCOPED_TRACE(spread);
    Owner owner;
    for (uint32_t i = 0; i < 200; ++i) {
      uint32_t hash = spread == 0 ? 42u : (i * spread) | 15u;
      owner.Add("k" + std::to_string(i), hash);
    }
    owner.ExpectConsistent();
    EXPECT_EQ(owner.Find("k200", 42u), std::nullopt);
    if (spread == 0) {
      EXPECT_EQ(owner.index.LongestProbe(), 200u);  // one run of every entry
    }
  }
}

// Integers built to share one slot under a fixed multiplicative hash
// (k * G >> 32 == 0 for k = j * G^-1): a hostile pickle's dictionary keys.
// Seeded, they spread: the longest probe stays short, and every key is found
// in a dictionary. A probe count, not a timer, shows the work is linear.
TEST(HashIndex, CraftedIntegerKeysDoNotShareProbes) {
  constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
  uint64_t inverse = kGolden;  // Newton's iteration for the inverse mod 2^64
  for (int i = 0; i < 6; ++i) inverse *= 2 - kGolden * inverse;
  ASSERT_EQ(kGolden * inverse, 1u);
  constexpr uint32_t kKeys = 50000;
  HashIndex index;
  Value dict = Value::NewDict();
  for (uint32_t j = 0; j < kKeys; ++j) {
    const Value key = Value::Int(static_cast<int64_t>(inverse * j));
    ASSERT_EQ(static_cast<uint64_t>(key.AsInt()) * kGolden >> 32, 0u);
    index.Insert(static_cast<uint32_t>(ValueHash()(key) >> 32), j);
    dict.DictSet(key, Value::Int(j));
  }
  EXPECT_LE(index.LongestProbe(), 64u);
  for (uint32_t j = 0; j < kKeys; j += 997)
    EXPECT_EQ(dict.DictGet(Value::Int(static_cast<int64_t>(inverse * j)))->AsInt(), j);
}

TEST(HashIndex, EraseShiftsLaterPositionsAndKeepsRunsReachable) {
  struct Case {
    const char* name;
    uint32_t (*hash)(uint32_t);
  };
  const Case cases[] = {
      {"spread", [](uint32_t i) { return HashBytes(std::to_string(i)); }},
      {"one hash", [](uint32_t) { return 42u; }},
      {"wrapping run", [](uint32_t i) { return 0xFFFFFFFEu + (i % 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner;
    for (uint32_t i = 0; i < 64; ++i) owner.Add("k" + std::to_string(i), c.hash(i));
    // First, last, middle, and again until half are gone.
    for (size_t pos : {size_t{0}, size_t{62}, size_t{30}, size_t{5}, size_t{5}, size_t{20}}) {
      std::string gone = owner.keys[pos];
      uint32_t gone_hash = owner.hashes[pos];
      ASSERT_TRUE(owner.Erase(pos));
      EXPECT_EQ(owner.Find(gone, gone_hash), std::nullopt);
      owner.ExpectConsistent();
    }
    EXPECT_FALSE(owner.index.Erase(owner.hashes[0] + 1, 0));  // wrong hash: not entered
    owner.ExpectConsistent();
  }
}

TEST(HashIndex, HashBytesSeparatesShortAndLongKeys) {
  // Keys that differ only past the first word, only in length, or by a zero byte.
  const std::string_view keys[] = {"", std::string_view("\0", 1), "a", "abcdefgh",
                                   "abcdefghi", "abcdefghj", "client.clientid",
                                   "client.clientie"};
  for (size_t i = 0; i < std::size(keys); ++i)
    for (size_t j = i + 1; j < std::size(keys); ++j)
      EXPECT_NE(HashBytes(keys[i]), HashBytes(keys[j])) << i << " " << j;
  EXPECT_EQ(HashBytes("same"), HashBytes(std::string("same")));
}

// Every byte of a key counts, whatever its place and the key's length (a
// word read short or long would leave some byte out).
TEST(HashIndex, HashBytesReadsEveryByte) {
  for (size_t length = 1; length <= 24; ++length) {
    const std::string base(length, 'a');
    for (size_t at = 0; at < length; ++at) {
      std::string changed = base;
      changed[at] = 'b';
      EXPECT_NE(HashBytes(base), HashBytes(changed)) << length << " " << at;
    }
    // Bytes past the end do not count: the same key inside a longer buffer.
    const std::string longer = base + "zzzzzzzz";
    EXPECT_EQ(HashBytes(base), HashBytes(std::string_view(longer).substr(0, length)));
  }
}

TEST(HashIndex, CopiesAreIndependentAndMovedFromIndexesAreEmpty) {
  Owner owner;
  for (int i = 0; i < 40; ++i) owner.Add("k" + std::to_string(i), HashBytes("k" + std::to_string(i)));
  HashIndex copy = owner.index;
  owner.index.Insert(HashBytes("extra"), 40);
  EXPECT_EQ(copy.size(), 40u);
  EXPECT_EQ(copy.Find(HashBytes("extra"), [](size_t) { return true; }), std::nullopt);
  HashIndex moved = std::move(copy);
  EXPECT_EQ(moved.size(), 40u);
  EXPECT_EQ(moved.Find(HashBytes("k7"), [&](size_t pos) { return owner.keys[pos] == "k7"; }), 7u);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
  EXPECT_EQ(copy.capacity(), 0u);
  copy.Insert(1, 0);  // and usable again
  EXPECT_EQ(copy.Find(1, [](size_t pos) { return pos == 0; }), 0u);
}

}  // namespace
}  // namespace velmora
